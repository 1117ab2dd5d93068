// The DataWindow control's edits under a person's keys and clicks, delivered through the window
// as the window system delivers them: a refused value and the boxes it raises, typed text that a
// script's move accepts first, clearing a masked field, and the auto-skip of edit masks.
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dw_fixture.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"
#include "support/box_deadline.h"
#include "support/platform.h"
#include "support/real_input.h"
#include "support/wait.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

using support::key_click;
using support::key_clicks;
using support::mouse_click;

constexpr const char* kGoodsTable[] = {
    "CREATE TABLE goods (code varchar(10) NOT NULL PRIMARY KEY, name varchar(8) NULL, supplier "
    "varchar(10) NULL, checked char(1) NULL, made datetime NULL, qty numeric(10, 2) NULL)",
    "INSERT INTO goods VALUES ('A1', '大米', NULL, '0', '2025-12-31 00:00:00', 12.5)",
    "INSERT INTO goods VALUES ('A2', '面粉', NULL, '1', NULL, 3)",
    "INSERT INTO goods VALUES ('A3', 'oil', NULL, NULL, NULL, NULL)",
};

// A sheet with a goods form and a save button whose script accepts the form's edit first, as
// the module's sheets do.
class w_goods_form : public Sheet {
public:
    w_goods_form() {
        Width = 2300;
        Height = 1300;
        dw_1 = new DataWindowControl(this, "dw_1");
        dw_1->place(0, 0, 1700, 1100);
        cb_save = new CommandButton(this, "cb_save");
        cb_save->Text = String("保存");
        cb_save->place(1800, 20, 400, 100);
        cb_save->extend_event("clicked", [this] { saves.push_back(dw_1->AcceptText()); });
    }
    DataWindowControl* dw_1;
    CommandButton* cb_save;
    std::vector<int> saves;  // what each save's accept answered
};

// The goods form over its three rows in a sheet of a large frame, the frame activated (the caller
// skips when the platform activates no window).
void open_goods_sheet(Transaction& sqlca, QPointer<Frame>& frame, QPointer<w_goods_form>& sheet) {
    add_control_fixtures();
    ASSERT_EQ(sqlca.connect("sqlite::memory:"), 0) << sqlca.SQLErrText;
    for (const char* sql : kGoodsTable) ASSERT_EQ(sqlca.execute_immediate(sql), 0) << sqlca.SQLErrText;
    ASSERT_EQ(sqlca.commit(), 0);
    ASSERT_EQ(Open(frame), 1);
    frame->Width = 3200;
    frame->Height = 2000;
    ASSERT_EQ(OpenSheet(sheet, frame.data()), 1);
    DataWindowControl* dw = sheet->dw_1;
    dw->DataObject = "ctl_goods_form";
    dw->SetTransObject(sqlca);
    ASSERT_EQ(dw->Retrieve(), 3);
    frame->activateWindow();
    // The window system's answer comes through the event loop (within a few seconds at most).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (!frame->isActiveWindow() && std::chrono::steady_clock::now() < until);
    support::flush_events();
}

class DwInputTest : public UiTest {
protected:
    Transaction sqlca;
    QPointer<Frame> frame;
    QPointer<w_goods_form> sheet;
    DataWindowControl* dw = nullptr;

    void SetUp() override { open_goods(); }

    void open_goods() {
        open_goods_sheet(sqlca, frame, sheet);
        if (HasFatalFailure()) return;
        dw = sheet->dw_1;
        SUPPORT_PLATFORM_DID(frame->isActiveWindow(), "the platform activates no window");
    }

    // A click in the middle of a column object of the form.
    void click_cell(std::string_view column, long row) {
        const auto p = dw->object_point(column, row);
        ASSERT_TRUE(p.has_value()) << column;
        mouse_click(dw->viewport(), *p);
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
    QLineEdit* line_edit() const { return qobject_cast<QLineEdit*>(dw->edit_widget()); }
    std::string edit_text() const { return line_edit() ? line_edit()->text().toStdString() : "(no edit)"; }
    long messages() const {
        long n = 0;
        for (const auto& c : dialogs.calls()) n += c.kind == "messagebox";
        return n;
    }
};

// ---- a refused value ------------------------------------------------------------------------

// The real message box and a window manager: when a box closes, the manager hands the
// activation back to the frame a moment later, as openbox does. The person looks for a box every
// 20 ms and answers it with Enter. Counts the boxes; after `limit` boxes the manager stops giving
// the activation back, which ends any loop.
class PersonAndWindowManager {
public:
    PersonAndWindowManager(QWidget* frame, int limit) : frame_(frame), limit_(limit) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
        timer_.start();
    }
    int boxes() const { return static_cast<int>(texts_.size()); }
    const std::vector<std::string>& texts() const { return texts_; }

