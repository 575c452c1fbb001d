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
  # The GUI benchmarks open windows and GL contexts: without a display each
  # runs on a virtual X server of its own, as the display tests do.
  if [ -z "${DISPLAY:-}" ]; then
    bash "$root/tools/on_display.sh" "$b" --benchmark_min_time=0.2
  else
    "$b" --benchmark_min_time=0.2
  fi
done

# Install the plug-in for the current user (the VST3 convention on Linux).
bundle="$build/bundles/Orvella.vst3"
if [ -d "$bundle" ]; then
  mkdir -p "$HOME/.vst3"
  rm -rf "$HOME/.vst3/Orvella.vst3"
  cp -R "$bundle" "$HOME/.vst3/"
  echo "installed $HOME/.vst3/Orvella.vst3"
  # VST2 hosts look in ~/.vst: the same binary, linked from the installed bundle.
  mkdir -p "$HOME/.vst"
  ln -sfn "$HOME/.vst3/Orvella.vst3/Contents/x86_64-linux/Orvella.so" "$HOME/.vst/Orvella.so"
  echo "installed $HOME/.vst/Orvella.so"
  # The factory bank, into the user's presets folder; a file already there is kept.
  bank="$bundle/Contents/Resources/presets/Factory"
  if [ -d "$bank" ]; then
    presets="${XDG_DATA_HOME:-$HOME/.local/share}/Quilvane/preset/Orvella/Factory"
    mkdir -p "$presets"
    cp -R -n "$bank"/. "$presets"/
    cp -n "$bank/../presets.featured.xml" "$presets/../" 2>/dev/null || true
    echo "installed the factory bank in $presets"
  fi
  # The factory sample banks, into the user's samples folder; a file already there is kept.
  samples_bank="$bundle/Contents/Resources/samples/Factory"
  if [ -d "$samples_bank" ]; then
    samples="${XDG_DATA_HOME:-$HOME/.local/share}/Quilvane/Samples/Factory"
    mkdir -p "$samples"
    cp -R -n "$samples_bank"/. "$samples"/
    echo "installed the factory samples in $samples"
  fi
  # The factory packs' pictures, which an exported bank carries.
  bash "$root/tools/install_pack_images.sh" "$root"/jucequilvanelib/data/packs/*.png
fi

# A short demo phrase through the command-line VST3 host, as a host plays the
# installed instrument; the WAV's level tells whether it sounded.
host="$build/tools/vst3host/orvella-vst3host"
installed="$HOME/.vst3/Orvella.vst3"
if [ -x "$host" ] && [ -d "$installed" ]; then
  demo="$root/build/orvella-demo.wav"
  notes=()
  t=0
  for key in 60 64 67 72 67 64; do
    notes+=(--note "$t:$key:100:0.45")
    t=$(awk "BEGIN{print $t + 0.5}")
  done
  notes+=(--note "3:48:90:2.5" --note "3:60:90:2.5" --note "3:64:90:2.5" --note "3:67:90:2.5")
  "$host" render "$installed" --rate 48000 --block 512 --seconds 6.5 "${notes[@]}" --out "$demo"
  level=$(sox "$demo" -n stats 2>&1 | awk '/^Pk lev dB/ {pk=$4} /^RMS lev dB/ {rms=$4} END {print "peak " pk " dBFS, RMS " rms " dBFS"}')
  echo "demo: $demo ($level)"
fi
