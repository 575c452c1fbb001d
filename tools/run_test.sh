#!/usr/bin/env bash
# run_test.sh COMMAND [ARGS...]
# Runs one test of the suite. The test's scratch folder ($ORVELLA_TEST_TMP:
# the files, databases and copied bundles it made) is removed when the test
# passes and kept, to be read, when it fails. The command's exit status is
# this script's.
#
# The test runs in a session of its own, without a terminal; whatever of that
# session still runs once the test has ended (a child forked while another
# thread held a lock, spinning on it for ever) is named and stopped, so that
# it does not hold a core for the rest of the suite. A stop of this script
# stops the whole session too.
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: run_test.sh COMMAND [ARGS...]" >&2; exit 2; }

test_pid=""
# The pids of the test's session (the fields after the command's name, which may
# hold spaces or brackets: state, parent, group, session).
session_pids() {
  local stat line pid fields
  for stat in /proc/[0-9]*/stat; do
    IFS= read -r line 2>/dev/null <"$stat" || continue
    read -r -a fields <<<"${line##*) }"
    if [ "${fields[3]:-}" = "$test_pid" ]; then
      pid=${stat#/proc/}
      echo "${pid%/stat}"
    fi
  done
}
stop_session() {
  [ -n "$test_pid" ] || return 0
  local pids
  pids=$(session_pids)
  kill -KILL -- "-$test_pid" $pids 2>/dev/null || true
}
trap 'stop_session; exit 143' TERM
trap 'stop_session; exit 130' INT

# A background child is not a process group leader: setsid makes it one in
# place, so its pid names the session. Bash starts a background command with
# interrupts ignored and its input from /dev/null: the test gets them as a
# foreground command would.
exec 3<&0
setsid env --default-signal=INT,QUIT "$@" <&3 3<&- &
test_pid=$!
exec 3<&-

status=0
wait "$test_pid" || status=$?

left=""
for pid in $(session_pids); do
  left+=" $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-120))"
done
if [ -n "$left" ]; then
  echo "run_test.sh: stopped what the test left running:${left}" >&2
  stop_session
fi

if [ "$status" -eq 0 ] && [ -n "${ORVELLA_TEST_TMP:-}" ] && [ -d "$ORVELLA_TEST_TMP" ]; then
  # A test may leave folders without write permission (its read-only cases).
  chmod -R u+w "$ORVELLA_TEST_TMP" 2>/dev/null || true
  rm -rf -- "$ORVELLA_TEST_TMP"
fi
exit "$status"
