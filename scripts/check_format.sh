#!/usr/bin/env bash
# Fails when a C++ source of the repository differs from what clang-format makes of it
# (the settings are in .clang-format at the root). With --fix, formats the files in place.
source "$(dirname "$0")/common.sh"
quovane_install
cd "$QUOVANE_ROOT"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} files checked"
