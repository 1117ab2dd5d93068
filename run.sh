#!/usr/bin/env bash
# Installs what is missing, builds and starts quovane on the embedded SQLite database.
# Usage: ./run.sh [quovane options...]   (data folder: ./data unless --data-dir is given)
# Without a display it starts a virtual one of its own (Xvfb) in a session of its own, so that a
# terminal's Ctrl+C reaches the program alone (which ends as its close box would) and never takes
# its display away from under it; the virtual display ends with the program.
source "$(dirname "$0")/scripts/common.sh"
quovane_install
quovane_build "$QUOVANE_ROOT/build" -DQUOVANE_BENCH=OFF -- quovane

data="$QUOVANE_ROOT/data"
mkdir -p "$data"
program=("$QUOVANE_ROOT/build/app/quovane" --data-dir "$data" "$@")
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "${program[@]}"
fi

# Xvfb chooses a free display and writes its number once it takes clients.
told=$(mktemp)
xvfb=""
stop_display() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -f "$told"
}
trap stop_display EXIT
setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$told" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do
  grep -q . "$told" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
number=$(tr -dc 0-9 <"$told")
if [ -z "$number" ]; then
  echo "虚拟显示（Xvfb）没有启动，quovane 无处显示窗口。" >&2
  exit 1
fi
echo "没有找到显示：quovane 在它自己的虚拟显示 :$number 上运行（Ctrl+C 结束程序）。"
status=0
DISPLAY=":$number" "${program[@]}" || status=$?
exit "$status"
