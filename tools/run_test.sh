#!/usr/bin/env bash
# run_test.sh COMMAND [ARGS...]
# Runs one test of the suite. The test's scratch folder ($ORVELLA_TEST_TMP:
# the files, databases and copied bundles it made) is removed when the test
# passes and kept, to be read, when it fails. The command's exit status is
# this script's.
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: run_test.sh COMMAND [ARGS...]" >&2; exit 2; }

status=0
"$@" || status=$?
if [ "$status" -eq 0 ] && [ -n "${ORVELLA_TEST_TMP:-}" ] && [ -d "$ORVELLA_TEST_TMP" ]; then
  # A test may leave folders without write permission (its read-only cases).
  chmod -R u+w "$ORVELLA_TEST_TMP" 2>/dev/null || true
  rm -rf -- "$ORVELLA_TEST_TMP"
fi
exit "$status"
