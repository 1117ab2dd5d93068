// Opening windows: parameters and answers in the message object, sheets in a frame, the window
// list, the active sheet, opening by class name and global-instance windows.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// A dialog that answers the text of its edit when OK is clicked.
class w_ask : public Response {
public:
    // Class name reported by ClassName. The registry test registers w_ask under it, and opening it
    // where a w_interface is wanted is refused as the wrong kind.
    static constexpr std::string_view rt_class = "w_ask";
    std::string_view ClassName() const override { return rt_class; }
    // Clicking OK closes the dialog with sle_1's text as its answer.
    w_ask() {
        Title = "ask";
        sle_1 = new SingleLineEdit(this, "sle_1");
        cb_ok = new CommandButton(this, "cb_ok");
        cb_ok->extend_event("clicked", [this] { CloseWithReturn(this, sle_1->Text()); });
    }
    // The parameter is copied at open, because the answer later overwrites message().StringParm.
    long open() override {
        received = message().StringParm;
        return 0;
    }
    String received;
    SingleLineEdit* sle_1;
    CommandButton* cb_ok;
};

// OpenWithParm returns 1 only after the driver has set "1" and clicked OK. The dialog is gone by
// then. It saw "preview,报表" at open, and the answer "1" now sits in StringParm.
TEST_F(UiTest, ResponseWindowBlocksItsOpenerAndAnswersInStringParm) {
    String seen_by_dialog;
    dialogs.response_drivers.push_back([&](Window& w) {
        auto& d = dynamic_cast<w_ask&>(w);
        seen_by_dialog = d.received;
        d.sle_1->Text = "1";
        d.cb_ok->click();
    });
    QPointer<w_ask> dlg;
    ASSERT_EQ(OpenWithParm(dlg, String("preview,报表"), nullptr), 1);
    // Open returned only after the dialog had closed.
    EXPECT_FALSE(IsValid(dlg));
    EXPECT_EQ(seen_by_dialog, String("preview,报表"));
    EXPECT_EQ(message().StringParm, String("1"));
}

// No driver is queued, so the runtime closes the window itself. StringParm keeps "before", and one
// call of kind "response" with the window's title is recorded.
TEST_F(UiTest, ResponseWindowLeftOpenByItsDriverIsClosedWithoutAnAnswer) {
    message().StringParm = "before";
    QPointer<w_ask> dlg;
    Open(dlg);
    EXPECT_FALSE(IsValid(dlg));
    EXPECT_EQ(message().StringParm, String("before"));
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].kind, "response");
    EXPECT_EQ(dialogs.calls()[0].title, "ask");
}

// String, double and object parameters sit in separate slots, and each set call overwrites only
// its own. PowerObjectParm holds either a structure or a window. Setting the window makes
// structure<s_report>() return null.
TEST_F(UiTest, MessageObjectKeepsEachKindOfParameterUntilOverwritten) {
    struct s_report : Structure {
        std::string type;
    };
    auto rec = std::make_shared<s_report>();
    rec->type = "单据";
    Sheet target;
    message().set(String("S"));
    message().set(3.5);
    message().set(PowerObjectRef(rec));
    EXPECT_EQ(message().StringParm, String("S"));
    EXPECT_EQ(message().DoubleParm, 3.5);
    ASSERT_NE(message().PowerObjectParm.structure<s_report>(), nullptr);
    EXPECT_EQ(message().PowerObjectParm.structure<s_report>()->type, "单据");
    EXPECT_EQ(message().PowerObjectParm.object<Window>(), nullptr);
    message().set(PowerObjectRef(&target));
    EXPECT_EQ(message().PowerObjectParm.object<Window>(), &target);
    EXPECT_EQ(message().PowerObjectParm.structure<s_report>(), nullptr);
}

// The frame's menu: three drop-downs; the sheets carry their own copy.
class m_frame : public Menu {
public:
    // Three drop-downs, named by their text, each with one "leaf" item named like "报表.leaf".
    m_frame() {
        for (const char* t : {"基础资料", "日常业务", "报表"}) {
            auto* dd = new MenuItem(this, t);
            dd->Text = t;
            auto* leaf = new MenuItem(dd, std::string(t) + ".leaf");
            leaf->Text = "leaf";
        }
    }
};

class w_frame : public Frame {
public:
    w_frame() {
        Title = "Selbrin";
        set_menu(std::make_unique<m_frame>());
    }
};

// Opened maximised. open appends the parameter to the title, so parameter "B" gives "商品档案B".
class w_goods : public Sheet {
public:
    static constexpr std::string_view rt_class = "w_goods";
    std::string_view ClassName() const override { return rt_class; }
    w_goods() {
        WindowState = rt::WindowState::Maximized;
        set_menu(std::make_unique<m_frame>());
    }
    long open() override {
        Title = "商品档案" + message().StringParm;
        return 0;
    }
};

// The visible, non-separator item texts of drop-down `index`. The list is empty when the index is
// out of range or that top action has no drop-down.
QStringList drop_down_texts(QMenuBar* bar, int index) {
    QStringList out;
    const auto tops = bar->actions();
    if (index < 0 || index >= tops.size() || !tops[index]->menu()) return out;
    for (QAction* a : tops[index]->menu()->actions())
        if (!a->isSeparator() && a->isVisible()) out << a->text();
    return out;
}

