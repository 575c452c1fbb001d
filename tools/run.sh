#!/usr/bin/env bash
# The main job: a Release build, the benchmarks, and the install of whatever
# deliverables exist for the current user.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup.sh"
# shellcheck source=tools/env.sh
source "$root/tools/env.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVELLA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$ORVELLA_JOBS"

for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done

# Install the plug-in for the current user (the VST3 convention on Linux).
bundle="$build/bundles/Orvella.vst3"
if [ -d "$bundle" ]; then
  mkdir -p "$HOME/.vst3"
  rm -rf "$HOME/.vst3/Orvella.vst3"
  cp -R "$bundle" "$HOME/.vst3/"
  echo "installed $HOME/.vst3/Orvella.vst3"
fi
