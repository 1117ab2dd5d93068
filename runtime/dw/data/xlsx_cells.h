// Typed cells for the spreadsheet writers (Save As and the host's export): dates, times and
// datetimes become date cells and decimals numbers with a format of their places, so that a
// spreadsheet program can sort, filter and compute with them. A decimal with more significant
// digits than a spreadsheet number holds is written as text rather than rounded.
#pragma once

#include <xlsxwriter.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/model/definition.h"
#include "runtime/value/value.h"

namespace rt::dw {

// How the values of one column go into cells.
struct SheetColumn {
    enum class Kind { Text, Number, Decimal, Date, DateTime, Time };
    Kind kind = Kind::Text;
    std::string number_format;  // the cell format's code, "" for the general format
};

// The cell kind and format for `column`. `display_format` is the column object's format: it tells
// whether a datetime shows its time; when `number_picture` is set, a number picture the spreadsheet
// reads the same way ("#,##0.00") is kept as the cell format of a numeric column.
SheetColumn sheet_column(const Column& column, std::string_view display_format, bool number_picture);

// Whether `picture` is a number picture that a spreadsheet shows the same way ("#,##0.00", "0.00%").
bool spreadsheet_number_picture(std::string_view picture);

// The most characters (UTF-16 code units, as a spreadsheet counts them) one cell holds.
inline constexpr std::size_t kCellTextLimit = 32767;

// Writes cells into the worksheets of one workbook, creating each number format once. Texts are
// made fit for a cell: bytes that are not UTF-8 and characters XML does not allow (control
// characters other than tab and line breaks, U+FFFE, U+FFFF) become U+FFFD (a sheet holding them
// would not be well-formed XML, and no spreadsheet would open it), and a text longer than a cell
// holds is cut at the limit; the columns where that happened are kept for the writer to tell the
// user.
class XlsxCells {
public:
    explicit XlsxCells(lxw_workbook* workbook) : workbook_(workbook) {}

    // Writes `v` as `column` says; a null value or an empty text leaves the cell empty.
    lxw_error write(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const Value& v,
                    const SheetColumn& column);
    // Writes a text cell (nothing for an empty text).
    lxw_error write_text(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& text,
                         lxw_format* format = nullptr);

    // The columns where a text was cut to the cell limit.
    const std::set<lxw_col_t>& cut_columns() const { return cut_; }

    // The workbook's format with number format `code` (nullptr for the general format).
    lxw_format* number_format(const std::string& code);

private:
    lxw_workbook* workbook_;
    std::map<std::string, lxw_format*> formats_;
    std::set<lxw_col_t> cut_;
};

// `text` as a cell can hold it: stray bytes and characters XML does not allow replaced by U+FFFD,
// then cut after `limit` UTF-16 code units without splitting a character. `cut` is set when
// something was cut off.
std::string sheet_text(std::string_view text, std::size_t limit, bool& cut);

// What the writers tell the user once the file is written when texts of the columns headed
// `headings` were cut to the cell limit.
std::string cut_texts_note(const std::vector<std::string>& headings);

}  // namespace rt::dw
