#!/usr/bin/env bash
# The benchmarks: a Release build with them (build/release, the main job's
# tree), then every benchmark program in turn.
#   tools/bench.sh [--no-build] [--tree DIR] [--min-time S] [REGEX]
#     --no-build   runs the programs of the tree as they are
#     --tree DIR   another tree (default build/release)
#     --min-time S each benchmark's minimum time (0.2 s; one that sets its own keeps it)
#     REGEX        only the programs whose name (bench_...) matches
# Each program runs in a scratch folder of its own, removed after it
# (tools/scratch.sh): its HOME, data, configuration and runtime folders and
# TMPDIR, so a run leaves the user's data folders and /tmp as it found them.
# The GUI benchmarks open windows and GL contexts: without a display each runs
# on a virtual X server of its own, as the display tests do.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
do_build=1
min_time=0.2
pattern=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) do_build=0 ;;
    --tree) build="$(cd "$2" && pwd)"; shift ;;
    --min-time) min_time="$2"; shift ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
    *) pattern="$1" ;;
  esac
  shift
done

if [ "$do_build" = 1 ]; then
  bash "$root/tools/setup.sh"
  # shellcheck source=tools/env.sh
  source "$root/tools/env.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVELLA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel "$ORVELLA_JOBS"
fi

SCRATCH_ROOT="$build/bench-scratch"
# shellcheck source=tools/scratch.sh
source "$root/tools/scratch.sh"

ran=0
failed=()
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  name=$(basename "$b")
  [ -n "$pattern" ] && ! [[ "$name" =~ $pattern ]] && continue
  echo "== $name"
  ran=$((ran + 1))
  if [ -z "${DISPLAY:-}" ]; then
    in_scratch bash "$root/tools/on_display.sh" "$b" --benchmark_min_time="$min_time" || failed+=("$name")
  else
    in_scratch "$b" --benchmark_min_time="$min_time" || failed+=("$name")
  fi
done
echo "bench.sh: $ran programs run, ${#failed[@]} failed${failed:+: ${failed[*]}}"
[ "$ran" -gt 0 ] || { echo "bench.sh: no benchmark program in $build/bench${pattern:+ matches $pattern}" >&2; exit 1; }
[ ${#failed[@]} -eq 0 ]
