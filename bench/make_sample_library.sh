#!/usr/bin/env bash
# Writes the streaming benchmark's sample library into DIR, once: 88 keys
# (21 to 108) x 3 velocity layers of stereo 24-bit 48 kHz WAVs of SECONDS
# seconds each (12 by default: 871 MB), and "Library.sfz" over them, one
# region per file. A folder already complete (its ".complete" mark) is left
# as it is.
#   bench/make_sample_library.sh DIR [SECONDS]
set -euo pipefail
dir="${1:?usage: make_sample_library.sh DIR [SECONDS]}"
seconds="${2:-12}"
[ -f "$dir/.complete" ] && exit 0
command -v sox >/dev/null || { echo "make_sample_library.sh: sox is needed" >&2; exit 1; }
mkdir -p "$dir"
rm -f "$dir"/*.wav "$dir/Library.sfz"
sfz="$dir/Library.sfz.part"
: >"$sfz"
running=0
for key in $(seq 21 108); do
  hz=$(awk -v k="$key" 'BEGIN { printf "%.3f", 440 * 2 ^ ((k - 69) / 12) }')
  for layer in 1 2 3; do
    name="k${key}_v${layer}.wav"
    lo=$(( (layer - 1) * 43 + 1 )); hi=$(( layer * 43 > 127 ? 127 : layer * 43 ))
    echo "<region> sample=$name key=$key lovel=$lo hivel=$hi ampeg_release=0.3" >>"$sfz"
    # A tone of the key and its octave, a level per layer, a short fade out.
    sox -n -r 48000 -b 24 -c 2 "$dir/$name" synth "$seconds" sine "$hz" sine "$(awk -v h="$hz" 'BEGIN { print h * 2 }')" \
      vol "0.$((layer * 3))" fade q 0.002 "$seconds" 0.5 &
    running=$((running + 1))
    if [ "$running" -ge 3 ]; then
      wait -n
      running=$((running - 1))
    fi
  done
done
wait
mv "$sfz" "$dir/Library.sfz"
touch "$dir/.complete"
