#!/bin/sh
# scale.sh BUILD DIR [SIZES]: the batch tool as whole processes, one after the
# other, under /usr/bin/time (wall seconds, peak resident KB), on generated
# word files kept in DIR for another run:
#   1. the report (of every function, its default) against
#      `-f every --quality --format json`, on 30,000 and 1 M words, five
#      runs each in turns;
#   2. the peak memory of every mode on 40 M words (-f Murmur: plain,
#      --hashes, --quality, --report) against F + 20 n and F + 28 n;
#   3. the time per word of -f Murmur on 1 M, 10 M and 100 M words and of
#      -f Murmur --quality on 10 M and 100 M words: ROUNDS rounds (default
#      5), each running every one of those once, so that a change in the
#      machine's load falls on every size alike; the wall time of each run in
#      nanoseconds, then the median of each and the ratios the targets name.
# SIZES limits the largest file (default 100000000). Set TASKSET, such as
# "taskset -c 4-11", to pin the processes on a shared machine, and TUNABLES=1
# to run part 3 with the allocator kept from handing memory back
# (GLIBC_TUNABLES below).
set -eu
build=${1:?build directory, such as build/release}
dir=${2:?directory for the word files}
largest=${3:-100000000}
rounds=${ROUNDS:-5}
tool="$build/cli/hashdemo-cli"
pin=${TASKSET:-}
tunables=GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4294967295:glibc.malloc.trim_threshold=17179869184
export QT_QPA_PLATFORM=offscreen

file() {
    f="$dir/words-$1.txt"
    [ -f "$f" ] || "$build/bench/run/write_word_file" "$1" "$f" > /dev/null
    echo "$f"
}

# run LABEL WORDS COMMAND...: one line "LABEL  KB  s  ns/word".
run() {
    label=$1
    words=$2
    shift 2
    /usr/bin/time -o "$dir/time.out" -f '%M %e' $pin "$@" > /dev/null 2> /dev/null
    out=$(tail -n 1 "$dir/time.out")
    kb=${out% *}
    s=${out#* }
    printf '%-44s %10s KB %8s s %8.1f ns/word\n' "$label" "$kb" "$s" \
        "$(echo "$s * 1000000000 / $words" | bc -l)"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== 1. report against the quality tests as JSON"
for n in 30000 1000000; do
    f=$(file $n)
    for round in 1 2 3 4 5; do
        run "-f every --quality --format json, $n" $n "$tool" -f every --quality --format json "$f"
        run "--report, $n" $n "$tool" --report "$dir/report-$n.html" "$f"
    done
    echo "report size: $(wc -c < "$dir/report-$n.html") bytes"
done

if [ "$largest" -ge 40000000 ]; then
    echo "== 2. memory of every mode, 40 M words"
    f=$(file 40000000)
    bytes=$(wc -c < "$f")
    echo "F + 20 n = $(( (bytes + 20 * 40000000) / 1024 )) KB, F + 28 n = $(( (bytes + 28 * 40000000) / 1024 )) KB"
    run "-f Murmur, 40 M" 40000000 "$tool" -f Murmur "$f"
    run "-f Murmur --hashes, 40 M" 40000000 "$tool" -f Murmur --hashes "$f"
    run "-f Murmur --quality, 40 M" 40000000 "$tool" -f Murmur --quality "$f"
    run "-f Murmur --report, 40 M" 40000000 "$tool" -f Murmur --report "$dir/report-40m.html" "$f"
fi

echo "== 3. time per word in turns, $rounds rounds (load average $(cut -d' ' -f1-3 /proc/loadavg))"
env=""
[ "${TUNABLES:-0}" = 1 ] && env=$tunables
times="$dir/per-word.txt"
: > "$times"
# timed KEY WORDS ARGUMENTS...: one run, its wall nanoseconds a word added
# to $times under KEY.
timed() {
    key=$1
    words=$2
    shift 2
    start=$(date +%s%N)
    env $env $pin "$tool" "$@" > /dev/null 2> /dev/null
    stop=$(date +%s%N)
    echo "$key $(( (stop - start) / words )).$(( (stop - start) * 10 / words % 10 ))" >> "$times"
}
for round in $(seq "$rounds"); do
    for n in 1000000 10000000 100000000; do
        [ "$n" -le "$largest" ] || continue
        timed "plain-$n" "$n" -f Murmur "$(file $n)"
    done
    for n in 10000000 100000000; do
        [ "$n" -le "$largest" ] || continue
        timed "quality-$n" "$n" -f Murmur --quality "$(file $n)"
    done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
# The median of each key, then the ratios of the targets.
sort -k1,1 -k2,2n "$times" | awk '
    { v[$1] = v[$1] " " $2; c[$1]++ }
    END {
        for (k in v) {
            split(substr(v[k], 2), a, " ")
            m[k] = (c[k] % 2) ? a[(c[k] + 1) / 2] : (a[c[k] / 2] + a[c[k] / 2 + 1]) / 2
            printf "%-18s ns a word: %s (median %.1f)\n", k, substr(v[k], 2), m[k]
        }
        if (m["plain-10000000"] > 0) {
            printf "plain 1 M / 10 M: %.2fx (target 1.2x)\n", m["plain-1000000"] / m["plain-10000000"]
            if (m["plain-100000000"] > 0) {
                printf "plain 100 M / 10 M: %.2fx (targets 1.15x and 1.2x)\n", m["plain-100000000"] / m["plain-10000000"]
                printf "--quality 100 M / 10 M: %.2fx (target 1.15x)\n", m["quality-100000000"] / m["quality-10000000"]
            }
        }
    }' | sort
