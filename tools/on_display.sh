#!/usr/bin/env bash
# on_display.sh COMMAND [ARGS...]
# Runs COMMAND on a virtual X server of its own (Xvfb, a 24-bit screen, as Mesa's
# software OpenGL needs), on the first free display from :100 up. A display is
# taken by the server itself (its lock file and socket), so any number of these
# run side by side without racing for a number; the low displays stay free, so
# a program that falls back to :0 without a DISPLAY never meets a test's
# server. The server stops with the command; the command's exit status is this
# script's. Mesa renders on one thread (LP_NUM_THREADS=0) unless the
# environment says otherwise.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: on_display.sh COMMAND [ARGS...]" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvella-display-XXXXXX")
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The server reports its display number (-displayfd) once it accepts
# connections; a display already taken makes it exit at once, and the read
# ends without a number.
number=""
first=${ORVELLA_DISPLAY_FIRST:-100}
for ((candidate = first; candidate < first + 500; candidate++)); do
  rm -f "$scratch/display"
  mkfifo "$scratch/display"
  Xvfb ":$candidate" -displayfd 3 -screen 0 "${ORVELLA_DISPLAY_SCREEN:-1920x1080x24}" -nolisten tcp \
    3>"$scratch/display" 2>"$scratch/server.log" &
  server=$!
  read -r number <"$scratch/display" || true
  [ -n "$number" ] && break
  wait "$server" 2>/dev/null || true
  server=""
  if ! grep -q -e "already active" -e "listening sockets" "$scratch/server.log"; then
    break
  fi
done
if [ -z "$number" ]; then
  echo "on_display.sh: no virtual X server started:" >&2
  cat "$scratch/server.log" >&2
  exit 1
fi

# Mesa's software OpenGL draws on the command's own thread and keeps no
# shader cache, as in the host's editor tests: its rasteriser threads
# hand work over through the driver's own futex waits, which ThreadSanitizer
# cannot see and reports as races inside the driver, and they would count
# among a test's threads.
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
export MESA_SHADER_CACHE_DISABLE="${MESA_SHADER_CACHE_DISABLE:-true}"

status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