// With menu position 0, the window list goes to drop-down 1 of 3, the next-to-last. It holds each
// open sheet's title after the drop-down's own "leaf".
TEST_F(UiTest, SheetOpenedTwiceGivesTwoInstancesListedUnderTheNextToLastDropDown) {
    QPointer<w_frame> frame;
    Open(frame);
    QPointer<w_goods> first, second;
    // Fresh variables each time, as the menu leaves declare them.
    ASSERT_EQ(OpenSheetWithParm(first, String("B"), frame, 0, 2), 1);
    ASSERT_EQ(OpenSheetWithParm(second, String("S"), frame, 0, 2), 1);
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(frame->sheets().size(), 2u);
    EXPECT_EQ(frame->GetActiveSheet(), second.data());
    EXPECT_EQ(second->WindowState(), WindowState::Maximized);
    EXPECT_EQ(
        drop_down_texts(frame->menu_bar(), 1),
        (QStringList{QStringLiteral("leaf"), QStringLiteral("商品档案B"), QStringLiteral("商品档案S")}));
    // The menu bar shows the active sheet's own menu instance.
    EXPECT_EQ(frame->menu_bar()->actions().first(), second->menu()->Item()[0]->action());

    // Activating a sub-window through the MDI area makes it the active sheet, and the menu bar
    // switches to that sheet's menu instance.
    frame->mdi_client()->setActiveSubWindow(frame->mdi_client()->subWindowList().first());
    EXPECT_EQ(frame->GetActiveSheet(), first.data());
    EXPECT_EQ(frame->menu_bar()->actions().first(), first->menu()->Item()[0]->action());

    // Closing the active-or-not first sheet drops its title from the list and leaves second
    // active. Closing second leaves no active sheet and only "leaf".
    Close(first);
    EXPECT_EQ(frame->GetActiveSheet(), second.data());
    EXPECT_EQ(drop_down_texts(frame->menu_bar(), 1),
              (QStringList{QStringLiteral("leaf"), QStringLiteral("商品档案S")}));
    Close(second);
    EXPECT_EQ(frame->GetActiveSheet(), nullptr);
    EXPECT_EQ(drop_down_texts(frame->menu_bar(), 1), QStringList{QStringLiteral("leaf")});
}

// Position 1 puts the list under drop-down 0; drop-down 1 then holds only its own item.
TEST_F(UiTest, WindowListGoesToTheDropDownOfAPositiveMenuPosition) {
    QPointer<w_frame> frame;
    Open(frame);
    QPointer<w_goods> sheet;
    OpenSheetWithParm(sheet, String("B"), frame, 1);
    EXPECT_EQ(drop_down_texts(frame->menu_bar(), 0),
              (QStringList{QStringLiteral("leaf"), QStringLiteral("商品档案B")}));
    EXPECT_EQ(drop_down_texts(frame->menu_bar(), 1), QStringList{QStringLiteral("leaf")});
}

// The close box asks closequery. An answer of 1 keeps the sheet open and active; 0 lets it close.
// The sheet leaves frame->sheets() at once, but the object is deleted only once events run
// (flush).
TEST_F(UiTest, UserClosingASheetGoesThroughClosequery) {
    struct w_guarded : Sheet {
        long answer = 1;
        int asked = 0;
        // The comma operator counts the question, then returns answer.
        long closequery() override { return ++asked, answer; }
    };
    QPointer<w_frame> frame;
    Open(frame);
    QPointer<w_guarded> sheet;
    OpenSheet(sheet, frame);
    QMdiSubWindow* sub = frame->mdi_client()->subWindowList().first();
    sub->close();  // the sub-window's close box
    EXPECT_EQ(sheet->asked, 1);
    EXPECT_TRUE(IsValid(sheet));
    EXPECT_EQ(frame->GetActiveSheet(), sheet.data());
    sheet->answer = 0;
    sub->close();
    EXPECT_FALSE(IsValid(sheet));
    EXPECT_TRUE(frame->sheets().empty());
    flush();
    EXPECT_TRUE(sheet.isNull());
}

// A sheet opened over another and closed by its close box gives the front back to the sheet that
// was active before it, not to the first sheet of the frame, and a maximised frame stays so.
TEST_F(UiTest, ClosingTheActiveSheetBringsBackThePreviousOneInTheFramesState) {
    // Runs once with second in the normal state and once maximised.
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        QPointer<w_frame> frame;
        Open(frame);
        QPointer<Sheet> first, second, third;
        OpenSheet(first, frame);
        OpenSheet(second, frame);
        // second is maximised before third opens. After third closes, second must come back to the
        // front still maximised, while first stays normal.
        if (maximised) second->WindowState = WindowState::Maximized;
        flush();
        ASSERT_EQ(frame->GetActiveSheet(), second.data());
        OpenSheet(third, frame);
        flush();
        ASSERT_EQ(frame->GetActiveSheet(), third.data());
        frame->mdi_client()->activeSubWindow()->close();  // the sub-window's close box
        flush();
        EXPECT_FALSE(IsValid(third));
        EXPECT_EQ(frame->GetActiveSheet(), second.data());
        EXPECT_EQ(second->WindowState(), maximised ? WindowState::Maximized : WindowState::Normal);
        EXPECT_EQ(first->WindowState(), WindowState::Normal);
        // The frame is closed each round so the next round starts with a new frame and no sheets.
        Close(frame);
        flush();
    }
}

