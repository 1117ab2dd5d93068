#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test.
source "$(dirname "$0")/scripts/common.sh"
quovane_install
quovane_build "$QUOVANE_ROOT/build-test"
cd "$QUOVANE_ROOT/build-test"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
