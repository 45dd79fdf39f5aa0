#!/bin/sh
# Draws the pictures that the README shows into docs/.
set -eu
cd "$(dirname "$0")/.."
binary=${1:-build/release/crtcard}
mkdir -p docs
for pair in "VGA VGAHI" "CGA CGAC1" "EGA EGAHI" "HGC HGCHI" "IBM8514 IBM8514HI"; do
    set -- $pair
    lower=$(echo "$2" | tr 'A-Z' 'a-z')
    "$binary" --png "docs/$lower.png" --clock 12:00:00 "$1" "$2" </dev/null
done
echo "wrote docs/*.png"
