// The one writer of .xlsx workbooks, shared by Save As and the host's export: a DataWindow's rows
// into one worksheet, under their headings, as typed cells (xlsx_cells.h).
//
// Rows go out in the library's constant-memory mode: each row waits in a temporary file until the
// workbook is packed, so a list of a million lines needs the memory of a few rows. That file lies
// beside the workbook (the disk the user chose, not a small system area), in the replacement's
// scratch folder with the library's other scratch files; every write to it is checked and the
// packed sheet is read back: a full disk fails the write rather than packing part of the rows.
//
// The workbook is written beside `path` under a temporary name of its own, forced to disk and only
// then renamed to `path` (runtime/file/replacement.h): the name never holds half a file nor another
// writer's, and a failed or cancelled write leaves a file of that name as it was and nothing beside
// it (a write killed on the way leaves its temporary file and scratch folder to the next write of
// that name). However the write ends, it leaves no file open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/dw/data/xlsx_cells.h"

namespace rt::dw {

class DataWindow;

// One column of the sheet: the DataWindow's column it shows and how its values become cells (a
// Text column holds the text DataWindow::cell_text gives).
struct SheetOut {
    int column = 0;
    SheetColumn cell;
};

struct WorkbookOptions {
    std::vector<SheetOut> columns;  // in sheet order
    bool headings = true;           // a first row of the columns' headings
    bool bold_headings = false;
    bool formatted = false;  // Text cells in the display format (code tables as shown) or raw
    // Rows written between two calls of `progress`.
    long progress_step = 1000;
    // Called every progress_step rows with the rows written and all rows; false cancels.
    std::function<bool(long done, long total)> progress;
};

struct WorkbookResult {
    // 1 written; 0 cancelled; -1 not written. Unless written, nothing is left under the name (a
    // file that was there before stays as it was) and no temporary file beside it.
    int rc = -1;
    // Why it was not written, in the user's words (the system's reason where there is one).
    std::string reason;
    // The DataWindow's columns whose texts were cut to what a cell holds.
    std::vector<int> cut_columns;
};

WorkbookResult write_workbook(const DataWindow& dw, const std::string& path, const WorkbookOptions& options);

}  // namespace rt::dw
