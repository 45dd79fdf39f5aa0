#!/bin/bash
# The layer check must fail on each kind of wrong include: a copy of src/ gets one planted
# fault at a time, and the check has to refuse every copy.
# usage: check_sees_faults.sh SRC_DIR
set -euo pipefail
src=${1:?usage: check_sees_faults.sh SRC_DIR}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Each fault: the file that gets the line, and the include it gets.
faults=(
    "card/frame.cpp platform/raster/surface.h"       # the program past its two contracts
    "live/clock.cpp main/entry.h"                    # main/ other than its leaf header
    "platform/raster/line.cpp platform/screen.h"     # raster outside raster/
    "platform/host/terminal.cpp platform/sdl/keys.h" # host into the window module
    "platform/raster/surface.h platform/raster/primitives.h" # a cycle
    "platform/measure/locate.cpp card/geometry.h"    # the module running the card
    "platform/startup/main.cpp card/card.h"          # the start-up into the card's drawing
)
failed=0
for fault in "${faults[@]}"; do
    read -r file include <<<"$fault"
    rm -rf "$scratch/src" && cp -r "$src" "$scratch/src"
    printf '#include "%s"\n' "$include" >>"$scratch/src/$file"
    if "$here/check_layers.sh" "$scratch/src" >/dev/null; then
        echo "the check let $file include $include"
        failed=1
    fi
done
exit $failed
