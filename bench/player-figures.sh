#!/usr/bin/env bash
# Builds the benchmarks and measures the pipeline player's figures through
# the main window, each with the machine's load:
#   1. the GUI thread held, by a _NET_WM_PING probe from a second X client,
#      through 1,000 quick play/pause/jump cycles on a three-film track
#      beside 8 busy loops;
#   2. |position - offset - clock| of every playing player, 1,000 samples
#      after starts, steps and jumps, quiet and beside 8 busy loops;
#   3. 200 starts after track changes: Space to a moving clock, and markers
#      by key against the clock shown;
#   4. the pause picture by film, at frame formats 24, 25, 30 and 1000.
# Usage: bench/player-figures.sh [build folder] [log folder]
# The figures are printed and kept, with each run's whole output, in the log
# folder (a new temporary folder unless told).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build-bench}"
logs="${2:-$(mktemp -d -t player-figures.XXXXXX)}"
mkdir -p "$logs"
[ -f /root/.ccache.env ] && . /root/.ccache.env
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDELOS_BUILD_BENCH=ON \
  -DVARDELOS_BUILD_TESTS=OFF "${launcher[@]}" > "$logs/configure.log"
cmake --build "$build" --parallel "${VARDELOS_JOBS:-4}" --target bench_pipeline_gui_ping \
  bench_pipeline_offsets bench_pipeline_starts bench_pipeline_pause_films > "$logs/build.log"

bench="$build/bench"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")

# Runs one benchmark into its log and prints its figures (not the program's
# own log lines), after the machine's load.
run() {
  local name="$1"
  shift
  echo
  echo "== $name ($(uptime | sed 's/.*load average/load average/'))"
  if "$@" > "$logs/$name.txt" 2> "$logs/$name.err"; then :; else echo "(exit $?)"; fi
  grep -v '^vardelos\.' "$logs/$name.txt" || true
}

run gui-ping "${xvfb[@]}" env QT_QPA_PLATFORM=xcb "$bench/bench_pipeline_gui_ping" 1000 8
run offsets-quiet env QT_QPA_PLATFORM=offscreen "$bench/bench_pipeline_offsets" 1000 0
run offsets-busy env QT_QPA_PLATFORM=offscreen "$bench/bench_pipeline_offsets" 1000 8
run starts env QT_QPA_PLATFORM=offscreen "$bench/bench_pipeline_starts" 200 0
run pause-films env QT_QPA_PLATFORM=offscreen "$bench/bench_pipeline_pause_films" 4 0
echo
echo "logs: $logs"
