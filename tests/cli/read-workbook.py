"""Reads a loop workbook back for the command-line tests: each sheet's
cells as lines of comma-separated values (numbers with six decimals, as the
data files write them), the loop points counted, and the chart's kind and
number of series. With --probe it only checks that openpyxl is there."""
import sys

import openpyxl

if sys.argv[1] == "--probe":
    sys.exit(0)

book = openpyxl.load_workbook(sys.argv[1])


def cell(value):
    if value is None:
        return ""
    if isinstance(value, (int, float)):
        return "%.6f" % value
    return str(value)


for name in book.sheetnames:
    print("[%s]" % name)
    sheet = book[name]
    if sheet in book.chartsheets:
        for chart in sheet._charts:
            print("%s: %d series" % (chart.tagname, len(chart.series)))
        continue
    rows = list(sheet.iter_rows(values_only=True))
    if name == "履歴":
        print(",".join(cell(v) for v in rows[0]))
        print("%d points" % sum(1 for row in rows[1:] if row[0] is not None))
        continue
    for row in rows:
        print(",".join(cell(v) for v in row))
