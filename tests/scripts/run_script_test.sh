#!/bin/bash
# scripts/run.sh (make run) without a display: the card is drawn to card.png, without the
# window's own options, which a picture refuses; the words are passed on as they are.
# usage: run_script_test.sh SOURCE_DIR CRTCARD
set -euo pipefail
source_dir=$1
binary=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Each case: the words given to make run, and the words of the same picture drawn directly.
cases=(
    "--scale 2 CGA CGAC1|CGA CGAC1"
    "--aspect=off --fullscreen --clock 12:34:56 EGA EGAHI|--clock 12:34:56 EGA EGAHI"
    "--display 0 --mono green HGC|--mono green HGC"
)
for case in "${cases[@]}"; do
    given=${case%%|*}
    direct=${case#*|}
    rm -f card.png expected.png
    # shellcheck disable=SC2086
    if ! env -u DISPLAY -u WAYLAND_DISPLAY sh "$source_dir/scripts/run.sh" "$binary" $given \
        >out.txt 2>&1; then
        fail "make run ARGS=\"$given\" failed: $(cat out.txt)"
        continue
    fi
    # shellcheck disable=SC2086
    "$binary" --png expected.png $direct </dev/null
    cmp -s card.png expected.png || fail "\"$given\" did not draw the card of \"$direct\""
    grep -q "left out of the picture" out.txt || fail "\"$given\": no word of the options left out"
done

# After --, a word is a word: the selection refuses it as it would without the script.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY sh "$source_dir/scripts/run.sh" "$binary" -- --scale \
    >out.txt 2>&1 || status=$?
[ "$status" -eq 255 ] || fail "-- --scale ended with $status, not 255"
grep -q "Bad driver name" out.txt || fail "-- --scale: no \"Bad driver name\""

[ "$failed" -eq 0 ] && echo "make run without a display draws the card of the words given"
exit "$failed"
