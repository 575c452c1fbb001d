#!/usr/bin/env bash
# Saves a few states through the command-line VST3 host, renders notes from
# each in fresh instances (one host run, as the product's tests make them) with
# the wall clock stopped (see tools/fixedclock/), and keeps in OUTDIR the saved
# chunks (<state>.state, <state>.raw.state), the renders (<state>.wav,
# <state>.raw.wav, 32-bit float) and the host's output with the parameter
# listing after each render (renders.txt). A
# change to how an instance starts or loads a state must leave two builds'
# folders equal: `cmp` each file, or `diff -r` the folders.
#   tools/render_states.sh OUTDIR [BUNDLE] [HOST]   (build/release's by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: tools/render_states.sh OUTDIR [BUNDLE] [HOST]}"
bundle="${2:-$root/build/release/bundles/Orvella.vst3}"
host="${3:-$root/build/release/tools/vst3host/orvella-vst3host}"
bundle="$(realpath "$bundle")"
host="$(realpath "$host")"
mkdir -p "$out"
cd "$out"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cc -shared -fPIC -O2 -o "$scratch/fixedclock.so" "$root/tools/fixedclock/fixedclock.c" -ldl
mkdir -p "$scratch/home"
run() {
    HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" LD_PRELOAD="$scratch/fixedclock.so" "$host" "$@"
}
# name, then the host parameter changes saved in it.
states=(
    "default|"
    "engines|--param 3478=0.4 --param 3776=0.8 --param 1283=0.3 --param 3957=0.6"
    "levels|--param 4347=0.5 --param 4325=0.9 --param 3891=1 --param 3957=1 --param 2215=0.2"
    "choices|--param 3478=1 --param 3479=0 --param 3484=0.7 --param 3136=0.2 --param 3103=0.1"
)
renders=()
for entry in "${states[@]}"; do
    name="${entry%%|*}"
    # shellcheck disable=SC2086
    run state-save "$bundle" "$name.state" ${entry#*|} >/dev/null
    run state-save "$bundle" "$name.raw.state" --raw ${entry#*|} >/dev/null
    renders+=("--state-in $name.state --seconds 1.5 --note 0.05:48:100:0.6 --note 0.3:60:90:0.8"
        "--note 0.3:67:70:0.5 --list-params --format float --out $name.wav"
        "--then --state-in-raw $name.raw.state --seconds 0.5 --note 0:72:110:0.3"
        "--list-params --format float --out $name.raw.wav --then")
done
# One host run renders them all, each in a fresh instance, and lists the parameters after each.
# shellcheck disable=SC2068
run render "$bundle" ${renders[@]} --seconds 0.05 --format float --out "last.wav" >renders.txt
# The output names the files relative to OUTDIR: two folders' outputs compare as they stand.
ls
