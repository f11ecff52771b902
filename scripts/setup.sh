#!/usr/bin/env bash
# Installs what building, running and testing Brisquelle needs on Debian 12, skipping what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev
  qt6-image-formats-plugins libqt6opengl6-dev libgl-dev libegl-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-window
  qml6-module-qtquick-layouts qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qtquick-shapes
  libsqlite3-dev nlohmann-json3-dev libfmt-dev libmpv-dev libmpv2 libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  curl gpgv gnupg yt-dlp python3 openssl ca-certificates ffmpeg locales
  xvfb xauth openbox x11-utils x11-apps imagemagick libgl1-mesa-dri
  fonts-dejavu-core fonts-crosextra-carlito fonts-noto-color-emoji
  libxtst-dev libxfixes-dev gdb
  pulseaudio pulseaudio-utils
  mpv
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installation des paquets manquants : ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
