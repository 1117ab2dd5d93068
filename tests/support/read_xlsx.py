#!/usr/bin/env python3
"""Prints every non-empty cell of the first worksheet of an .xlsx file, one line each:
row, column (both 0-based), openpyxl's cell type (n number, s text, d date, b boolean), the number
format and the value (dates in ISO form, times as hh:mm:ss), separated by tabs. Backslashes, tabs
and line breaks inside a value are written as \\\\, \\t, \\n and \\r.

The tests use it as a reader that shares no code with the program's writers."""
import datetime
import sys

import openpyxl


def text(value):
    if isinstance(value, datetime.datetime):
        return value.isoformat(sep=" ")
    if isinstance(value, (datetime.date, datetime.time)):
        return value.isoformat()
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def escaped(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main():
    sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
    out = sys.stdout
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            fields = [str(cell.row - 1), str(cell.column - 1), cell.data_type, cell.number_format,
                      text(cell.value)]
            out.write("\t".join(escaped(f) for f in fields) + "\n")


if __name__ == "__main__":
    main()
