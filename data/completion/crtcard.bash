# bash completion for crtcard. The options and their values are read from `crtcard --help`
# and the adapter and mode names from `crtcard --list`, so they follow the program; the zsh
# and fish completions read them in the same way.

# The options of `crtcard --help`, one a line: all of them, or with "valued" those that take
# a value in the next word (or after =).
_crtcard_options() {
    "$1" --help 2>/dev/null | awk -v which="$2" '
        /^ +-/ {
            sub(/^ +/, ""); split($0, columns, /  +/)
            count = split(columns[1], words, /,? +/)
            valued = words[count] !~ /^-/
            if (valued) count--
            for (i = 1; i <= count; i++)
                if (words[i] != "--" && (which != "valued" || valued)) print words[i]
        }'
}

_crtcard() {
    # shellcheck disable=SC2034 # words, cword and split are filled in by _init_completion
    local cur prev words cword split
    # A colon does not end a word here, so that a --clock value such as 12:00:00 stays one; a
    # file name with a colon is offered from after it, where readline's word begins.
    _init_completion -s -n : || return

    case $prev in
    --png | --annotate)
        _filedir png
        __ltrim_colon_completions "$cur"
        return
        ;;
    --wav)
        _filedir wav
        __ltrim_colon_completions "$cur"
        return
        ;;
    --measure)
        _filedir 'png|jpg|jpeg'
        __ltrim_colon_completions "$cur"
        return
        ;;
    --*)
        # A value from a fixed set is shown in the help as a|b|c; other values are free.
        local choices
        choices=$("$1" --help 2>/dev/null | awk -v option="$prev" '
            $1 == option && $2 ~ /\|/ { gsub(/\|/, " ", $2); print $2; exit }
            $1 == option && $2 ~ /^[A-Z]/ { print "-"; exit }')
        if [[ $choices == - ]]; then
            return
        elif [[ -n $choices ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$choices" -- "$cur")
            return
        fi
        ;;
    esac
    # After --option= of an option with no fixed values there is nothing to offer.
    $split && return

    # The words before this one that are neither options nor their values: the first names
    # the adapter (or ASK), the second the mode; -- ends the options.
    local valued i word options=yes
    local -a named=()
    valued=" $(_crtcard_options "$1" valued | tr '\n' ' ') "
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ $options == yes && $word == -- ]]; then
            options=no
        elif [[ $options == yes && $word == -?* ]]; then
            [[ $word != *=* && $valued == *" $word "* ]] && ((i++))
        else
            named+=("$word")
        fi
    done

    if [[ $options == yes && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_crtcard_options "$1")" -- "$cur")
        return
    fi
    # Names match in any case: ASK and the adapters first, then the named adapter's modes
    # (every mode after ASK), then nothing: further words are ignored.
    local names
    case ${#named[@]} in
    0)
        names="ASK $("$1" --list 2>/dev/null | awk -F '\t' 'NR > 1 { print $1 }' | sort -u)"
        ;;
    1)
        names=$("$1" --list 2>/dev/null | awk -F '\t' -v adapter="${named[0]^^}" '
            NR > 1 && (adapter == "ASK" || $1 == adapter) { print $2 }')
        ;;
    *)
        return
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$names" -- "${cur^^}")
} &&
    complete -F _crtcard crtcard
