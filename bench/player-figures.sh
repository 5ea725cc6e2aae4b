#!/usr/bin/env bash
# The player's speed figures in one table, each judged by the picture (films
# whose frames carry their number, read back from what the view shows), each
# measured on the machine as it is and again beside 8 busy loops that this
# script starts for the benchmarks alone and stops however it ends:
#   - per container (the film-time tests' films): a run of paused moves (drag
#     far on, far back, step, step back, Skip to End, Skip to Start, jump),
#     from each move to its own frame shown (bench_player_figures moves);
#   - drags on the progress bar, and Right held (bench_held_keys_and_drags);
#   - Space after a track change to the picture moving, and the lag of the
#     pictures while playing (bench_player_figures starts, lag);
#   - the GUI thread's longest hold through quick play/pause cycles, by a
#     window manager's ping under xvfb-run (bench_pipeline_gui_ping).
# Each figure stands beside its aim where it has one, marked pass or over; a
# benchmark that failed puts its error in its rows.
#
# Usage: bench/player-figures.sh [percent]   (also: scripts/bench --players [percent])
#   percent: the share of the full repetitions to run (100 unless told: 2 runs
#   of moves per container, 3 holds, 30 drags, 12 starts, 6 plays and 1,000
#   play/pause cycles; 25 runs a quarter of them, in less than half the time:
#   the films are made either way).
# It sets up and builds like scripts/setup, into build-bench/ (override with
# VARDELOS_BENCH_BUILD_DIR) so that the tests' build is left alone;
# VARDELOS_JOBS caps the compile jobs. Each run's whole output is kept in the
# log folder (VARDELOS_BENCH_LOGS, else a new temporary folder), named at
# the end.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
share="${1:-100}"
if ! [[ "$share" =~ ^[0-9]+$ ]] || ((share < 1 || share > 1000)); then
  echo "usage: $0 [percent of the full repetitions, 1-1000]" >&2
  exit 2
fi
build="${VARDELOS_BENCH_BUILD_DIR:-$here/build-bench}"
logs="${VARDELOS_BENCH_LOGS:-$(mktemp -d -t player-figures.XXXXXX)}"
mkdir -p "$logs/films"
busyLoops=8

# ---- the busy loops, and whatever runs, stopped however the script ends ----
loops=()
running=""
stopLoops() {
  local pid
  for pid in "${loops[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2> /dev/null || true; done
  loops=()
}
cleanup() {
  if [ -n "$running" ]; then
    # timeout passes the signal on to the benchmark's whole process group.
    kill -TERM "$running" 2> /dev/null || true
    wait "$running" 2> /dev/null || true
  fi
  stopLoops
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
startLoops() {
  local i
  for ((i = 0; i < busyLoops; i++)); do
    sh -c 'while :; do :; done' &
    loops+=($!)
  done
}

# ---- set up and build ----
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
echo "building the benchmarks in $build (log: $logs/build.log)" >&2
if ! VARDELOS_BUILD_DIR="$build" VARDELOS_JOBS="${VARDELOS_JOBS:-$(nproc)}" "$here/scripts/setup" \
  -DVARDELOS_BUILD_BENCH=ON -DVARDELOS_BUILD_TESTS=OFF "${launcher[@]}" > "$logs/build.log" 2>&1; then
  tail -30 "$logs/build.log" >&2
  echo "the benchmarks did not build (log: $logs/build.log)" >&2
  exit 1
fi
bench="$build/bench"

# ---- the runs ----
# A count scaled to the share asked, at least `least`.
scaled() {
  local n=$((($1 * share + 99) / 100))
  ((n < $2)) && n=$2
  echo "$n"
}
runs=$(scaled 2 1)
holds=$(scaled 3 2)
drags=$(scaled 30 5)
rounds=$(scaled 12 4)
plays=$(scaled 6 2)
cycles=$(scaled 1000 20)
limit=$((1800 * (share > 100 ? share : 100) / 100))
loadNow() { cut -d' ' -f1 /proc/loadavg; }
declare -A loadAt

# run NAME CONDITION COMMAND...: the command into NAME-CONDITION.{out,err,status},
# beside the busy loops for the condition "busy"; bounded by `limit` seconds.
run() {
  local name="$1" condition="$2"
  shift 2
  local log="$logs/$name-$condition" status=0
  [ "$condition" = busy ] && startLoops
  loadAt[$name-$condition]="$(loadNow)"
  echo "$(date +%T) $name, $condition (load ${loadAt[$name-$condition]})" >&2
  timeout --kill-after=20 "$limit" "$@" > "$log.out" 2> "$log.err" &
  running=$!
  wait "$running" || status=$?
  running=""
  stopLoops
  echo "$status" > "$log.status"
}

offscreen=(env QT_QPA_PLATFORM=offscreen VARDELOS_BENCH_FILMS="$logs/films")
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb)
started="$(date +%s)"
loadBefore="$(uptime)"
for condition in quiet busy; do
  run moves "$condition" "${offscreen[@]}" "$bench/bench_player_figures" moves "$runs"
  run keys "$condition" "${offscreen[@]}" "$bench/bench_held_keys_and_drags" "$holds" "$drags" 0 ab
  run starts "$condition" "${offscreen[@]}" "$bench/bench_player_figures" starts "$rounds"
  run lag "$condition" "${offscreen[@]}" "$bench/bench_player_figures" lag "$plays"
  run gui "$condition" "${xvfb[@]}" "$bench/bench_pipeline_gui_ping" "$cycles" 0
