#!/usr/bin/env bash
# Installs every Debian package the suite needs that is not installed yet.
# Safe to run again: with everything present it does nothing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libopencv-dev libopencv-contrib-dev opencv-data
  libavcodec-dev libavutil-dev libswscale-dev
  qtbase5-dev
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth xdotool openbox wmctrl x11-utils imagemagick libxcb1-dev
  fonts-nanum
  pandoc dpkg-dev lintian desktop-file-utils man-db file
  qttranslations5-l10n
  slurm-wlm munge chromium
  pybind11-dev python3-dev python3-numpy python3-pytest python3-websocket
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The face tests fetch a photograph with `apt-get download python3-skimage`
# (nothing is installed); that needs package lists that know it.
if ! apt-cache show python3-skimage >/dev/null 2>&1; then
  echo "setup: updating the package lists"
  $sudo apt-get update -q
fi
