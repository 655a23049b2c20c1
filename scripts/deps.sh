#!/usr/bin/env bash
# Installs the Debian packages the show needs (run: to build and play;
# test: also to test and measure). As root it installs what is missing with
# apt-get; otherwise it prints the apt-get line to run and fails.
set -euo pipefail

run_packages=(build-essential cmake pkg-config libsdl1.2-compat-dev libpng-dev
              libfreetype-dev fonts-dejavu-core libcli11-dev libebur128-dev)
# The desktop tests run the show under Xvfb with Mesa's software OpenGL (as
# a desktop draws the window) and play its sound through a private PulseAudio
# server.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils
               xdotool imagemagick libxmp-dev libopenmpt-dev ffmpeg clang libclang-rt-14-dev
               libgl1 libglx-mesa0 libgl1-mesa-dri pulseaudio pulseaudio-utils)

wanted=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing Debian packages. Run:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
