#!/bin/sh
# The page's speed in headless chromium, pinned to two cores (CPUS, default 1,2) with the browser's
# every process, so that the page and its floor share the machine alike (bench/page_bench.mjs
# says what is measured):
#   bench/page_bench.sh [PAGE] [CPUS] [ROUNDS]   (default build/web/crtcard.html, CPUs 1,2, 15 rounds)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
page=${1:-build/web/crtcard.html}
[ -f "$page" ] || { echo "no $page: build it first (make web)" >&2; exit 1; }
exec taskset -c "${2:-1,2}" node "$here/page_bench.mjs" "$page" "${3:-15}"
