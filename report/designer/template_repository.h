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
#include <vector>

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

// One master layout row (title, second title, footer, logo or header height) as read.
struct MasterLayoutRow {
    rt::String title_text, other_property, display_flag, print_flag;
};

// What the layout designer's save writes into one object's column rows of the module table.
// `head_name` null: the form of the save that leaves the heading text alone.
struct DesignerColumnSave {
    rt::String main_name, template_name, dw_name, column_code;
    rt::String x, y, width, height, font, fontsize, other_property;
    rt::String head_name;
};

class TemplateRepository {
public:
    explicit TemplateRepository(rt::Transaction& sqlca) : sqlca_(sqlca) {}

    // The number of rows of the template; a count that fails answers 0.
    long count_rows(const rt::String& main_name, const rt::String& template_name);
    // Removes every row of the template, of whatever DataWindow, type or operator. SQLCode.
    int delete_template(const rt::String& main_name, const rt::String& template_name);
    // Inserts one row, every column but color; the statement is prepared once and reused. SQLCode.
    int insert_row(const sheets::ColumnLayoutRow& row);

    // ---- the layout designer -------------------------------------------------------------------
    // The master row of `code` (matched lower-cased, so a stored code of any case is found). The
    // SQLCode: 0 when one row was read into `row`, 100 when there is none, -1 on an error.
    int read_master_row(const rt::String& main_name, const rt::String& template_name, std::string_view code,
                        MasterLayoutRow& row);
    // The template's column rows of the host table, every distinct row once, in the order the
    // database returns them. A failed open or fetch ends the list with the rows read so far.
    std::vector<sheets::ColumnLayoutRow> read_host_column_rows(const rt::String& main_name,
                                                               const rt::String& template_name);
    // The template's column rows of the module table, the ones its sheets show, with their
    // DataWindow names; every distinct row once. A failed open or fetch ends the list with the
    // rows read so far.
    std::vector<sheets::ColumnLayoutRow> read_module_column_rows(const rt::String& main_name,
                                                                 const rt::String& template_name);
    // Updates the object's rows of the module table (matched by title, template, DataWindow and
    // column). SQLCode; `changed` gets the number of rows the statement matched.
    int update_column_rows(const DesignerColumnSave& save, long& changed);
    // Sets `other_property`, or `title_text` when `title_text` is true, of the master row of
    // `code`. SQLCode; `changed` gets the number of rows it matched.
    int update_master_row(const rt::String& main_name, const rt::String& template_name, std::string_view code,
                          bool title_text, const rt::String& value, long& changed);
    // The template's master rows, then its column rows of the host table. SQLCode.
    int delete_master_rows(const rt::String& main_name, const rt::String& template_name);
    int delete_host_column_rows(const rt::String& main_name, const rt::String& template_name);
    // The names of the templates that have master rows for the title (trimmed on both sides in
    // the table), each once, in no set order. A failed read ends the list.
    std::vector<rt::String> list_template_names(const rt::String& main_name);

    rt::Transaction& sqlca() { return sqlca_; }

private:
    rt::Transaction& sqlca_;
    rt::Statement insert_;
};

}  // namespace designer
