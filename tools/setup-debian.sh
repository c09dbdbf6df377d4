#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev nlohmann-json3-dev libxml2-dev libidn2-dev
  libbrotli-dev libssl-dev librtaudio-dev libpulse-dev libgtest-dev libgmock-dev
  librsvg2-common
  nodejs chromium
  xvfb xauth openbox wmctrl xdotool x11-utils imagemagick ffmpeg
  pulseaudio pulseaudio-utils sox libebur128-dev libsndfile1-dev
  gstreamer1.0-libav gstreamer1.0-plugins-bad
  clang libclang-rt-14-dev
  python3-aiosmtpd openssl ca-certificates xdg-utils file
  lintian appstream desktop-file-utils man-db
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
