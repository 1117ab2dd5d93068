// The host's generic pick list: a modal window with a grid DataWindow over the rows of a SELECT,
// narrowed by a filter expression and changed by a Modify text. A double-click on a row, Enter or
// OK picks the current row and leaves "code^name" in Message.StringParm; Esc, Cancel or closing
// the window leaves "" there, so a cancelled pick never reads as an earlier answer.
#pragma once

#include <QPointer>
#include <string>

#include "host/pick_list.h"
#include "runtime/ui/window.h"

namespace rt {
class DataWindowControl;
}

class uo_cb_ok;
class uo_cb_cancel;

struct ChooseCodeArgs {
    std::string title;        // the window's title
    std::string style;        // "grid", the only style
    std::string select;       // the SELECT whose rows are listed
    std::string code_column;  // its column answered first
    std::string name_column;  // its column answered second ("" for none)
    std::string flag;         // "N": one row is picked
    std::string filter;       // filter expression over the columns, "" for none
    std::string modify;       // heading assignments, "" for none
};

class pub_w_choose_code : public rt::Response {
public:
    static constexpr std::string_view rt_class = "pub_w_choose_code";
    std::string_view ClassName() const override { return rt_class; }

    explicit pub_w_choose_code(ChooseCodeArgs args);
    ~pub_w_choose_code() override;

    // The open pick list, or nullptr: there is at most one, and callers test it with IsValid.
    static pub_w_choose_code* instance();

    long open() override;
    long closequery() override;

    // Picks row r (1-based, of the rows shown) and closes.
    void wf_pick(long r);
    // A row was picked (false after a cancel).
    bool picked() const { return answered_; }

    rt::DataWindowControl* dw_1;  // the grid over the rows
    uo_cb_ok* cb_ok;
    uo_cb_cancel* cb_cancel;

private:
    ChooseCodeArgs args_;
    bool answered_ = false;
};
