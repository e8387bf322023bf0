#!/usr/bin/env python3
"""Writes sample/構成サンプル.txt, the sample configuration file.

It converts the sample data file sample/載荷試験サンプル.csv (the cyclic
loading test of a one-bay steel frame, channels listed in make-sample.py)
and uses every formula kind once or more. The bytes are code page 932 with
CR LF line ends.

Usage: python3 sample/make-config.py [OUTPUT]
"""

import sys
from pathlib import Path

LINES = [
    "構成ファイル",
    "一層一スパン鋼製骨組　正負交番載荷試験の変換",
    # Pass-through with the data file's own name and unit.
    "T,1",
    # Sign change: the jack stroke, positive towards the west.
    "C,2,載荷点変位（西向き正）",
    # Storey drift from the column top less the base slip, storey height 2000 mm.
    "V,+,3,-,5,0,/,2000,層間変形角（すべり補正）,rad",
    # Mean drift of both column tops, less the base slip.
    "N,+,3,+,4,/,4000,-,+,5,+,0,/,2000,平均層間変形角,rad",
    # Secant stiffness: load over the top displacement (0 where it is 0).
    "M,1,/,3,*,1,割線剛性,kN / mm",
    # Share of the top displacement that the base rotation makes: the gauge
    # pair 250 mm apart gives the rotation, times the storey height 2000 mm.
    "X,+,10,-,11,+,3,-,5,*,8,柱脚回転成分比,-",
    # Bending stress at the beam end from the flange strains, E = 205000 N/mm2:
    # (upper - lower) / 2 * 205000 * 1e-6.
    "Y,12,0.1025,13,-0.1025,0,0,0,0,0,梁端曲げ応力度,N/mm2",
    # Mean strain of the column top, with the zero offset of the gauges taken off.
    "Y,14,0.5,15,0.5,0,0,0,0,-2.5,柱頭平均ひずみ（零点補正）,μ",
    # Elongation of the frame's diagonal (span 3000 mm, height 2000 mm)
    # from the top displacement.
    "D,3,3000,2000,骨組対角線伸び,mm",
    # Shear angle of the joint panel from its diagonal gauge: a 240 x 320 mm
    # rectangle, whose diagonal is the gauge length 400 mm.
    "P,8,240,320,パネルせん断変形角",
    # Opening of the joint from the second gauge, seen as the hypotenuse of an
    # isosceles right triangle: legs of 282.8 mm, or the hypotenuse 400 mm.
    "Q,9,282.8,接合部開き角（等辺長）",
    "R,9,400,接合部開き角（斜辺長）",
    # Storey shear from the floor accelerations (gal) and the floor masses
    # 12 t and 10 t: kN = t * gal / 100.
    "S,18,0.12,19,0.10,慣性力による層せん断力,kN",
    "T,16",
    "T,20",
]


def main():
    here = Path(__file__).resolve().parent
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else here / "構成サンプル.txt"
    text = "".join(line + "\r\n" for line in LINES)
    output.write_bytes(text.encode("cp932"))


if __name__ == "__main__":
    main()
