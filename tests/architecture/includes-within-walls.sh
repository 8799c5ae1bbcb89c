#!/bin/sh
# What the header links of each library cannot stop: an include that climbs
# out of its folder ("../x/y.h"), a core file that includes its own module's
# windows ("ui/x.h", "module/ui/x.h"), and Widgets headers reached through
# Qt's common include folder (<QtWidgets/...>) from a core library. The
# programs' main.cpp files link the windows and are left out. Lists every
# offence and fails when there is one.
cd "$1" || exit 2
found=$(grep -rnHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\.\./' src)
for dir in src/*/; do
    module=$(basename "$dir")
    core=$(find "$dir" -path "${dir}ui" -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) ! -name main.cpp -print)
    [ -n "$core" ] || continue
    hits=$(grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]((${module}/)?ui/|QtWidgets)" $core)
    [ -n "$hits" ] && found="$found
$hits"
done
found=$(printf '%s\n' "$found" | sed '/^$/d')
if [ -n "$found" ]; then
    echo "Includes across the modules' walls:"
    echo "$found"
    exit 1
fi
