#!/usr/bin/env python3
"""Prints every non-empty cell of the first worksheet of an .xlsx file, one line each:
row, column (both 0-based), openpyxl's cell type (n number, s text, d date, b boolean), the number
format and the value (dates in ISO form, times as hh:mm:ss), separated by tabs. Backslashes, tabs
and line breaks inside a value are written as \\\\, \\t, \\n and \\r. Written in UTF-8.

With --serve instead of a file, reads the paths of files from its input, one a line, and answers
each with its cells as above, then a line "END"; a file it cannot read is answered by a line
"ERROR", a tab and why, before the "END". It ends at the end of its input. A test process starts
one such reader for all its files: Python and openpyxl take far longer to start than to read a
test's workbook.

The tests use it as a reader that shares no code with the program's writers."""
import datetime
import io
import os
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


def write_cells(path, out):
    sheet = openpyxl.load_workbook(path).worksheets[0]
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            fields = [str(cell.row - 1), str(cell.column - 1), cell.data_type, cell.number_format,
                      text(cell.value)]
            out.write("\t".join(escaped(f) for f in fields) + "\n")


def serve(out):
    for line in sys.stdin.buffer:
        path = os.fsdecode(line.rstrip(b"\n"))
        cells = io.StringIO()
        try:
            write_cells(path, cells)
            out.write(cells.getvalue())
        except Exception as e:  # told to the test, which goes on with its next file
            out.write("ERROR\t" + escaped(f"{type(e).__name__}: {e}") + "\n")
        out.write("END\n")
        out.flush()


def main():
    out = io.TextIOWrapper(sys.stdout.buffer, encoding="utf-8", errors="surrogateescape")
    if sys.argv[1] == "--serve":
        serve(out)
    else:
        write_cells(sys.argv[1], out)
    out.flush()


if __name__ == "__main__":
    main()
