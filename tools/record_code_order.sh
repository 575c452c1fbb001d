#!/usr/bin/env bash
# Records which functions of the plug-in's two libraries run while the
# command-line host loads and initialises it (the host's scan instance, then
# a real one and its saved state), while it idles and while it plays notes,
# and, placed after those, the ones that run only when its editor opens (on a
# virtual display, tools/on_display.sh), and writes the link order of each
# library from that (tools/code_order.py):
#   orvella/Orvella.order                 (the bundle's module)
#   processorlib/orvellaProcessor.order   (the processor library)
# The lists are symbol names: after a change to the code, a rebuilt tree
# records them anew; a list left behind only costs resident pages.
#   tools/record_code_order.sh [BUILD]   (build/release by default; needs valgrind and Xvfb)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
bundle="$build/bundles/Orvella.vst3"
host="$build/tools/vst3host/orvella-vst3host"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
# profile NAME ARGS...: the host run with ARGS, recorded into $work/NAME.profile,
# on a virtual display when $display names the script that starts one.
display=""
profile() {
    local name="$1"
    shift
    if ! HOME="$work/home" ${display:+"$display"} valgrind --tool=callgrind --demangle=no --compress-strings=no --compress-pos=no \
        --dump-instr=no --callgrind-out-file="$work/$name.profile" "$host" "$@" >/dev/null 2>"$work/$name.log"; then
        cat "$work/$name.log" >&2
        exit 1
    fi
}
profile cycle cycle "$bundle" 1
profile idle render "$bundle" --rate 48000 --block 512 --seconds 2 --out /dev/null
profile notes render "$bundle" --rate 48000 --block 512 --seconds 3 --note 0.1:60:100:1 --note 0.5:64:90:1.5 \
    --note 1:48:127:0.5 --out /dev/null
display="$root/tools/on_display.sh" profile editor editor "$bundle" --wait 1
runs=("$work/cycle.profile" "$work/idle.profile" "$work/notes.profile" --then "$work/editor.profile")
python3 "$root/tools/code_order.py" Orvella.so "$root/orvella/Orvella.order" "${runs[@]}"
python3 "$root/tools/code_order.py" liborvellaProcessor.so "$root/processorlib/orvellaProcessor.order" "${runs[@]}"
