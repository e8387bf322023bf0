#!/usr/bin/env python3
"""Print the benchmark's results as Markdown: median times, ratios to cat,
peak memory, and each target beside its figure.

Usage: summarize.py HYPERFINE_JSON MEMORY_TSV [--size MB] [--rows N]
MEMORY_TSV lines: command name, file multiple (1 or 2), peak KiB or "-".
"""

import argparse
import json

EXTRACT = ["quillon-cli extract", "cat", "cut", "gawk extract", "mawk extract", "mlr cut"]
CONVERT = ["quillon-cli convert", "cat", "mawk convert", "gawk convert", "mlr put"]
MEMORY_LIMIT_MIB = 16.0
# Two runs of a streaming program differ by a few pages; more than this on a
# file twice as large means something grows with the file.
MEMORY_GROWTH_MIB = 1.0


def cpu(run):
    """Mean CPU seconds (user plus system) of one command's runs."""
    return run["user"] + run["system"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("json")
    parser.add_argument("memory")
    parser.add_argument("--size", type=float, default=100.0)
    parser.add_argument("--rows", type=int, default=0)
    args = parser.parse_args()

    with open(args.json) as f:
        results = json.load(f)["results"]
    runs = {r["command"]: r for r in results}
    memory = {}
    with open(args.memory) as f:
        for line in f:
            name, multiple, kib = line.rstrip("\n").split("\t")
            memory[(name, int(multiple))] = None if kib == "-" else int(kib) / 1024.0

    cat = runs["cat"]["median"]
    cat_cpu = cpu(runs["cat"])
    counts = sorted({len(r["times"]) for r in results})
    count = "%d" % counts[0] if len(counts) == 1 else "%d to %d" % (counts[0], counts[-1])

    def mib(value):
        return "not measured" if value is None else "%.1f MiB" % value

    def table(title, names):
        print("### %s" % title)
        print()
        print("| Tool | Median (s) | Min–max (s) | × cat | MB/s | CPU (s) | Peak memory |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for name in names:
            if name not in runs:
                continue
            r = runs[name]
            print("| %s | %.3f | %.3f–%.3f | %.2f | %.0f | %.3f | %s |" % (
                name, r["median"], r["min"], r["max"], r["median"] / cat,
                args.size / r["median"], cpu(r), mib(memory.get((name, 1)))))
        print()

    print("## Benchmark results")
    print()
    print("Source: %g MB, %d data rows, 100 channels; median of %s runs after a warm-up. "
          "Times are wall clock; CPU is the mean user plus system time. "
          "On a busy machine the wall clock is noisy, the CPU time less so." % (args.size, args.rows, count))
    print()
    table("Extraction: 16 of 100 channels", EXTRACT)
    table("Conversion: 16 formulas, every kind", CONVERT)

    print("### Targets")
    print()

    def verdict(ok):
        return "met" if ok else "NOT met"

    def ratio_line(text, value, cpu_value, ok):
        print("- %s: %.2f× (%s; by CPU time %.2f×)" % (text, value, verdict(ok), cpu_value))

    def memory_line(verb):
        one = memory.get(("quillon-cli " + verb, 1))
        two = memory.get(("quillon-cli " + verb, 2))
        if one is None or two is None:
            print("- %s memory < %g MiB, the same on twice the file: not measured" % (verb, MEMORY_LIMIT_MIB))
            return
        ok = max(one, two) < MEMORY_LIMIT_MIB and two - one <= MEMORY_GROWTH_MIB
        print("- %s memory < %g MiB, the same on twice the file: %.1f MiB on %g MB, %.1f MiB on %g MB (%s)" % (
            verb, MEMORY_LIMIT_MIB, one, args.size, two, 2 * args.size, verdict(ok)))

    ex = runs.get("quillon-cli extract")
    if ex:
        q = ex["median"]
        ratio_line("extraction ≤ 1.3× cat", q / cat, cpu(ex) / cat_cpu, q / cat <= 1.3)
        for other in ("cut", "gawk extract"):
            if other in runs:
                ratio_line("extraction ≥ 4× faster than %s" % other.split()[0], runs[other]["median"] / q,
                           cpu(runs[other]) / cpu(ex), runs[other]["median"] / q >= 4)
        memory_line("extract")
    cv = runs.get("quillon-cli convert")
    if cv:
        q = cv["median"]
        if "mawk convert" in runs:
            ratio_line("conversion ≥ 6× faster than mawk", runs["mawk convert"]["median"] / q,
                       cpu(runs["mawk convert"]) / cpu(cv), runs["mawk convert"]["median"] / q >= 6)
        ratio_line("conversion ≤ 2× cat", q / cat, cpu(cv) / cat_cpu, q / cat <= 2)
        memory_line("convert")


if __name__ == "__main__":
    main()
