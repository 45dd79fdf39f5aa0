#!/bin/bash
# The layering of src/, checked on every `#include "..."` line. Run by `make test`; with
# --graph it prints the include graph between units instead (a .h and its .cpp are one unit).
#
# The layers, from the top:
#   platform/startup  the process start-up: may include anything but the card's drawing
#                     (card/ other than card/geometry.h), live/ and the run sequence (main/
#                     other than main/run.h); the reference card for --measure reads where
#                     the card put its parts from card/geometry.h
#   platform/measure  the measurement module, reading a capture of the card back: only
#                     measure/, raster/rgb.h and host/printable.h; it runs no card
#   main, select,     the program: includes only platform/graphics.h and platform/pc.h
#   card, live        besides its own headers; outside main/ only main/run.h of main/
#   platform/sdl      the window module: may include sdl/, host/ and raster/
#   platform/*        graphics.cpp, pc.cpp, screen.h: may include host/ and raster/
#   platform/host     terminal, keys, time, files, headless display: host/, raster/ and
#                     platform/screen.h; never sdl/
#   platform/raster   the graphics library's drawing: nothing outside raster/
# and no unit may include, through any chain, a unit that includes it back.
#
# usage: check_layers.sh SRC_DIR [--graph]
set -euo pipefail
src=${1:?usage: check_layers.sh SRC_DIR [--graph]}
mode=${2:-check}
cd "$src"

find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort | while read -r file; do
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
        while read -r target; do printf '%s %s\n' "$file" "$target"; done
done | awk -v mode="$mode" '
function unit(path) { sub(/\.(h|cpp)$/, "", path); return path }
function layer(path) {
    if (path ~ /^(main|select|card|live)\//) return "program"
    if (path ~ /^platform\/raster\//) return "raster"
    if (path ~ /^platform\/host\//) return "host"
    if (path ~ /^platform\/sdl\//) return "sdl"
    if (path ~ /^platform\/startup\//) return "startup"
    if (path ~ /^platform\/measure\//) return "measure"
    if (path ~ /^platform\/[^\/]*$/) return "platform"
    return "unknown"
}
function refuse(why) { if (mode != "--graph") printf "%s includes \"%s\": %s\n", from, to, why; bad++ }
{
    from = $1; to = $2
    fl = layer(from); tl = layer(to)
    if (fl == "unknown") refuse("the file lies outside every layer")
    else if (fl == "program") {
        if (tl != "program" && to != "platform/graphics.h" && to != "platform/pc.h")
            refuse("the program includes only platform/graphics.h and platform/pc.h")
        else if (to ~ /^main\// && from !~ /^main\// && to != "main/run.h")
            refuse("outside main/, only main/run.h")
        else if (from ~ /^main\/run\./ && to != "platform/pc.h" && unit(to) != unit(from))
            refuse("main/run.h is a leaf: it includes only platform/pc.h")
    } else if (fl == "raster") {
        if (tl != "raster") refuse("the raster library includes nothing outside raster/")
    } else if (fl == "host") {
        if (tl == "sdl") refuse("the host never includes the window module")
        else if (tl != "host" && tl != "raster" && to != "platform/screen.h")
            refuse("the host includes only host/, raster/ and platform/screen.h")
    } else if (fl == "platform") {
        if (tl != "platform" && tl != "host" && tl != "raster")
            refuse("graphics, pc and screen include only platform/, host/ and raster/")
    } else if (fl == "sdl") {
        if (tl != "sdl" && tl != "host" && tl != "raster")
            refuse("the window module includes only sdl/, host/ and raster/")
    } else if (fl == "measure") {
        if (tl != "measure" && to != "platform/raster/rgb.h" && to != "platform/host/printable.h")
            refuse("the measurement module includes only measure/, raster/rgb.h and host/printable.h")
    } else if (fl == "startup") {
        if ((to ~ /^card\// && to != "card/geometry.h") || to ~ /^live\// ||
            (to ~ /^main\// && to != "main/run.h"))
            refuse("the start-up reads the selection and card/geometry.h, never the drawing of the card or the run sequence")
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