    // Runs events until the manager has handed the activation back after every box and the
    // person has looked ten times more since, with no box left up: what the hand-back would raise
    // again has been raised by then. A busy machine makes it take longer, never look less.
    void settle() {
        const int looked = looks_;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((handed_back_ < hand_backs_ || looks_ - std::max(looked, last_hand_back_) < 10 ||
                QApplication::activeModalWidget()) &&
               std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // the person looks every 20 ms
    }

private:
    void tick() {
        ++looks_;
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box != answered_) {
            answered_ = box;
            texts_.push_back(box->text().toStdString());
            deadlines_.push_back(std::make_unique<support::BoxDeadline>(box, support::kGiveUp));
            deadlines_.back()->tried("Return pressed");
            box->activateWindow();
            key_click(box, Qt::Key_Return);
            if (boxes() <= limit_) {
                ++hand_backs_;
                QTimer::singleShot(60, &timer_, [this] {
                    ++handed_back_;
                    last_hand_back_ = looks_;
                    if (frame_) frame_->activateWindow();
                });
            }
        }
    }

    QPointer<QWidget> frame_;
    int limit_;
    QTimer timer_;  // also the context of the hand-backs: they go with the person
    QPointer<QMessageBox> answered_;
    std::vector<std::unique_ptr<support::BoxDeadline>> deadlines_;  // one that takes no Return is ended
    std::vector<std::string> texts_;
    int looks_ = 0;
    int hand_backs_ = 0, handed_back_ = 0;
    int last_hand_back_ = 0;  // the look the last hand-back came after
};

class DwRefusedValueTest : public ::testing::Test {
protected:
    QtDialogs qt;
    ClassRegistry registry;
    AppContext ctx{qt, registry};
    Transaction sqlca;
    QPointer<Frame> frame;
    QPointer<w_goods_form> sheet;

    ~DwRefusedValueTest() override { support::close_windows(ctx); }
};

// A date that is no date, typed into a masked cell and left with Tab, then the save clicked:
// one box for the Tab, one for the click, each answered once; the save stops, the focus is back
// in the refused cell, the text is still there, and nothing raises the box again by itself.
TEST_F(DwRefusedValueTest, ARefusedDateRaisesOneBoxPerLeavingAndTheFocusStaysInItsCell) {
    open_goods_sheet(sqlca, frame, sheet);
    if (HasFatalFailure()) return;
    DataWindowControl* dw = sheet->dw_1;
    SUPPORT_PLATFORM_DID(frame->isActiveWindow(), "the platform activates no window");

    PersonAndWindowManager person(frame, 6);
    mouse_click(dw->viewport(), *dw->object_point("made", 2));
    ASSERT_NE(dw->edit_widget(), nullptr);
    key_clicks(dw->edit_widget(), QStringLiteral("20251345"));
    key_click(dw->edit_widget(), Qt::Key_Tab);
    person.settle();
    EXPECT_EQ(person.boxes(), 1);
    EXPECT_EQ(dw->GetColumnName(), "made");
    EXPECT_EQ(QApplication::focusWidget(), dw->edit_widget());

    mouse_click(sheet->cb_save);
    person.settle();
    EXPECT_EQ(person.boxes(), 2);
    for (const std::string& t : person.texts())
        EXPECT_EQ(t, "输入的“2025-13-45”不是这一栏的有效值，请重新输入。");
    for (int rc : sheet->saves) EXPECT_EQ(rc, -1);  // the save stops
    EXPECT_EQ(dw->GetColumnName(), "made");
    EXPECT_EQ(dw->GetRow(), 2);
    ASSERT_NE(dw->edit_widget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), dw->edit_widget());
    EXPECT_EQ(qobject_cast<QLineEdit*>(dw->edit_widget())->text().toStdString(), "2025-13-45");
    EXPECT_TRUE(dw->edit_pending());
    EXPECT_TRUE(dw->GetItem(2, "made").is_null());
}

// ---- a script's move accepts the typed text first ---------------------------------------------

