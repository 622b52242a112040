#!/usr/bin/env python3
"""Writes every output of the batch tool on a few corpora into a folder, with
the figures that depend on the clock masked, so that two builds can be
compared byte for byte:

    scripts/output-snapshot.py OLD/hashdemo-cli /tmp/old
    scripts/output-snapshot.py NEW/hashdemo-cli /tmp/new
    diff -r /tmp/old /tmp/new

What is masked: the Timing page's three figures, the mean time per word, the
throughput (best, median and spread), the microseconds of --hashes, every figure of --speed, the
real hash tables' nanoseconds of --quality (JSON keys ending in _ns, the
text section's rows of absl::flat_hash_set and std::unordered_set and its
heading row) and their words, which a weak hash's insert budget of time cuts, the report's date, its timing cells (the real tables' ns
columns among them) and the numbers inside its timing charts;
and the ranking's order, which follows the speeds within a tier: its ranks
and the recommended function's name are masked, its rows (the text's, the
JSON's and the report's summary) sorted by name.
Everything else is compared as the tool writes it. Run it twice on one build
to see that nothing unmasked varies between runs.
"""

import csv
import io
import json
import os
import re
import subprocess
import sys

TIMING_KEYS = {
    "Total processing time (microseconds)",
    "Average time per word (microseconds)",
    "Average time per byte (microseconds)",
    "throughput_mb_s",
    "throughput_median_mb_s",
    "throughput_spread_percent",
    "mean_ns_per_word",
    "total_microseconds",
    "microseconds_per_word",
    "microseconds_per_byte",
    "microseconds",
    "ns_per_word",
    "rank",
}
RECOMMENDED = re.compile(r"Recommended for this file: [^,]*,")
TIMING_LINES = re.compile(
    r"^(Total processing time|Average time per word|Average time per byte|"
    r"Mean time per word|Throughput)[^:]*:  .*$",
    re.M,
)
NUMBER = re.compile(r"-?\d+(\.\d+)?(e[-+]?\d+)?|-?\.\d+")


