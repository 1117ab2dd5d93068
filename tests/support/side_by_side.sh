#!/usr/bin/env bash
# side_by_side.sh PROCESSES PROGRAM [ARGUMENTS...]
# Runs the cases of a GoogleTest program in several processes side by side, for a program whose
# cases mostly wait (on print servers, child processes, the program's own bounds), so that their
# waits overlap instead of following one another. The cases the program lists are dealt out in turn
# to twice PROCESSES portions, each run by a process of its own given its cases by --gtest_filter:
# every case runs in exactly one process, cases added later included, and a case that starts the
# program again for a child of its own passes it nothing of the dealing. Dealt in turn, cases next
# to each other (a suite's, which often wait alike) go to different portions. PROCESSES portions run
# at a time (SIDE_BY_SIDE_AT_ONCE instead, when set), the next one starting as one ends: the dealing
# cannot know how long a case waits, and a portion that drew several long waits holds one process
# while the others run the rest, not the whole program's end.
# Each process's output is shown whole once all have ended, in order; the run fails when one does.
set -u
processes="$1"
shift
at_once="${SIDE_BY_SIDE_AT_ONCE:-$processes}"
# The listing names a suite on a line of its own and each of its cases indented under it, a
# parameter's value after a `#`.
listing="$("$@" --gtest_list_tests)" || {
  echo "side_by_side.sh: $1 did not list its cases" >&2
  exit 1
}
mapfile -t cases < <(awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' <<<"$listing")
if [ "${#cases[@]}" -eq 0 ]; then
  echo "side_by_side.sh: $1 listed no cases" >&2
  exit 1
fi
portions=$((2 * processes))
[ "$portions" -gt "${#cases[@]}" ] && portions="${#cases[@]}"
filters=()
for ((i = 0; i < ${#cases[@]}; i++)); do
  filters[i % portions]+="${cases[i]}:"
done
out="$(mktemp -d)"
pids=()
# CTest's timeout ends this script; the processes it started end with it.
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$out"' EXIT
trap 'exit 143' TERM INT
for ((i = 0; i < portions; i++)); do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n; done
  "$@" "--gtest_filter=${filters[i]%:}" >"$out/$i" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < portions; i++)); do
  status=0
  wait "${pids[i]}" || status=$?
  echo "== $((i + 1)) of $portions side by side: exit $status"
  cat "$out/$i"
  [ "$status" -eq 0 ] || failed=1
done
exit "$failed"
