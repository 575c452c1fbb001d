#!/usr/bin/env bash
# Saves the picture of the editor that the README shows: the command-line
# VST3 host opens the bundle's editor on a virtual X server of its own
# (tools/on_display.sh), in a fresh scratch home (tools/scratch.sh: the first
# featured factory preset, nothing of the user's), and writes what the screen
# shows of it. Run it after the face changes, and commit the picture.
#   tools/editor_screenshot.sh [TREE [OUT.png]]
# TREE is a built tree (build/release by default: tools/run.sh builds it), OUT
# the picture (docs/images/editor.png).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="${1:-$root/build/release}"
out="${2:-$root/docs/images/editor.png}"
host="$tree/tools/vst3host/orvella-vst3host"
bundle="$tree/bundles/Orvella.vst3"
if [ ! -x "$host" ] || [ ! -d "$bundle" ]; then
  echo "editor_screenshot.sh: no host or bundle in $tree (build it with tools/run.sh)" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
SCRATCH_ROOT="$tree/screenshot-scratch"
# shellcheck source=tools/scratch.sh
source "$root/tools/scratch.sh"
# The welcome prompt shows over the editor at a fresh home's first opening: a
# click on its "No" closes it. A C major chord is held, so that the meters and
# the keyboard show it.
in_scratch bash "$root/tools/on_display.sh" "$host" editor "$bundle" --wait 3 --drag 775,428,775,428 \
  --hold-note 60 --hold-note 64 --hold-note 67 --png "$out" >/dev/null
echo "editor_screenshot.sh: wrote $out"
