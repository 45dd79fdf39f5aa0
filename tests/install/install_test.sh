#!/bin/bash
# The installed program: what `cmake --install` puts where, the installed binary at work
# (a picture, --version, a window whose module comes from the installed tree, also after the
# tree has been moved), `make uninstall`, the manual page, the desktop entry, the bash
# completion, and the Debian package: its build and lintian, two builds compared and
# autopkgtest on the installed package.
#
#     install_test.sh CASE BUILD_DIR SOURCE_DIR VERSION
#
# Status 77 means the case was skipped for want of a tool, and says which.
set -u
case_name=$1
build=$2
source=$3
version=$4
binary=$build/crtcard
skip=77

scratch=$(mktemp -d "${TMPDIR:-/tmp}/crtcard-install.XXXXXX")
xvfb_pid=""
# An install writes its manifest into the build tree; the one of an earlier real install is
# put back afterwards, so that its `make uninstall` still works. Only the cases that install
# touch it: they run one at a time, while the others run beside them.
manifest=$build/install_manifest.txt
case $case_name in
tree | window | uninstall) installs=yes ;;
*) installs=no ;;
esac
[ "$installs" = yes ] && [ -f "$manifest" ] && cp -p "$manifest" "$scratch/manifest.saved"
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    if [ "$installs" = no ]; then
        :
    elif [ -f "$scratch/manifest.saved" ]; then
        cp -p "$scratch/manifest.saved" "$manifest"
    else
        rm -f "$manifest"
    fi
    # The manifests of the installs into the scratch folder, which goes now.
    [ "$installs" = yes ] && grep -l "^# Installed under $scratch" "$build"/install_manifests/*.txt \
        2>/dev/null | xargs -r rm -f
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
check() { # check DESCRIPTION COMMAND...
    local description=$1
    shift
    "$@" || fail "$description"
}
finish() {
    [ "$failures" -eq 0 ] && echo "ok" && exit 0
    echo "$failures failure(s)"
    exit 1
}

# The files an installation under PREFIX must have, relative to it; MODULE_DIR is the module's,
# ZSH_DIR where zsh finds the completion (vendor-completions below /usr, as Debian has it).
expected_files() {
    local module_dir=$1 zsh_dir=${2:-share/zsh/site-functions}
    echo bin/crtcard
    echo "$module_dir/crtcard_sdl.so"
    echo "$module_dir/crtcard_measure.so"
    echo share/man/man1/crtcard.1.gz
    echo share/applications/crtcard.desktop
    for size in 16 32 48 64 128 256; do
        echo "share/icons/hicolor/${size}x${size}/apps/crtcard.png"
    done
    echo share/bash-completion/completions/crtcard
    echo "$zsh_dir/_crtcard"
    echo share/fish/vendor_completions.d/crtcard.fish
    for file in README.md LICENSE copyright changelog.gz; do
        echo "share/doc/crtcard/$file"
    done
    # The page, where emscripten built it.
    [ ! -f "$build/web/crtcard.html" ] || echo share/crtcard/crtcard.html
}

# A headless picture and --version from an installed binary.
check_installed_binary() {
    local installed=$1
    local first
    first=$("$installed" --version | head -n 1)
    check "--version says 'crtcard $version', not '$first'" [ "$first" = "crtcard $version" ]
    check "--version names the licence" sh -c "'$installed' --version | grep -q 'License MIT'"
    rm -f "$scratch/card.png"
    "$installed" --png "$scratch/card.png" --clock 12:00:00 VGA VGAHI </dev/null
    check "the installed binary's headless run ends with status 0, not $?" [ $? -eq 0 ]
    check "the headless run wrote a PNG" \
        sh -c "head -c 8 '$scratch/card.png' | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a'"
    check_installed_measurement "$installed"
}

# --measure reads the picture back through the installed measurement module.
check_installed_measurement() {
    local installed=$1
    "$installed" --measure "$scratch/card.png" --json VGA VGAHI </dev/null >"$scratch/report.json"
    check "the installed binary's measurement ends with status 0, not $?" [ $? -eq 0 ]
    check "the measurement found the card" grep -q '"found": true' "$scratch/report.json"
}

need_tools() { # need_tools TOOL...: skips the case where one of them is missing
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit $skip; }
    done
}

# build_package FOLDER: `make deb`'s build into FOLDER; sets package_deb, package_changes and
# package_tree (the copy it was built from).
build_package() {
    local folder=$1
    mkdir -p "$folder"
    "$source/scripts/build-package.sh" "$folder" 4 >"$folder.log" 2>&1 ||
        { tail -n 60 "$folder.log"; fail "the package's build in $folder failed"; finish; }
    package_deb=$(find "$folder" -maxdepth 1 -name "crtcard_${version}_*.deb")
    package_changes=$(find "$folder" -maxdepth 1 -name "crtcard_${version}_*.changes")
    package_tree=$folder/crtcard-$version
    [ -f "$package_deb" ] && [ -f "$package_changes" ] ||
        { fail "no crtcard_${version}_<arch>.deb and .changes were made"; finish; }
}

# lint FILE: lintian's whole report on FILE, the informational, pedantic and experimental tags
# too; an error or a warning fails (an override, where one is needed, stands in debian/ with
# its reason beside it).
lint() {
    local report
    report=$(lintian -I -E --pedantic --tag-display-limit 0 "$1" 2>&1 | grep -v 'root privileges')
    echo "lintian -I -E --pedantic $(basename "$1"):"
    echo "${report:-  (no tags)}"
    check "lintian reports errors or warnings on $(basename "$1")" \
        sh -c '! printf "%s\n" "$0" | grep -q "^[EW]:"' "$report"
}

start_xvfb() {
    command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit $skip; }
    local fifo=$scratch/display
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    local number
    read -r -t 20 number <"$fifo" || { echo "Xvfb did not start"; exit 1; }
    export DISPLAY=:$number
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

# A run in a window that a scripted key ends after the melody: 0 when the window module was
# found and the window opened, 254 when there is no module to open it with. The system
# libraries under SDL keep some memory to the end, which a sanitizer build would report.
window_status() {
    ASAN_OPTIONS=detect_leaks=0 timeout 60 "$1" --mute --keys x CGA </dev/null >/dev/null 2>&1
    echo $?
}

case $case_name in
tree)
    # An install below DESTDIR, as `make install DESTDIR=... PREFIX=...` does it.
    root=$scratch/root
    DESTDIR=$root cmake --install "$build" --prefix /usr/local >"$scratch/install.log" ||
        { cat "$scratch/install.log"; fail "cmake --install failed"; finish; }
    prefix=$root/usr/local
    module_dir=$(cd "$prefix" && find . -name crtcard_sdl.so | sed 's|^\./||; s|/crtcard_sdl.so$||')
    check "the module is in a crtcard folder under lib/, not in '$module_dir'" \
        sh -c "echo '$module_dir' | grep -Eq '^lib(/[^/]+)?/crtcard$'"
    expected_files "$module_dir" | sort >"$scratch/expected"
    (cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$scratch/installed"
    check "the installed files differ from those expected: $(diff "$scratch/expected" \
        "$scratch/installed" | tr '\n' ' ')" cmp -s "$scratch/expected" "$scratch/installed"
    check "the manual page is compressed" gzip -t "$prefix/share/man/man1/crtcard.1.gz"
    check "the installed binary runs" test -x "$prefix/bin/crtcard"
    check_installed_binary "$prefix/bin/crtcard"
    # A copy of the tree, moved elsewhere and run from elsewhere, still finds its measurement
    # module; without it, --measure says so and ends with status 1.
    cp -a "$prefix" "$scratch/moved"
    (cd / && check_installed_measurement "$scratch/moved/bin/crtcard")
    find "$scratch/moved" -name crtcard_measure.so -delete
    message=$(cd / && "$scratch/moved/bin/crtcard" --measure "$scratch/card.png" 2>&1 </dev/null)
    status=$?
    check "without its module --measure ended with status $status, not 1" [ "$status" = 1 ]
    check "without its module --measure said '$message'" \
        sh -c "echo '$message' | grep -q 'measurement module cannot be found: neither .*crtcard_measure.so nor .*crtcard_measure.so exists'"
    rm -rf "$scratch/moved"
    # `make uninstall DESTDIR=...` runs the uninstall target: it removes every file the install
    # wrote.
    DESTDIR=$root cmake --build "$build" --target uninstall >"$scratch/uninstall.log" ||
        { cat "$scratch/uninstall.log"; fail "the uninstall target failed"; }
    left=$(find "$root" -type f)
    check "uninstall left files behind: $left" [ -z "$left" ]
    check "uninstall left the program's own folders behind" \
        sh -c "! find '$root' -type d -name crtcard | grep -q ."
    finish
    ;;
window)
    start_xvfb
    prefix=$scratch/prefix
    cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
        { cat "$scratch/install.log"; fail "cmake --install failed"; finish; }
    check "the installed binary opened no window (status $(window_status "$prefix/bin/crtcard"))" \
        [ "$(window_status "$prefix/bin/crtcard")" = 0 ]
    mv "$prefix" "$scratch/moved"
    # Run from elsewhere, so that neither the current folder nor the build tree can help.
    cd /
    status=$(window_status "$scratch/moved/bin/crtcard")
    check "after moving the tree, the binary opened no window (status $status)" [ "$status" = 0 ]
    # Without the installed module there is no window: it was that module that opened it.
    find "$scratch/moved" -name crtcard_sdl.so -delete
    status=$(window_status "$scratch/moved/bin/crtcard")
    check "without its installed module the binary still found one (status $status)" \
        [ "$status" = 254 ]
    finish
    ;;
uninstall)
    # `make uninstall PREFIX=P` after installs under two prefixes, steps of (prefix, what is
    # left installed under the first and the second): it removes what was installed under P
    # whichever prefix came last, and again it is a no-op with status 0. The same below a
    # DESTDIR, where the prefix is the one under it.
    expected_files lib/crtcard | sort >"$scratch/expected"
    for destdir in "" "$scratch/stage"; do
        first=$scratch/first
        second=$scratch/second
        for prefix in "$first" "$second"; do
            DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
                { cat "$scratch/install.log"; fail "cmake --install under $prefix failed"; finish; }
        done
        while read -r step prefix first_left second_left; do
            prefix=$scratch/$prefix
            make -C "$source" --no-print-directory uninstall RELEASE="$build" PREFIX="$prefix" \
                DESTDIR="$destdir" >"$scratch/uninstall.log" 2>&1
            status=$?
            check "uninstall $step under ${destdir:+$destdir and }$prefix ended with status $status" \
                [ "$status" = 0 ]
            for side in first:$first_left second:$second_left; do
                folder=$destdir$scratch/${side%%:*}
                (cd "$folder" 2>/dev/null && find . -type f | sed 's|^\./||' | sort) >"$scratch/left"
                if [ "${side#*:}" = all ]; then
                    cmp -s "$scratch/expected" "$scratch/left" ||
                        fail "after uninstall $step of $prefix, $folder lacks files"
                elif [ -s "$scratch/left" ] || [ -d "$folder/lib/crtcard" ]; then
                    fail "after uninstall $step of $prefix, $folder keeps $(tr '\n' ' ' <"$scratch/left")"
                fi
            done
        done <<'STEPS'
1 first none all
2 first none all
3 second none none
4 second none none
STEPS
        grep -q "Nothing to uninstall" "$scratch/uninstall.log" ||
            fail "a second uninstall did not say that nothing is installed: $(cat "$scratch/uninstall.log")"
        rm -rf "$scratch/first" "$scratch/second" "$scratch/stage"
    done
    finish
    ;;
man)
    page=$build/data/crtcard.1
    if command -v mandoc >/dev/null; then
        lint=$(mandoc -Tlint "$page" 2>&1)
        check "mandoc -Tlint reports: $lint" [ -z "$lint" ]
    elif command -v groff >/dev/null; then
        lint=$(groff -man -t -ww -z "$page" 2>&1)
        check "groff -ww reports: $lint" [ -z "$lint" ]
    else
        echo "skipped: neither mandoc nor groff is installed"
        exit $skip
    fi
    check "the page does not name version $version" grep -q "crtcard $version" "$page"
    # Every option that --help lists has an entry of its own in the page.
    options=$("$binary" --help | grep -Eo '^ +(-[A-Za-z], )?--[a-z][a-z-]*' | grep -Eo '(-[A-Za-z]|--[a-z][a-z-]*)')
    check "--help lists no options" [ -n "$options" ]
    for option in $options; do
        roff=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
        grep -Eq "^\.(B|BI|BR) (\\\\-[A-Za-z] \", \" )?$roff( |$)" "$page" ||
            fail "the manual page has no entry for $option"
    done
    # ... and the page's entries come in the help's order.
    help_order=$("$binary" --help | grep -Eo '^ +(-[A-Za-z], )?--[a-z][a-z-]*' |
        grep -Eo -- '--[a-z][a-z-]*' | tr '\n' ' ')
    page_order=$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' "$page" |
        awk 'previous == ".TP" { print } { previous = $0 }' |
        sed -En 's/^\.(B|BI|BR) (\\-[A-Za-z] ", " )?\\-\\-([a-z]([a-z]|\\-)*).*/--\3/p' |
        sed 's/\\-/-/g' | tr '\n' ' ')
    check "the page's options come in the order '$page_order', the help's is '$help_order'" \
        [ "$page_order" = "$help_order" ]
    # The page's table of modes holds exactly the modes that --list prints, with their facts.
    if "$binary" --list >"$scratch/list" 2>/dev/null; then
        sed -n '/^\.SH ADAPTERS AND MODES/,/^\.TE/p' "$page" |
            awk -F '\t' 'NF == 5 && $1 != "Adapter"' | sed 's/ (default)//' | sort >"$scratch/page_modes"
        awk -F '\t' '$1 ~ /^[A-Z0-9]+$/ {
                printf "%s\t%s\t%dx%d\t%d\t%d.%04d\n", $1, $2, $4, $5, $6, int($7 / $8), $7 % $8
            }' "$scratch/list" | sort >"$scratch/listed_modes"
        check "--list lists no modes" [ -s "$scratch/listed_modes" ]
        check "the page's modes differ from --list: $(diff "$scratch/listed_modes" \
            "$scratch/page_modes" | tr '\n' ' ')" cmp -s "$scratch/listed_modes" "$scratch/page_modes"
    fi
    # The sections a Debian user looks for.
    for section in "EXIT STATUS" FILES AUTHORS COPYRIGHT "SEE ALSO"; do
        check "the page has no $section" grep -qx "\.SH $section" "$page"
    done
    section_source() { sed -n "/^\.SH $1\$/,/^\.SH/{/^\.SH/!p;}" "$page"; }
    section_text() { section_source "$1" | grep -v '^\.' | sed 's/\\-/-/g'; }
    for program in convert ffmpeg xrandr Xvfb; do
        section_source "SEE ALSO" | grep -q "^\.BR $program (1)" ||
            fail "SEE ALSO does not name $program(1)"
    done
    check "AUTHORS says '$(section_text AUTHORS)', not 'The crtcard developers.'" \
        [ "$(section_text AUTHORS)" = "The crtcard developers." ]
    check "COPYRIGHT is not what --version states" \
        [ "$(section_text COPYRIGHT)" = "$("$binary" --version | tail -n +2)" ]
    # The modules' real folder below the prefix the tree was configured for.
    prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
    check "FILES does not name the window module below $prefix" \
        grep -Eq "^\.I $prefix/lib(/[^/]+)?/crtcard/crtcard_sdl\.so$" "$page"
    # Each limit of the sizes is said once, not in every row of its table.
    repeated=$(section_text SIZES | grep 'would be' | sort | uniq -d)
    check "SIZES says more than once: $repeated" [ -z "$repeated" ]
    rows=$(section_source SIZES | grep "$(printf '\t').*would be")
    check "rows of the SIZES tables say what would wrap: $rows" [ -z "$rows" ]
    # The labels of the exit statuses are narrow: a number, or 128+N.
    wide=$(section_source "EXIT STATUS" | awk -F '\t' 'NF > 1 && $1 !~ /^(r|tab)/ {
            label = $1; gsub(/\\f[IRB]/, "", label); if (length(label) > 5) print label }')
    check "EXIT STATUS has wide labels: $wide" [ -z "$wide" ]
    finish
    ;;
