#!/bin/sh
# Two builds' benchmarks side by side on a shared machine: in each of ROUNDS rounds the other
# build's crtcard_bench runs, then this one's, both pinned to one core, so that a spell of other
# load falls on both alike instead of on whichever ran then. For every benchmark it prints each
# build's median over the rounds of the rounds' medians (of 5 repetitions), and the ratio of
# this build to the other as the median of the rounds' ratios, with the lowest and highest.
# Where a benchmark reports "clears" (the card benchmarks), the ratio is of those, else of the
# times.
#   bench/compare_builds.sh OTHER_BUILD [THIS_BUILD [FILTER [ROUNDS]]]
# THIS_BUILD defaults to build/release, FILTER to card|clear|floor, ROUNDS to 4; CORE chooses
# the core (default: the highest this process may run on). To compare with main, for example:
#   git worktree add --detach ../base main
#   cmake -S ../base -B ../base/build -DCMAKE_BUILD_TYPE=Release -DCRTCARD_BENCH=ON
#   cmake --build ../base/build --target crtcard_bench
#   bench/compare_builds.sh ../base/build
set -eu
if [ $# -lt 1 ] || [ $# -gt 4 ]; then
    echo "usage: $0 OTHER_BUILD [THIS_BUILD [FILTER [ROUNDS]]]" >&2
    exit 2
fi
other=$1/bench/crtcard_bench
this=${2:-build/release}/bench/crtcard_bench
filter=${3:-card|clear|floor}
rounds=${4:-4}
for binary in "$other" "$this"; do
    [ -x "$binary" ] || { echo "$0: $binary: no benchmark binary (build it with -DCRTCARD_BENCH=ON)" >&2; exit 1; }
done
case $rounds in
'' | *[!0-9]* | 0) echo "$0: ROUNDS must be a whole number from 1: $rounds" >&2; exit 2 ;;
esac
core=${CORE:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
round=1
while [ "$round" -le "$rounds" ]; do
    for side in other this; do
        if [ $side = other ]; then binary=$other; else binary=$this; fi
        taskset -c "$core" "$binary" --benchmark_filter="$filter" --benchmark_repetitions=5 \
            --benchmark_report_aggregates_only=true --benchmark_format=json \
            >"$out/$side$round.json" 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
    done
    round=$((round + 1))
done
echo "$rounds rounds on core $core; this build: $this, the other: $other"
python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
folder, rounds = sys.argv[1], int(sys.argv[2])

def medians(path):
    """Each benchmark's median aggregate: its time in microseconds and its clears, if any."""
    found = {}
    text = open(path).read()
    if not text.strip():  # the filter matched nothing
        sys.exit("no benchmark matches the filter")
    for entry in json.loads(text)["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[entry["time_unit"]]
        found[entry["run_name"]] = (entry["real_time"] * scale, entry.get("clears"))
    return found

sides = {side: [medians(f"{folder}/{side}{k}.json") for k in range(1, rounds + 1)]
         for side in ("other", "this")}
names = [name for name in sides["this"][0] if all(name in r for s in sides.values() for r in s)]
if not names:
    sys.exit("no benchmark ran in both builds")
width = max(len(name) for name in names)
print(f"{'benchmark':<{width}}  {'other':>17}  {'this':>17}  this / other (lowest to highest)")
for name in names:
    def figure(side):
        times = [r[name][0] for r in sides[side]]
        clears = [r[name][1] for r in sides[side]]
        shown = f"{statistics.median(times):.1f} us"
        if None not in clears:
            shown = f"{statistics.median(clears):.2f} cl {shown}"
        return shown, clears if None not in clears else times
    other_text, other_values = figure("other")
    this_text, this_values = figure("this")
    ratios = sorted(t / o for t, o in zip(this_values, other_values))
    print(f"{name:<{width}}  {other_text:>17}  {this_text:>17}  {statistics.median(ratios):.3f} "
          f"({ratios[0]:.3f} to {ratios[-1]:.3f})")
PY
