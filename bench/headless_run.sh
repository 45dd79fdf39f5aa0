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
hyperfine -N --warmup 5 --runs 40 --export-json times.json \
    "$card" \
    "ffmpeg -v error -f lavfi -i smptebars=size=1024x768 -frames:v 1 -y ffmpeg.png" \
    "gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,width=1024,height=768 ! pngenc ! filesink location=gst.png" \
    "$floor 1024 768 card.raw floor.png" \
    "$binary --png large.png --clock 12:00:00 --size 3840x2160"
python3 - <<'PY'
import json
r = json.load(open("times.json"))["results"]
# The means, then the medians: on a shared machine a few runs held up by others move the mean.
for statistic in ("mean", "median"):
    crt, ff, gst, floor, large = (x[statistic] for x in r)
    print(f"{statistic}s: crtcard {crt*1000:.2f} ms, ffmpeg {ff*1000:.1f} ms, "
          f"GStreamer {gst*1000:.1f} ms, floor {floor*1000:.2f} ms, "
          f"crtcard at 3840x2160 {large*1000:.1f} ms (goal <= 25)")
    print(f"  crtcard / ffmpeg = {crt/ff:.3f} (goal <= 0.06), crtcard / GStreamer = {crt/gst:.3f} "
          f"(goal <= 0.18), crtcard / floor = {crt/floor:.2f} (goal <= 1.3)")
PY
cmp -s floor.png crtcard.png && echo "floor.png and crtcard.png: the same bytes" || echo "floor.png differs from crtcard.png"
for size in 1024x768 1920x1080 3840x2160; do
    peak_kib=$(/usr/bin/time -f %M "$binary" --png peak.png --clock 12:00:00 --size $size 2>&1 >/dev/null </dev/null | tail -1)
    pixels=$(echo $size | tr x '*' | bc)
    echo "crtcard peak memory at $size: $peak_kib KiB (goal <= $(( 3072 + pixels * 12 / 10240 )) KiB; 4096 at 1024x768)"
done
