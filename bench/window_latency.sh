#!/bin/bash
# Measures the window under a fresh Xvfb, with the renderer that crtcard chooses there (SDL's
# software renderer, framebuffer acceleration off, as Xvfb has no direct rendering) and with
# SDL's OpenGL renderer:
#   - start to first complete frame: from launching crtcard to the card on screen (median
#     of 7 runs), beside a whole headless run (--png) and the bare loading of the module;
#   - idle cost: CPU seconds per wall second over 30 s of the clock, after the melody, for
#     the whole process and for its main thread (the audio thread runs on regardless);
#   - lag of the seconds field: how long after each whole second its new reading was shown.
#   - the floor: start to first frame of bench/sdl_floor.cpp, a minimal SDL2 program that opens
#     a window of the card's size (640x480 for VGAHI) with the same renderer and presents one
#     frame, run alternately with crtcard (RUNS runs each, default 31), and crtcard's median
#     over the floor's. The floor is shown twice: as it is, which in a UTF-8 locale pays for
#     Xlib's Compose table, and without that table, as crtcard runs; the second is the
#     stricter floor;
#   - idle cost over 30 s of the clock.
# Times of frames come from the window module's CRTCARD_FRAME_LOG. Audio is SDL's dummy
# driver, except in one series of start-ups that lets SDL find the machine's sound device. Every run is pinned to one core (CPU, default 2) so that the two compare on equal
# terms. Use a release build with the benchmarks (make bench, or cmake -DCRTCARD_BENCH=ON):
#   bench/window_latency.sh [BUILD_DIR] [CPU]   (default build/release, CPU 2)
set -eu
build=${1:-build/release}
binary=$build/crtcard
floor=$build/bench/sdl_floor
pin="taskset -c ${2:-2}"
[ -x "$floor" ] || { echo "no $floor: build with -DCRTCARD_BENCH=ON (make bench)" >&2; exit 1; }
[ -x "$binary" ] || { echo "no $binary: build it first (make build)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(cat "$work/display")"
}

now_ms() { date +%s%3N; }

# Milliseconds from launch to the first frame of the command, one run.
first_frame_ms() {
    local log=$work/frames.$$ start
    rm -f "$log"
    start=$(date +%s%N)
    CRTCARD_FRAME_LOG=$log "$@" </dev/null >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 400); do [ -s "$log" ] && break; sleep 0.005; done
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    python3 -c "import sys; print(round(float(open(sys.argv[1]).readline().split()[1]) - int(sys.argv[2]) / 1e6, 1))" "$log" "$start"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Nanoseconds on a CPU so far: the whole process, then its main thread.
cpu_ns() {
    local total=0 t
    for t in /proc/$1/task/*; do total=$((total + $(cut -d' ' -f1 "$t/schedstat"))); done
    echo "$total $(cut -d' ' -f1 "/proc/$1/task/$1/schedstat")"
}

measure() {
    echo "== renderer: $1"
    local runs=""
    for _ in $(seq 7); do runs="$runs $(first_frame_ms $pin "$binary" VGA VGAHI)"; done
    echo "start to first complete frame: median $(echo $runs | tr ' ' '\n' | median) ms (runs:$runs)"

    local log=$work/clock.log
    CRTCARD_FRAME_LOG=$log $pin "$binary" VGA VGAHI </dev/null >/dev/null 2>&1 &
    local pid=$!
    sleep 10 # the melody, then the clock, after the sound device has been let go
    local cpu_before wall_before cpu_after wall_after
    cpu_before=$(cpu_ns $pid); wall_before=$(now_ms)
    sleep 30
    cpu_after=$(cpu_ns $pid); wall_after=$(now_ms)
    kill $pid; wait $pid 2>/dev/null || true
    python3 - "$log" $cpu_before $cpu_after "$wall_before" "$wall_after" <<'PY'
import sys
log, p0, m0, p1, m1, w0, w1 = sys.argv[1], *map(int, sys.argv[2:])
wall = (w1 - w0) / 1000
cpu, main = (p1 - p0) / 1e9, (m1 - m0) / 1e9
print(f"idle cost: {cpu:.3f} CPU s in {wall:.1f} s = {100 * cpu / wall:.2f}% of one core "
      f"(main thread {100 * main / wall:.2f}%)")
frames = [float(line.split()[1]) for line in open(log)]
lags = [f % 1000 for f in frames if w0 <= f <= w1]
if lags:
    lags.sort()
    print(f"seconds field: {len(lags)} new seconds, lag median {lags[len(lags) // 2]:.1f} ms, "
          f"worst {lags[-1]:.1f} ms")
PY
}

start_xvfb
export SDL_AUDIODRIVER=dummy

echo "== loading"
headless=""
for _ in $(seq 7); do
    start=$(date +%s%N)
    "$binary" --png "$work/card.png" VGA VGAHI </dev/null
    headless="$headless $(( ($(date +%s%N) - start) / 1000 ))"
done
echo "headless run (--png, whole run in virtual time): median $(echo $headless | tr ' ' '\n' | median) us"
python3 - "$build/crtcard_sdl.so" <<'PY'
import ctypes, sys, time
start = time.perf_counter()
ctypes.CDLL(sys.argv[1])
print(f"loading the window module with SDL and its libraries (dlopen): {1000 * (time.perf_counter() - start):.1f} ms")
PY

echo "== start-up beside the floor (crtcard's renderer on this server: software)"
echo "locale: LANG=${LANG:-} LC_ALL=${LC_ALL:-}"
crtcard_runs=""
sound_runs=""
floor_runs=""
bare_floor_runs=""
for _ in $(seq "${RUNS:-31}"); do
    crtcard_runs="$crtcard_runs $(first_frame_ms $pin "$binary" VGA VGAHI)"
    sound_runs="$sound_runs $(unset SDL_AUDIODRIVER; first_frame_ms $pin "$binary" VGA VGAHI)"
    floor_runs="$floor_runs $(SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
        first_frame_ms $pin "$floor" 640 480)"
    bare_floor_runs="$bare_floor_runs $(XCOMPOSEFILE=/dev/null SDL_RENDER_DRIVER=software \
        SDL_FRAMEBUFFER_ACCELERATION=0 first_frame_ms $pin "$floor" 640 480)"
done
crtcard_median=$(echo $crtcard_runs | tr ' ' '\n' | median)
floor_median=$(echo $floor_runs | tr ' ' '\n' | median)
bare_floor_median=$(echo $bare_floor_runs | tr ' ' '\n' | median)
echo "crtcard to the complete card: median $crtcard_median ms (runs:$crtcard_runs)"
echo "the same, SDL's own choice of sound driver (the device opens once the card shows):"
echo "                              median $(echo $sound_runs | tr ' ' '\n' | median) ms (runs:$sound_runs)"
echo "sdl_floor to one frame:       median $floor_median ms (runs:$floor_runs)"
echo "the same, no Compose table:   median $bare_floor_median ms (runs:$bare_floor_runs)"
python3 -c "import sys; c, f, b = map(float, sys.argv[1:]); print(f'ratio {c / f:.2f}, over the floor without the Compose table {c / b:.2f} (goal: at most 1.20)')" \
    "$crtcard_median" "$floor_median" "$bare_floor_median"

measure "crtcard's choice (software, framebuffer acceleration off)"
SDL_RENDER_DRIVER=opengl measure "opengl"
