// The condition find dialog. Opened by a maintenance sheet's find command with the sheet's list
// (the target) as the object parameter of the message object. The left list shows the target's
// columns that have a header text; the buttons between copy them into the condition grid on the
// right (">" one, ">>" all) or remove conditions ("<" one, "<<" all). Each grid row is a
// condition: brackets, column, operator, value, link to the next one. OK joins the valued rows
// into one search expression, selects and shows the next matching row of the target from the row
// where the last search stopped, and closes; Cancel (and Esc) puts back the filter the target had
// when the dialog opened and closes. The dialog answers nothing to its opener.
//
// Values are typed (checked against the column's type; "'" and "%" are refused) or come from the
// row button: a number-entry aid, a date picker, or the host's chooser over a master-data table
// chosen by the column's name.
#pragma once

#include <QPointer>
#include <string>

#include "framework/w_response_qv.h"
#include "host/uo_dw.h"
#include "runtime/ui/dw_control.h"

namespace rt {
class CommandButton;
class StaticText;
}  // namespace rt

namespace framework {

class uo_condition_toolbar_qv;
class pub_w_dw_find_quov;

// The column list: a double-click on a row copies that column into the grid.
class find_column_list : public rt::DataWindowControl {
public:
    find_column_list(pub_w_dw_find_quov* w, std::string name);
    long doubleclicked(long xpos, long ypos, long row, const rt::DwObject& dwo) override;

private:
    pub_w_dw_find_quov* w_;
};

// The condition grid.
class find_condition_grid : public uo_dw {
public:
    find_condition_grid(pub_w_dw_find_quov* w, std::string name);
    long clicked(long xpos, long ypos, long row, const rt::DwObject& dwo) override;
    long doubleclicked(long xpos, long ypos, long row, const rt::DwObject& dwo) override;
    long buttonclicked(long row, long actionreturncode, const rt::DwObject& dwo) override;
    long itemchanged(long row, const rt::DwObject& dwo, const std::string& typed) override;

private:
    pub_w_dw_find_quov* w_;
};

class pub_w_dw_find_quov : public w_response_qv {
public:
    static constexpr std::string_view rt_class = "pub_w_dw_find_quov";
    std::string_view ClassName() const override { return rt_class; }
    pub_w_dw_find_quov();

    // The target: the opener's list. Never destroyed here.
    QPointer<rt::DataWindowControl> dw_name;
    // The target row where the next search starts.
    long il_currow = 1;

    // Controls in creation order.
    uo_condition_toolbar_qv* uo_2;
    find_column_list* dw_1;
    rt::CommandButton* cb_3;  // ">"
    rt::CommandButton* cb_4;  // "<"
    rt::CommandButton* cb_5;  // ">>"
    rt::CommandButton* cb_6;  // "<<"
    rt::StaticText* st_1;
    rt::StaticText* st_2;
    find_condition_grid* dw_2;

    long open() override;

    // Takes the target from the message object and lists its columns.
    void wf_open_init();
    // "single_i" / "all_i": copies the list's current row / all its rows into the grid before
    // grid row `al_inserted` (appended when beyond the last; 0 counts as 1); "single_d": removes
    // the grid's current row; "all_d": empties the grid. Other words do nothing.
    void wf_col_move(const std::string& as_type, long al_inserted);
    // The row button of grid row `row`: number aid, date picker or chooser (see the .cpp).
    void wf_button(long row);
    // Whether `typed` suits the column type `ctype`; false after saying why.
    bool wf_check_values(const rt::String& typed, const rt::String& ctype);

    // OK: one search, then close. Apply: one search, the dialog stays.
    virtual void ue_ok();
    virtual void ue_apply();
    // Builds the expression from the valued grid rows and searches the target once.
    virtual void ue_statistic();
    // Puts back the target's filter of the opening and closes.
    virtual void ue_cancel();

    // The expression ue_statistic would search with now ("" when no row has a value).
    std::string wf_expression();

private:
    friend class find_condition_grid;
    long wf_grid_itemchanged(long row, const rt::DwObject& dwo, const std::string& typed);
    // The filter the target had when the dialog opened.
    rt::String is_target_filter = "";
};

}  // namespace framework
