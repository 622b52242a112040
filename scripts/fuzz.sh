#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz tree (make fuzz builds it) for
# SECONDS each, one after the other, from the seed corpus in fuzz/corpus/
# and what earlier runs of this tree found (kept in TREE/fuzz/corpus/).
# Fails if any target finds a crash, a sanitizer report, a leak or a
# timeout; the input is left in TREE/fuzz/findings/<target>/ and the log's
# end shown. Usage: scripts/fuzz.sh TREE SECONDS
set -euo pipefail
tree="$1"
seconds="$2"
src="$(cd "$(dirname "$0")/.." && pwd)"
export LSAN_OPTIONS="suppressions=$src/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"

failed=()
for fuzzer in "$tree"/fuzz/fuzz_*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name="$(basename "$fuzzer")"
  work="$tree/fuzz/corpus/$name"
  findings="$tree/fuzz/findings/$name"
  log="$tree/fuzz/$name.log"
  mkdir -p "$work" "$findings"
  echo "== $name: $seconds s"
  # -timeout: an input that takes this long is a finding (a hang);
  # -rss_limit_mb: so is one that makes the process this large.
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$findings/" \
       "$work" "$src/fuzz/corpus/$name" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
  else
    tail -n 60 "$log"
    echo "== $name: FAILED, input in $findings/" >&2
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzers with findings: ${failed[*]}" >&2
  exit 1
fi
