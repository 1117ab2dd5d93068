// The column layout templates in the database: the tables that hold them, the template names
// every part of the module shares, and the statements on template rows. A template is every row
// of one window title (main_name) and one template name; every statement here selects it by these
// two columns alone, so a template may hold the rows of several DataWindows and is counted,
// rebuilt and removed as a whole. Every value travels as a bound parameter.
//
// The column set-up list retrieves and saves its rows through its own data object
// (pub_d_sheet_dw_detail_quov), ordered by the numeric y, then the numeric x, and saved by the six
// key columns.
#pragma once

#include <string>
#include <string_view>

#include "runtime/sql/transaction.h"
#include "runtime/value/value.h"
#include "sheets/column_layout.h"

namespace designer {

// The module's table of column layout rows (installed by the frame).
inline constexpr std::string_view kColumnLayoutTable = "sp_t_sys_sheet_detail_info";
// The host's tables the layout designer reads: column rows and master (title, footer, logo,
// header-height) rows.
inline constexpr std::string_view kHostColumnLayoutTable = "sys_t_sheet_detail_info";
inline constexpr std::string_view kHostMasterLayoutTable = "sys_t_sheet_master_info";

// The working template of every sheet, and the protected system template.
inline constexpr std::string_view kWorkingTemplate = "默认";
inline constexpr std::string_view kSystemTemplate = "缺省";

// What the template builder writes in the columns it does not take from the definition.
inline constexpr std::string_view kBuiltTypeFlag = "2";
inline constexpr std::string_view kBuiltOperId = "1001";

class TemplateRepository {
public:
    explicit TemplateRepository(rt::Transaction& sqlca) : sqlca_(sqlca) {}

    // The number of rows of the template; a count that fails answers 0.
    long count_rows(const rt::String& main_name, const rt::String& template_name);
    // Removes every row of the template, of whatever DataWindow, type or operator. SQLCode.
    int delete_template(const rt::String& main_name, const rt::String& template_name);
    // Inserts one row, every column but color; the statement is prepared once and reused. SQLCode.
    int insert_row(const sheets::ColumnLayoutRow& row);

    rt::Transaction& sqlca() { return sqlca_; }

private:
    rt::Transaction& sqlca_;
    rt::Statement insert_;
};

}  // namespace designer
