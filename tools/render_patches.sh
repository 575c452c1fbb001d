#!/usr/bin/env bash
# Renders the patch benchmark's patches with the wall clock stopped (see
# tools/fixedclock/) and keeps each as raw interleaved 32-bit floats in
# OUTDIR/<patch>.f32. Two builds' folders compare with `cmp`: a change that
# must not alter the sound leaves every file identical.
#   tools/render_patches.sh OUTDIR [BENCH]   (BENCH: the built bench_dsp_PatchBench,
#                                             build/release's by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: tools/render_patches.sh OUTDIR [BENCH]}"
bench="${2:-$root/build/release/bench/bench_dsp_PatchBench}"
mkdir -p "$out"
shim="$(mktemp -d)"
trap 'rm -rf "$shim"' EXIT
cc -shared -fPIC -O2 -o "$shim/fixedclock.so" "$root/tools/fixedclock/fixedclock.c" -ldl
LD_PRELOAD="$shim/fixedclock.so" ORVELLA_PATCH_RENDER_DIR="$(cd "$out" && pwd)" "$bench" >/dev/null
ls "$out"/*.f32
