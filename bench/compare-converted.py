#!/usr/bin/env python3
"""Compare two converted data files: the header lines byte for byte, the data
cells as numbers.

quillon-cli rounds to single precision where the formulas say so; awk and
Miller compute in double precision. Cells therefore agree only to within a
tolerance: the geometric kinds subtract two single-precision lengths of a few
thousand millimetres, whose last place is about 2.4e-4, so the absolute
tolerance is 1e-3, plus a relative 1e-5 for large values. A "0" written for a
zero denominator must stand in both files.

Usage: compare-converted.py REFERENCE OTHER
Prints one line; exit status 0 when the files agree, 1 when not.
"""

import sys

ABS_TOL = 1e-3
REL_TOL = 1e-5


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        ref = f.read().split(b"\r\n")
    with open(sys.argv[2], "rb") as f:
        other = f.read().split(b"\r\n")
    if ref[:4] != other[:4]:
        for n in range(4):
            if n >= len(ref) or n >= len(other) or ref[n] != other[n]:
                print("header line %d differs" % (n + 1))
                return 1
    if len(ref) != len(other):
        print("%d lines against %d" % (len(ref) - 1, len(other) - 1))
        return 1
    worst = 0.0
    worst_at = None
    for n in range(4, len(ref)):
        if ref[n] == other[n]:
            continue
        a = ref[n].split(b",")
        b = other[n].split(b",")
        if len(a) != len(b):
            print("line %d: %d cells against %d" % (n + 1, len(a), len(b)))
            return 1
        for k, (x, y) in enumerate(zip(a, b)):
            if x == y:
                continue
            if x == b"0" or y == b"0":
                print("line %d cell %d: %s against %s" % (n + 1, k + 1, x.decode(), y.decode()))
                return 1
            fx, fy = float(x), float(y)
            diff = abs(fx - fy)
            if diff > ABS_TOL + REL_TOL * abs(fx):
                print("line %d cell %d: %s against %s" % (n + 1, k + 1, x.decode(), y.decode()))
                return 1
            if diff > worst:
                worst, worst_at = diff, (n + 1, k + 1)
    rows = len(ref) - 5
    if worst_at is None:
        print("same bytes (%d data lines)" % rows)
    else:
        print("same header, %d data lines, every cell within tolerance "
              "(largest difference %.2g at line %d cell %d)" % (rows, worst, *worst_at))
    return 0


if __name__ == "__main__":
    sys.exit(main())
