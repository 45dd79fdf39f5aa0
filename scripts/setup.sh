#!/bin/sh
# Installs the Debian packages that crtcard needs to build, run and test, when they are missing.
set -eu
packages="cmake g++ make pkg-config strace libpng-dev libsdl2-dev libgtest-dev libgmock-dev
  libbenchmark-dev clang-format xvfb xdotool x11-apps imagemagick
  clang libclang-rt-14-dev valgrind
  libjpeg62-turbo-dev ffmpeg pngcheck"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "crtcard: installing$missing"
if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
