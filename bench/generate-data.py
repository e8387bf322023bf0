#!/usr/bin/env python3
"""Write a seeded standard data file for the benchmark.

The file looks like the record of a cyclic loading test taken by a data
logger: 100 channels (load cells, displacement transducers, strain gauges,
diagonal gauges, inclinometers, accelerometers, thermometers), four code page
932 header lines (labels "1CH".., measuring-point names, memos, units), then
one row of values per sampling step with CR LF line ends.

Values come in the mixed widths loggers write: blank-padded fixed point
("  -12.345"), plain fixed point ("0.00123", "123.4"), exponent form
("1.5E-03") and explicit plus signs ("+0.25"). Every value is computed with
additions and multiplications of doubles only, so the same seed gives the
same bytes on every machine.

Usage: generate-data.py OUTPUT [--size MB] [--seed N] [--channels N]
"""

import argparse
import random
import sys

# Names use characters whose second code page 932 byte is 0x5C (表 95 5C,
# ソ 83 5C, 能 94 5C, 十 8F 5C) and half-width katakana (one byte each), the
# bytes a careless splitter trips over.
GROUPS = [
    # (count, name stems, memos, unit, full scale, noise, formats)
    (8, ["ジャッキ荷重", "ﾛｰﾄﾞｾﾙ", "軸力", "十字梁せん断力"], ["東面", "西面", "載荷点", "反力床"],
     "kN", 500.0, 0.05, ["%9.3f", "%.2f"]),
    (32, ["柱頭水平変位", "梁端たわみ", "層間変位", "ソケット抜出し", "基礎浮上り"],
     ["東面", "西面", "南面", "北面", "上端", "下端"], "mm", 40.0, 0.004, ["%8.3f", "%.4f", "%.1f"]),
    (40, ["主筋ひずみ", "表層ひずみ", "帯筋ひずみ", "ﾌﾗﾝｼﾞひずみ", "ウェブひずみ"],
     ["上端筋", "下端筋", "表側", "裏側", "ﾃﾞｰﾀﾛｶﾞｰ2"], "μ", 3000.0, 0.5, ["%d", "%.1f", "%7.1f"]),
    (8, ["対角変位計", "斜め変位"], ["左上-右下", "右上-左下"], "mm", 5.0, 0.0005, ["%.4f", "%.5f"]),
    (4, ["柱脚回転角", "梁端回転能力"], ["傾斜計", "ﾒﾓなし"], "rad", 0.02, 0.00001, ["%.1E", "%.5f"]),
    (6, ["床応答加速度", "基礎加速度"], ["2階床", "屋上", "基礎"], "gal", 300.0, 0.2, ["%+.2f", "%.3E"]),
    (2, ["室温"], ["試験室"], "℃", 3.0, 0.01, ["%.1f"]),
]

# The loading history, as a fraction of full scale: two cycles at each
# amplitude, growing, then the same again (a repeated-stage test).
AMPLITUDES = [0.05, 0.1, 0.2, 0.4, 0.6, 0.8, 1.0]
STEPS_PER_CYCLE = 1600


def loading_history():
    """One period of the target load: a triangle wave of growing amplitude."""
    quarter = STEPS_PER_CYCLE // 4
    history = []
    for amplitude in AMPLITUDES:
        for _cycle in range(2):
            for i in range(STEPS_PER_CYCLE):
                phase, k = divmod(i, quarter)
                x = k / quarter
                if phase == 0:
                    v = x
                elif phase == 1:
                    v = 1.0 - x
                elif phase == 2:
                    v = -x
                else:
                    v = x - 1.0
                history.append(v * amplitude)
    return history


def channel_table(rng, channel_count):
    """Per channel: name, memo, unit, gain, curvature, offset, noise, format."""
    channels = []
    group_index = 0
    in_group = 0
    for n in range(channel_count):
        count, stems, memos, unit, scale, noise, formats = GROUPS[group_index % len(GROUPS)]
        stem = stems[in_group % len(stems)]
        name = "%s%d" % (stem, in_group + 1)
        memo = memos[rng.randrange(len(memos))]
        gain = scale * rng.uniform(0.3, 1.0) * rng.choice([1.0, -1.0])
        curvature = scale * rng.uniform(-0.2, 0.2)
        offset = scale * rng.uniform(-0.02, 0.02)
        if unit == "℃":
            gain, curvature, offset = 0.2, 0.0, 21.5
        fmt = formats[rng.randrange(len(formats))]
        channels.append((name, memo, unit, gain, curvature, offset, noise * 2.0, fmt))
        in_group += 1
        if in_group == count:
            group_index += 1
            in_group = 0
    return channels


def header_lines(channels):
    labels = ",".join("%dCH" % (i + 1) for i in range(len(channels)))
    names = ",".join(c[0] for c in channels)
    memos = ",".join(c[1] for c in channels)
    units = ",".join(c[2] for c in channels)
    return "".join(line + "\r\n" for line in (labels, names, memos, units)).encode("cp932")


def format_column(channel, history, noise_values):
    _name, _memo, _unit, gain, curvature, offset, noise, fmt = channel
    if fmt == "%d":
        return ["%d" % round(gain * h + curvature * h * abs(h) + offset + noise * (u - 0.5))
                for h, u in zip(history, noise_values)]
    return [fmt % (gain * h + curvature * h * abs(h) + offset + noise * (u - 0.5))
            for h, u in zip(history, noise_values)]


def main():
    parser = argparse.ArgumentParser(description="Write a seeded standard data file.")
    parser.add_argument("output", help="file to write ('-' for standard output)")
    parser.add_argument("--size", type=float, default=100.0,
                        help="approximate size in MB (10^6 bytes), default 100")
    parser.add_argument("--seed", type=int, default=1, help="random seed, default 1")
    parser.add_argument("--channels", type=int, default=100, help="channel count, default 100")
    parser.add_argument("--rows", type=int, default=0,
                        help="write exactly this many data rows instead (--size ignored)")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    channels = channel_table(rng, args.channels)
    history = loading_history()
    period = len(history)
    target = int(args.size * 1_000_000) if args.rows == 0 else None
    chunk_rows = 2000

    out = sys.stdout.buffer if args.output == "-" else open(args.output, "wb")
    try:
        header = header_lines(channels)
        out.write(header)
        written = len(header)
        step = 0
        while (step < args.rows) if target is None else (written < target):
            steps = [(step + i) % period for i in range(chunk_rows)]
            loads = [history[s] for s in steps]
            columns = []
            for channel in channels:
                noise_values = [rng.random() for _ in range(chunk_rows)]
                columns.append(format_column(channel, loads, noise_values))
            rows = [",".join(row) for row in zip(*columns)]
            if target is None:
                rows = rows[: args.rows - step]
            # Stop at the row that reaches the target so the size is close to it.
            block_len = 0
            for i, row in enumerate(rows if target is not None else []):
                block_len += len(row) + 2
                if written + block_len >= target:
                    rows = rows[: i + 1]
                    break
            block = ("\r\n".join(rows) + "\r\n").encode("ascii")
            out.write(block)
            written += len(block)
            step += len(rows)
    finally:
        if out is not sys.stdout.buffer:
            out.close()


if __name__ == "__main__":
    main()
