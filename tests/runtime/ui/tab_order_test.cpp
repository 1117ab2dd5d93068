// The Tab key walks a window's controls in their tab order: lowest first, equal orders in
// creation order, 0 passed by, into tab pages and user objects, and again after controls are
// made or reordered while the window is open.
#include <QApplication>
#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"
#include "support/input.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

class w_tabbed : public Response {
public:
    w_tabbed() {
        Width = 2400;
        Height = 1600;
        long y = 10;
        auto at = [&y](Control* c, long h = 80) {
            c->place(20, y, 900, h);
            y += h + 20;
        };
        sle_last = new SingleLineEdit(this, "sle_last");
        at(sle_last);
        em_first = new EditMask(this, "em_first");
        at(em_first);
        cbx_out = new CheckBox(this, "cbx_out");
        at(cbx_out);
        ddlb_second = new DropDownListBox(this, "ddlb_second");
        at(ddlb_second);
        tab_1 = new TabControl(this, "tab_1");
        at(tab_1, 500);
        auto* page = new TabPage(tab_1, "tabpage_1");
        cb_page_b = new CommandButton(page, "cb_page_b");
        cb_page_b->place(10, 10, 400, 90);
        cb_page_a = new CommandButton(page, "cb_page_a");
        cb_page_a->place(10, 120, 400, 90);
        cb_ok = new CommandButton(this, "cb_ok");
        at(cb_ok);
        cb_same = new CommandButton(this, "cb_same");
        at(cb_same);

        em_first->TabOrder = 10;
        ddlb_second->TabOrder = 20;
        tab_1->TabOrder = 30;
        cb_page_a->TabOrder = 10;
        cb_page_b->TabOrder = 20;
        cb_ok->TabOrder = 40;
        cb_same->TabOrder = 40;  // equal: creation order
        cbx_out->TabOrder = 0;
        sle_last->TabOrder = 90;
    }
    SingleLineEdit* sle_last;
    EditMask* em_first;
    CheckBox* cbx_out;
    DropDownListBox* ddlb_second;
    TabControl* tab_1;
    CommandButton *cb_page_a, *cb_page_b, *cb_ok, *cb_same;
};

// The names the focus visits from the first control, pressing `key` `n` times.
using Names = std::vector<std::string>;
std::string focused() {
    return support::focus_name().toStdString();
}
Names walk(int key, int n) {
    Names seen{focused()};
    for (int i = 0; i < n; ++i) {
        support::key_click(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        seen.push_back(focused());
    }
    return seen;
}

TEST_F(UiTest, TabWalksTheControlsInTheirTabOrder) {
    dialogs.response_drivers.push_back([](Window& w) {
        auto& t = static_cast<w_tabbed&>(w);
        support::activate(&t);
        EXPECT_EQ(focused(), "em_first") << "the first in the round has the focus";
        EXPECT_EQ(walk(Qt::Key_Tab, 7), (Names{"em_first", "ddlb_second", "tab_1", "cb_page_a", "cb_page_b",
                                               "cb_ok", "cb_same", "sle_last"}));
        EXPECT_EQ(walk(Qt::Key_Tab, 1).back(), "em_first") << "the round closes";
        EXPECT_EQ(walk(Qt::Key_Backtab, 2), (Names{"em_first", "sle_last", "cb_same"}));
        // Left out of the round, the box still takes a click.
        support::send_click(t.cbx_out, Qt::LeftButton, QPoint(6, t.cbx_out->height() / 2));
        EXPECT_TRUE(t.cbx_out->Checked());
        EXPECT_TRUE(t.cbx_out->focusPolicy() & Qt::ClickFocus);

        // Reordered and a control added while open: the round follows once the event returns.
        t.sle_last->TabOrder = 15;
        auto* added = new SingleLineEdit(&t, "sle_added");
        added->place(1000, 10, 400, 80);
        added->TabOrder = 12;
        support::flush_events();
        t.em_first->SetFocus();
        EXPECT_EQ(walk(Qt::Key_Tab, 3), (Names{"em_first", "sle_added", "sle_last", "ddlb_second"}));
        Close(&t);
    });
    QPointer<w_tabbed> w;
    ASSERT_EQ(Open(w), 1);
}

}  // namespace
}  // namespace rt::test
