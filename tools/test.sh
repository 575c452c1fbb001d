#!/usr/bin/env bash
# Builds every library and test with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs all tests, then builds the engine's
# tests (dsp/, processorlib/) in a Release tree (build/release-tests) and runs
# them there too.
# Last, the tests that drive the plug-in's threads run once more in a
# ThreadSanitizer tree (build/tsan), so that a data race fails the run.
#   tools/test.sh            the whole suite
#   ORVELLA_TSAN=1 tools/test.sh   every test in the ThreadSanitizer tree instead
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
started=$(date +%s)
# What the run cost: its wall time and the size of the trees it left. The
# host runs the product's tests shared (<tree>/orvella/shared-runs) go when
# the run passed, as a passing test's scratch folder does.
report() {
  local status=$? trees=()
  [ -n "${beside_pid:-}" ] && stop_build_beside
  for tree in "$root/build/asan" "$root/build/tsan" "$root/build/release-tests"; do
    [ -d "$tree" ] && trees+=("$tree")
    [ "$status" -eq 0 ] && rm -rf "$tree/orvella/shared-runs"
  done
  echo "test.sh: $(( $(date +%s) - started )) s wall time; trees on disk:"
  [ ${#trees[@]} -gt 0 ] && du -sh "${trees[@]}" | sed 's/^/  /'
  return "$status"
}
trap report EXIT
bash "$root/tools/setup.sh"
# Run as root, the suite runs its read-only-folder cases again as an
# unprivileged user (setpriv), who must be able to pass through every folder
# above the trees.
if [ "$(id -u)" -eq 0 ]; then
  dir="$root"
  while [ "$dir" != "/" ]; do
    mode=$(stat -c '%A' "$dir")
    case "${mode:9:1}" in
      x | t) ;;
      *) echo "test.sh: letting other users pass through $dir"; chmod o+x "$dir" ;;
    esac
    dir=$(dirname "$dir")
  done
fi
# shellcheck source=tools/env.sh
source "$root/tools/env.sh"

if [ "${ORVELLA_TSAN:-0}" = "1" ]; then
  build="$root/build/tsan"; flavour=(-DORVELLA_TSAN=ON -DORVELLA_SANITIZE=OFF)
else
  build="$root/build/asan"; flavour=(-DORVELLA_SANITIZE=ON -DORVELLA_TSAN=OFF)
