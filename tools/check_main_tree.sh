#!/usr/bin/env bash
# Configures the main job's tree (tools/run.sh: Release, no tests) in a
# scratch folder: code that only a test tree sets up must not break it.
#   tools/check_main_tree.sh <source folder> <cmake>
set -euo pipefail
src="$1"
cmake="${2:-cmake}"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
if ! "$cmake" -S "$src" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVELLA_BUILD_TESTS=OFF >"$tree/configure.log" 2>&1; then
  echo "check_main_tree: the Release tree without tests does not configure:"
  cat "$tree/configure.log"
  exit 1
fi
