#!/bin/sh
# Builds the program without sanitizers, optimised and with debug information (for readable
# reports), in build/plain, and prints the binary's path. For the checks that a sanitizer
# build cannot take: valgrind cannot run one, `ulimit -v` stops one at its start, and its peak
# memory and its time are not the program's.
#
#     scripts/release-build.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/plain"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
  -DCRTCARD_TESTS=OFF -DCRTCARD_SANITIZE=OFF >/dev/null
cmake --build "$build" --target crtcard -j "$(nproc)" >/dev/null
echo "$build/crtcard"
