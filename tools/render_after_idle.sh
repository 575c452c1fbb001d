#!/usr/bin/env bash
# Renders notes that start after long idle stretches through the command-line
# VST3 host, with the wall clock stopped (see tools/fixedclock/), into
# OUTDIR/<case>.wav (32-bit float). An idle engine may skip work only where
# that changes nothing heard: two builds' folders must compare equal with `cmp`.
#   tools/render_after_idle.sh OUTDIR [BUNDLE] [HOST]   (build/release's by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: tools/render_after_idle.sh OUTDIR [BUNDLE] [HOST]}"
bundle="${2:-$root/build/release/bundles/Orvella.vst3}"
host="${3:-$root/build/release/tools/vst3host/orvella-vst3host}"
mkdir -p "$out"
shim="$(mktemp -d)"
trap 'rm -rf "$shim"' EXIT
cc -shared -fPIC -O2 -o "$shim/fixedclock.so" "$root/tools/fixedclock/fixedclock.c" -ldl
render() {
    local name="$1"
    shift
    LD_PRELOAD="$shim/fixedclock.so" "$host" render "$bundle" --rate 48000 --block 512 "$@" \
        --format float --out "$out/$name.wav" >/dev/null
}
# Silence only; notes after 4 and 9 s of idle; a first note after 5 s.
render idle --seconds 10
render after_idle --seconds 14 --note 0.2:60:100:0.4 --note 4.5:64:90:1.0 --note 4.5:67:80:1.5 \
    --note 9.7:48:127:0.3 --note 12:72:60:1.5
render cold_start --seconds 8 --note 5:60:100:1.0 --note 6.5:61:100:0.2
# Host blocks of varying size.
render varying --seconds 9 --varying --note 0:55:100:0.1 --note 6:55:100:1 --note 6.2:59:100:1
# The sequencer switched on while idle, notes after.
render sequencer_after_idle --seconds 9 --note 0.2:60:100:0.5 --param 4000=1@3 --note 6:65:100:2
ls "$out"/*.wav
