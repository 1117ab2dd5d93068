// Exporting a DataWindow to an Excel workbook (.xlsx): the columns shown, in their order on screen,
// under their headings. Numbers, decimals, dates and times are typed cells (runtime/dw/data/
// xlsx_cells.h), with the column's number picture as the cell format where a spreadsheet reads it
// the same way; texts and columns shown through a code table hold the text the list shows.
//
// The workbook goes through the one workbook writer (runtime/dw/data/xlsx_file.h): row by row, so a
// list of a million lines needs no more memory than a few rows, and under its name only when whole;
// a long export shows the dialog service's job progress, whose Cancel stops it and leaves no file
// behind.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rt {
class DataWindowControl;
}
namespace rt::dw {
class DataWindow;
}

// Asks the user for the file (the dialog service's save dialog, proposing the sheet's title and
// today's date as the name, in the folder of the last export or the user's documents folder),
// writes the workbook and says where it was written. Answers 1 when written, 0 when the user
// cancelled (the dialog or the export) and -1 when the file could not be written (said, with the
// system's reason, in a message box titled gvar.apptitle).
// A DataWindow control asks in its window's host context; a bare DataWindow in the current one.
int f_export_excel(const rt::dw::DataWindow& dw);
int f_export_excel(const rt::DataWindowControl& dw);

namespace host {

// Rows written between two calls of an export's progress.
inline constexpr long kExportStepRows = 1000;
// An export of more rows than this shows its progress and can be cancelled.
inline constexpr long kExportProgressRows = 5000;

// How an export went.
struct ExcelExport {
    int rc = -1;         // 1 written, 0 cancelled (no file left), -1 not written (no file left)
    std::string reason;  // why it was not written ("磁盘已满"), empty when not known
    // The headings of the columns whose texts were cut to what a cell holds.
    std::vector<std::string> cut_columns;
};

// Called every kExportStepRows rows with the rows written and all rows; false cancels.
using ExportProgress = std::function<bool(long done, long total)>;

// Writes the workbook to `path` without asking.
ExcelExport write_excel(const rt::dw::DataWindow& dw, const std::string& path,
                        const ExportProgress& progress = {});
// The same, answering write_excel's rc.
int export_excel(const rt::dw::DataWindow& dw, const std::string& path);

// The file name the export proposes: `title` (characters a file name cannot hold replaced) and
// the date, as "进货验收查询_2026-12-14.xlsx", in `folder`.
std::string proposed_export_file(const std::string& folder, const std::string& title);

}  // namespace host
