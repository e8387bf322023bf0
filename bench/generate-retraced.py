#!/usr/bin/env python3
"""Write a standard data file of one test record retraced over and over.

A long cyclic or fatigue test retraces its loop thousands of times: this
file holds a 400-row record of 16 channels (channel 1 the displacement, the
others loads and strains that answer it, each with its own stiffness and
lag) repeated until ROWS rows, with the four code page 932 header lines and
CR LF line ends of a logger's file. The same arguments give the same bytes.

Usage: generate-retraced.py OUTPUT [--rows N] [--record N]
"""

import argparse
import math

CHANNELS = 16


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--record", type=int, default=400)
    args = parser.parse_args()

    labels = ",".join(f"{c}CH" for c in range(1, CHANNELS + 1))
    names = ",".join(["載荷点変位"] + [f"荷重{c}" for c in range(2, CHANNELS + 1)])
    memos = ",".join(["繰返し"] * CHANNELS)
    units = ",".join(["mm"] + ["kN"] * (CHANNELS - 1))
    header = "\r\n".join([labels, names, memos, units]) + "\r\n"

    record = []
    for r in range(args.record):
        t = 2 * math.pi * 4 * r / args.record
        amplitude = 1 + math.floor(t / (4 * math.pi))
        values = [f"{10 * amplitude * math.sin(t):.4f}"]
        for k in range(1, CHANNELS):
            lag = 0.15 + 0.05 * k
            stiffness = 1 + 0.3 * k
            values.append(f"{50 * stiffness * amplitude * math.sin(t - lag):.3f}")
        record.append(",".join(values) + "\r\n")
    block = "".join(record).encode("ascii")

    with open(args.output, "wb") as out:
        out.write(header.encode("cp932"))
        whole, part = divmod(args.rows, args.record)
        for _ in range(whole):
            out.write(block)
        out.write("".join(record[:part]).encode("ascii"))


if __name__ == "__main__":
    main()
