#!/usr/bin/env bash
# Proves that the unity build does not depend on where its batches happen to start and end: every
# target compiled a batch of files at a time is compiled once more as ONE translation unit (all its
# batches in a row, syntax only, no code). Two file-local names of one target that clash (two
# helpers `qs`, two globals `g_open`, two test classes of one name) fail here, whatever batch they
# fall into today, so a new file that shifts the batches cannot bring them together.
# With --each-file, every file of the program's own batched libraries is compiled alone instead,
# syntax only: that proves no file leans on the includes of the files before it in its batch (a Qt
# class known only by a forward declaration, an <algorithm> another file brought), which the unity
# build hides and a build without batches (-DQUOVANE_UNITY=OFF) stops at. The first file of each
# batch is left out: the unity build has compiled it alone already, as its batch starts with it.
# The program and the benchmarks are built a file at a time anyway. The test programs (tests/) are
# not checked: a test file that leans on another's includes ships nothing and shows at the first
# build without batches, and checking them too would double what this check costs.
# Usage: scripts/check_one_unit.sh [--each-file] [BUILD_DIR]   (default build-test, after a build)
#   QUOVANE_JOBS   compilers run at a time (default: the number of processors)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
each=0
if [ "${1:-}" = "--each-file" ]; then each=1; shift; fi
build="$(cd "${1:-$root/build-test}" && pwd)"
jobs="${QUOVANE_JOBS:-$(nproc)}"
out="$build/one_unit"
rm -rf "$out"
mkdir -p "$out"

# For every target with more than one batch: OUT/TARGET.cxx (its batches in a row) and OUT/TARGET.sh
# (the compile command of its first batch, on the whole target and syntax only). With --each-file,
# for every file but the first of every batch: OUT/TARGET.N.sh, that command on the file alone.
python3 - "$root" "$build" "$out" "$each" <<'PY'
import collections, json, os, re, shlex, sys
root, build, out, each = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
batches = collections.defaultdict(list)
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    m = re.search(r"/(\w+)\.dir/Unity/unity_(\d+)_cxx\.cxx$", entry["file"])
    if m:
        batches[m.group(1)].append((int(m.group(2)), entry))
def write(name, label, directory, cmd, source):
    with open(os.path.join(out, name + ".sh"), "w") as f:
        f.write("# " + label + "\n")
        f.write("cd " + shlex.quote(directory) + " && " + shlex.join(cmd + ["-fsyntax-only", source]) + "\n")
for target, parts in sorted(batches.items()):
    if len(parts) < 2 and not each:
        continue
    parts.sort(key=lambda p: p[0])
    first = parts[0][1]
    cmd, skip = [], False
    for a in shlex.split(first["command"]):
        if skip:
            skip = False
        elif a in ("-o", "-MF", "-MT"):
            skip = True
        elif a not in ("-c", "-MD", "-MMD", first["file"]):
            cmd.append(a)
    texts = [open(entry["file"]).read() for _, entry in parts]
    if each:
        n = 0
        for text in texts:
            for source in re.findall(r'^#include "([^"]+)"', text, re.M)[1:]:
                if os.path.relpath(source, root).startswith("tests" + os.sep):
                    continue
                write("%s.%d" % (target, n), os.path.relpath(source, root), first["directory"], cmd, source)
                n += 1
    else:
        whole = os.path.join(out, target + ".cxx")
        with open(whole, "w") as f:
            f.write("".join(texts))
        write(target, "target " + target, first["directory"], cmd, whole)
PY

shopt -s nullglob
scripts=("$out"/*.sh)
[ ${#scripts[@]} -gt 0 ] || { echo "no target is built in batches in $build" >&2; exit 1; }
# Each unit's compiler output in OUT/NAME.log; a failing unit's name goes to OUT/failed.
printf '%s\n' "${scripts[@]}" | xargs -P "$jobs" -I{} bash -c \
  'bash "$1" >"${1%.sh}.log" 2>&1 || basename "$1" .sh >>"$2/failed"' _ {} "$out"
if [ -s "$out/failed" ]; then
  for t in $(sort "$out/failed"); do
    # A unit's first line names what it compiles: a target's batches as one, or one file alone.
    echo "== $(head -1 "$out/$t.sh" | cut -c3-) does not compile ($out/$t.log)"
    grep -E "error:|note: previous|note: candidate" "$out/$t.log" | head -20
  done
  exit 1
fi
echo "all ${#scripts[@]} units compile"
