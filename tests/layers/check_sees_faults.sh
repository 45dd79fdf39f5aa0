#!/bin/bash
# The layer check must fail on each kind of wrong include, one for each of its rules: a copy of
# src/ gets one planted fault at a time, and the check has to refuse every copy.
# usage: check_sees_faults.sh SRC_DIR
set -euo pipefail
src=${1:?usage: check_sees_faults.sh SRC_DIR}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Each fault: the file that gets the line, and the include it gets ("..." unless written <...>).
faults=(
    "card/frame.cpp platform/raster/surface.h"                   # the program past its two contracts
    "live/clock.cpp main/entry.h"                                # main/ other than its leaf header
    "platform/raster/line.cpp platform/screen.h"                 # raster outside raster/
    "platform/raster/surface.h platform/raster/primitives.h"     # a cycle
    "platform/scaling/layout.cpp platform/raster/surface.h"     # scaling outside scaling/
    "platform/web/page_display.cpp platform/sdl/window.h"       # the page into the window module
    "platform/web/page_main.cpp card/card.h"                     # the page into the card's drawing
    "platform/run/console.cpp platform/web/text_screen.h"        # the run into the page
    "platform/pc.cpp platform/terminal/terminal.h"               # the PC services into a back end
    "platform/run/keyboard.cpp platform/terminal/terminal.h"     # the run into a back end
    "platform/speaker/output.cpp platform/run/time.h"            # the speaker past speaker/
    "platform/files/png_writer.cpp platform/run/time.h"          # the files past files/ and raster/
    "platform/terminal/terminal.cpp platform/sdl/keys.h"         # the terminal into the window module
    "platform/terminal/headless_display.cpp platform/command_line/options.h" # the terminal into the command line
    "platform/command_line/options.cpp platform/terminal/terminal.h" # the command line into a back end
    "platform/command_line/listing.cpp select/select.h"          # the command line past the tables
    "platform/sdl/window.cpp platform/terminal/terminal.h"       # the window module past what it is handed
    "sizes/size_limits.cpp card/geometry.h"                      # the size arithmetic past the layout
    "card/layout.h card/geometry.h"                              # the layout no longer a leaf
    "sizes/size_limits.cpp <fstream>"                            # files in what every back end links
    "platform/command_line/options.cpp <dlfcn.h>"                # dlopen in the command line
    "platform/command_line/listing.cpp <fstream>"                # files in the command line
    "platform/run/keyboard.cpp <termios.h>"                      # a terminal in the run
    "platform/backend.cpp <SDL.h>"                               # SDL beside the PC services
    "platform/speaker/output.cpp <sys/stat.h>"                   # files in the speaker
    "platform/measure/locate.cpp card/geometry.h"                # the module running the card
    "platform/startup/main.cpp card/card.h"                      # the start-up into the card's drawing
)
failed=0
for fault in "${faults[@]}"; do
    read -r file include <<<"$fault"
    rm -rf "$scratch/src" && cp -r "$src" "$scratch/src"
    case $include in
    \<*) printf '#include %s\n' "$include" >>"$scratch/src/$file" ;;
    *) printf '#include "%s"\n' "$include" >>"$scratch/src/$file" ;;
    esac
    # Refused, and for this include: the message names the file (or, for a cycle, its unit).
    if report=$("$here/check_layers.sh" "$scratch/src"); then
        echo "the check let $file include $include"
        failed=1
    elif ! grep -qF "${file%.*}" <<<"$report"; then
        echo "the check refused $file including $include without naming it: $report"
        failed=1
    fi
done
exit $failed
