#!/bin/sh
# every_vs_own.sh BUILD DIR [WORDS [ROUNDS]]: `-f every --quality --format
# json` against the sum of each function's own `-f NAME --quality --format
# json`, whole processes one after the other, on WORDS distinct words
# (default 1000000) of build/release/bench/run/write_word_file, kept in DIR
# for another run. Each round times the run of every function, then the 20
# runs of one each, and prints their wall seconds, the sum and the ratio
# every / sum (target: at most 1.2); ROUNDS rounds (default 3), with the load
# average before each. Set TASKSET, such as "taskset -c 4-11", to pin the
# processes on a shared machine.
set -eu
build=${1:?build directory, such as build/release}
dir=${2:?directory for the word file}
words=${3:-1000000}
rounds=${4:-3}
tool="$build/cli/hashdemo-cli"
pin=${TASKSET:-}
export QT_QPA_PLATFORM=offscreen

f="$dir/words-$words.txt"
[ -f "$f" ] || "$build/bench/run/write_word_file" "$words" "$f" > /dev/null

# The registry's names as the tool lists them: the first column of the rows
# whose second is a code or "-" (not the heading, not the closing note).
names=$("$tool" --list-functions | awk 'NR > 1 && $2 ~ /^(-|[0-9]+)$/ { print $1 }')

# seconds COMMAND...: the wall seconds of one run, its output dropped.
seconds() {
    /usr/bin/time -o "$dir/time.out" -f '%e' $pin "$@" > /dev/null 2> /dev/null
    tail -n 1 "$dir/time.out"
}

echo "$words words, $(echo "$names" | wc -l) functions: $(echo "$names" | tr "\n" " ")"
round=1
while [ "$round" -le "$rounds" ]; do
    echo "== round $round, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    every=$(seconds "$tool" -f every --quality --format json "$f")
    sum=0
    for name in $names; do
        s=$(seconds "$tool" -f "$name" --quality --format json "$f")
        printf '  %-16s %8s s\n' "$name" "$s"
        sum=$(echo "$sum + $s" | bc -l)
    done
    printf 'every %8s s   sum of own %8.2f s   ratio %.3f\n' "$every" "$sum" \
        "$(echo "$every / $sum" | bc -l)"
    round=$((round + 1))
done
