#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test.
# Usage: ./test.sh [--sanitize]   (--sanitize: an AddressSanitizer/UBSan build in build-asan, with the
#   standard library's assertions)
#   QUOVANE_WERROR=ON   any compiler warning fails the build (CI sets it for the normal build)
# The normal build is built to run the tests, not to time or step through them: light optimisation
# and no debugger information (benchmarks are measured in a Release build of their own).
source "$(dirname "$0")/scripts/common.sh"
dir="$QUOVANE_ROOT/build-test"
args=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DQUOVANE_WERROR=${QUOVANE_WERROR:-OFF}")
if [ "${1:-}" = "--sanitize" ]; then
  dir="$QUOVANE_ROOT/build-asan"
  args=(-DQUOVANE_SANITIZE=ON -DQUOVANE_BENCH=OFF)
  # Any report ends the process with an error, so the test that met it fails.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
fi
quovane_install
quovane_build "$dir" "${args[@]}"
cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$QUOVANE_JOBS"
