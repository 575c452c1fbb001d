#!/usr/bin/env bash
# Runs clang-tidy 14 with the checks of .clang-tidy over the project's own
# sources, in parallel, and exits non-zero when it reports anything.
#   tools/tidy.sh [BUILD_TREE] [FILE_REGEX]
#     BUILD_TREE  a configured tree with compile_commands.json (build/asan by default)
#     FILE_REGEX  only the sources whose path matches (all of ours by default)
# ORVELLA_JOBS sets the number of parallel runs (all cores by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="${1:-$root/build/asan}"
tree="$(cd "$tree" && pwd)"
ours="basictools|ziptool|libsndfile|processorsdk|dsp|wrapperlib|processor|orvella|platform|tessaline|bench|tools"
files="${2:-^$root/($ours)/}"
headers="^$root/($ours)/"
jobs="${ORVELLA_JOBS:-$(nproc)}"
[ -f "$tree/compile_commands.json" ] || { echo "no compile_commands.json in $tree" >&2; exit 2; }
tidy="$(command -v clang-tidy-14 || command -v clang-tidy)"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# The sources of the compile database that are ours, each once.
python3 - "$tree/compile_commands.json" "$files" > "$log.files" <<'PY'
import json, re, sys
pattern = re.compile(sys.argv[2])
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    if pattern.search(path) and path not in seen:
        seen.add(path)
        print(path)
PY
trap 'rm -f "$log" "$log.files"' EXIT

# GCC's sanitizer and warning options that clang does not know are ignored.
xargs -r -P "$jobs" -n 1 "$tidy" -p "$tree" --quiet --header-filter="$headers" \
  --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-ignored-optimization-argument \
  < "$log.files" > "$log" 2>/dev/null || true

if grep -q 'warning:\|error:' "$log"; then
  cat "$log"
  echo "clang-tidy: $(grep -c 'warning:\|error:' "$log") findings" >&2
  exit 1
fi
echo "clang-tidy: no findings in $(wc -l < "$log.files") sources"
