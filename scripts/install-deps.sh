#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the program.
# Only packages that are missing are installed; nothing happens when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang clang-format
  qt6-base-dev qt6-svg-dev libqt6svg6-dev fonts-dejavu-core xvfb xauth x11-apps xdotool
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libgif-dev libemf2svg-dev libuemf-dev
  libsane-dev libsane1 sane-utils
  desktop-file-utils appstream dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