desktop)
    command -v desktop-file-validate >/dev/null ||
        { echo "skipped: desktop-file-validate is not installed"; exit $skip; }
    entry=$source/data/crtcard.desktop
    report=$(desktop-file-validate "$entry" 2>&1)
    check "desktop-file-validate reports: $report" [ -z "$report" ]
    check "the entry does not run the installed binary" grep -qx 'Exec=crtcard' "$entry"
    check "the entry does not name the installed icon" grep -qx 'Icon=crtcard' "$entry"
    finish
    ;;
completion-bash | completion-zsh | completion-fish)
    # The same table of cases in each shell: the text after "crtcard ", up to the cursor,
    # and the words that completing there offers, sorted. The shell's completion is the
    # source tree's, run with the binary of this build tree first in PATH.
    shell=${case_name#completion-}
    case $shell in
    bash)
        [ -f /usr/share/bash-completion/bash_completion ] ||
            { echo "skipped: bash-completion is not installed"; exit $skip; }
        ;;
    *) command -v "$shell" >/dev/null || { echo "skipped: $shell is not installed"; exit $skip; } ;;
    esac
    offered_by() { # offered_by LINE: what $shell offers at the end of LINE, one word a line
        case $shell in
        bash)
            # The words as bash splits them for completion: at spaces, with each = and : a word
            # of its own (they are in COMP_WORDBREAKS).
            bash -c '
                source /usr/share/bash-completion/bash_completion; source "$0"
                line=$1
                read -ra typed <<<"$line"
                [[ $line == *" " ]] && typed+=("")
                COMP_WORDS=()
                for word in "${typed[@]}"; do
                    split=no
                    while [[ $word =~ ^([^=:]*)([=:])(.*)$ ]]; do
                        [[ -n ${BASH_REMATCH[1]} ]] && COMP_WORDS+=("${BASH_REMATCH[1]}")
                        COMP_WORDS+=("${BASH_REMATCH[2]}")
                        word=${BASH_REMATCH[3]}
                        split=yes
                    done
                    [[ $split == no || -n $word ]] && COMP_WORDS+=("$word")
                done
                COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
                COMP_LINE=$line
                COMP_POINT=${#line}
                _crtcard crtcard "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
                [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' \
                "$source/data/completion/crtcard.bash" "$1" 2>/dev/null
            ;;
        zsh)
            timeout 60 zsh -f "$source/tests/install/zsh_completions.zsh" \
                "$source/data/completion" "$1"
            ;;
        fish)
            # fish gives each match with the --option= written before it, and its description.
            fish --no-config -c 'set -p fish_complete_path $argv[1]; complete -C $argv[2]' \
                "$source/data/completion" "$1" | cut -f 1 | sed 's/^--[a-z-]*=//'
            ;;
        esac
    }
    mkdir "$scratch/files"
    for file in card.png other.txt photo.jpg shot.JPEG melody.wav; do
        : >"$scratch/files/$file"
    done
    cd "$scratch/files" || exit 1
    export PATH=$build:$PATH
    adapters="ASK ATT400 CGA EGA EGA64 EGAMONO HGC IBM8514 MCGA PC3270 VGA"
    while IFS='|' read -r typed expected; do
        expected=${expected//@ADAPTERS@/$adapters}
        offered_by "crtcard $typed" >"$scratch/offered" ||
            fail "$shell did not complete 'crtcard $typed'"
        offered=$(LC_ALL=C sort "$scratch/offered" | tr '\n' ' ')
        offered=${offered% }
        check "$shell: 'crtcard $typed' offers '$offered', not '$expected'" \
            [ "$offered" = "$expected" ]
    done <<'CASES'
--mo|--mono
--me|--measure
-h|-h
--he|--help
--vers|--version
--mono |amber green white
--mono=|amber green white
--aspect=o|off on
--png |card.png
--png=|card.png
--annotate |card.png
--measure |card.png photo.jpg shot.JPEG
--measure=sh|shot.JPEG
--wav |melody.wav
--clock |
--clock 12:00:00 |@ADAPTERS@
--size=|
|@ADAPTERS@
-- |@ADAPTERS@
ega6|EGA64
cga |CGAC0 CGAC1 CGAC2 CGAC3 CGAHI
CGA CGAH|CGAHI
ask VGAH|VGAHI
--mono green HGC |HGCHI
--png=card.png EGA EGAH|EGAHI
--scale 2 --png card.png IBM8514 |IBM8514HI IBM8514LO
CGA CGAHI |
CASES
    finish
    ;;
deb)
    # The binary package as `make deb` builds it, its fields and files, the installed binary
    # out of it, and lintian on it and on the source package.
    need_tools dpkg-buildpackage dh dpkg-deb lintian
    # The libraries the build links are named both for a developer's machine and for the
    # package's build: each -dev package of `scripts/setup.sh run` is in the Build-Depends.
    build_depends=" $(awk '/^[^ #]/ { field = sub(/^Build-Depends:/, "") }
        field && !/^#/ { gsub(/[,()]/, " "); print }' "$source/debian/control" | tr -s ' \n' '  ') "
    for dev in $(sed -n 's/^run="\(.*\)"$/\1/p' "$source/scripts/setup.sh" | tr ' ' '\n' |
        grep -- '-dev$'); do
        case $build_depends in
        *" $dev "*) ;;
        *) fail "debian/control's Build-Depends lacks $dev, which the build needs" ;;
        esac
    done
    # DEB_BUILD_OPTIONS=noopt leaves the optimisation to dpkg-buildflags' -O0.
    for options in "parallel=2" "parallel=2 noopt"; do
        configure=$(cd "$source" && DEB_BUILD_OPTIONS=$options make -s -n -f debian/rules \
            override_dh_auto_configure)
        case $options in *noopt) type=None ;; *) type=Release ;; esac
        check "with DEB_BUILD_OPTIONS='$options' debian/rules configures '$configure'" \
            sh -c "echo '$configure' | grep -q -- '-DCMAKE_BUILD_TYPE=$type '"
    done
    build_package "$scratch/package"
    deb=$package_deb
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    # Computed from what the binary and the modules link: the C library, zlib for the PNG
    # writer, SDL2 for the window, libpng and libjpeg for the measurement.
    for library in libsdl2 libc6 zlib1g libpng16 libjpeg; do
        check "Depends lacks $library: $depends" sh -c "echo '$depends' | grep -q '$library'"
    done
    check "the package's Section is not graphics" [ "$(dpkg-deb -f "$deb" Section)" = graphics ]
    check "the package's version is not $version" [ "$(dpkg-deb -f "$deb" Version)" = "$version" ]
    check "the Description has no long text" \
        [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 5 ]
    dpkg-deb -x "$deb" "$scratch/root"
    # The files of an installation, the module in the multiarch folder, with debhelper's
    # documents: the README compressed, the licence only in the copyright file.
    triplet=$(dpkg-architecture -q DEB_HOST_MULTIARCH)
    # The page is in the package where its build asks for it (debian/rules).
    expected_files "lib/$triplet/crtcard" share/zsh/vendor-completions | sed 's|^share/doc/crtcard/README.md$|&.gz|' |
        grep -v '^share/doc/crtcard/LICENSE$' |
        if grep -q 'CRTCARD_PAGE=ON' "$source/debian/rules"; then cat; else grep -v '^share/crtcard/'; fi |
        sort >"$scratch/expected"
    (cd "$scratch/root/usr" && find . -type f | sed 's|^\./||' | sort) >"$scratch/packaged"
    check "the package's files differ from those expected: $(diff "$scratch/expected" \
        "$scratch/packaged" | tr '\n' ' ')" cmp -s "$scratch/expected" "$scratch/packaged"
    check "the package has no copyright file" \
        grep -q "License: Expat" "$scratch/root/usr/share/doc/crtcard/copyright"
    check "the package's manual page is not compressed" \
        gzip -t "$scratch/root/usr/share/man/man1/crtcard.1.gz"
    check "the package's manual page does not name /usr/lib/$triplet/crtcard/crtcard_sdl.so" \
        sh -c "zcat '$scratch/root/usr/share/man/man1/crtcard.1.gz' |
            grep -qx '\.I /usr/lib/$triplet/crtcard/crtcard_sdl\.so'"
    check "the package's change log is not this version's" \
        sh -c "zcat '$scratch/root/usr/share/doc/crtcard/changelog.gz' | head -n 1 | grep -q '^crtcard ($version)'"
    check_installed_binary "$scratch/root/usr/bin/crtcard"
    lint "$package_changes"
    # The source package, as dpkg-source makes it from the cleaned tree.
    (cd "$package_tree" && dh clean >/dev/null && dpkg-source -b . >"$scratch/source.log" 2>&1) ||
        { cat "$scratch/source.log"; fail "dpkg-source could not build the source package"; finish; }
    lint "$scratch/package/crtcard_$version.dsc"
    finish
    ;;
