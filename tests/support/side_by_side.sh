#!/usr/bin/env bash
# side_by_side.sh PROCESSES PROGRAM [ARGUMENTS...]
# Runs the cases of a GoogleTest program in several processes side by side, for a program whose
# cases mostly wait (on print servers, child processes, the program's own bounds), so that their
# waits overlap instead of following one another. Every case runs in exactly one process, given its
# cases by --gtest_filter (cases added later included), and a case that starts the program again
# for a child of its own passes it nothing of the dealing. PROCESSES run at a time
# (SIDE_BY_SIDE_AT_ONCE instead, when set).
#
# How the cases are dealt out:
# - With SIDE_BY_SIDE_TIMES naming a file that holds how long each case took when last run (written
#   there by every run, below), or else SIDE_BY_SIDE_SEED naming such a file kept with the sources
#   (tests/support/case_times, so that a fresh build folder deals well too): one portion per process, the longest case first, each to the
#   portion with the least time dealt so far, so that the long waits spread evenly over the
#   processes and none of them is left holding two while the others have ended. A case the file does
#   not name yet counts as long as the average of those it names.
# - Without either: the cases the program lists are dealt in turn to twice as
#   many portions as run at once, the next one starting as one ends. Dealt in turn, cases next to
#   each other (a suite's, which often wait alike) go to different portions; a portion that drew
#   several long waits holds one process while the others run the rest, not the whole program's end.
#
# Each process's output is shown whole once all have ended, in order; the run fails when one does.
set -u
processes="$1"
shift
at_once="${SIDE_BY_SIDE_AT_ONCE:-$processes}"
times="${SIDE_BY_SIDE_TIMES:-}"
seed="${SIDE_BY_SIDE_SEED:-}"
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
# The times of the last run, in milliseconds, by case: lines of "MS CASE".
declare -A took=()
record=""
if [ -n "$times" ] && [ -r "$times" ]; then
  record="$times"
elif [ -n "$seed" ] && [ -r "$seed" ]; then
  record="$seed"
fi
if [ -n "$record" ]; then
  while read -r ms name; do
    [[ "$ms" =~ ^[0-9]+$ ]] && [ -n "$name" ] && took["$name"]="$ms"
  done <"$record"
fi
known=0
for c in "${cases[@]}"; do [ -n "${took[$c]+set}" ] && known=$((known + 1)); done
filters=()
if [ "$known" -gt 0 ]; then
  portions="$at_once"
  [ "$portions" -gt "${#cases[@]}" ] && portions="${#cases[@]}"
  # Longest first (of equal times, in the order listed), each to the portion with the least so far
  # (of equal times, the fewest cases: every portion gets one).
  mapfile -t dealt < <(
    for c in "${cases[@]}"; do echo "${took[$c]:--1} $c"; done |
      awk '{ t[NR] = $1; c[NR] = $2; if ($1 >= 0) { sum += $1; n++ } }
           END { for (i = 1; i <= NR; i++) print (t[i] >= 0 ? t[i] : int(sum / n)), c[i] }' |
      sort -s -k1,1nr |
      awk -v portions="$portions" '{
             least = 0
             for (p = 1; p < portions; p++)
               if (load[p] < load[least] || (load[p] == load[least] && count[p] < count[least])) least = p
             load[least] += $1
             count[least]++
             print least, $2
           }'
  )
  for d in "${dealt[@]}"; do
    filters[${d%% *}]+="${d#* }:"
  done
else
  portions=$((2 * at_once))
  [ "$portions" -gt "${#cases[@]}" ] && portions="${#cases[@]}"
  for ((i = 0; i < ${#cases[@]}; i++)); do
    filters[i % portions]+="${cases[i]}:"
  done
fi
out="$(mktemp -d)"
pids=()
# CTest's timeout ends this script; the processes it started end with it.
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$out"' EXIT
trap 'exit 143' TERM INT
running=0
for ((i = 0; i < portions; i++)); do
  if [ "$running" -ge "$at_once" ]; then
    wait -n
    running=$((running - 1))
  fi
  "$@" "--gtest_filter=${filters[i]%:}" >"$out/$i" 2>&1 &
  pids+=($!)
  running=$((running + 1))
done
failed=0
for ((i = 0; i < portions; i++)); do
  status=0
  wait "${pids[i]}" || status=$?
  echo "== $((i + 1)) of $portions side by side: exit $status"
  cat "$out/$i"
  [ "$status" -eq 0 ] || failed=1
done
# How long each case took, as GoogleTest told it as the case ended ("[       OK ] Suite.Case (12
# ms)"; a failed case of a parameterised suite says its parameter before the time), for the next
# run's dealing; written whole under a temporary name and renamed.
if [ -n "$times" ]; then
  mkdir -p "$(dirname "$times")"
  sed -nE 's/^\[ +(OK|FAILED|SKIPPED) +\] ([^ ,]+).* \(([0-9]+) ms\)$/\3 \2/p' "$out"/* >"$times.$$" &&
    mv -f "$times.$$" "$times"
fi
exit "$failed"
