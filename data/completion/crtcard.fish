# fish completion for crtcard. The options, their help lines and values are read from
# `crtcard --help` and the adapter and mode names from `crtcard --list`, so they follow the
# program, as the bash and zsh completions read them. fish loads this file when crtcard is
# first completed; the options are read then, the names at each completion.

# The files ending in one of the suffixes given (in any case), and folders, below what the
# word being completed has so far (after --option= when it is written so).
function __crtcard_files
    set -l typed (commandline -ct | string replace -r -- '^--[a-z-]+=' '')
    set -l suffixes (string join '|' -- $argv)
    for path in $typed*
        if test -d $path
            echo $path/
        else if string match -qir -- "\.($suffixes)\$" $path
            echo $path
        end
    end
end

# The words before the one being completed that are neither options nor their values: the
# adapter (or ASK) and the mode; -- ends the options.
function __crtcard_names
    set -l words (commandline -opc)[2..-1]
    set -l options yes
    set -l skip no
    for word in $words
        if test $skip = yes
            set skip no
        else if test $options = yes; and test "$word" = --
            set options no
        else if test $options = yes; and string match -q -- '-?*' $word
            if not string match -q -- '*=*' $word; and contains -- $word $__crtcard_valued
                set skip yes
            end
        else
            echo $word
        end
    end
end

# Names match in any case: ASK and the adapters, then the named adapter's modes (every mode
# after ASK); further words are ignored.
function __crtcard_adapters
    test (count (__crtcard_names)) -eq 0; or return
    echo ASK
    command crtcard --list 2>/dev/null | tail -n +2 | string split -f 1 \t | sort -u
end

function __crtcard_modes
    set -l names (__crtcard_names)
    test (count $names) -eq 1; or return
    set -l adapter (string upper -- $names[1])
    command crtcard --list 2>/dev/null | tail -n +2 | while read -l -d \t name mode rest
        if test $adapter = ASK; or test $name = $adapter
            echo $mode
        end
    end
end

complete -c crtcard -f
complete -c crtcard -a '(__crtcard_adapters)'
complete -c crtcard -a '(__crtcard_modes)'

# One completion for each option line of the help: its names, the value it takes and what it
# does. The options that take a value in the next word are kept for __crtcard_names.
set -g __crtcard_valued
command crtcard --help 2>/dev/null | while read -l line
    string match -rq -- '^ +(?:-(?<short>[A-Za-z]), )?--(?<long>[a-z][a-z-]*)(?: (?<argument>[^ ]+))? {2,}(?<description>.*)$' $line
    or continue
    set -l flags -l $long -d $description
    test -n "$short"; and set -a flags -o $short
    if test -n "$argument"
        set -a __crtcard_valued --$long
        test -n "$short"; and set -a __crtcard_valued -$short
    end
    switch $long
        case png annotate
            set -a flags -x -a '(__crtcard_files png)'
        case wav
            set -a flags -x -a '(__crtcard_files wav)'
        case measure
            set -a flags -x -a '(__crtcard_files png jpg jpeg)'
        case '*'
            if string match -q -- '*|*' $argument
                set -a flags -x -a (string replace -a '|' ' ' -- $argument)
            else if test -n "$argument"
                set -a flags -x
            end
    end
    complete -c crtcard $flags
end
