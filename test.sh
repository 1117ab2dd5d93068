#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test.
# Usage: ./test.sh [--sanitize]   (--sanitize: an AddressSanitizer/UBSan build in build-asan)
source "$(dirname "$0")/scripts/common.sh"
dir="$QUOVANE_ROOT/build-test"
args=()
if [ "${1:-}" = "--sanitize" ]; then
  dir="$QUOVANE_ROOT/build-asan"
  args=(-DQUOVANE_SANITIZE=ON -DQUOVANE_BENCH=OFF)
fi
quovane_install
quovane_build "$dir" "${args[@]}"
cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$QUOVANE_JOBS"