reproducible)
    # Two builds of the package with the same SOURCE_DATE_EPOCH, in other folders, with other
    # umasks, time zones and locales, give the same bytes.
    need_tools dpkg-buildpackage dh dpkg-deb
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp)
    export SOURCE_DATE_EPOCH
    echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
    (umask 022 && TZ=UTC LC_ALL=C.UTF-8 build_package "$scratch/first") &&
        (umask 002 && TZ=Asia/Tokyo LC_ALL=C build_package "$scratch/second/elsewhere") ||
        { fail "a build failed"; finish; }
    compared=0
    for first in "$scratch"/first/*.deb; do
        name=$(basename "$first")
        second=$scratch/second/elsewhere/$name
        compared=$((compared + 1))
        if cmp -s "$first" "$second"; then
            echo "$name: identical, sha256 $(sha256sum <"$first" | cut -d' ' -f1)"
            continue
        fi
        fail "$name differs between the two builds"
        for build in first second; do
            mkdir -p "$scratch/unpacked/$build"
            dpkg-deb -R "$([ $build = first ] && echo "$first" || echo "$second")" \
                "$scratch/unpacked/$build/$name"
        done
        diff -r "$scratch/unpacked/first/$name" "$scratch/unpacked/second/$name"
    done
    check "the second build made no packages" [ "$compared" -gt 0 ]
    finish
    ;;
autopkgtest)
    # debian/tests on the package installed on this machine (autopkgtest's null runner); the
    # package is removed again afterwards.
    need_tools dpkg-buildpackage dh autopkgtest
    [ "$(id -u)" = 0 ] || { echo "skipped: autopkgtest installs the package, which needs root"; exit $skip; }
    if dpkg-query -W -f '${Status}' crtcard 2>/dev/null | grep -q 'ok installed'; then
        echo "skipped: a crtcard package is installed here, and autopkgtest would replace it"
        exit $skip
    fi
    build_package "$scratch/package"
    autopkgtest --output-dir "$scratch/autopkgtest" "$package_deb" "$package_tree" -- null \
        >"$scratch/autopkgtest.log" 2>&1
    status=$?
    cat "$scratch/autopkgtest/log" 2>/dev/null || cat "$scratch/autopkgtest.log"
    check "autopkgtest ended with status $status" [ "$status" = 0 ]
    check "autopkgtest did not pass installed-program" \
        grep -Eq '^installed-program +PASS' "$scratch/autopkgtest/summary"
    dpkg --purge crtcard >"$scratch/purge.log" 2>&1 ||
        { cat "$scratch/purge.log"; fail "the package could not be removed again"; }
    finish
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
