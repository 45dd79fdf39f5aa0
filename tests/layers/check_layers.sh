#!/bin/bash
# The layering of src/, checked on every `#include "..."` line, and on the `#include <...>` lines
# of the layers that every back end links. Run by `make test`; with --graph it prints the
# include graph between units instead (a .h and its .cpp are one unit).
#
# The layers, from the top:
#   platform/startup       the Linux process start-up: may include anything but the card's
#                          drawing (card/ other than card/geometry.h and card/layout.h), live/
#                          and the run sequence (main/ other than main/run.h); the reference
#                          card for --measure reads where the card put its parts from those two
#   platform/measure       the measurement module, reading a capture of the card back: only
#                          measure/, raster/rgb.h and terminal/printable.h; it runs no card
#   main, select,          the program: includes only platform/graphics.h and platform/pc.h
#   card, live             besides its own headers; outside main/ only main/run.h of main/;
#                          the card's layout, card/layout.h, includes nothing
#   platform/command_line  the command line: command_line/, run/key_codes.h, raster/, the
#                          selection's tables (select/tables.h) and the size arithmetic (sizes/)
#   sizes                  the card's size arithmetic: sizes/ and card/layout.h only
#   platform/sdl           the window module: sdl/, raster/, scaling/, platform/backend.h and
#                          the few headers of what the start-up hands it (run/key_codes.h,
#                          speaker/square_wave.h, command_line/window_settings.h)
#   platform/terminal      the Linux back end: terminal/, files/, run/, raster/, scaling/,
#                          platform/backend.h and platform/screen.h
#   platform/files         the files a run writes: files/ and raster/
#   platform/*             graphics, pc, screen, backend: platform/, run/, speaker/, raster/
#   platform/run           the run's services on every back end: run/, raster/,
#                          platform/backend.h and platform/screen.h
#   platform/speaker       the speaker: speaker/ and platform/backend.h
#   platform/raster        the graphics library's drawing: nothing outside raster/
#   platform/scaling       the picture's place on a screen and its scaling: scaling/ and
#                          raster/rgb.h
#   platform/web           the page's back end and start-up: what every back end links, the
#                          command line, the selection, the scaling and terminal/printable.h;
#                          never the card's drawing, the run sequence, another back end, the
#                          files, the measurement or the Linux start-up. Nothing else includes it
# and no unit may include, through any chain, a unit that includes it back.
#
# Every back end links platform/*, run/, speaker/, command_line/ and sizes/, a browser's too:
# they include no system header of a terminal, a file, dlopen, SDL or X11.
#
# usage: check_layers.sh SRC_DIR [--graph]
set -euo pipefail
src=${1:?usage: check_layers.sh SRC_DIR [--graph]}
mode=${2:-check}
cd "$src"

find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort | while read -r file; do
    sed -n -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/"\1/p' \
        -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/<\1/p' "$file" |
        while read -r target; do printf '%s %s\n' "$file" "$target"; done
