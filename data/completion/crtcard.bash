# bash completion for crtcard. The options and their choices are read from `crtcard --help`
# and the adapter and mode names from `crtcard --list`, so they follow the program.

_crtcard() {
    # shellcheck disable=SC2034 # words and cword are filled in by _init_completion
    local cur prev words cword
    _init_completion || return

    case $prev in
    --png)
        _filedir png
        return
        ;;
    --wav)
        _filedir wav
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

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_parse_help "$1")" -- "$cur")
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    local names
    names=$("$1" --list 2>/dev/null | awk -F '\t' '$1 ~ /^[A-Z0-9]+$/ { print $1; print $2 }' | sort -u)
    mapfile -t COMPREPLY < <(compgen -W "ASK $names" -- "${cur^^}")
} &&
    complete -F _crtcard crtcard
