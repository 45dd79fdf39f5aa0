#!/bin/sh
# Shows the card: in a window where a display can be shown, else as card.png.
set -u
binary=$1
shift
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$binary" --help | grep -q -- '--fullscreen'; then
    exec "$binary" "$@"
fi
"$binary" --png card.png "$@" </dev/null
status=$?
if [ "$status" -eq 0 ]; then
    echo "No display to show the card on: wrote it to card.png ($(pwd)/card.png)."
fi
exit "$status"
