#!/bin/sh
# Shows the card: in a window where a display can be shown, else as card.png. The window's own
# options mean nothing to a picture, so the picture is drawn without them; which options those
# are, and which take a value, is read from the program's --help.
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

# "--scale N" and "--fullscreen" under the help's "Window options" heading: each option's name,
# followed by "=" when it takes a value.
window_options=$("$binary" --help | awk '
    /^Window options/ { inside = 1; next }
    inside && /^[^ ]/ { inside = 0 }
    inside && $1 ~ /^--/ {
        # The option and its value fill the first column; the help line follows it.
        split(substr($0, 1, index($0, "   ") - 1), option, " ")
        printf "%s%s ", option[1], (2 in option) ? "=" : ""
    }')

taking=""
dropped=""
words_started=false
for word in "$@"; do
    shift
    if [ -n "$taking" ]; then
        dropped="$dropped $taking $word"
        taking=""
        continue
    fi
    if ! $words_started; then
        case $word in
        --)
            words_started=true
            ;;
        --*=*)
            case " $window_options" in *" ${word%%=*}= "*)
                dropped="$dropped $word"
                continue
                ;;
            esac
            ;;
        --*)
            case " $window_options" in
            *" $word= "*)
                taking=$word
                continue
                ;;
            *" $word "*)
                dropped="$dropped $word"
                continue
                ;;
            esac
            ;;
        esac
    fi
    set -- "$@" "$word"
done
[ -n "$taking" ] && dropped="$dropped $taking"
[ -n "$dropped" ] && echo "No window: the window's options are left out of the picture:$dropped"

"$binary" --png card.png "$@" </dev/null
status=$?
if [ "$status" -eq 0 ]; then
    echo "No display to show the card on: wrote it to card.png ($(pwd)/card.png)."
fi
exit "$status"
