#!/bin/sh
# Shows the card: in a window where a display can be shown, else as card.png.
set -u
binary=$1
shift
module="$(dirname "$binary")/crtcard_sdl.so"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -f "$module" ]; then
    "$binary" "$@"
    status=$?
    # 254: graphics start-up found no display after all (a stale DISPLAY, say).
    [ "$status" -ne 254 ] && exit "$status"
    echo "The window could not be opened; drawing the card offscreen instead."
fi
"$binary" --png card.png "$@" </dev/null
status=$?
if [ "$status" -eq 0 ]; then
    echo "No display to show the card on: wrote it to card.png ($(pwd)/card.png)."
fi
exit "$status"
