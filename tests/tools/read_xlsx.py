# Reads a workbook with openpyxl and prints it as JSON for the tests to compare:
#   {"sheets": [{"name": NAME, "rows": [[CELL, ...], ...]}, ...]}
# where a CELL is null (empty), a string, or [number, number format] for a number, so that
# a number stored as text shows as a string.
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows():
        cells = []
        for c in row:
            if c.value is None:
                cells.append(None)
            elif isinstance(c.value, bool) or not isinstance(c.value, (int, float)):
                cells.append(str(c.value))
            else:
                cells.append([c.value, c.number_format])
        rows.append(cells)
    sheets.append({"name": sheet.title, "rows": rows})
json.dump({"sheets": sheets}, sys.stdout)