fi
# The address-sanitizer tree is built with clang (docs/building.md,
# "The trees"); the thread-sanitizer tree keeps the system's compiler. A tree's
# compiler is fixed when it is first configured: an address-sanitizer tree
# configured with another compiler before is made again from nothing.
if [ "${ORVELLA_TSAN:-0}" != "1" ]; then
  cc=$(command -v clang || true)
  cxx=$(command -v clang++ || true)
  if [ -z "$cc" ] || [ -z "$cxx" ]; then
    echo "test.sh: clang and clang++ are needed for the sanitizer tree (tools/setup.sh installs them)" >&2
    exit 2
  fi
  if [ -f "$build/CMakeCache.txt" ]; then
    configured=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    # The same compiler under another name (clang++-14, a link to it) keeps the tree.
    if [ -z "$configured" ] || [ "$(readlink -f "$configured")" != "$(readlink -f "$cxx")" ]; then
      echo "test.sh: $build was configured with ${configured:-an unknown compiler}, not $cxx; making it again"
      rm -rf "$build"
    fi
  fi
  flavour+=(-DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx")
fi

# The sanitizer tests' job count. Many of them spend much of their time
# waiting (X servers starting, the host's pauses, frame pacing), so more of
# them run than there are cores: twice as many, as far as the memory
# available when they start allows ORVELLA_TEST_MB (3000) for each (a product
# editor test with its host run and X server holds up to 3.5 GB resident,
# 3.1 GB counting shared pages once; four at once up to 8.8 GB). A machine of
# 7 GB runs two at a time; where the memory available is unknown, one test a
# core runs. ORVELLA_TEST_JOBS sets the count instead. The build and the
# Release stage keep ORVELLA_JOBS.
meminfo=/proc/meminfo
memory_available_mb() {
  [ -r "$meminfo" ] && awk '/^MemAvailable:/ {print int($2 / 1024)}' "$meminfo"
  return 0
}
test_jobs() {
  local available jobs by_memory
  available=$(memory_available_mb)
  jobs=$((2 * ORVELLA_JOBS))
  if [ -z "$available" ]; then
    jobs=$ORVELLA_JOBS
  else
    by_memory=$((available / ORVELLA_TEST_MB))
    [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
  fi
  [ "$jobs" -lt 1 ] && jobs=1
  echo "$jobs"
}
# A count given in the environment is a positive whole number (no leading
# zero, which the shell's arithmetic would read as octal).
require_count() {
  [[ "$2" =~ ^[1-9][0-9]*$ ]] && return 0
  echo "test.sh: $1 must be a positive whole number, not '$2'" >&2
  exit 2
}
ORVELLA_TEST_MB=${ORVELLA_TEST_MB:-3000}
require_count ORVELLA_TEST_MB "$ORVELLA_TEST_MB"
if [ -n "${ORVELLA_TEST_JOBS:-}" ]; then
  require_count ORVELLA_TEST_JOBS "$ORVELLA_TEST_JOBS"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flavour[@]}" >/dev/null
cmake --build "$build" --parallel "$ORVELLA_JOBS"
tests_at_once=${ORVELLA_TEST_JOBS:-$(test_jobs)}
memory="$(memory_available_mb) MB available"
[ "$memory" = " MB available" ] && memory="memory available unknown"

if [ "${ORVELLA_TSAN:-0}" = "1" ]; then
  echo "test.sh: the tests run $tests_at_once at a time ($ORVELLA_JOBS cores, $memory)"
  (cd "$build" && ctest --output-on-failure --parallel "$tests_at_once" --timeout 600)
  exit 0
fi

# The later stages' trees. The tests that drive the plug-in's threads run once
# more under ThreadSanitizer (tools/thread_stage_tests.txt names them): the
# host runs of the state, the stress command (an audio thread, host threads
# and the message thread at once) and the VST2 entry, the values a preset
# sends while the audio thread renders, the preset browser's start-up and
# fills, and the description loaders. A data race, a lock-order inversion or
# a use of freed memory between threads fails the run. Only what these tests
# need is built: in that tree each of their files is a program of its own,
# named as its test, beside the hosts, the bundle and its content (the whole
# thread-sanitizer tree, ORVELLA_TSAN=1, would double a cold run).
# Then the engine's tests once more in an optimised build without
# instrumentation: faults that the sanitizers hide (a read of memory never
# written, code that relies on undefined behaviour the optimiser exploits)
# show there. The store of fresh-page mappings is compiled out under the
# address sanitizer: its tests and the bundle's users of it run there only.
tsan="$root/build/tsan"
mapfile -t tsan_stage < <(grep -E '^[A-Za-z0-9_]+$' "$root/tools/thread_stage_tests.txt")
tsan_targets=(orvella_test_runtime "${tsan_stage[@]}")
tsan_tests="^($(IFS='|'; echo "${tsan_stage[*]}"))\$"
release="$root/build/release-tests"
release_targets=(orvellaProcessor dsp_test_programs basictools_tests wrapperlib_freshpages_tests)
build_later_trees() {
  cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_TSAN=ON -DORVELLA_SANITIZE=OFF >/dev/null
  cmake --build "$tsan" --parallel "$ORVELLA_JOBS" --target "${tsan_targets[@]}"
  cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORVELLA_BUILD_TESTS=ON -DORVELLA_BUILD_BENCH=OFF >/dev/null
  cmake --build "$release" --parallel "$ORVELLA_JOBS" --target "${release_targets[@]}"
}

# Much of the sanitizer tests' time is waiting (X servers starting, frame
# pacing, the hosts' pauses), so the cores are not always busy while they run.
# The later trees are built meanwhile at the lowest priority, which takes only
# the time the tests leave, when the memory left beside the tests' share holds
# ORVELLA_BUILD_MB (1200: the heaviest compile, the toolkit's GUI module under the
# thread sanitizer, peaks at 1.17 GB) for each compiler. Once the tests end, that build
# stops (ninja keeps what it finished) and the rest is built at full speed.
ORVELLA_BUILD_MB=1200
beside_pid=""
stop_build_beside() {
  [ -z "$beside_pid" ] && return 0
  kill -INT -- "-$beside_pid" 2>/dev/null || true
  wait "$beside_pid" 2>/dev/null || true
  beside_pid=""
}
available=$(memory_available_mb)
if [ -n "$available" ] &&
  [ $((available - tests_at_once * ORVELLA_TEST_MB)) -ge $((ORVELLA_JOBS * ORVELLA_BUILD_MB)) ]; then
  set -m
  (
    renice -n 19 -p "$BASHPID" >/dev/null
    build_later_trees
  ) >/dev/null 2>&1 &
  beside_pid=$!
  set +m
  memory="$memory; the later trees build beside them"
fi
echo "test.sh: the tests run $tests_at_once at a time ($ORVELLA_JOBS cores, $memory)"
(cd "$build" && ctest --output-on-failure --parallel "$tests_at_once" --timeout 600)
if [ -n "$beside_pid" ]; then
  stop_build_beside
  echo "test.sh: what the later trees' build beside the tests finished stays; the rest builds now"
fi
build_later_trees

tests_at_once=${ORVELLA_TEST_JOBS:-$(test_jobs)}
echo "test.sh: the thread-sanitizer tests run $tests_at_once at a time"
(cd "$tsan" && ctest --output-on-failure --parallel "$tests_at_once" --timeout 3600 -R "$tsan_tests")

(cd "$release" && ctest --output-on-failure --parallel "$ORVELLA_JOBS" --timeout 600 \
  -R '^((dsp|processorlib)_|basictools_FreshPageMapping(Bounds)?Test$|wrapperlib_FreshPagesTest$)')