TEST_F(DwInputTest, AScriptsMoveAcceptsTheTypedTextFirstWithItsValidation) {
    struct Case {
        const char* what;
        const char* column;
        const char* typed;
        std::function<int(DataWindowControl&)> move;
        int answer;              // of the move
        const char* item;        // the item in row 1 after the move
        long row;                // the current row after it
        const char* now_column;  // and the current column
        long boxes;              // item errors shown
    } cases[] = {
        {"SetRow", "name", "米2", [](DataWindowControl& d) { return d.SetRow(2); }, 1, "米2", 2, "name", 0},
        {"SetColumn", "name", "米2", [](DataWindowControl& d) { return d.SetColumn("qty"); }, 1, "米2", 1,
         "qty", 0},
        {"ScrollToRow", "name", "米2", [](DataWindowControl& d) { return d.ScrollToRow(3); }, 1, "米2", 3,
         "name", 0},
        {"a refused number stays pending with its cell", "qty", "x",
         [](DataWindowControl& d) { return d.SetRow(2); }, 1, "12.5", 2, "qty", 1},
        {"a refused number, ScrollToRow", "qty", "x", [](DataWindowControl& d) { return d.ScrollToRow(2); },
         1, "12.5", 2, "qty", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dw->Retrieve();
        dw->SetRow(1);
        dialogs.clear();
        std::vector<std::string> changed;
        dw->extend_event("itemchanged", [&] {
            changed.push_back(dw->event_args().data);
            return 0L;
        });
        click_cell(c.column, 1);
        ASSERT_NE(line_edit(), nullptr);
        key_click(line_edit(), Qt::Key_A, Qt::ControlModifier);
        key_clicks(line_edit(), QString::fromUtf8(c.typed));
        EXPECT_EQ(c.move(*dw), c.answer);
        EXPECT_EQ(dw->GetItemString(1, c.column).str(), c.item);
        EXPECT_EQ(dw->GetRow(), c.row);
        EXPECT_EQ(dw->GetColumnName(), c.now_column);
        EXPECT_EQ(messages(), c.boxes);
        if (c.boxes == 0)
            EXPECT_EQ(changed, std::vector<std::string>{c.typed});
        else
            EXPECT_TRUE(dw->edit_pending_at(1, dw->column_number(c.column)));  // kept, not dropped
        dw->extend_event("itemchanged", [] { return 0L; });
    }
}

// ---- clearing a masked field ------------------------------------------------------------------

TEST_F(DwInputTest, DeletingASelectionOfAMaskedFieldEmptiesThosePlaces) {
    struct Case {
        const char* what;
        std::function<void(QWidget*)> keys;
        const char* text;  // the edit's text afterwards
        enum { Null, Refused } after_tab;
    } cases[] = {
        {"Ctrl+A, BackSpace",
         [](QWidget* e) {
             key_click(e, Qt::Key_A, Qt::ControlModifier);
             key_click(e, Qt::Key_Backspace);
         },
         "    -  -  ", Case::Null},
        {"Ctrl+A, Delete",
         [](QWidget* e) {
             key_click(e, Qt::Key_A, Qt::ControlModifier);
             key_click(e, Qt::Key_Delete);
         },
         "    -  -  ", Case::Null},
        {"the month selected with Shift+Right, BackSpace",
         [](QWidget* e) {
             key_click(e, Qt::Key_Home);
             for (int i = 0; i < 5; ++i) key_click(e, Qt::Key_Right);
             for (int i = 0; i < 2; ++i) key_click(e, Qt::Key_Right, Qt::ShiftModifier);
             key_click(e, Qt::Key_Backspace);
         },
         "2025-  -31", Case::Refused},
        {"one BackSpace at the end takes one digit: half a date, refused as it stands",
         [](QWidget* e) {
             key_click(e, Qt::Key_End);
             key_click(e, Qt::Key_Backspace);
         },
         "2025-12-3 ", Case::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dw->Retrieve();
        dialogs.clear();
        click_cell("made", 1);
        ASSERT_NE(line_edit(), nullptr);
        ASSERT_EQ(edit_text(), "2025-12-31");
        c.keys(line_edit());
        EXPECT_EQ(edit_text(), c.text);
        key_click(line_edit(), Qt::Key_Tab);
        if (c.after_tab == Case::Null) {
            EXPECT_TRUE(dw->GetItem(1, "made").is_null());
            EXPECT_EQ(dw->GetColumnName(), "qty");
            EXPECT_EQ(messages(), 0);
        } else {
            EXPECT_EQ(dw->GetItemString(1, "made").str(), "2025-12-31 00:00:00");
            EXPECT_EQ(dw->GetColumnName(), "made");
            EXPECT_EQ(messages(), 1);
            EXPECT_EQ(focus(), dw->edit_widget());
            EXPECT_EQ(edit_text(), c.text);  // as typed, for the user to finish
        }
    }
}

// ---- one mask engine for cells and controls ----------------------------------------------------

// Plays keys into `w`: each character typed, "<BS>", "<Del>", "<Home>", "<End>", "<S-Right>"
// (Shift+Right) and "<C-A>" (Ctrl+A) pressed.
void play(QWidget* w, std::string_view keys) {
    const std::pair<std::string_view, std::pair<int, Qt::KeyboardModifiers>> named[] = {
        {"<BS>", {Qt::Key_Backspace, Qt::NoModifier}},     {"<Del>", {Qt::Key_Delete, Qt::NoModifier}},
        {"<Home>", {Qt::Key_Home, Qt::NoModifier}},        {"<End>", {Qt::Key_End, Qt::NoModifier}},
        {"<S-Right>", {Qt::Key_Right, Qt::ShiftModifier}}, {"<C-A>", {Qt::Key_A, Qt::ControlModifier}},
    };
    while (!keys.empty()) {
        const auto* name = std::find_if(std::begin(named), std::end(named),
                                        [&](const auto& n) { return keys.starts_with(n.first); });
        if (name != std::end(named)) {
            key_click(w, name->second.first, name->second.second);
            keys.remove_prefix(name->first.size());
        } else {
            key_clicks(w, QString(QLatin1Char(keys.front())));
            keys.remove_prefix(1);
        }
    }
}

// The same keys into a cell with the edit mask "yyyy-mm-dd" and into an edit mask control with
// that mask leave the same text, each starting empty.
TEST_F(DwInputTest, MaskedCellsAndEditMaskControlsTakeKeysAlike) {
    auto* em = new EditMask(sheet.data(), "em_day");
    em->Mask = "yyyy-mm-dd";
    em->place(1750, 300, 500, 90);
    em->show();
    struct Case {
        const char* what;
        const char* keys;  // typed characters, and named keys in angle brackets
        const char* text;
    } cases[] = {
        {"eight digits fill in the dashes", "20261201", "2026-12-01"},
        {"digits and dashes", "2026-12-01", "2026-12-01"},
        {"a dash after a short month is refused", "2026-1-01", "2026-10-1 "},
        {"letters refused", "2x0y26", "2026-  -  "},
        {"BackSpace takes the digit before the cursor, past a dash", "20261<BS><BS>", "202 -  -  "},
        {"Delete at the start empties the first place", "20261201<Home><Del>", " 026-12-01"},
        {"Delete after the last place takes nothing", "20261201<End><Del>", "2026-12-01"},
        {"a digit after the last place goes nowhere", "20261201<End>9", "2026-12-01"},
        {"the year selected and typed over", "20261201<Home><S-Right><S-Right><S-Right><S-Right>1999",
         "1999-12-01"},
        {"everything selected and typed over", "20261201<C-A>20250101", "2025-01-01"},
        {"a letter over a selection changes nothing", "20261201<C-A>x", "2026-12-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        em->Text = "";
        mouse_click(em);
        ASSERT_TRUE(em->hasFocus());
        play(em, c.keys);
        EXPECT_EQ(em->Text().str(), c.text) << "the control";
        click_cell("made", 3);  // an empty date
        ASSERT_NE(line_edit(), nullptr);
        play(line_edit(), c.keys);
        EXPECT_EQ(edit_text(), c.text) << "the cell";
        dw->Retrieve();  // no refused edit holds the focus for the next case
    }
}

// A year before 1000 typed in full is taken and shown again in the cell as it was typed.
TEST_F(DwInputTest, AMaskedYearBefore1000IsShownAsTyped) {
    click_cell("made", 3);
    ASSERT_NE(line_edit(), nullptr);
    key_clicks(line_edit(), QStringLiteral("09240229"));
    key_click(line_edit(), Qt::Key_Tab);
    EXPECT_EQ(messages(), 0);
    EXPECT_EQ(dw->GetItemString(3, "made").str(), "0924-02-29 00:00:00");
    EXPECT_EQ(dw->GetColumnName(), "qty");
    click_cell("made", 3);
    EXPECT_EQ(edit_text(), "0924-02-29");
}

// ---- auto-skip ----------------------------------------------------------------------------------

TEST_F(DwInputTest, AFilledMaskWithAutoSkipMovesToTheNextColumn) {
    struct Case {
        const char* autoskip;
        const char* typed;
        const char* column_after;
    } cases[] = {
        {"yes", "20240515", "qty"},
        {"yes", "2024051", "made"},  // not filled yet
        {"no", "20240515", "made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.autoskip) + " " + c.typed);
        dw->Retrieve();
        dw->Modify(std::string("made.editmask.autoskip=") + c.autoskip);
        click_cell("made", 3);
        ASSERT_NE(line_edit(), nullptr);
        key_clicks(line_edit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(dw->GetColumnName(), c.column_after);
        if (std::string(c.column_after) == "qty") {
            EXPECT_EQ(dw->GetItemString(3, "made").str(), "2024-05-15 00:00:00");
            EXPECT_EQ(focus(), dw->edit_widget());
        }
        dw->SetText("");
        dw->AcceptText();
    }
}

}  // namespace
}  // namespace rt::test
