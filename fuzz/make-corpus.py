#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target under fuzz/corpus/<target>/.

The seeds are valid files of every kind the program reads (data files,
configuration files with every formula kind) and the usual mistakes: a
byte-order mark, a trailing blank, bare line feeds, a Ctrl-Z, a short line,
an unknown kind letter. Texts are code page 932, as the users' files are.
Run again after changing a target's input layout; the files are small.
"""
import math
import os
import random
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def sjis(text):
    return text.encode("cp932")


def crlf(lines):
    return b"".join(sjis(line) + b"\r\n" for line in lines)


DATA = crlf([
    "1CH,2CH,3CH,4CH,5CH,6CH",
    "荷重,変位1,変位2,ひずみ,加速度1,加速度2",
    "試験A,,,,,",
    "kN,mm,mm,μ,gal,gal",
    "0.0,0.00,0.00,0,0.0,0.0",
    "12.5,1.25,-0.33,150,98.765432,-3.2",
    " 1.5 ,\t2.0,,4,1e3,-0",
])
DATA_LF = DATA.replace(b"\r\n", b"\n")
DATA_NO_LAST_END = DATA[:-2]
DATA_SHORT_ROWS = crlf(["1CH,2CH,3CH", "a,b,c", "m,m,m", "u,u,u", "1", "", "1,2", "1,2,3,4,5"])
DATA_CTRL_Z = crlf(["1CH,2CH", "A,B"]) + b"\x1a" + crlf(["m,m", "u,u", "1,2"])
DATA_HEADER_ONLY = crlf(["1CH,2CH", "A,B", "m1,m2", "kN,mm"])
DATA_BOM = b"\xef\xbb\xbf" + "1CH,2CH\r\n点A,点B\r\nm,m\r\nkN,mm\r\n1,2\r\n".encode("utf-8")
DATA_UTF16 = "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n1.5,2\r\n".encode("utf-16")
DATA_NUL = b"1CH,2\x00CH\r\nA,B\r\nm,m\r\nu,u\r\n1.5\x00x,2\r\n"
DATA_LONG_NAME = crlf(["1CH,2CH", "あ" * 30 + ",A" + "ソ" * 25, "m,m", "u,u", "1,2"])
DATA_FILES = [DATA, DATA_LF, DATA_NO_LAST_END, DATA_SHORT_ROWS, DATA_CTRL_Z, DATA_HEADER_ONLY,
              DATA_BOM, DATA_UTF16, DATA_NUL, DATA_LONG_NAME, b"", b"\n", b"\r\n\r\n", b",,,\n"]

MAGIC = "構成ファイル"
FORMULAS = [
    "T,1",
    "T,2,載荷力",
    "T,3,",
    "C,3",
    "V,+,5,-,6,-12.4,/,600,柱変形角,rad",
    "V,+,5,+,0,0,*,2,a,b",
    "N,+,1,-,2,/,200,-,+,3,-,4,/,250,N1ねじれ角,rad",
    "M,3,/,5,*,1,はり傾斜,rad",
    "X,+,1,-,2,+,3,+,4,*,250,比,-",
    "X,x,1,x,0,x,3,x,0,/,2,比,-",
    "Y,1,2,2,-1,0,0,0,0,0.25,和,k N",
    "D,2,910,2730,対角,mm",
    "P,2,1820,2730,回転",
    "Q,2,300,回転Q",
    "R,2,423,回転R",
    "S,5,2.5,6,2,層せん断,kN",
]
CONFIG = crlf([MAGIC, "試験A,2010"] + FORMULAS)
CONFIG_MISTAKES = [
    crlf([MAGIC + " ", "memo", "T,1"]),                     # trailing blank on the magic
    b"\xef\xbb\xbf" + crlf([MAGIC, "memo", "T,1"]),         # a byte-order mark
    (MAGIC + "\r\nmemo\r\nT,1\r\n").encode("utf-8"),        # UTF-8
    crlf([MAGIC, "memo", "t,1"]),                           # lower-case kind
    crlf([MAGIC, "memo", "Ｔ,1"]),                          # full-width kind
    crlf([MAGIC, "memo", "V, + , 5 , - , 8 , -12.4 , / , 600 , a , b"]),
    crlf([MAGIC, "memo", "M, 3, /, 5, *, 1, はり傾斜, rad"]),
    crlf([MAGIC, "memo", "M,3,x,5,*,1,a,b"]),
    crlf([MAGIC, "memo", "T,99"]),                          # a channel the file lacks
    crlf([MAGIC, "memo", "T,1", ""]),                       # an empty last line
    crlf([MAGIC, "memo", "T,"]),                            # a short line
    crlf([MAGIC, "memo", "T"]),
    crlf([MAGIC, "memo", "V,+,1"]),
    crlf([MAGIC, "memo", "T,0", "T,-3"]),                   # channels below 1
    crlf([MAGIC, "memo", "T,1," + "名" * 30]),              # a name beyond the slot
    crlf([MAGIC, "memo"]),                                  # no formulas
    crlf([MAGIC]),
    crlf([MAGIC, "memo", "T,1"]).replace(b"\r\n", b"\n"),
    crlf([MAGIC, "memo", "T,1"]) + b"\x1a" + crlf(["junk"]),
    crlf([MAGIC, "memo", "Y,1,1e999,2,-0,3,1e-400,4,5e5000,0.5,a,b"]),
]

NUMBERS = [
    "98.765432", "12.5mm", " \t+.5e-3", "-0", "-0.0e5", "1e999", "-1e999", "1e-400", "-1e-400",
    "1e-310", "4.9406564584124654e-324", "2.4703282292062328e-324", "2.4703282292062329e-324",
    "1.7976931348623158e308", "1.7976931348623159e308", "2.2250738585072011e-308",
    "0x1A", "inf", "-nan", "Infinity", ".", "-", "+.e5", "1e", "1e+", "5.e2", "12,5",
    "1" * 400, "0." + "0" * 400 + "1", "9" * 5000, "0." + "3" * 5000, "1" + "0" * 309,
    "2147483647", "2147483648", "-2147483649", "99999999999999999999", "\v\f7", "1\x005",
]

LINES = [
    "", "\n", "a,b,\n", ",,\n", " 1.5 ,\t2,x\n", "1.0,2.0\n", "1.0,2.0", "a\nb", "a,b\r\n",
    "\n\n, ,\t,\n", " , , ", sjis("ソ,表,能\n").decode("latin-1"), "1,2,3,4,5,6,7,8,9,10\n",
]


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("latin-1"))


def main():
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)
    rng = random.Random(932)

    for i, line in enumerate(LINES):
        write("fuzz_splitters", "line%02d" % i, line)
    for i, data in enumerate(DATA_FILES):
        write("fuzz_splitters", "data%02d" % i, data)

    for i, text in enumerate(NUMBERS):
        write("fuzz_numbers", "number%02d" % i, text)

    # Line reader: a shape byte (0: the file as it is; 0x31, 0x33, 0x37: a
    # long first line across the reader's block boundary), then the file.
    for i, data in enumerate(DATA_FILES + [CONFIG]):
        write("fuzz_line_reader", "file%02d" % i, b"\x00" + data)
    write("fuzz_line_reader", "long-first-line", b"\x31\x80" + DATA)
    write("fuzz_line_reader", "long-first-line-ended", b"\x33\x7f" + DATA)
    write("fuzz_line_reader", "long-carriage-returns", b"\x37\x81" + DATA)

    # Selected export: the column count, the selection bits, the block size
    # (0: the normal one), the cancel choice (0xff: never), the road and
    # output size (bit 0: the generic road; the rest: 64 bytes and up, 0: the
    # usual), then the source.
    def selection(columns, chosen):
        bits = bytearray((columns + 7) // 8)
        for c in chosen:
            bits[c // 8] |= 1 << (c % 8)
        return bytes([columns]) + bytes(bits)

    for i, data in enumerate(DATA_FILES):
        write("fuzz_selected_export", "table2and5-%02d" % i, selection(6, [1, 4]) + b"\x00\xff\x00" + data)
    write("fuzz_selected_export", "all-small-blocks", selection(6, range(6)) + b"\x05\xff\x01" + DATA)
    write("fuzz_selected_export", "beyond-the-lines", selection(9, [0, 8]) + b"\x02\xff\x03" + DATA_SHORT_ROWS)
    write("fuzz_selected_export", "none", selection(6, []) + b"\x03\xff\x10" + DATA)
    write("fuzz_selected_export", "cancelled", selection(6, [2]) + b"\x01\x00\x00" + DATA)

    # Configuration: the data file's channel count less one, then the file.
    write("fuzz_configuration", "every-kind", b"\x05" + CONFIG)
    for i, data in enumerate(CONFIG_MISTAKES):
        write("fuzz_configuration", "mistake%02d" % i, b"\x05" + data)

    # Formulas: raw bytes make the rows; a data line follows.
    for i in range(12):
        rows = bytes(rng.randrange(256) for _ in range(rng.randrange(20, 120)))
        write("fuzz_formulas", "rows%02d" % i, rows + b"12.5, -3,0,1e3,98.765432,,7")

    # Converted export: the channel-count choice (0xff: the header's), the
    # cancel choice (0xff: never), the configuration, "%%%%", the source.
    # The first three bytes choose the column count, the cancel and the road
    # (0xFF: the export as it is used; otherwise tiny blocks and threads).
    pair = lambda config, data: b"\xff\xff\xff" + config + b"\n%%%%\n" + data
    write("fuzz_converted_export", "every-kind", pair(CONFIG, DATA))
    write("fuzz_converted_export", "every-kind-threads", b"\xff\xff\xc5" + CONFIG + b"\n%%%%\n" + DATA)
    write("fuzz_converted_export", "every-kind-one-thread", b"\xff\xff\x47" + CONFIG + b"\n%%%%\n" + DATA)
    write("fuzz_converted_export", "bare-line-feeds", pair(CONFIG, DATA_LF))
    write("fuzz_converted_export", "short-rows", pair(crlf([MAGIC, "m", "T,3", "X,+,1,-,2,+,3,-,1,*,1,a,b"]),
                                                    DATA_SHORT_ROWS))
    write("fuzz_converted_export", "header-only", pair(CONFIG, DATA_HEADER_ONLY))
    write("fuzz_converted_export", "nul-and-bom", pair(crlf([MAGIC, "m", "T,1", "V,+,1,-,2,0,*,1,a,b"]), DATA_NUL))
    write("fuzz_converted_export", "fewer-columns-now", b"\x01\xff\xff" + CONFIG + b"\n%%%%\n" + DATA)
    write("fuzz_converted_export", "cancelled", b"\xff\x00\x83" + CONFIG + b"\n%%%%\n" + DATA)
    write("fuzz_converted_export", "no-formulas", pair(crlf([MAGIC, "m"]), DATA))
    write("fuzz_converted_export", "odd-numbers", pair(CONFIG_MISTAKES[-1],
                                                      crlf(["1CH,2CH,3CH,4CH", "a,b,c,d", "m,m,m,m", "u,u,u,u",
                                                            "1e999,-0,1e-400," + "9" * 500])))

    # Plot columns: the file count choice (0xff: as loaded), the cancel
    # choice (0xff: never), the number of series, a byte per series (top
    # bit: a formula row), then the pair of files as above.
    def plot(choices, configuration, data):
        return bytes(choices) + configuration + b"\n%%%%\n" + data
    write("fuzz_plot_columns", "channels-and-formulas", plot([0xff, 0xff, 6, 0, 1, 2, 0x80, 0x81, 0x85], CONFIG, DATA))
    write("fuzz_plot_columns", "every-formula", plot([0xff, 0xff, 8] + [0x80 + i for i in range(8)], CONFIG, DATA))
    write("fuzz_plot_columns", "bare-line-feeds", plot([0xff, 0xff, 3, 0, 0x80, 3], CONFIG, DATA_LF))
    write("fuzz_plot_columns", "header-only", plot([0xff, 0xff, 2, 0, 0x80], CONFIG, DATA_HEADER_ONLY))
    write("fuzz_plot_columns", "fewer-columns-now", plot([0x01, 0xff, 2, 0, 0x80], CONFIG, DATA))
    write("fuzz_plot_columns", "cancelled", plot([0xff, 0x00, 1, 0], CONFIG, DATA))
    write("fuzz_plot_columns", "no-formulas", plot([0xff, 0xff, 2, 1, 0x80], crlf([MAGIC, "m"]), DATA))

    # Plot reduction: four view edges (a kind byte of 16 or more, then a
    # byte: a quarter of it, signed), the width and height (two bytes each),
    # the form (odd: a walk), the first row, the end (0xff: all rows), then
    # the rows: byte pairs of steps for a walk, or raw floats.
    def edges(*quarters):
        return b"".join(bytes([16, q & 0xff]) for q in quarters)
    random_steps = random.Random(5)
    walk = bytearray()
    for i in range(3000):
        angle = i * 0.02
        walk += struct.pack("bb", int(40 * math.cos(angle)), int(40 * math.sin(angle * 1.3)))
        if i % 700 == 350:
            walk += bytes([0x80, 0x00]) if i < 2000 else bytes([0x00, 0x7f])
        if random_steps.random() < 0.01:
            walk += bytes([0x7e, 0x00])
    view = bytes([0x40, 0x00, 0x30, 0x00])
    write("fuzz_plot_reduction", "walk-whole-view", edges(-40, 40, -40, 40) + view + bytes([1, 0, 0xff]) + walk)
    write("fuzz_plot_reduction", "walk-zoomed", edges(0, 2, -1, 1) + view + bytes([5, 3, 0xff]) + walk)
    write("fuzz_plot_reduction", "walk-row-range", edges(-8, 8, -8, 8) + view + bytes([3, 7, 20]) + walk)
    floats = b"".join(struct.pack("<ff", math.sin(i * 0.01) * 3, math.cos(i * 0.013) * 3) for i in range(2000))
    write("fuzz_plot_reduction", "floats", edges(-4, 4, -4, 4) + view + bytes([0, 0, 0xff]) + floats)

    # Loop analysis: the band byte (0: the default), the form (odd: a walk),
    # then byte pairs of steps for a walk (0xff: a row without a number, an
    # infinity or a jump), or raw float pairs.
    loops = bytearray()
    for i in range(2400):
        amplitude = 20 + i // 300 * 10
        angle = i * 2 * math.pi / 150
        step_x = amplitude * (math.sin(angle + 0.04) - math.sin(angle)) * 16
        step_y = amplitude * (math.cos(angle + 0.04) - math.cos(angle)) * 16
        loops += bytes([max(0, min(254, 128 + int(step_x))), max(0, min(255, 128 + int(step_y)))])
        if i % 500 == 250:
            loops += bytes([0xff, i // 500 % 3])
    write("fuzz_loop_analysis", "growing-loops", bytes([0, 1]) + loops)
    write("fuzz_loop_analysis", "growing-loops-band", bytes([24, 1]) + loops)
    pairs = b"".join(struct.pack("<ff", math.sin(i * 0.05) * (1 + i / 400), math.cos(i * 0.05)) for i in range(2000))
    write("fuzz_loop_analysis", "float-pairs", bytes([0, 0]) + pairs)


if __name__ == "__main__":
    main()
