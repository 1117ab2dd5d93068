#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test.
# Usage: ./test.sh [--sanitize] [--build-only | --tests-only]
#   --sanitize     an AddressSanitizer/UBSan build in build-asan, with the standard library's assertions
#   --build-only   install and build, run no test;  --tests-only   run the tests of the last build
#   QUOVANE_WERROR=ON       any compiler warning fails the build (CI sets it for the normal build)
#   QUOVANE_UNITY_BATCH=N   files compiled together (default 8; 0: each target as one unit)
# The normal build is built to run the tests, not to time or step through them: light optimisation
# and no debugger information (benchmarks are measured in a Release build of their own).
source "$(dirname "$0")/scripts/common.sh"
dir="$QUOVANE_ROOT/build-test"
args=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DQUOVANE_WERROR=${QUOVANE_WERROR:-OFF}")
build=1
tests=1
for a in "$@"; do
  case "$a" in
    --sanitize)
      dir="$QUOVANE_ROOT/build-asan"
      args=(-DQUOVANE_SANITIZE=ON -DQUOVANE_BENCH=OFF)
      # Any report ends the process with an error, so the test that met it fails.
      export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
      export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
      ;;
    --build-only) tests=0 ;;
    --tests-only) build=0 ;;
    *) echo "usage: $0 [--sanitize] [--build-only | --tests-only]" >&2; exit 2 ;;
  esac
done
args+=("-DQUOVANE_UNITY_BATCH=${QUOVANE_UNITY_BATCH:-8}")
if [ $build -eq 1 ]; then
  quovane_install
  quovane_build "$dir" "${args[@]}"
fi
if [ $tests -eq 1 ]; then
  cd "$dir"
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$QUOVANE_JOBS"
fi
