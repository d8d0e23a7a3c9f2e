#!/usr/bin/env bash
# Installs the Debian packages Kalmora needs, only those missing, so a second run costs nothing.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config ccache
          qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev zlib1g-dev libisal-dev libwebp-dev
          libheif-dev libde265-dev libdav1d-dev libjxl-dev libraw-dev liblcms2-dev libjpeg-dev libtiff-dev
          libheif-examples libavif-bin libjxl-tools libimage-exiftool-perl imagemagick liblcms2-utils
          libgtest-dev libgmock-dev libbenchmark-dev adwaita-icon-theme hicolor-icon-theme tango-icon-theme
          fonts-dejavu-core clang-14 libclang-rt-14-dev
          libfuse3-dev fuse3 "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