def corpora(folder):
    """The word files: names and bytes."""
    files = {
        "empty.txt": b"",
        "one.txt": b"hello\n",
        "mixed.txt": b"apple\nbanana\napple\r\n\n\xff\xfeword\n\x1b[31mred\n"
        b"back\\slash\nzz\n\n\nzz\nlast",
        "seq.txt": "".join(f"{i}\n" for i in range(1, 3001)).encode(),
        # Keys of 1 to 600 zero bytes: long collision groups for weak functions.
        "zeros.txt": b"".join(b"\0" * n + b"\n" for n in range(1, 601)),
        "words.txt": "".join(
            f"{w}{i % 97}\n"
            for i, w in enumerate(["alpha", "beta", "gamma", "delta", "key/", "user@"] * 4000)
        ).encode(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return list(files)


# The real tables' rows of the quality text: the name kept; the words (how
# many a weak hash's inserts reach within their budget of time) and times
# masked; their heading row's spacing follows the times' widths.
REAL_TABLE_ROW = re.compile(r"^(absl::flat_hash_set|std::unordered_set) +(\d+) .*$", re.M)
REAL_TABLE_HEADING = re.compile(r"^Table +Words +Insert ns .*$", re.M)


def mask_json(value, key=None):
    if key == "ranking" and isinstance(value, list):
        return sorted((mask_json(v) for v in value), key=lambda v: json.dumps(v, sort_keys=True))
    if isinstance(value, dict):
        real_table = "table" in value and "insert_ns" in value
        return {k: "W" if real_table and k == "words" else mask_json(v, k) for k, v in value.items()}
    if isinstance(value, list):
        return [mask_json(v, key) for v in value]
    if key in TIMING_KEYS or (key is not None and key.endswith("_ns")):
        return "T"
    return value


def mask_csv(text):
    rows = list(csv.reader(io.StringIO(text)))
    if not rows:
        return text
    header = rows[0]
    masked = [i for i, h in enumerate(header) if h in TIMING_KEYS]
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    for r, row in enumerate(rows):
        if r > 0 and len(row) == len(header):
            row = ["T" if i in masked else c for i, c in enumerate(row)]
        writer.writerow(row)
    return out.getvalue()


def mask_ranking(lines):
    """The ranking section: rank and ns/word masked, rows sorted by name."""
    for i, line in enumerate(lines):
        if line != "RANKING FOR THIS FILE":
            continue
        end = i + 2
        while end < len(lines) and lines[end] and not lines[end].startswith("Recommended"):
            end += 1
        rows = []
        for row in lines[i + 2 : end]:
            cells = row.split()
            rows.append(" ".join(["T"] + cells[1:-1] + ["T"]))
        lines[i + 2 : end] = sorted(rows)
    return lines


def mask_text(text):
    text = TIMING_LINES.sub(lambda m: m.group(0).split(":  ")[0] + ":  T", text)
    text = REAL_TABLE_ROW.sub(r"\1 W T", text)
    text = REAL_TABLE_HEADING.sub(lambda m: " ".join(m.group(0).split()), text)
    text = RECOMMENDED.sub("Recommended for this file: T,", text)
    # The comparison table's speed columns, found by their headings.
    lines = text.split("\n")
    timed = None
    for i, line in enumerate(lines):
        cells = line.split()
        if line.startswith("Function ") and "MB/s" in cells:
            timed = [j for j, c in enumerate(cells) if c in ("ns/word", "MB/s", "Spread%")]
            lines[i] = " ".join(cells)
            continue
        if timed is not None:
            if not line.strip():
                timed = None
                continue
            lines[i] = " ".join("T" if j in timed else c for j, c in enumerate(cells))
    return "\n".join(mask_ranking(lines))


def mask_hashes_text(text):
    return re.sub(r"^(\d+\t-?\d+)\t.*$", r"\1\tT", text, flags=re.M)


def mask_report(page):
    page = re.sub(r"<dd>\d{4}-\d\d-\d\dT[\d:]+</dd>", "<dd>DATE</dd>", page)
    page = re.sub(r"<dd>\d+</dd>(?=</dl>)", "<dd>CORES</dd>", page)

    def svg(m):
        block = m.group(0)
        title = re.search(r"<title>([^<]*)</title>", block)
        if title and re.search(r"time|ns per hash|speed", title.group(1), re.I):
            # Axes and grid follow the timed figures: only the chart's texts
            # that are not tick labels are kept.
            texts = re.findall(r">([^<>]*)</text>", block)
            kept = [NUMBER.sub("N", t) for t in texts if not NUMBER.fullmatch(t.strip())]
            return "<svg>" + "|".join(kept) + "</svg>"
        return block

    page = re.sub(r"<svg.*?</svg>", svg, page, flags=re.S)
    heads = re.search(r"<thead>(.*?)</thead>", page, re.S)
    if heads:
        names = re.findall(r"<th[^>]*>(.*?)</th>", heads.group(1), re.S)
        timed = [i for i, n in enumerate(names) if re.search(r"time|Throughput|ns", n)]

        def row(m):
            cells = re.findall(r"<t[dh][^>]*>.*?</t[dh]>", m.group(0), re.S)
            for i in timed:
                if i < len(cells):
                    cells[i] = "<td>T</td>"
            return "<tr>" + "".join(cells) + "</tr>"

        body = re.search(r"<tbody>(.*?)</tbody>", page, re.S)
        if body:
            rows = re.findall(r"<tr>.*?</tr>", body.group(1), flags=re.S)
            new_body = "".join(sorted(row(re.match(r".*", r, re.S)) for r in rows))
            page = page[: body.start(1)] + new_body + page[body.end(1):]
    # Throughput quoted in the function notes.
    page = re.sub(r"[\d.]+ MB/s", "T MB/s", page)
    page = RECOMMENDED.sub("Recommended for this file: T,", page)
    return page


def run(cli, args, cwd):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    p = subprocess.run([cli] + args, cwd=cwd, capture_output=True, env=env)
    return p.returncode, p.stdout.decode("utf-8", "surrogateescape"), p.stderr.decode(
        "utf-8", "surrogateescape"
    )


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: output-snapshot.py HASHDEMO_CLI OUTDIR")
    cli, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(out, exist_ok=True)
    work = os.path.join(out, "corpora")
    os.makedirs(work, exist_ok=True)
    names = corpora(work)
    cases = []
    for name in names:
        for fmt in ("text", "json", "csv"):
            cases.append((f"{name}.all.{fmt}", ["-f", "all", "--format", fmt, name]))
            cases.append((f"{name}.quality.{fmt}", ["-f", "all", "--quality", "--format", fmt, name]))
            cases.append((f"{name}.hashes.{fmt}", ["-f", "all", "--hashes", "--format", fmt, name]))
        cases.append((f"{name}.default", [name]))
        cases.append((f"{name}.murmur-quality", ["-f", "Murmur", "--quality", name]))
        cases.append((f"{name}.report", ["--report", f"{name}.html", name]))
        for fmt in ("text", "json", "csv"):
            cases.append((f"{name}.seeds.{fmt}", ["-f", "XXH32,Murmur,SipHash-2-4", "--quality",
                                                  "--seeds", "4", "--seed", "0x10", "--format",
                                                  fmt, name]))
        cases.append((f"{name}.seed-hashes", ["-f", "XXH3,HighwayHash64", "--hashes", "--seed",
                                              "0x10", name]))
    cases += [
        ("speed.text", ["--speed", "--quick", "-f", "Murmur"]),
        ("speed.json", ["--speed", "--quick", "-f", "2", "--format", "json"]),
        ("speed.csv", ["--speed", "--quick", "-f", "Orvane", "--format", "csv"]),
        ("error.unknown-function", ["-f", "nosuch", "seq.txt"]),
        ("error.missing-file", ["nosuch.txt"]),
        ("error.no-file", []),
        ("error.format", ["--format", "xml", "seq.txt"]),
        ("help", ["--help"]),
    ]
    for label, args in cases:
        code, stdout, stderr = run(cli, args, work)
        stderr = "\n".join(l for l in stderr.split("\n") if not l.startswith("QStandardPaths"))
        fmt = args[args.index("--format") + 1] if "--format" in args else "text"
        if label.startswith("speed"):
            stdout = re.sub(r" +", " ", NUMBER.sub("N", stdout))
        elif "--hashes" in args:
            if fmt == "json":
                stdout = json.dumps(mask_json(json.loads(stdout)), indent=1, sort_keys=True)
            elif fmt == "csv":
                stdout = mask_csv(stdout)
            else:
                stdout = mask_hashes_text(stdout)
        elif fmt == "json" and stdout:
            stdout = json.dumps(mask_json(json.loads(stdout)), indent=1, sort_keys=True)
        elif fmt == "csv":
            stdout = mask_csv(stdout)
        else:
            stdout = mask_text(stdout)
        if "--report" in args:
            page_path = os.path.join(work, args[1])
            if os.path.exists(page_path):
                with open(page_path, encoding="utf-8", errors="surrogateescape") as f:
                    page = mask_report(f.read()).replace("><", ">\n<")
                    stdout += "\n--- page ---\n" + page
                os.remove(page_path)
        with open(os.path.join(out, label), "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(f"exit {code}\n--- stderr ---\n{stderr}\n--- stdout ---\n{stdout}")


if __name__ == "__main__":
    main()
