# Runs commands in scratch folders of their own (sourced by tools/bench.sh,
# tools/render_demo.sh and tools/editor_screenshot.sh).
#   in_scratch COMMAND [ARGS...]
# makes a fresh folder under the build tree's scratch root, points HOME, the
# XDG data, configuration and runtime folders, TMPDIR and the test support's
# scratch root (ORVELLA_TEST_TMP) into it for COMMAND alone, runs it and
# removes the folder, whatever COMMAND's status (which is in_scratch's). So
# what the plug-in, a benchmark or the X server writes for itself lands
# there, never in the user's data folders or in /tmp. The user's cache folder
# stays the user's: the GL driver's compiled shaders are found again there.
# SCRATCH_ROOT (set before sourcing) is the folder the scratch folders go in.

in_scratch() {
  local scratch status=0 cache="${XDG_CACHE_HOME:-$HOME/.cache}"
  mkdir -p "$SCRATCH_ROOT"
  scratch=$(mktemp -d "$SCRATCH_ROOT/run-XXXXXX")
  mkdir -p "$scratch/home/.local/share" "$scratch/home/.config" "$scratch/tmp" "$scratch/run" "$scratch/test"
  chmod 700 "$scratch/run"
  HOME="$scratch/home" \
    XDG_DATA_HOME="$scratch/home/.local/share" \
    XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_CACHE_HOME="$cache" \
    XDG_RUNTIME_DIR="$scratch/run" \
    TMPDIR="$scratch/tmp" \
    ORVELLA_TEST_TMP="$scratch/test" \
    "$@" || status=$?
  rm -rf "$scratch"
  rmdir "$SCRATCH_ROOT" 2>/dev/null || true
  return "$status"
}