done
loadAfter="$(uptime)"

# ---- the table ----
# figure NAME CONDITION KEY: "figures|value held against the aim" from the
# run's "@figure KEY|..." line; else "error: why|".
figure() {
  local log="$logs/$1-$2" line status why
  line="$(grep -m1 -F "@figure $3|" "$log.out" 2> /dev/null || true)"
  if [ -n "$line" ]; then
    echo "${line#"@figure $3|"}"
    return
  fi
  # A run that stopped at an error it told for one of its figures.
  line="$(grep -m1 '^@figure [^|]*|error' "$log.out" 2> /dev/null || true)"
  if [ -n "$line" ]; then
    line="${line#@figure *|}"
    echo "${line%|*}|"
    return
  fi
  if [ ! -f "$log.status" ]; then
    echo "error: did not run|"
    return
  fi
  status="$(cat "$log.status")"
  case "$status" in
    124 | 137) why="ran past $limit s" ;;
    0) why="no figure" ;;
    *)
      why="$(grep -v -e '^vardelos\.' -e '^[[:space:]]*$' "$log.err" 2> /dev/null | tail -1 || true)"
      ((status > 128)) && why="killed by signal $((status - 128))${why:+: $why}"
      ;;
  esac
  [ -n "$why" ] || why="$(grep -v -e '^@' -e '^[[:space:]]*$' "$log.out" 2> /dev/null | tail -1 || true)"
  echo "error (exit $status): ${why:0:60}|"
}
# mark HELD AIM: pass or over, for an aim "<=N" or "<N" (in ms); nothing
# without an aim or a figure.
mark() {
  local held="$1" aim="$2"
  [ -n "$aim" ] || return 0
  [ -n "$held" ] || return 0
  [ "$held" = late ] && { echo over; return 0; }
  awk -v v="$held" -v a="${aim#<}" 'BEGIN {
    strict = substr(a, 1, 1) != "="; sub(/^=/, "", a)
    print ((strict ? v + 0 < a + 0 : v + 0 <= a + 0) ? "pass" : "over") }'
}
cell() {
  local text="${1%|*}" held="${1##*|}" m
  m="$(mark "$held" "$2")"
  echo "$text${m:+  $m}"
}
aimText() { [ -n "$1" ] && echo "$1 ms" || echo ""; }

rows=(
  "moves|mp4|MP4: paused move -> its frame, med / worst|<=500"
  "moves|mkv|MKV: paused move, med / worst|<=500"
  "moves|mkv-1.4|MKV from 1.4 s: paused move, med / worst|<=500"
  "moves|mts|.mts: paused move, med / worst|<=500"
  "moves|m2ts|.m2ts: paused move, med / worst|<=500"
  "moves|ts|.ts: paused move, med / worst|<=500"
  "moves|mpg|.mpg: paused move, med / worst|<=500"
  "moves|vob|.vob: paused move, med / worst|<=500"
  "moves|avi|AVI: paused move, med / worst|<=500"
  "moves|webm|WebM: paused move, med / worst|<=500"
  "moves|m1v|.m1v: paused move, med / worst|<=500"
  "keys|drag|drag on the bar: press -> final picture, med / p90|<=300"
  "keys|hold-pictures|Right held 3 s: pictures per hold, med (fewest)|"
  "keys|hold-gap|Right held: longest gap between pictures, med / worst|<=250"
  "keys|hold-release|Right held: release -> the clock's frame, med / worst|<=200"
  "starts|start-at-once|Space at once on a track change -> picture moves, med / worst|"
  "starts|start-later|Space 1 s after a track change -> picture moves, med / worst|"
  "lag|lag|lag playing (clock - shown frame's start), med / p90 / worst|"
  "gui|gui-hold|GUI thread's longest hold, $cycles play/pause cycles|<50"
)
echo
echo "Player figures ($share% of the full repetitions), $(date -u '+%F %H:%M UTC'), $(nproc) cores; took $((($(date +%s) - started) / 60)) min"
echo "load average before${loadBefore#*load average}; after${loadAfter#*load average}"
echo "aims: a paused move <= 500 ms also busy; a picture on time lags 0-40 ms (25 fps)"
format='%-61s %-8s %-42s %s\n'
# shellcheck disable=SC2059
printf "$format" "figure (ms)" "aim" "quiet" "beside $busyLoops busy loops"
for row in "${rows[@]}"; do
  IFS='|' read -r name key label aim <<< "$row"
  # shellcheck disable=SC2059
  printf "$format" "$label" "$(aimText "$aim")" "$(cell "$(figure "$name" quiet "$key")" "$aim")" \
    "$(cell "$(figure "$name" busy "$key")" "$aim")"
done
echo "load (1 min) at each run's start: $(for n in moves keys starts lag gui; do
  printf '%s %s/%s  ' "$n" "${loadAt[$n-quiet]:-?}" "${loadAt[$n-busy]:-?}"
done)"
echo "logs: $logs"
