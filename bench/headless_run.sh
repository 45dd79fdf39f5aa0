#!/bin/sh
# A whole headless run to PNG at 1024x768, process start to exit, beside two other programs
# that write a 1024x768 test pattern as PNG (Debian's ffmpeg and GStreamer, installed here for
# the comparison only), then crtcard's peak memory for the same run.
#   bench/headless_run.sh [build/release/crtcard]
set -eu
binary=$(realpath "${1:-build/release/crtcard}")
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
hyperfine -N --warmup 5 --runs 40 --export-json times.json \
    "$binary --png crtcard.png --clock 12:00:00 IBM8514 IBM8514HI" \
    "ffmpeg -v error -f lavfi -i smptebars=size=1024x768 -frames:v 1 -y ffmpeg.png" \
    "gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,width=1024,height=768 ! pngenc ! filesink location=gst.png"
python3 - <<'PY'
import json
r = json.load(open("times.json"))["results"]
crt, ff, gst = (x["mean"] for x in r)
print(f"crtcard {crt*1000:.1f} ms, ffmpeg {ff*1000:.1f} ms, GStreamer {gst*1000:.1f} ms")
print(f"crtcard / ffmpeg = {crt/ff:.3f} (goal <= 0.15), crtcard / GStreamer = {crt/gst:.3f} (goal <= 0.5)")
PY
peak_kib=$(/usr/bin/time -f %M "$binary" --png crtcard.png --clock 12:00:00 IBM8514 IBM8514HI 2>&1 >/dev/null </dev/null | tail -1)
echo "crtcard peak memory: $peak_kib KiB (goal <= 8192 KiB)"
