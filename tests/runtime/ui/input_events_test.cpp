// Every event a person's input raises goes through the same dispatch as one raised by name: the
// script a window writes on one control instance (extend_event) runs after the class's own.
#include <gmock/gmock.h>

#include <QTabBar>
#include <functional>
#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"
#include "runtime/value/units.h"
#include "support/input.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

class w_input : public Sheet {
public:
    w_input() {
        Width = 2400;
        Height = 1400;
        cb_1 = new CommandButton(this, "cb_1");
        cb_1->Text = "确定";
        pb_1 = new PictureButton(this, "pb_1");
        cbx_1 = new CheckBox(this, "cbx_1");
        cbx_1->Text = "选项";
        rb_1 = new RadioButton(this, "rb_1");
        rb_1->Text = "单选";
        st_1 = new StaticText(this, "st_1");
        st_1->Text = "说明";
        p_1 = new Picture(this, "p_1");
        sle_1 = new SingleLineEdit(this, "sle_1");
        em_1 = new EditMask(this, "em_1");
        ddlb_1 = new DropDownListBox(this, "ddlb_1");
        for (const char* t : {"甲", "乙", "丙"}) ddlb_1->AddItem(t);
        tab_1 = new TabControl(this, "tab_1");
        for (const char* t : {"一", "二"}) (new TabPage(tab_1, t))->Text = t;
        long y = 10;
        // Each control is placed at y, and y then grows by 100, or by 320 after the 300-high tab
        // control, so neighbours leave a 20-unit gap; for example a button at y 10 puts the next
        // control at 110.
        for (Control* c : controls()) {
            c->place(20, y, 600, c == tab_1 ? 300 : 80);
            y += c == tab_1 ? 320 : 100;
        }
        // Each control is paired with the event that a person's input raises on it, and its
        // instance script logs "name.event", such as "cb_1.clicked", for the cases below to find.
        for (auto [c, event] : std::vector<std::pair<Control*, const char*>>{{cb_1, "clicked"},
                                                                             {pb_1, "clicked"},
                                                                             {cbx_1, "clicked"},
                                                                             {rb_1, "clicked"},
                                                                             {st_1, "clicked"},
                                                                             {p_1, "clicked"},
                                                                             {sle_1, "modified"},
                                                                             {em_1, "modified"},
                                                                             {ddlb_1, "selectionchanged"},
                                                                             {tab_1, "selectionchanged"}}) {
            const std::string entry = c->name() + "." + event;
            // The entry is captured by value, so each script keeps its own string after the loop
            // variable changes.
            c->extend_event(event, [this, entry] { log.push_back(entry); });
        }
        // The window's own key and resize events log under the fixed names "w.key" and "w.resize".
        extend_event("key", [this] { log.push_back("w.key"); });
        extend_event("resize", [this] { log.push_back("w.resize"); });
    }
    // The class scripts of the window's own events, with the arguments the input gave.
    long key(KeyCode k, unsigned flags) override {
        // The arguments are kept so that the end of the test can check what the input passed.
        keys.push_back({k, flags});
        return 0;
    }
    long resize(unsigned long, long newwidth, long newheight) override {
        // Only the new width and height are kept; the test compares them with the client area,
        // converted to units.
        sizes.push_back({newwidth, newheight});
        return 0;
    }
    CommandButton* cb_1;
    PictureButton* pb_1;
    CheckBox* cbx_1;
    RadioButton* rb_1;
    StaticText* st_1;
    Picture* p_1;
    SingleLineEdit* sle_1;
    EditMask* em_1;
    DropDownListBox* ddlb_1;
    TabControl* tab_1;
    // Entries written by the instance scripts; each case clears the log before its input.
    Log log;
    std::vector<std::pair<KeyCode, unsigned>> keys;
    std::vector<std::pair<long, long>> sizes;
};

