#!/usr/bin/env bash
# Renders the demo phrase through the command-line VST3 host, as a host plays
# the instrument: an arpeggio of C major, then the chord held.
#   tools/render_demo.sh HOST BUNDLE OUT.wav
# The plug-in runs in a scratch folder of its own (tools/scratch.sh, removed
# after the render), so the render leaves the user's data folders and /tmp as
# it found them. Prints the WAV's peak and RMS level (sox), which tell whether
# it sounded.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: render_demo.sh HOST BUNDLE OUT.wav" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
host="$1" bundle="$2" out="$3"
SCRATCH_ROOT="$(dirname "$out")/.orvella-demo-scratch-$$"
# shellcheck source=tools/scratch.sh
source "$root/tools/scratch.sh"

notes=()
t=0
for key in 60 64 67 72 67 64; do
  notes+=(--note "$t:$key:100:0.45")
  t=$(awk "BEGIN{print $t + 0.5}")
done
notes+=(--note "3:48:90:2.5" --note "3:60:90:2.5" --note "3:64:90:2.5" --note "3:67:90:2.5")
in_scratch "$host" render "$bundle" --rate 48000 --block 512 --seconds 6.5 "${notes[@]}" --out "$out"
level=$(sox "$out" -n stats 2>&1 | awk '/^Pk lev dB/ {pk=$4} /^RMS lev dB/ {rms=$4} END {print "peak " pk " dBFS, RMS " rms " dBFS"}')
echo "demo: $out ($level)"
