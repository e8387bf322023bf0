#!/usr/bin/env python3
"""Writes the small code page 932 fixture files of the command-line and
code page 932 tests into tests/fixtures/cli/. The files are committed; run
this again only to change them (and the tests' expected texts with them).
"""
import pathlib

FOLDER = pathlib.Path(__file__).resolve().parent.parent / "tests/fixtures/cli"


def cp932(text):
    return text.encode("cp932")


def write(name, data):
    (FOLDER / name).write_bytes(data)


def main():
    FOLDER.mkdir(parents=True, exist_ok=True)

    # Characters whose decoding tells Microsoft's table from the strict JIS
    # one, as explicit bytes because several have two codes: ① (87 40) and
    # ㈱ (87 8A) of the NEC row 13, ㈱ again in the IBM rows (FA 58), 髙 in the
    # NEC-selected IBM rows (EE E0) and the IBM rows (FB FC), 纊 (ED 40),
    # ～ (81 60, U+FF5E), ＼ (81 5F, U+FF3C), the plain backslash 5C and tilde
    # 7E, half-width katakana ｱｲｳｰﾟ (B1 B2 B3 B0 DF), and 表 (95 5C) and
    # ソ (83 5C), whose second byte is 5C.
    write("cp932-characters.txt", bytes.fromhex(
        "8740 878a fa58 eee0 fbfc ed40 8160 815f 5c 7e b1 b2 b3 b0 df 955c 835c 0d0a"))

    # A data file of six channels. Line 2 holds 表 (95 5C) and ソ (83 5C);
    # the last data line has no line end and the one before it a bare LF.
    six = (
        "1CH,2CH,3CH,4CH,5CH,6CH\r\n"
        "荷重,変位①,表示,ひずみ,温度～,ｶﾅ名ソ\r\n"
        "上段,下段,,髙橋,㈱試験,メモ＼\r\n"
        "kN,mm,mm,μ,℃,-\r\n"
        "1.5,2.25,-3,100,20.5,0\r\n"
        "2,0.5,4,-50,21,7\n"
        "3,1,-2,9,0,2"
    )
    write("six-channels.csv", cp932(six))

    # What "extract six-channels.csv OUT 5,2" writes: the second and fifth
    # fields of every line, CR LF after each, the last line included.
    write("six-channels-2-5.csv", cp932(
        "2CH,5CH\r\n"
        "変位①,温度～\r\n"
        "下段,㈱試験\r\n"
        "mm,℃\r\n"
        "2.25,20.5\r\n"
        "0.5,21\r\n"
        "1,0\r\n"))

    # Twenty channels, for the limit of 16 channels per extracted file.
    count = 20
    lines = [
        ",".join(f"{n}CH" for n in range(1, count + 1)),
        ",".join(f"点{n}" for n in range(1, count + 1)),
        ",".join("" for _ in range(count)),
        ",".join("mm" for _ in range(count)),
        ",".join(str(n) for n in range(1, count + 1)),
    ]
    write("twenty-channels.csv", cp932("\r\n".join(lines) + "\r\n"))

    # A configuration for six-channels.csv: pass-through with the channel's
    # own name and unit, a sign change with its own name (its memo comes from
    # the second data column), a two-channel V, an X whose denominator is 0 on
    # the last data line, and a Y with a negative factor and a blank in its
    # unit.
    config = (
        "構成ファイル\r\n"
        "試験設定,2024\r\n"
        "T,1\r\n"
        "C,2,反転\r\n"
        "V,+,1,-,3,0,*,2,差,mm\r\n"
        "X,+,1,+,0,+,3,+,6,*,10,比,-\r\n"
        "Y,1,2,2,-0.5,0,0,0,0,1.25,合成,k N\r\n"
    )
    write("config.txt", cp932(config))

    # What "convert config.txt six-channels.csv OUT" writes, worked out by
    # hand from the formulas: header lines from the table (the C row takes
    # the memo of the second data column, the blank of "k N" is removed),
    # then one line of "%f" cells per data line, "0" where X divides by 0.
    write("six-channels-converted.csv", cp932(
        "1CH,2CH,3CH,4CH,5CH\r\n"
        "荷重,反転,差,比,合成\r\n"
        ",下段,,,\r\n"
        "kN,mm,mm,-,kN\r\n"
        "1.500000,-2.250000,9.000000,-5.000000,3.125000\r\n"
        "2.000000,-0.500000,-4.000000,1.818182,5.000000\r\n"
        "3.000000,-1.000000,10.000000,0,6.750000\r\n"))

    # Refused configurations: a bad operator on file line 4, a channel the
    # data file does not have, a wrong first line, and no formulas at all.
    write("config-bad-operator.txt",
          cp932("構成ファイル\r\nメモ\r\nT,1\r\nV,+,1,-,3,0,x,2,差,mm\r\n"))
    write("config-bad-channel.txt", cp932("構成ファイル\r\nメモ\r\nT,1\r\nT,7\r\n"))
    write("config-bad-magic.txt", cp932("設定ファイル\r\nメモ\r\nT,1\r\n"))
    write("config-empty.txt", cp932("構成ファイル\r\nメモ\r\n"))


if __name__ == "__main__":
    main()
