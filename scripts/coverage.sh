#!/usr/bin/env bash
# Line coverage of the tests, from a tree built with HASHDEMO_COVERAGE (Clang's
# source-based coverage; make coverage builds it): runs ctest there with a
# profile per process, merges the profiles and writes an HTML page per
# source into TREE/coverage/html (index.html is the summary) and the
# summary table to TREE/coverage/summary.txt. Only the project's own
# folders count: not the tests, the build's generated files or the system's
# headers. Extra arguments go to ctest, such as -R tst_cli to cover less.
#
#   scripts/coverage.sh TREE [CTEST_ARGS...]
set -euo pipefail
tree="$(cd "$1" && pwd)"
shift
out="$tree/coverage"
rm -rf "$out"
mkdir -p "$out/profiles"
# %p: every process its own file (the tests start the tool and the window
# as processes of their own); %m: one per instrumented binary.
status=0
(cd "$tree" && LLVM_PROFILE_FILE="$out/profiles/%p-%m.profraw" QT_QPA_PLATFORM=offscreen \
  ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@") || status=$?
shopt -s nullglob
profiles=("$out"/profiles/*.profraw)
if [ ${#profiles[@]} -eq 0 ]; then
  echo "no profiles written: is $tree built with -DHASHDEMO_COVERAGE=ON?" >&2
  exit 1
fi
llvm-profdata-14 merge -sparse "${profiles[@]}" -o "$out/merged.profdata"
rm -rf "$out/profiles"

# Every executable of the tree that the profiles may name.
objects=()
while IFS= read -r -d '' f; do
  if [ ${#objects[@]} -eq 0 ]; then objects+=("$f"); else objects+=(-object "$f"); fi
done < <(find "$tree" -path "$out" -prune -o -type f -perm -u+x \
           \( -name 'tst_*' -o -name 'hashdemo*' -o -name '*_probe' \) -print0)
ignore='(^/usr/|/tests/|/bench/|/fuzz/|_autogen/)'
llvm-cov-14 show -format=html -output-dir="$out/html" -instr-profile="$out/merged.profdata" \
  -ignore-filename-regex="$ignore" -show-line-counts-or-regions "${objects[@]}"
llvm-cov-14 report -instr-profile="$out/merged.profdata" -ignore-filename-regex="$ignore" \
  "${objects[@]}" >"$out/summary.txt"
tail -n 1 "$out/summary.txt"
echo "coverage: $out/html/index.html, summary in $out/summary.txt"
if [ "$status" -ne 0 ]; then
  echo "some tests failed (ctest exit $status): the figures cover the run as it went" >&2
fi
exit "$status"
