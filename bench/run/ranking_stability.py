#!/usr/bin/env python3
"""The ranking's first place over repeated runs of the tool.

    ranking_stability.py CLI WORDS [RUNS] [-- TOOL ARGS...]

Runs `CLI -f modern --quality --format json WORDS` RUNS times (10 unless
given; other tool arguments after --), one after the other, and prints for
each run its wall time, the functions in the first place, and every
function's rank, median and 95 % interval in ns per word. Start a load
beside it (stress-ng --cpu 4) to see the ranking on a busy machine.
"""

import json
import subprocess
import sys
import time


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[: args.index("--")]
    cli, words = args[0], args[1]
    runs = int(args[2]) if len(args) > 2 else 10
    tool = extra or ["-f", "modern", "--quality"]
    for run in range(runs):
        start = time.monotonic()
        out = subprocess.run([cli, *tool, "--format", "json", words],
                             check=True, capture_output=True).stdout
        seconds = time.monotonic() - start
        ranking = json.loads(out)["ranking"]
        first = [r["function"] for r in ranking if r["rank"] == 1]
        print(f"run {run + 1}: {seconds:.2f} s, first: {', '.join(first)}")
        for r in ranking:
            print(f"  {r['rank']:>2} {r['function']:<14} {r['ns_per_word']:7.2f} "
                  f"({r['ns_per_word_low']:.2f} to {r['ns_per_word_high']:.2f}) "
                  f"{r['speed_rounds']} rounds")


if __name__ == "__main__":
    main()