TEST_F(UiTest, EveryEventRaisedByInputRunsTheControlsInstanceScript) {
    QPointer<w_input> w;
    ASSERT_EQ(Open(w), 1);
    support::activate(w);
    flush();
    struct Case {
        const char* expected;
        std::function<void(w_input&)> input;
    };
    // Takes a pointer to a member, so one helper serves every control type, and clicks that
    // control's widget at its default point.
    const auto click = [](auto member) { return [member](w_input& x) { support::send_click(x.*member); }; };
    // Check boxes and radio buttons take a click on their box.
    const auto click_box = [](auto member) {
        return [member](w_input& x) {
            QWidget* b = x.*member;
            // The click lands 6 pixels in, at half the height; for a box 24 pixels high that is
            // (6, 12).
            support::send_click(b, Qt::LeftButton, QPoint(6, b->height() / 2));
        };
    };
    // Captureless lambdas convert to this function pointer. Focus, typing "12" and then Return
    // give the edit a change to commit, which is what raises modified.
    const auto type_and_enter = [](Control* (*pick)(w_input&)) {
        return [pick](w_input& x) {
            pick(x)->SetFocus();
            support::type_text(QStringLiteral("12"));
            support::key_click(Qt::Key_Return);
        };
    };
    const Case cases[] = {
        {"cb_1.clicked", click(&w_input::cb_1)},
        {"pb_1.clicked", click(&w_input::pb_1)},
        {"cbx_1.clicked", click_box(&w_input::cbx_1)},
        {"rb_1.clicked", click_box(&w_input::rb_1)},
        {"st_1.clicked", click(&w_input::st_1)},
        {"p_1.clicked", click(&w_input::p_1)},
        {"sle_1.modified", type_and_enter([](w_input& x) -> Control* { return x.sle_1; })},
        {"em_1.modified", type_and_enter([](w_input& x) -> Control* { return x.em_1; })},
        {"ddlb_1.selectionchanged",
         [](w_input& x) {
             x.ddlb_1->SetFocus();
             // Down arrow in the focused list moves its selection, which raises selectionchanged.
             support::key_click(Qt::Key_Down);
         }},
        {"tab_1.selectionchanged",
         [](w_input& x) {
             QTabBar* bar = x.tab_1->tabBar();
             // Clicks the centre of the second tab (index 1), leaving the first one.
             support::send_click(bar, Qt::LeftButton, bar->tabRect(1).center());
         }},
        {"w.key", [](w_input& x) { support::key_click(Qt::Key_F5, Qt::ShiftModifier, &x); }},
        {"w.resize",
         [](w_input& x) { x.outer()->resize(x.outer()->width() + 40, x.outer()->height() + 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Cleared so that Contains sees only what this case's input raised.
        w->log.clear();
        c.input(*w);
        flush();
        // Contains, not equality, because one input may raise more than one logged event.
        EXPECT_THAT(w->log, ::testing::Contains(c.expected));
    }
    // The class scripts got what the input gave.
    ASSERT_FALSE(w->keys.empty());
    // The Shift+F5 of the w.key case must arrive as F5 with flags 1.
    EXPECT_EQ(w->keys.back(), (std::pair<KeyCode, unsigned>{KeyCode::F5, 1u}));
    ASSERT_FALSE(w->sizes.empty());
    const Units u;
    // The resize case grew the outer window by 40 by 20 pixels; the event must carry the new
    // client area, rounded from pixels into units.
    EXPECT_EQ(w->sizes.back(), (std::pair<long, long>{u.units_x_round(w->client_area()->width()),
                                                      u.units_y_round(w->client_area()->height())}));
}

// A tab control's selectionchanged tells the page left and the page chosen, also to the script
// a window writes on it.
TEST_F(UiTest, TabChosenByClickTellsTheOldAndNewPage) {
    // Records the indexes each change reports, so that the test can check old and new page.
    struct tab_t : TabControl {
        using TabControl::TabControl;
        std::vector<std::pair<int, int>> changes;
        long selectionchanged(int oldindex, int newindex) override {
            changes.push_back({oldindex, newindex});
            return 0;
        }
    };
    auto* w = new Sheet;
    auto* tab = new tab_t(w, "tab_1");
    for (const char* t : {"一", "二", "三"}) (new TabPage(tab, t))->Text = t;
    tab->place(0, 0, 1200, 600);
    int extended = 0;
    tab->extend_event("selectionchanged", [&] { ++extended; });
    // The return value of open_window is not checked here.
    open_window(w, nullptr, nullptr, 0);
    support::activate(w);
    QTabBar* bar = tab->tabBar();
    support::send_click(bar, Qt::LeftButton, bar->tabRect(2).center());
    support::send_click(bar, Qt::LeftButton, bar->tabRect(1).center());
    // Indexes are 1-based: clicking tab index 2 from the first page gives {1, 3}, then clicking
    // index 1 gives {3, 2}.
    EXPECT_EQ(tab->changes, (std::vector<std::pair<int, int>>{{1, 3}, {3, 2}}));
    // The instance script ran once for each of the two changes.
    EXPECT_EQ(extended, 2);
}

}  // namespace
}  // namespace rt::test
