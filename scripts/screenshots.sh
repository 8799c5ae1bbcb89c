#!/usr/bin/env bash
# Makes the pictures of the clerk's guide (docs/img/*.png) again, from the
# real windows: a virtual screen (Xvfb) with a window manager (openbox) that
# draws the frames, and the guide_screens program walking a clerk's day over
# a small database of its own. Run after ./scripts/build.sh; the packages
# come with ./scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target guide_screens
program=$(find build -name guide_screens -type f -perm -u+x | head -n 1)
[ -n "$program" ] || { echo "guide_screens não foi construído" >&2; exit 1; }

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp &
xvfb=$!
# The window manager ends before its screen does.
cleanup() {
  [ -z "${wm:-}" ] || { kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null; } || true
  kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
DISPLAY=$display openbox --sm-disable &
wm=$!
sleep 1

mkdir -p docs/img
rm -f docs/img/*.png
DISPLAY=$display QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$program" docs/img
echo "Imagens em docs/img"
