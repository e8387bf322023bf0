#!/usr/bin/env python3
"""Writes sample/載荷試験サンプル.csv, the sample standard data file.

The record of a cyclic loading test on a one-bay steel frame: a hydraulic
jack pushes the beam end back and forth with growing amplitude while the
logger samples 20 channels. The bytes are code page 932 with CR LF line
ends, and the same every run (fixed seed).

Channels (table number: measuring point, unit):
   1  載荷点荷重             kN   jack load, + pushing east
   2  載荷点変位             mm   jack stroke
   3  柱頭水平変位（東）     mm   top of the east column
   4  柱頭水平変位（西）     mm   top of the west column
   5  柱脚水平変位           mm   base slip
   6  梁端鉛直変位（東）     mm
   7  梁端鉛直変位（西）     mm
   8  パネル対角変位１       mm   diagonal gauges across the joint panel,
   9  パネル対角変位２       mm   for the panel's shear deformation
  10  柱脚回転変位（上）     mm   gauge pair at the column base, 250 mm
  11  柱脚回転変位（下）     mm   apart, for the base rotation
  12  梁端ひずみ（上）       μ    flange strain gauges at the beam end
  13  梁端ひずみ（下）       μ
  14  柱頭ひずみ（東）       μ
  15  柱頭ひずみ（西）       μ
  16  接合部回転角           rad  inclinometer at the joint
  17  層間変形角             rad  storey drift angle (channel 3 / 2000 mm)
  18  ２階床加速度           gal
  19  Ｒ階床加速度           gal
  20  経過時間               s

Usage: python3 sample/make-sample.py [OUTPUT]
"""

import math
import random
import sys
from pathlib import Path

ROWS = 400
STOREY_HEIGHT_MM = 2000.0

# (point name, memo, unit, logger format) per channel, in table order.
CHANNELS = [
    ("載荷点荷重", "ロードセル LC-500kN", "kN", "{:9.3f}"),
    ("載荷点変位", "変位計 DP-01 ±100mm", "mm", "{:8.3f}"),
    ("柱頭水平変位（東）", "変位計 DP-02", "mm", "{:8.3f}"),
    ("柱頭水平変位（西）", "変位計 DP-03", "mm", "{:8.3f}"),
    ("柱脚水平変位", "変位計 DP-04", "mm", "{:.4f}"),
    ("梁端鉛直変位（東）", "変位計 DP-05", "mm", "{:8.3f}"),
    ("梁端鉛直変位（西）", "変位計 DP-06", "mm", "{:8.3f}"),
    ("パネル対角変位１", "π型変位計 PI-01 標点間 400mm", "mm", "{:.5f}"),
    ("パネル対角変位２", "π型変位計 PI-02 標点間 400mm", "mm", "{:.5f}"),
    ("柱脚回転変位（上）", "変位計 DP-07 間隔 250mm", "mm", "{:.4f}"),
    ("柱脚回転変位（下）", "変位計 DP-08", "mm", "{:.4f}"),
    ("梁端ひずみ（上）", "ひずみゲージ SG-11 上フランジ", "μ", "{:7.0f}"),
    ("梁端ひずみ（下）", "ひずみゲージ SG-12 下フランジ", "μ", "{:7.0f}"),
    ("柱頭ひずみ（東）", "ひずみゲージ SG-21", "μ", "{:7.0f}"),
    ("柱頭ひずみ（西）", "ひずみゲージ SG-22", "μ", "{:7.0f}"),
    ("接合部回転角", "傾斜計 IC-01", "rad", "{:.6f}"),
    ("層間変形角", "DP-02／階高 2000mm", "rad", "{:.6f}"),
    ("２階床加速度", "加速度計 AC-01 水平", "gal", "{:8.2f}"),
    ("Ｒ階床加速度", "加速度計 AC-02 水平", "gal", "{:8.2f}"),
    ("経過時間", "サンプリング 0.5秒", "s", "{:7.1f}"),
]


def drift_target(step):
    """The loading programme: two cycles at each drift amplitude."""
    amplitudes = [0.0025, 0.005, 0.01, 0.02, 0.03]  # rad
    steps_per_cycle = 40
    cycle = step // steps_per_cycle
    phase = (step % steps_per_cycle) / steps_per_cycle
    amplitude = amplitudes[min(cycle // 2, len(amplitudes) - 1)]
    return amplitude * math.sin(2.0 * math.pi * phase)


def row_values(step, rng, state):
    drift = drift_target(step)
    top = drift * STOREY_HEIGHT_MM
    # A bilinear frame: elastic up to a drift of 0.008 rad, then hardening
    # at a tenth of the stiffness; the plastic part stays between cycles.
    elastic_limit = 0.008 * STOREY_HEIGHT_MM
    plastic = state["plastic"]
    elastic = top - plastic
    if abs(elastic) > elastic_limit:
        excess = elastic - math.copysign(elastic_limit, elastic)
        plastic += excess * 0.9
        state["plastic"] = plastic
        elastic = top - plastic
    stiffness = 5.0  # kN/mm
    load = stiffness * elastic + 0.1 * stiffness * plastic
    noise = lambda scale: rng.gauss(0.0, scale)  # noqa: E731
    base_rotation = drift * 0.15
    panel_shear = drift * 0.2
    values = [
        load + noise(0.05),
        top * 1.02 + noise(0.01),
        top + noise(0.005),
        top * 0.98 + noise(0.005),
        top * 0.002 + noise(0.0005),
        -top * 0.05 + noise(0.003),
        top * 0.05 + noise(0.003),
        panel_shear * 400.0 / math.sqrt(2.0) + noise(0.0002),
        -panel_shear * 400.0 / math.sqrt(2.0) + noise(0.0002),
        base_rotation * 125.0 + noise(0.0002),
        -base_rotation * 125.0 + noise(0.0002),
        load * 9.5 + noise(2.0),
        -load * 9.3 + noise(2.0),
        load * 6.1 + noise(2.0),
        -load * 6.0 + noise(2.0),
        drift * 0.8 + noise(0.00002),
        top / STOREY_HEIGHT_MM + noise(0.000002),
        noise(1.5),
        noise(2.5),
        step * 0.5,
    ]
    return values


def main():
    here = Path(__file__).resolve().parent
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else here / "載荷試験サンプル.csv"
    rng = random.Random(20100830)
    lines = [
        ",".join(f"{i + 1}CH" for i in range(len(CHANNELS))),
        ",".join(c[0] for c in CHANNELS),
        ",".join(c[1] for c in CHANNELS),
        ",".join(c[2] for c in CHANNELS),
    ]
    state = {"plastic": 0.0}
    for step in range(ROWS):
        values = row_values(step, rng, state)
        lines.append(",".join(c[3].format(v) for c, v in zip(CHANNELS, values)))
    data = "".join(line + "\r\n" for line in lines).encode("cp932")
    output.write_bytes(data)


if __name__ == "__main__":
    main()
