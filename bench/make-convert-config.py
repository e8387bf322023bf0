#!/usr/bin/env python3
"""Write bench/convert-16.txt, the configuration file of the conversion benchmark.

Sixteen formulas over the 100 channels of generate-data.py's file, every kind
at least once, written in code page 932 with CR LF line ends. Channel groups
of that file: 1-8 loads (kN), 9-40 displacements (mm), 41-80 strains (μ),
81-88 diagonal gauges (mm), 89-92 rotations (rad), 93-98 accelerations (gal),
99-100 temperatures. bench/convert.awk and bench/convert.mlr compute the same
formulas; change them together.

Usage: make-convert-config.py [OUTPUT]   (default: convert-16.txt beside this script)
"""

import os
import sys

# Line 1 must be these exact bytes: 8D 5C 90 AC 83 74 83 40 83 43 83 8B.
MAGIC = "構成ファイル"
MEMO = "ベンチマーク用変換式（16チャンネル・全種類）"

FORMULAS = [
    "T,1,ジャッキ荷重",                                  # pass-through, own name
    "T,9",                                               # pass-through, name and unit of channel 9
    "C,2,反力",                                          # sign change
    "V,+,9,-,10,0,/,1500,部材角,rad",                    # (CH9 - CH10 + 0) / 1500
    "V,+,11,+,0,-0.5,*,2,補正変位,m m",                  # (CH11 - 0.5) * 2, no second channel; unit blank stripped
    "N,+,12,-,13,/,200,-,+,14,-,15,/,250,ねじれ角,rad",  # (CH12-CH13)/200 - (CH14-CH15)/250
    "M,1,*,9,*,0.001,仕事量,kN・m",                      # CH1 * CH9 * 0.001
    "M,41,/,42,*,1,ひずみ比,-",                          # CH41 / CH42 (0 when CH42 is 0)
    "X,+,1,-,2,+,99,+,100,*,43,温度補正荷重差,kN",      # (CH1-CH2) / (CH99+CH100) * 43
    "Y,1,0.5,2,0.5,3,-0.25,4,-0.25,0,平均荷重,kN",       # weighted sum of four loads
    "D,9,910,2730,対角伸び,mm",                          # diagonal elongation, 910 x 2730 panel
    "P,81,1820,2730,せん断変形角",                       # rotation from a diagonal gauge
    "Q,82,300,開き角",                                   # rotation from a hypotenuse gauge, leg 300
    "R,83,423,開き角表",                                 # the same, hypotenuse 423
    "S,93,2.5,94,2.0,層せん断力,kN",                     # storey shear from two accelerations
    "T,100,室温",                                        # pass-through of the last channel
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "convert-16.txt")
    lines = [MAGIC, MEMO] + FORMULAS
    data = "".join(line + "\r\n" for line in lines).encode("cp932")
    assert data.startswith(bytes.fromhex("8D 5C 90 AC 83 74 83 40 83 43 83 8B"))
    with open(output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
