#!/usr/bin/env bash
# Installs the Debian packages the show needs (run: to build and play;
# install: also to install it or build its Debian package; web: also to build
# the web page; test: also to test and measure, with the npm packages of the
# page's browser test). As root it installs what is
# missing with apt-get; otherwise it prints the apt-get line to run and fails.
set -euo pipefail

run_packages=(build-essential cmake pkg-config libsdl1.2-compat-dev libpng-dev
              libfreetype-dev fonts-dejavu-core libcli11-dev libebur128-dev)
# The desktop tests run the show under Xvfb with Mesa's software OpenGL (as
# a desktop draws the window) and play its sound through a private PulseAudio
# server.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils
               xdotool imagemagick libxmp-dev libopenmpt-dev ffmpeg clang libclang-rt-14-dev
               libgl1 libglx-mesa0 libgl1-mesa-dri pulseaudio pulseaudio-utils)

# The man pages are made from the programs' --help; the package's test
# checks it with lintian.
install_packages=(help2man)
install_test_packages=(lintian)

# The web build's compiler, and the browsers the page's test drives.
web_packages=(emscripten)
web_test_packages=(chromium firefox-esr)

wanted=("${run_packages[@]}")
case "${1:-run}" in
  install) wanted+=("${install_packages[@]}") ;;
  web) wanted+=("${web_packages[@]}") ;;
  test) wanted+=("${test_packages[@]}" "${install_packages[@]}" "${install_test_packages[@]}" "${web_packages[@]}"
                 "${web_test_packages[@]}") ;;
esac
command -v npm >/dev/null || [ "${1:-run}" != test ] || wanted+=(npm)

# The browser test's driver, at the version of web/package-lock.json (npm's
# own record of an install is newer than the lock file once it is done).
npm_packages() {
  [ "${1:-run}" = test ] || return 0
  local web
  web="$(cd "$(dirname "$0")/.." && pwd)/web"
  [ "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ] && return 0
  echo "Installing the browser test's npm packages in web/node_modules" >&2
  npm ci --prefix "$web" --no-audit --no-fund --loglevel=error >/dev/null
}

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages "${1:-run}"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # A fresh machine's daily apt timer may hold the lock for a while.
  apt-get -o DPkg::Lock::Timeout=300 update -qq
  apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  npm_packages "${1:-run}"
else
  echo "Missing Debian packages. Run:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
