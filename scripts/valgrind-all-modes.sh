#!/bin/sh
# Runs one headless run of every mode of the mode table, and one of detection, under valgrind's
# memcheck: each draws the card, plays the melody into a recording, shows the clock and writes
# the picture and the sound. Any memory error or leak fails the run. The runs go in parallel,
# VALGRIND_JOBS at once (default: one per core).
#
#     scripts/valgrind-all-modes.sh [CRTCARD_BINARY]
#
# Without a binary, a release build with debug information (for readable reports) is made by
# scripts/release-build.sh; a sanitizer build cannot run under valgrind. Reports are kept in
# VALGRIND_LOGS (default build/valgrind/logs).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# One run, NAME:ADAPTER with the adapter empty for detection, called by the loop below through
# xargs. Prints "ok NAME" or why it failed.
if [ "${1:-}" = "--one" ]; then
  name=${2%%:*}
  adapter=${2#*:}
  words=""
  [ -n "$adapter" ] && words="$adapter $name"
  status=0
  # shellcheck disable=SC2086
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes \
    --log-file="$VALGRIND_LOGS/$name.log" \
    "$CRTCARD_BINARY" --png "$VALGRIND_LOGS/$name.png" --wav "$VALGRIND_LOGS/$name.wav" \
    --clock 12:34:56 $words </dev/null >"$VALGRIND_LOGS/$name.out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL $name: status $status (see $VALGRIND_LOGS/$name.log)"
  elif [ ! -s "$VALGRIND_LOGS/$name.png" ] || [ ! -s "$VALGRIND_LOGS/$name.wav" ]; then
    echo "FAIL $name: no picture or no sound written (see $VALGRIND_LOGS/$name.out)"
  else
    echo "ok $name"
  fi
  exit 0
fi

command -v valgrind >/dev/null || { echo "valgrind-all-modes: valgrind is not installed" >&2; exit 2; }
if [ $# -ge 1 ]; then
  CRTCARD_BINARY=$1
else
  CRTCARD_BINARY=$("$root/scripts/release-build.sh")
fi
VALGRIND_LOGS=${VALGRIND_LOGS:-$root/build/valgrind/logs}
rm -rf "$VALGRIND_LOGS"
mkdir -p "$VALGRIND_LOGS"
export CRTCARD_BINARY VALGRIND_LOGS

# The modes and adapters as the program's own tables list them (crtcard --list: a header
# line, then adapter and mode as the first two fields of each line).
listing=$("$CRTCARD_BINARY" --list </dev/null)
runs=$(printf '%s\n' "$listing" | tail -n +2 | awk -F '\t' '{ printf " %s:%s", $2, $1 }')
if [ -z "$runs" ]; then
  echo "valgrind-all-modes: $CRTCARD_BINARY --list gave no modes" >&2
  exit 2
fi
runs="$runs DETECT:"

results="$VALGRIND_LOGS/results"
# shellcheck disable=SC2086
printf '%s\n' $runs | xargs -P "${VALGRIND_JOBS:-$(nproc)}" -n 1 "$0" --one >"$results"
sort "$results"
# shellcheck disable=SC2086
count=$(printf '%s\n' $runs | wc -l)
passed=$(grep -c '^ok ' "$results" || true)
echo "valgrind-all-modes: $passed of $count runs clean under memcheck"
[ "$passed" -eq "$count" ]