// Close on the frame answers 1 and takes its sheet with it.
TEST_F(UiTest, ClosingTheFrameClosesItsSheets) {
    QPointer<w_frame> frame;
    Open(frame);
    QPointer<w_goods> sheet;
    OpenSheet(sheet, frame);
    EXPECT_EQ(Close(frame), 1);
    EXPECT_FALSE(IsValid(sheet));
    EXPECT_FALSE(IsValid(frame));
}

// g1 still points at a live sheet, so OpenSheet(g1) brings that window to the front instead of
// creating another. The frame keeps two sheets, and g1 becomes active.
TEST_F(UiTest, GlobalInstanceWindowReopenedIsTheSameWindow) {
    QPointer<w_frame> frame;
    Open(frame);
    QPointer<w_goods> g1, g2;
    OpenSheet(g1, frame);
    OpenSheet(g2, frame);
    ASSERT_EQ(frame->GetActiveSheet(), g2.data());
    w_goods* before = g1;
    EXPECT_EQ(OpenSheet(g1, frame), 1);
    EXPECT_EQ(g1.data(), before);
    EXPECT_EQ(frame->sheets().size(), 2u);
    EXPECT_EQ(frame->GetActiveSheet(), g1.data());
}

class w_interface : public Sheet {
public:
    static constexpr std::string_view rt_class = "w_interface_quov";
    std::string_view ClassName() const override { return rt_class; }
};
class w_interface_adv : public w_interface {
public:
    static constexpr std::string_view rt_class = "w_interface_quov_adv";
    std::string_view ClassName() const override { return rt_class; }
};

// Each class is registered with its ancestor. FindClassDefinition ignores case and gives null for
// an unregistered name.
TEST_F(UiTest, OpenByClassNameChecksTheAncestorAndReportsUnknownNames) {
    register_window<w_interface, Window>(registry);
    register_window<w_interface_adv, w_interface>(registry);
    register_window<w_ask, Window>(registry);

    EXPECT_NE(FindClassDefinition("W_Interface_Quov_Adv"), nullptr);
    EXPECT_EQ(FindClassDefinition("w_interface_quov_std"), nullptr);

    QPointer<w_interface> w;
    // Opening by the name of a descendant through a pointer to the ancestor type succeeds.
    ASSERT_EQ(Open(w, "w_interface_quov_adv"), 1);
    QPointer<Frame> frame;
    Open(frame);
    QPointer<Window> sheet;
    ASSERT_EQ(OpenSheetWithParm(sheet, String("x"), "w_interface_quov", frame), 1);
    EXPECT_EQ(frame->GetActiveSheet(), sheet.data());
    EXPECT_EQ(w->ClassName(), "w_interface_quov_adv");
    EXPECT_TRUE(IsValid(w));

    struct Case {
        const char* name;
        const char* reported;
    };
    // An unknown name and a registered class that does not descend from w_interface each return
    // -1, leave the pointer null and show exactly one message box with the given text.
    for (const Case& c : {Case{"w_interface_quov_std", "没有这个窗口：w_interface_quov_std"},
                          Case{"w_ask", "窗口的种类不对，无法这样打开：w_ask"}}) {
        SCOPED_TRACE(c.name);
        // Clearing the recorded calls lets each case count only its own message box.
        dialogs.clear();
        QPointer<w_interface> other;
        EXPECT_EQ(Open(other, c.name), -1);
        EXPECT_TRUE(other.isNull());
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.calls()[0].kind, "messagebox");
        EXPECT_EQ(dialogs.calls()[0].text, c.reported);
    }

    // A name registered as an import window whose factory makes another kind of window: nothing
    // opens, and the window made is not left behind.
    std::vector<QPointer<Window>> made;
    // The factory always builds a plain Sheet, though the name claims w_interface_quov as
    // ancestor. `made` keeps a QPointer to each window built so the test can see whether it was
    // destroyed.
    registry.add({"w_interface_quov_odd", "w_interface_quov", [&made] {
                      auto* window = new Sheet();
                      made.emplace_back(window);
                      return static_cast<Window*>(window);
                  }});
    QPointer<w_interface> odd;
    EXPECT_EQ(Open(odd, "w_interface_quov_odd"), -1);
    EXPECT_EQ(OpenSheet(odd, "w_interface_quov_odd", frame), -1);
    EXPECT_TRUE(odd.isNull());
    // Each of the two failed opens built a window, and both are already destroyed without an
    // event-loop run.
    ASSERT_EQ(made.size(), 2u);
    for (const QPointer<Window>& m : made) EXPECT_TRUE(m.isNull());
}

}  // namespace
}  // namespace rt::test
