// Exporting a DataWindow to an Excel workbook (.xlsx): the columns shown, in their order on screen,
// under their headings. Numbers, decimals, dates and times are typed cells (runtime/dw/data/
// xlsx_cells.h), with the column's number picture as the cell format where a spreadsheet reads it
// the same way; texts and columns shown through a code table hold the text the list shows.
#pragma once

#include <string>

namespace rt {
class DataWindowControl;
}
namespace rt::dw {
class DataWindow;
}

// Asks the user for the file (the dialog service's save dialog) and writes the workbook. Answers 1
// when written, 0 when the user cancelled and -1 when the file could not be written (said in a
// message box titled gvar.apptitle).
// A DataWindow control asks in its window's host context; a bare DataWindow in the current one.
int f_export_excel(const rt::dw::DataWindow& dw);
int f_export_excel(const rt::DataWindowControl& dw);

namespace host {

// Writes the workbook to `path` without asking. 1, or -1 when the file cannot be written.
int export_excel(const rt::dw::DataWindow& dw, const std::string& path);

}  // namespace host
