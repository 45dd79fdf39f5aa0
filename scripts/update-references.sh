#!/bin/sh
# Draws every mode's card, and VGA's default mode at three modern sizes, at 12:00:00 into
# tests/reference/. Look at each picture before you commit it: a reference only freezes what
# you have seen to be right.
set -eu
cd "$(dirname "$0")/.."
binary=${1:-build/release/crtcard}
[ -x "$binary" ] || { echo "build first (make build), or pass the binary" >&2; exit 1; }
mkdir -p tests/reference
rm -f tests/reference/*.actual.png tests/reference/*.diff.png
# Every mode as the program's own tables list them: adapter and mode are the first two fields.
listing=$("$binary" --list </dev/null)
header=$(printf '%s\n' "$listing" | head -n 1)
[ "$header" = "$(printf 'adapter\tmode\tnumber\twidth\theight\tcolours\txasp\tyasp')" ] ||
    { echo "$binary --list does not give the mode table" >&2; exit 1; }
tab=$(printf '\t')
printf '%s\n' "$listing" | tail -n +2 | while IFS="$tab" read -r adapter mode _; do
    "$binary" --png "tests/reference/$mode.png" --clock 12:00:00 "$adapter" "$mode" </dev/null
done
for size in 1920x1080 2560x1440 3840x2160; do
    "$binary" --png "tests/reference/VGA$size.png" --clock 12:00:00 --size "$size" </dev/null
done
echo "wrote $(ls tests/reference/*.png | wc -l) pictures to tests/reference/"
