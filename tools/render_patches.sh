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
# A patch that fails (its files do not load, it is silent) is reported on the
# bench's output while the bench still exits 0: that is a failed render here,
# as is a patch that wrote no file.
# Renders of an earlier run are removed first, so that only this run's are
# listed and compared.
expected=$("$bench" --benchmark_list_tests | grep -c '^BM_Patch_' || true)
if [ "$expected" -eq 0 ]; then
    echo "render_patches.sh: $bench has no patch to render" >&2
    exit 1
fi
rm -f "$out"/*.f32
if ! report=$(LD_PRELOAD="$shim/fixedclock.so" ORVELLA_PATCH_RENDER_DIR="$(cd "$out" && pwd)" "$bench" 2>&1); then
    printf '%s\n' "$report" >&2
    echo "render_patches.sh: the bench failed" >&2
    exit 1
fi
if grep -q 'ERROR OCCURRED' <<<"$report"; then
    grep 'ERROR OCCURRED' <<<"$report" >&2
    echo "render_patches.sh: a patch failed; its render is missing or not to be compared" >&2
    exit 1
fi
written=$(find "$out" -maxdepth 1 -name '*.f32' | wc -l)
if [ "$written" -ne "$expected" ]; then
    echo "render_patches.sh: $expected patches, but $written renders were written" >&2
    exit 1
fi
ls "$out"/*.f32
