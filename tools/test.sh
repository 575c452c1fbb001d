#!/usr/bin/env bash
# Builds every library and test with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs all tests.
#   tools/test.sh            the whole suite
#   ORVELLA_TSAN=1 tools/test.sh   a ThreadSanitizer tree instead (build/tsan)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup.sh"
# shellcheck source=tools/env.sh
source "$root/tools/env.sh"

if [ "${ORVELLA_TSAN:-0}" = "1" ]; then
  build="$root/build/tsan"; flavour=(-DORVELLA_TSAN=ON -DORVELLA_SANITIZE=OFF)
else
  build="$root/build/asan"; flavour=(-DORVELLA_SANITIZE=ON -DORVELLA_TSAN=OFF)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flavour[@]}" >/dev/null
cmake --build "$build" --parallel "$ORVELLA_JOBS"
cd "$build"
ctest --output-on-failure --parallel "$ORVELLA_JOBS" --timeout 600
