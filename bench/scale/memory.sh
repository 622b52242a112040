#!/bin/sh
# memory.sh BUILD DIR [SIZES...]: the memory promise of README, checked on
# this machine: each mode's peak resident memory (/usr/bin/time %M) within
# F + k n + C for a word file of F bytes and n words, k = 20 for the plain
# run and --hashes, 28 for --quality and --report, C = 64 MB (C = 160 MB for
# --report). C is the part that does not grow with n: the program and its
# libraries (Qt Core; for --report Qt Widgets, the offscreen platform,
# fonts and the charts, which are of a bounded size), oneTBB's worker
# threads and their stacks, and malloc's rounding of the large lists. For
# each mode the peak on a file of one word is shown first, the share of C
# that the program and its threads take before any list. Then, on generated
# files of each size (default 1 M, 10 M, 40 M words, kept in DIR), one line
# per run: mode, words, peak, bound, slack, and "over" where the promise
# fails; the exit status is 1 when any run is over. The machine's thread
# count is printed first: C is checked on it.
set -eu
build=${1:?build directory, such as build/release}
dir=${2:?directory for the word files}
shift 2
[ $# -gt 0 ] || set -- 1000000 10000000 40000000
tool="$build/cli/hashdemo-cli"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$dir"
page="$dir/page.html"

file() {
    f="$dir/words-$1.txt"
    [ -f "$f" ] || "$build/bench/run/write_word_file" "$1" "$f" > /dev/null
    echo "$f"
}

# peak FILE ARGUMENTS...: the peak resident KB of one run on FILE.
peak() {
    f=$1
    shift
    /usr/bin/time -o "$dir/time.out" -f '%M' "$tool" "$@" "$f" > /dev/null 2> /dev/null
    tail -n 1 "$dir/time.out"
}

echo "threads: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
one="$dir/one-word.txt"
echo word > "$one"
status=0
# Each mode: k, C in MB, the tool's arguments.
for mode in "20 64 -f Murmur" "20 64 -f all" "20 64 -f all --hashes" \
            "28 64 -f Murmur --quality" "28 160 -f Murmur --report $page"; do
    k=${mode%% *}
    rest=${mode#* }
    c=${rest%% *}
    args=${rest#* }
    # shellcheck disable=SC2086
    echo "== $args: k = $k, C = $c MB; one word: $(peak "$one" $args) KB"
    for n in "$@"; do
        f=$(file "$n")
        bytes=$(wc -c < "$f")
        # shellcheck disable=SC2086
        kb=$(peak "$f" $args)
        bound=$(( (bytes + k * n) / 1024 + c * 1024 ))
        verdict=""
        [ "$kb" -le "$bound" ] || { verdict=" over"; status=1; }
        printf '%-24s %9s words %10s KB  F + %s n + C = %10s KB  slack %7s KB  F + %s n %+8s KB%s\n' \
            "$(echo "$args" | sed "s|$page|OUT|")" "$n" "$kb" "$k" "$bound" $(( bound - kb )) \
            "$k" $(( kb - (bytes + k * n) / 1024 )) "$verdict"
    done
done
exit $status
