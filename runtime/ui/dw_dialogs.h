// The dialogs of the DataWindow engine, shown through the runtime's dialog service as response
// windows: the filter dialog (an expression with the column list beside it), the sort dialog
// (sort columns, each ascending or descending) and the Save As choice (file and format).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

class QListWidget;

namespace rt {

class DataWindowControl;
class Window;

// The filter criteria the user enters, starting from `current`; nullopt when cancelled.
std::optional<std::string> ask_filter(DataWindowControl& control, const std::string& current);
// The sort criteria ("name A, qty D"); nullopt when cancelled.
std::optional<std::string> ask_sort(DataWindowControl& control, const std::string& current);
// The same two dialogs for a nested report shown by `control`: over the nested report's columns
// (`def`), owned by the control's window.
std::optional<std::string> ask_filter(DataWindowControl& control, const dw::Definition& def,
                                      const std::string& current);
std::optional<std::string> ask_sort(DataWindowControl& control, const dw::Definition& def,
                                    const std::string& current);
// The file and format for Save As; the format follows the chosen file's extension (.txt text,
// .csv CSV, .htm/.html HTML table, .xls/.xlsx Excel). nullopt when cancelled.
std::optional<std::pair<std::string, dw::SaveAsType>> save_as_choice(DataWindowControl& control);

// The windows behind ask_filter and ask_sort, for drivers of the scripted dialog service.
// The filter dialog: the expression in an edit; a double-click on a column of the list appends
// its name.
class DwFilterDialog final : public Response {
public:
    DwFilterDialog(const dw::Definition& def, const std::string& current,
                   std::shared_ptr<std::optional<std::string>> answer);

    SingleLineEdit* sle_expression;
    QListWidget* lb_columns;
    CommandButton* cb_ok;
    CommandButton* cb_cancel;

private:
    std::shared_ptr<std::optional<std::string>> answer_;
};

// The sort dialog: a column and its direction are added to the list of sort columns.
class DwSortDialog final : public Response {
public:
    DwSortDialog(const dw::Definition& def, const std::string& current,
                 std::shared_ptr<std::optional<std::string>> answer);

    DropDownListBox* ddlb_column;
    CheckBox* cbx_ascending;
    CommandButton* cb_add;
    QListWidget* lb_sort;  // the sort columns, "name A" or "name D"
    CommandButton* cb_remove;
    CommandButton* cb_ok;
    CommandButton* cb_cancel;

private:
    std::shared_ptr<std::optional<std::string>> answer_;
};

}  // namespace rt
