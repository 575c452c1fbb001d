#!/usr/bin/env bash
# The main job: a Release build of the plug-in, its install for the current
# user (the VST3 bundle, the VST2 link, the factory bank and samples), and a
# demo rendered through the installed plug-in (played where there is an audio
# device). Nothing else is written to the user's data folders and nothing is
# left in /tmp. The benchmarks are tools/bench.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup.sh"
# shellcheck source=tools/env.sh
source "$root/tools/env.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVELLA_BUILD_TESTS=OFF >/dev/null
# What the install and the demo need: the bundle with its contents and
# factory content, and the command-line host (the benchmarks are
# tools/bench.sh's).
cmake --build "$build" --parallel "$ORVELLA_JOBS" --target orvella_bundle_contents orvella_factory_bank \
  orvella_factory_samples orvella_factory_wavetables orvella-vst3host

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
# installed instrument, rendered to a WAV file (the plug-in in a scratch home
# of its own: the render leaves the user's data folders and /tmp alone); it is
# played where an audio device answers.
host="$build/tools/vst3host/orvella-vst3host"
installed="$HOME/.vst3/Orvella.vst3"
if [ -x "$host" ] && [ -d "$installed" ]; then
  demo="$root/build/orvella-demo.wav"
  bash "$root/tools/render_demo.sh" "$host" "$installed" "$demo"
  if ! command -v aplay >/dev/null; then
    echo "no player here (aplay, Debian's alsa-utils): the demo is in $demo"
  elif ! aplay -l 2>/dev/null | grep -q '^card '; then
    echo "no audio device here: the demo is in $demo"
  else
    echo "playing the demo (aplay)"
    aplay -q "$demo" || echo "the demo could not be played; it is in $demo"
  fi
fi
