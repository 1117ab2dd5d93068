/*
 * Builds the pick window's grid and buttons, loads rows into the grid when it opens, and turns a
 * chosen row into the window's string answer. Rows come from args_.rows when given, otherwise from
 * running args_.select. The optional filter and Modify text are then applied, and row 1 is made
 * current. A double-click, OK or a direct wf_pick call sets answered_ before closing with the
 * answer, so closequery keeps it; any other close empties StringParm.
 */
#include "host/pub_w_choose_code.h"

#include "host/host_context.h"
#include "host/uo_cb.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"

namespace {
// Set by open and read by instance(); the QPointer turns null once the window is destroyed.
QPointer<pub_w_choose_code> g_open_pick;

// The grid: a double-click on a row picks it; the current row is shown selected.
class ChooseGrid : public rt::DataWindowControl {
public:
    ChooseGrid(pub_w_choose_code* w, std::string name) : rt::DataWindowControl(w, std::move(name)), w_(w) {}
    long doubleclicked(long, long, long row, const rt::DwObject&) override {
        // A row number of 0 or less picks nothing.
        if (row > 0) w_->wf_pick(row);
        return 0;
    }
    long rowfocuschanged(long currentrow) override {
        // Clears the selection of every row first, so only the current row stays highlighted.
        SelectRow(0, false);
        if (currentrow > 0) SelectRow(currentrow, true);
        return 0;
    }

private:
    pub_w_choose_code* w_;
};

}  // namespace

pub_w_choose_code::pub_w_choose_code(ChooseCodeArgs args) : args_(std::move(args)) {
    Title = rt::String(args_.title);
    Width = 2400;
    Height = 1500;
    Center = true;
    Resizable = true;

    dw_1 = new ChooseGrid(this, "dw_1");
    dw_1->place(18, 16, 2340, 1220);
    dw_1->set_border(5);

    cb_ok = new uo_cb_ok(this, "cb_ok");
    cb_ok->place(1500, 1270, 265, 96);
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] { wf_pick(dw_1->GetRow()); });

    cb_cancel = new uo_cb_cancel(this, "cb_cancel");
    cb_cancel->place(1820, 1270, 265, 96);
    // Cancel answers the empty string, the same answer closequery leaves for every other close
    // without a pick.
    cb_cancel->extend_event("clicked", [this] { rt::CloseWithReturn(this, rt::String("")); });
}

pub_w_choose_code::~pub_w_choose_code() = default;

pub_w_choose_code* pub_w_choose_code::instance() {
    return g_open_pick && g_open_pick->is_open() ? g_open_pick.data() : nullptr;
}

long pub_w_choose_code::open() {
    g_open_pick = this;
    host::Context& h = host::Context::of(*this);
    host::PickList list;
    if (args_.rows) {
        list = *args_.rows;
    } else if (list.load(h.sqlca, args_.select) != 0) {
        // The error text is read before the rollback so the message shows the SELECT's own error;
        // the list stays empty and is still filled into the grid below.
        const std::string why = h.sqlca.SQLErrText;
        h.sqlca.rollback();
        h.app.dialogs().MessageBox(h.gvar.apptitle.str(), "无法列出可选的内容：\n" + why, rt::Icon::StopSign,
                                   rt::Buttons::OK, 1);
    }
    list.fill(*dw_1);
    // A filter made only of blanks counts as none.
    if (args_.filter.find_first_not_of(" \t\r\n") != std::string::npos) {
        dw_1->SetFilter(rt::String(args_.filter));
        dw_1->Filter();
    }
    if (!args_.modify.empty()) dw_1->Modify(args_.modify);
    // Row 1 is made current so OK picks it without a click; an empty grid gets no current row.
    if (dw_1->RowCount() > 0) {
        dw_1->SetRow(1);
        dw_1->SelectRow(1, true);
    }
    return 0;
}

long pub_w_choose_code::closequery() {
    // Every way of closing answers: a close without a pick leaves the empty answer.
    if (!answered_) context().message().StringParm = rt::String("");
    return 0;
}

void pub_w_choose_code::wf_pick(long r) {
    // r counts the rows left after the filter; anything outside 1..RowCount is ignored and the
    // window stays open.
    if (r < 1 || r > dw_1->RowCount()) return;
    // Set before closing so closequery does not overwrite the answer with the empty string.
    answered_ = true;
    rt::CloseWithReturn(this, rt::String(host::pick_answer(*dw_1, r, args_.code_column, args_.name_column)));
}
