#!/bin/sh
# repeated_words.sh BUILD N DIR: the batch tool on N identical words, on N
# words every other one the same, and on N mostly distinct words, each as a
# whole process under /usr/bin/time (peak resident KB, wall seconds). The
# files are written to DIR and kept for another run.
set -eu
build=${1:?build directory, such as build/release}
n=${2:-40000000}
dir=${3:-/tmp}
tool="$build/cli/hashdemo-cli"
distinct="$dir/distinct-$n.txt"
same="$dir/same-$n.txt"
half="$dir/half-$n.txt"
[ -f "$distinct" ] || "$build/bench/run/write_word_file" "$n" "$distinct"
[ -f "$same" ] || yes abcdefgh | head -n "$n" > "$same"
[ -f "$half" ] || head -n $((n / 2)) "$distinct" | awk '{ print "abcdefgh"; print }' > "$half"
for file in "$distinct" "$same" "$half"; do
    /usr/bin/time -f "%M KB %e s  $(basename "$file")" "$tool" -f Murmur "$file" > /dev/null
done
