#!/usr/bin/env bash
# Installs what is missing, builds and starts quovane on the embedded SQLite database.
# Usage: ./run.sh [quovane options...]   (data folder: ./data unless --data-dir is given)
source "$(dirname "$0")/scripts/common.sh"
quovane_install
quovane_build "$QUOVANE_ROOT/build" -DQUOVANE_BENCH=OFF -- quovane

data="$QUOVANE_ROOT/data"
mkdir -p "$data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. To start quovane without one, run it under a virtual display:"
  echo "  xvfb-run -a ./run.sh"
  exit 1
fi
exec "$QUOVANE_ROOT/build/app/quovane" --data-dir "$data" "$@"