done | awk -v mode="$mode" '
function unit(path) { sub(/\.(h|cpp)$/, "", path); return path }
function layer(path) {
    if (path ~ /^(main|select|card|live)\//) return "program"
    if (path ~ /^platform\/raster\//) return "raster"
    if (path ~ /^platform\/scaling\//) return "scaling"
    if (path ~ /^platform\/web\//) return "web"
    if (path ~ /^platform\/run\//) return "run"
    if (path ~ /^platform\/speaker\//) return "speaker"
    if (path ~ /^platform\/files\//) return "files"
    if (path ~ /^platform\/terminal\//) return "terminal"
    if (path ~ /^platform\/command_line\//) return "command_line"
    if (path ~ /^sizes\//) return "sizes"
    if (path ~ /^platform\/sdl\//) return "sdl"
    if (path ~ /^platform\/startup\//) return "startup"
    if (path ~ /^platform\/measure\//) return "measure"
    if (path ~ /^platform\/[^\/]*$/) return "platform"
    return "unknown"
}
# The system headers of a terminal, a file, dlopen, SDL and X11.
function system_only(header) {
    return header ~ /^(termios|dlfcn|fcntl|unistd|poll|pthread|png|zlib|jpeglib)\.h$/ ||
           header ~ /^(sys|SDL2?|X11)\// || header ~ /^SDL/ || header ~ /^(fstream|filesystem)$/
}
function refuse(why) { if (mode != "--graph") printf "%s includes %s: %s\n", from, shown, why; bad++ }
{
    from = $1; to = substr($2, 2); fl = layer(from)
    if (substr($2, 1, 1) == "<") {
        shown = "<" to ">"
        if ((fl == "platform" || fl == "run" || fl == "speaker" || fl == "command_line" ||
             fl == "sizes") && system_only(to))
            refuse("every back end links this layer: no terminal, file, dlopen, SDL or X11 here")
        next
    }
    shown = "\"" to "\""
    tl = layer(to)
    if (fl == "unknown") refuse("the file lies outside every layer")
    else if (tl == "web" && fl != "web") refuse("only the page includes the page back end")
    else if (fl == "web") {
        if (to ~ /^(card|live)\// || (to ~ /^main\// && to != "main/run.h"))
            refuse("the page reads the selection, never the card or the run sequence")
        else if (tl == "sdl" || tl == "measure" || tl == "startup" || tl == "files" ||
                 (tl == "terminal" && to != "platform/terminal/printable.h"))
            refuse("the page has a back end and a start-up of its own")
    }
    else if (fl == "program") {
        if (tl != "program" && to != "platform/graphics.h" && to != "platform/pc.h")
            refuse("the program includes only platform/graphics.h and platform/pc.h")
        else if (to ~ /^main\// && from !~ /^main\// && to != "main/run.h")
            refuse("outside main/, only main/run.h")
        else if (from ~ /^main\/run\./ && to != "platform/pc.h" && unit(to) != unit(from))
            refuse("main/run.h is a leaf: it includes only platform/pc.h")
        else if (from == "card/layout.h")
            refuse("card/layout.h is a leaf: the size arithmetic and the start-up read it alone")
    } else if (fl == "raster") {
        if (tl != "raster") refuse("the raster library includes nothing outside raster/")
    } else if (fl == "scaling") {
        if (tl != "scaling" && to != "platform/raster/rgb.h")
            refuse("the scaling includes only scaling/ and raster/rgb.h")
    } else if (fl == "speaker") {
        if (tl != "speaker" && to != "platform/backend.h")
            refuse("the speaker includes only speaker/ and platform/backend.h")
    } else if (fl == "run") {
        if (tl != "run" && tl != "raster" && to != "platform/backend.h" &&
            to != "platform/screen.h")
            refuse("the run includes only run/, raster/, platform/backend.h and platform/screen.h")
    } else if (fl == "platform") {
        if (tl != "platform" && tl != "run" && tl != "speaker" && tl != "raster")
            refuse("graphics, pc, screen and backend include only platform/, run/, speaker/ and raster/")
    } else if (fl == "files") {
        if (tl != "files" && tl != "raster") refuse("the files include only files/ and raster/")
    } else if (fl == "sizes") {
        if (tl != "sizes" && to != "card/layout.h")
            refuse("the size arithmetic includes only sizes/ and card/layout.h")
    } else if (fl == "terminal") {
        if (tl == "sdl") refuse("the terminal never includes the window module")
        else if (tl != "terminal" && tl != "files" && tl != "run" && tl != "raster" &&
                 tl != "scaling" && to != "platform/backend.h" && to != "platform/screen.h")
            refuse("the terminal includes only terminal/, files/, run/, raster/, scaling/, platform/backend.h and platform/screen.h")
    } else if (fl == "command_line") {
        if (tl != "command_line" && tl != "raster" && tl != "sizes" &&
            to != "platform/run/key_codes.h" && to != "select/tables.h")
            refuse("the command line includes only command_line/, raster/, sizes/, run/key_codes.h and select/tables.h")
    } else if (fl == "sdl") {
        if (tl != "sdl" && tl != "raster" && tl != "scaling" && to != "platform/backend.h" &&
            to != "platform/run/key_codes.h" && to != "platform/speaker/square_wave.h" &&
            to != "platform/command_line/window_settings.h")
            refuse("the window module includes only sdl/, raster/, scaling/, platform/backend.h and the headers of what it is handed")
    } else if (fl == "measure") {
        if (tl != "measure" && to != "platform/raster/rgb.h" && to != "platform/terminal/printable.h")
            refuse("the measurement module includes only measure/, raster/rgb.h and terminal/printable.h")
    } else if (fl == "startup") {
        if ((to ~ /^card\// && to != "card/geometry.h" && to != "card/layout.h") ||
            to ~ /^live\// || (to ~ /^main\// && to != "main/run.h"))
            refuse("the start-up reads the selection, card/geometry.h and card/layout.h, never the drawing of the card or the run sequence")
    }
    a = unit(from); b = unit(to)
    if (a != b && !((a, b) in edge)) { edge[a, b] = 1; next_of[a] = next_of[a] " " b; units[a]; units[b] }
}
# Depth-first search with colours: 1 on the path, 2 done. An edge back to the path is a cycle.
function visit(u,    list, n, i, v) {
    colour[u] = 1; path[++depth] = u
    n = split(next_of[u], list, " ")
    for (i = 1; i <= n; i++) {
        v = list[i]
        if (colour[v] == 1) { cycle(v); continue }
        if (colour[v] == 0) visit(v)
    }
    depth--; colour[u] = 2
}
function cycle(v,    i, text) {
    for (i = depth; i >= 1 && path[i] != v; i--) ;
    text = v
    for (i = i + 1; i <= depth; i++) text = text " -> " path[i]
    printf "include cycle: %s -> %s\n", text, v; bad++
}
END {
    if (mode == "--graph") {
        for (key in edge) { split(key, ab, SUBSEP); print ab[1] " -> " ab[2] }
        exit 0
    }
    for (u in units) if (colour[u] == 0) { depth = 0; visit(u) }
    if (bad > 0) { printf "%d include(s) cross the layers the wrong way or close a cycle\n", bad; exit 1 }
    print "every include runs one way through the layers"
}' | if [ "$mode" = "--graph" ]; then sort; else cat; fi
