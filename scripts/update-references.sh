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
while read -r driver mode; do
    "$binary" --png "tests/reference/$mode.png" --clock 12:00:00 "$driver" "$mode" </dev/null
done <<'MODES'
CGA CGAC0
CGA CGAC1
CGA CGAC2
CGA CGAC3
CGA CGAHI
MCGA MCGAC0
MCGA MCGAC1
MCGA MCGAC2
MCGA MCGAC3
MCGA MCGAMED
MCGA MCGAHI
EGA EGALO
EGA EGAHI
EGA64 EGA64LO
EGA64 EGA64HI
EGAMONO EGAMONOHI
IBM8514 IBM8514LO
IBM8514 IBM8514HI
HGC HGCHI
ATT400 ATT400C0
ATT400 ATT400C1
ATT400 ATT400C2
ATT400 ATT400C3
ATT400 ATT400MED
ATT400 ATT400HI
VGA VGALO
VGA VGAMED
VGA VGAHI
PC3270 PC3270HI
MODES
for size in 1920x1080 2560x1440 3840x2160; do
    "$binary" --png "tests/reference/VGA$size.png" --clock 12:00:00 --size "$size" </dev/null
done
echo "wrote $(ls tests/reference/*.png | wc -l) pictures to tests/reference/"
