#!/usr/bin/env bash
# on_display.sh COMMAND [ARGS...]
# Runs COMMAND on a virtual X server of its own (Xvfb, a 24-bit screen, as Mesa's
# software OpenGL needs), on the first free display from :100 up. A display is
# taken by the server itself (its sockets), so any number of these run side by
# side without racing for a number; the low displays stay free, so a program
# that falls back to :0 without a DISPLAY never meets a test's server. The
# server stops with the command; the command's exit status is this script's.
# Mesa renders on one thread (LP_NUM_THREADS=0) unless the environment says
# otherwise.
#
# A display another server holds or is taking is passed by; a server that
# fails to start for any other reason is tried again on the next display, up
# to ORVELLA_DISPLAY_TRIES times (5), and then the script fails (status 1)
# naming each display tried and what its server said. While the command runs
# the display carries a lock file as lock-taking servers write it
# (/tmp/.X<n>-lock, naming the server; one left by a process that ended is
# replaced), so that `xvfb-run -a` and the like pass it by instead of
# failing on it. A server that ends while the command runs is reported.
# ORVELLA_DISPLAY_FIRST (100) is the first display tried,
# ORVELLA_DISPLAY_SCREEN (1920x1080x24) the screen.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: on_display.sh COMMAND [ARGS...]" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvella-display-XXXXXX")
server=""
lock=""
owner=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  # The lock file goes only while it still names this script's server.
  if [ -n "$lock" ] && [ "$(tr -dc 0-9 2>/dev/null <"$lock")" = "$owner" ]; then
    rm -f "$lock"
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# A process that runs (not one that ended and is not yet waited for).
alive() {
  local pid comm state
  read -r pid comm state _ 2>/dev/null <"/proc/$1/stat" || return 1
  [ "$state" != Z ]
}

# A lock file naming a running process: a lock-taking server holds the display
# or is starting on it.
locked() {
  local holder
  holder=$(tr -dc 0-9 2>/dev/null <"/tmp/.X$1-lock") || return 1
  [ -n "$holder" ] && [ -d "/proc/$holder" ]
}

# The server reports its display number (-displayfd) once it accepts
# connections; a display already taken makes it exit at once, and the read
# ends without a number.
number=""
first=${ORVELLA_DISPLAY_FIRST:-100}
tries=${ORVELLA_DISPLAY_TRIES:-5}
failed=0
taken=0
failures=""
for ((candidate = first; candidate < first + 500 && failed < tries; candidate++)); do
  if locked "$candidate"; then
    taken=$((taken + 1))
    continue
  fi
  rm -f "$scratch/display"
  mkfifo "$scratch/display"
  Xvfb ":$candidate" -displayfd 3 -screen 0 "${ORVELLA_DISPLAY_SCREEN:-1920x1080x24}" -nolisten tcp \
    3>"$scratch/display" 2>"$scratch/server.log" &
  server=$!
  waited=0
  read -r -t "${ORVELLA_DISPLAY_WAIT:-60}" number <"$scratch/display" || waited=$?
  [ "$waited" -gt 128 ] && number=""
  # A server that reported its display and still runs is the command's.
  if [ -n "$number" ] && alive "$server"; then
    break
  fi
  number=""
  kill "$server" 2>/dev/null || true
  ended=0
  wait "$server" 2>/dev/null || ended=$?
  server=""
  if grep -q -e "already active" -e "listening sockets" -e "server already running" "$scratch/server.log"; then
    taken=$((taken + 1))
    continue
  fi
  failed=$((failed + 1))
  words=$(grep -v -e '^(EE) *$' -e '^ *$' "$scratch/server.log" | tail -n 4 | sed 's/^/      /') || true
  if [ "$waited" -gt 128 ]; then
    how="reported no display within ${ORVELLA_DISPLAY_WAIT:-60} s"
  else
    how="ended (status $ended)"
  fi
  failures+="  :$candidate: the server $how${words:+, saying:
$words}
"
done
if [ -z "$number" ]; then
  {
    echo "on_display.sh: no virtual X server started: $failed failed to start" \
      "(on the displays below), $taken displays from :$first on were taken by other servers"
    printf '%s' "$failures"
  } >&2
  exit 1
fi

# A lock file that names no running process was left by a server that ended:
# the display is this server's now (it holds the display's sockets), and the
# lock file names it, as the host's wait clock and `xvfb-run -a` read it.
if (set -C && printf '%10d\n' "$server" >"/tmp/.X$number-lock") 2>/dev/null; then
  lock="/tmp/.X$number-lock"
  owner=$server
elif ! locked "$number" && printf '%10d\n' "$server" >"$scratch/lock" &&
  mv -f "$scratch/lock" "/tmp/.X$number-lock" 2>/dev/null; then
  lock="/tmp/.X$number-lock"
  owner=$server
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
if ! alive "$server"; then
  echo "on_display.sh: the virtual X server of display :$number ended while the command ran" \
    "(the command's status: $status)" >&2
  sed 's/^/  the server said: /' "$scratch/server.log" >&2
  server=""
fi
exit "$status"
