#!/usr/bin/env bash
# Every benchmark program once, on its smallest size, to show that each
# still starts, builds its fixture, runs and agrees with what it measures
# against: a non-zero exit or a benchmark that reports an error fails. The
# figures of so short a run mean nothing. A bench_* program that this table
# does not name fails too, so that a new one joins the run.
#
#   scripts/bench-smoke.sh [BUILD_TREE] [DIR]     # build/release, a temporary folder
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
dir="${2:-$(mktemp -d)}"
mkdir -p "$dir"
export QT_QPA_PLATFORM=offscreen

# Program (under bench/) and the Google Benchmark filter of one benchmark
# at the program's smallest word count. bench_library runs every row: each
# one's plain loop is checked against the registry before it is timed.
declare -A filters=(
  [analysis/bench_analysis]='^BM_CollTest/1000000$'
  [cli/bench_cli]='^BM_ToolRun/1/1000000/'
  [hash/bench_hash]='^Murmur/'
  [hash/bench_key_speed]='^Murmur/4/'
  [hash/bench_library]='.'
  [hash/bench_vector_state]='.'
  [quality/bench_bic]='^BM_Bic/Murmur/'
  [quality/bench_quality]='^BM_BaseRun/1/'
  [quality/bench_seeds]='^BM_Quality/'
  [quality/bench_table_cost]='^BM_TableCost/1/'
  [report/bench_report]='^BM_QualityJson'
  [run/bench_key_sets]='^generate/twobytes_16_16$'
  [run/bench_run]='^BM_LoadWordFile/1000000/'
  [ui/bench_ui]='^BM_WindowRun/1/1000000/'
)

failed=()
run() {
  local name="$1" start=$SECONDS log="$dir/smoke.log"
  shift
  if "$@" >"$log" 2>&1 && ! grep -q 'ERROR OCCURRED' "$log"; then
    echo "== $name: ran in $((SECONDS - start)) s"
  else
    tail -n 30 "$log"
    echo "== $name: FAILED" >&2
    failed+=("$name")
  fi
}

# A memory program exits 2 when its target is missed, which a file this
# small always does (the process's own few MB dwarf it): it passes when it
# ran to its last figure, PATTERN.
run_memory() {
  local name="$1" pattern="$2" start=$SECONDS log="$dir/smoke.log" status=0
  shift 2
  "$@" >"$log" 2>&1 || status=$?
  if { [ "$status" -eq 0 ] || [ "$status" -eq 2 ]; } && grep -q "$pattern" "$log"; then
    echo "== $name: ran in $((SECONDS - start)) s"
  else
    tail -n 30 "$log"
    echo "== $name: FAILED (exit $status)" >&2
    failed+=("$name")
  fi
}

for program in "$build"/bench/*/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  key="${program#"$build"/bench/}"
  [ "$key" = run/bench_load_memory ] && continue # takes a word file, below
  if [ -z "${filters[$key]+set}" ]; then
    echo "== $key: no smoke filter in scripts/bench-smoke.sh" >&2
    failed+=("$key")
    continue
  fi
  run "$key" "$program" --benchmark_filter="${filters[$key]}"
done

# The programs that take a word file, on a small one.
words="$dir/smoke-words.txt"
run run/write_word_file "$build/bench/run/write_word_file" 10000 "$words"
run_memory run/bench_load_memory '^peak / file size' "$build/bench/run/bench_load_memory" "$words"
run_memory ui/window_memory '^after the run:' "$build/bench/ui/window_memory" "$words"
run run/repeated_words.sh sh bench/run/repeated_words.sh "$build" 10000 "$dir"
run quality/every_vs_own.sh sh bench/quality/every_vs_own.sh "$build" "$dir" 10000 1

if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmarks that failed: ${failed[*]}" >&2
  exit 1
fi
