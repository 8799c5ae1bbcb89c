#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Only what is missing is installed; a second run does nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config libssl-dev dpkg-dev
  qt6-base-dev libxcb1-dev libqt6sql6-sqlite qt6-translations-l10n qt6-qpa-plugins
  fonts-liberation2 fonts-dejavu-core fontconfig
  libbenchmark-dev libpq-dev
  poppler-utils sqlite3 libsqlite3-dev
  # PDF/A: subsets of the embedded fonts, their files, the sRGB profile kept
  # in the program; the checks of the tests (qpdf, the PDF/A validator of
  # Apache PDFBox and what it needs to run) and of the package (lintian).
  libharfbuzz-dev libfontconfig-dev colord-data libdeflate-dev
  qpdf default-jre-headless libpdfbox2-java libactivation-java libjaxb-api-java lintian
  pxlib-dev
  libxml2-dev libxml2-utils libxmlsec1-dev xmlsec1 openssl
  libqt6sql6-psql postgresql
  # zelvarin-web: HTTP and TLS (built with OpenSSL); its tests drive a
  # headless browser
  libcpp-httplib-dev chromium chromium-driver python3-selenium
  # the guide's pictures (scripts/screenshots.sh): a virtual screen and a
  # window manager that draws the windows' frames
  xvfb xauth openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Instalando: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
