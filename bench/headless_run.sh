#!/bin/sh
# A whole headless run to PNG at 1024x768, process start to exit, beside two other programs
# that write a 1024x768 test pattern as PNG (Debian's ffmpeg and GStreamer, installed here for
# the comparison only) and beside bench/png_floor, which writes the same pixels with crtcard's
# own encoder and file commit and nothing else. Then the run at 3840x2160 and the peak memory.
# The files go to a new folder under TMPDIR (else /tmp); crtcard and the floor sync theirs to
# the disk before and after putting them in place, which the other two programs do not.
#   bench/headless_run.sh [build/release/crtcard]   (png_floor is taken from its bench/)
set -eu
binary=$(realpath "${1:-build/release/crtcard}")
floor=$(dirname "$binary")/bench/png_floor
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
missing=""
for tool in hyperfine ffmpeg gst-launch-1.0; do command -v "$tool" >/dev/null || missing="$missing $tool"; done
if [ -n "$missing" ]; then
    echo "installing for the benchmark only:$missing"
    sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get install -y -qq --no-install-recommends hyperfine ffmpeg gstreamer1.0-tools \
        gstreamer1.0-plugins-base gstreamer1.0-plugins-good >/dev/null
fi
cd "$out"
card="$binary --png crtcard.png --clock 12:00:00 IBM8514 IBM8514HI"
$card
# The card's colour numbers, one byte a pixel, for the floor program.
python3 - <<'PY'
import struct, zlib
data = open("crtcard.png", "rb").read()
at, idat, width, height = 8, b"", 0, 0
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        width, height = struct.unpack(">II", body[:8])
    elif kind == b"IDAT":
        idat += body
    at += 12 + length
rows, above, pixels = zlib.decompress(idat), bytes(width), bytearray()
for y in range(height):
    line = rows[y * (width + 1):(y + 1) * (width + 1)]
    row = bytes((b + a) & 255 for b, a in zip(line[1:], above)) if line[0] == 2 else line[1:]
    pixels += row
    above = row
open("card.raw", "wb").write(pixels)
PY
# Eight rounds of five runs of each program, one round after another, so that a spell of other
# load on a shared machine falls on every program alike rather than on whichever ran then.
rounds=8
round=1
while [ "$round" -le "$rounds" ]; do
    # Its warnings of outliers go to a log, shown only if it fails.
    hyperfine -N --style none --warmup 2 --runs 5 --export-json "times$round.json" \
        "$card" \
        "ffmpeg -v error -f lavfi -i smptebars=size=1024x768 -frames:v 1 -y ffmpeg.png" \
        "gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,width=1024,height=768 ! pngenc ! filesink location=gst.png" \
        "$floor 1024 768 card.raw floor.png" \
        "$binary --png large.png --clock 12:00:00 --size 3840x2160" >/dev/null 2>hyperfine.log ||
        { cat hyperfine.log >&2; exit 1; }
    round=$((round + 1))
done
python3 - "$rounds" <<'PY'
import json, statistics, sys
rounds = [json.load(open(f"times{k}.json"))["results"] for k in range(1, int(sys.argv[1]) + 1)]
names = ("crtcard", "ffmpeg", "GStreamer", "floor", "crtcard at 3840x2160")
times = [[t for r in rounds for t in r[i]["times"]] for i in range(len(names))]
for statistic, f in (("mean", statistics.mean), ("median", statistics.median)):
    crt, ff, gst, floor, large = (f(t) * 1000 for t in times)
    print(f"{statistic}s of {len(times[0])} runs each: crtcard {crt:.2f} ms, ffmpeg {ff:.1f} ms, "
          f"GStreamer {gst:.1f} ms, floor {floor:.2f} ms, crtcard at 3840x2160 {large:.1f} ms "
          f"(goal <= 25)")
# Each round's ratio of medians, then the median and the range of those: the ratios of runs
# made side by side.
ratios = {}
for label, other in (("ffmpeg", 1), ("GStreamer", 2), ("floor", 3)):
    ratios[label] = sorted(statistics.median(r[0]["times"]) / statistics.median(r[other]["times"])
                           for r in rounds)
goals = {"ffmpeg": 0.06, "GStreamer": 0.18, "floor": 1.3}
print("crtcard / other, median of the rounds' ratios (lowest to highest):")
for label, values in ratios.items():
    print(f"  / {label} = {statistics.median(values):.3f} ({values[0]:.3f} to {values[-1]:.3f}; "
          f"goal <= {goals[label]})")
PY
cmp -s floor.png crtcard.png && echo "floor.png and crtcard.png: the same bytes" || echo "floor.png differs from crtcard.png"
# The highest peak of five runs: how many of the deflate threads hold their memory at once
# varies from run to run.
for size in 1024x768 1920x1080 3840x2160; do
    peak_kib=0
    for _ in 1 2 3 4 5; do
        kib=$(/usr/bin/time -f %M "$binary" --png peak.png --clock 12:00:00 --size $size 2>&1 >/dev/null </dev/null | tail -1)
        [ "$kib" -gt "$peak_kib" ] && peak_kib=$kib
    done
    pixels=$(echo $size | tr x '*' | bc)
    echo "crtcard peak memory at $size, highest of 5 runs: $peak_kib KiB (goal <= $(( 3072 + pixels * 12 / 10240 )) KiB; 4096 at 1024x768)"
done
