#!/bin/zsh -f
# What zsh's completion offers at the end of a command line, one match a line: an interactive
# zsh without start-up files on a pseudo-terminal (zpty), with the completion functions of
# FOLDER first in its fpath, is given the line and a Tab. Every call that adds matches also
# prints them, marked, and Tab prints a mark of its own once it has completed. The marks are
# put together when they are printed, so that the echo of the commands that print them is
# not taken for them.
#
#     zsh -f zsh_completions.zsh FOLDER LINE
#
# Status 0 once the completion has ended, 2 when the shell ended first.
zmodload zsh/zpty || exit 2
folder=$1
typed=$2

# Reads the shell's output up to the line that is MARK, printing the matches on the way.
read_until() {
    local reply
    while zpty -r completing reply; do
        reply=${reply//[$'\r\n']/}
        [[ $reply == *$1* ]] && return 0
        [[ $reply == *MATCHED:* ]] && print -r -- ${reply##*MATCHED:}
    done
    return 1
}

zpty completing zsh -f -i || exit 2
zpty -w completing 'PS1= PS2= RPS1=; LISTMAX=100000'
zpty -w completing "fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w completing "zstyle ':completion:*' list-prompt ''"
zpty -w completing 'compadd() { if (( ${@[(I)-[OAD]*]} )); then builtin compadd "$@"; return; fi; local -a offered; builtin compadd -A offered "$@"; (( $#offered )) && print -rl -- "${:-MAT}CHED:"${^offered} >/dev/tty; builtin compadd "$@"; }'
# Tab completes, then prints the mark.
zpty -w completing 'marked_complete() { zle complete-word; print -r -- "${:-COMP}LETED" >/dev/tty; }'
zpty -w completing 'zle -N marked_complete; bindkey "^I" marked_complete; print -r -- "${:-RE}ADY"'
read_until READY >/dev/null || exit 2
zpty -w -n completing "$typed"$'\t'
read_until COMPLETED
completed=$?
zpty -d completing
exit $completed
