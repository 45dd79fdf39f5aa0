#!/bin/bash
# What `make test` runs after the set-up, stage by stage: the build of the test tree, its
# tests (all but the slow ones and the package's own, see `make test-slow` and `make
# test-package`), then a short run of each fuzz target where clang can build them. A failed
# stage does not stop the later ones, except a failed build. The last line sums up the whole
# run; the status is 0 only when every stage passed.
#
#     scripts/test.sh TEST_TREE JOBS MAKE
set -u
tree=$1
jobs=$2
make=$3
cd "$(dirname "$0")/.." || exit 2
log=$(mktemp "${TMPDIR:-/tmp}/crtcard-test.XXXXXX")
trap 'rm -f "$log"' EXIT

failed=no
stages=()

# The tests that ctest lists in its log under a heading ("did not run" or "FAILED") whose
# reason in parentheses is one of those given (all, without), as "name, name".
named_in_log() { # named_in_log HEADING [REASON]
    awk -v heading="$1" -v reason="${2:-}" '
        /^The following tests/ { listing = index($0, heading) > 0; next }
        listing && /^[[:space:]]+[0-9]+ - / {
            line = $0
            sub(/^[[:space:]]+[0-9]+ - /, "", line)
            because = line
            sub(/.* \(/, "", because); sub(/\)$/, "", because)
            sub(/ \([^(]*\)$/, "", line)
            if (reason == "" || because == reason) print line
            next
        }
        { listing = 0 }' "$log" | sort -u | paste -sd ',' - | sed 's/,/, /g'
}

# counts_in_log: "PASSED TOTAL" from ctest's summary line, nothing when there is none.
counts_in_log() {
    sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" |
        tail -n 1
}

# A stage's phrase from ctest's log: how many of what ran, how many of them passed, were
# skipped (ctest counts them as passed) and failed, with the names of the last two.
ctest_phrase() { # ctest_phrase WHAT
    local counts failures total skipped skips=0 phrase
    counts=$(counts_in_log)
    if [ -z "$counts" ]; then
        echo "$1: no results"
        return
    fi
    failures=${counts% *}
    total=${counts#* }
    skipped=$(named_in_log "did not run" Skipped)
    [ -n "$skipped" ] && skips=$(($(echo "$skipped" | tr -cd ',' | wc -c) + 1))
    phrase="$total $1: $((total - failures - skips)) passed"
    [ "$skips" != 0 ] && phrase="$phrase, $skips skipped ($skipped)"
    [ "$failures" != 0 ] && phrase="$phrase, $failures failed ($(named_in_log FAILED))"
    echo "$phrase"
}

if cmake --build "$tree" -j "$jobs"; then
    stages+=("built")

    (cd "$tree" && ctest --output-on-failure -j "$jobs" -LE 'slow|test-package') 2>&1 | tee "$log"
    [ "${PIPESTATUS[0]}" = 0 ] || failed=yes
    stages+=("$(ctest_phrase tests)")

    if scripts/setup.sh fuzz-ready; then
        "$make" --no-print-directory fuzz-short 2>&1 | tee "$log"
        if [ "${PIPESTATUS[0]}" = 0 ]; then
            stages+=("$(ctest_phrase 'fuzz targets')")
        else
            failed=yes
            if [ -n "$(counts_in_log)" ]; then
                stages+=("$(ctest_phrase 'fuzz targets')")
            else
                stages+=("the fuzz targets' build failed")
            fi
        fi
    else
        stages+=("fuzzing skipped: clang++ with its libFuzzer runtime is not installed")
    fi
else
    failed=yes
    stages+=("the build failed, so nothing was tested")
fi

summary=$(printf '%s; ' "${stages[@]}")
summary=${summary%; }
elapsed=$(printf '%dm%02ds' $((SECONDS / 60)) $((SECONDS % 60)))
if [ "$failed" = no ]; then
    echo "crtcard: make test passed in $elapsed: $summary"
else
    echo "crtcard: make test FAILED in $elapsed: $summary"
    exit 1
fi
