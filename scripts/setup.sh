#!/bin/sh
# Installs the Debian packages that one purpose needs, when they are missing:
#
#     scripts/setup.sh run          building and running: compiler, CMake, pkg-config, libpng,
#                                   libjpeg, SDL2
#     scripts/setup.sh test         the above and the test tools, with emscripten, chromium
#                                   and the page's test driver (npm ci in tests/web)
#     scripts/setup.sh web          building the page: emscripten and Node.js
#     scripts/setup.sh bench        the above for running, and the benchmark library
#     scripts/setup.sh package      building the Debian package: debhelper and the
#                                   Build-Depends of debian/control
#     scripts/setup.sh test-package the above, and the tools that check the package
#     scripts/setup.sh fuzz-ready   installs nothing; succeeds when clang can build fuzz targets
set -eu

run="cmake g++ make pkg-config zlib1g-dev libpng-dev libjpeg-dev libsdl2-dev libx11-dev"
# GoogleTest, the window tests' X server and tools, the memcheck run, the fuzzers' compiler,
# the captures the measurement reads (ffmpeg), and the tools that check the manual page, the
# desktop entry, the completions of bash, zsh and fish, and the Debian package's build.
test="libgtest-dev libgmock-dev clang-format xvfb xdotool x11-apps imagemagick ffmpeg strace
  valgrind clang mandoc desktop-file-utils dpkg-dev debhelper file lintian bash-completion zsh
  fish pngcheck"
bench="libbenchmark-dev"
# The Debian package's build tools; what it builds with is debian/control's Build-Depends.
package="dpkg-dev debhelper"
# The package's checks: lintian, and autopkgtest with what debian/tests asks for.
test_package="lintian autopkgtest pngcheck"
# The page: emscripten builds it (with Node.js), chromium shows it to its tests.
web="emscripten nodejs"
page_tests="chromium"

# The fuzz targets link clang's libFuzzer runtime, which comes with the runtime package of
# clang's own version.
fuzz_ready() {
  command -v clang++ >/dev/null 2>&1 || return 1
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer - -o /dev/null >/dev/null 2>&1
}

missing_of() {
  missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $p"
  done
  echo "$missing"
}

# install_for PURPOSE PACKAGE...: says what it installs and why, then installs it (through sudo
# when not root).
install_for() {
  purpose=$1
  shift
  missing=$(missing_of "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    sudo=""
    echo "crtcard: installing, for $purpose:$missing"
  else
    sudo="sudo"
    echo "crtcard: $purpose needs these Debian packages:$missing"
    echo "crtcard: installing them with sudo apt-get (you may be asked for your password)"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends $missing
}

# The runtime of the clang that is installed, found by clang's major version; without one
# the fuzz stage is skipped.
install_fuzz_runtime() {
  fuzz_ready && return 0
  command -v clang++ >/dev/null 2>&1 || return 0
  major=$(clang++ -dumpversion | cut -d. -f1)
  runtime="libclang-rt-$major-dev"
  if apt-cache show "$runtime" >/dev/null 2>&1; then
    install_for "fuzzing with clang $major" "$runtime"
  else
    echo "crtcard: no $runtime package for clang $major, so fuzzing will be skipped"
  fi
}

# The Build-Depends of debian/control that are missing, as dpkg-checkbuilddeps names them;
# apt-get installs them from the source tree's own control file.
install_build_depends() {
  tree=$(cd "$(dirname "$0")/.." && pwd)
  unmet=$(cd "$tree" && dpkg-checkbuilddeps 2>&1 | sed -n 's/.*Unmet build dependencies: //p')
  [ -z "$unmet" ] && return 0
  if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
  echo "crtcard: installing, for the Debian package's build: $unmet"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get build-dep -y -qq --no-install-recommends "$tree"
}

# The page's test driver, puppeteer-core at the version tests/web/package-lock.json pins,
# into tests/web/node_modules. Node.js brings npm; Debian's own npm package is installed only
# where there is none, since it conflicts with a Node.js that has one.
install_page_driver() {
  here=$(cd "$(dirname "$0")/.." && pwd)
  driver="$here/tests/web"
  if ! command -v npm >/dev/null 2>&1; then
    install_for "the page's test driver" npm
  fi
  if [ -f "$driver/node_modules/.package-lock.json" ] &&
    [ ! "$driver/package-lock.json" -nt "$driver/node_modules/.package-lock.json" ]; then
    return 0
  fi
  echo "crtcard: installing the page's test driver (npm ci in tests/web)"
  (cd "$driver" && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "crtcard: npm ci failed in tests/web: the page's tests will be skipped"
}

case ${1:-run} in
run)
  # shellcheck disable=SC2086
  install_for "building and running crtcard" $run
  ;;
test)
  # shellcheck disable=SC2086
  install_for "building and running crtcard" $run
  # shellcheck disable=SC2086
  install_for "the tests" $test
  # shellcheck disable=SC2086
  install_for "the page and its tests" $web $page_tests
  install_page_driver
  install_fuzz_runtime
  ;;
web)
  # shellcheck disable=SC2086
  install_for "building the page" $web
  ;;
bench)
  # shellcheck disable=SC2086
  install_for "building and running crtcard" $run
  # shellcheck disable=SC2086
  install_for "the benchmarks" $bench
  ;;
package | test-package)
  # shellcheck disable=SC2086
  install_for "building the Debian package" $package
  install_build_depends
  if [ "$1" = test-package ]; then
    # shellcheck disable=SC2086
    install_for "checking the Debian package" $test_package
  fi
  ;;
fuzz-ready)
  fuzz_ready
  ;;
*)
  echo "usage: scripts/setup.sh run|test|web|bench|package|test-package|fuzz-ready" >&2
  exit 2
  ;;
esac
