// The certificate picture buttons of the forms and the approval lock of receiving lines.
#include "sheets/picture_buttons.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <memory>

#include "commands/uo_sheet_toolbar_quov.h"
#include "pictures/pictures.h"
#include "pictures/w_pic_quov.h"
#include "sheet_checks_fixture.h"
#include "sheets/shared_windows.h"
#include "support/box_deadline.h"
#include "support/real_input.h"
#include "support/wait.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr const char* kBadNumber = "提示: 请输入正确的证件编码";

class PictureButtonsTest : public SheetChecksTest {
protected:
    void SetUp() override {
        SheetChecksTest::SetUp();
        pictures::register_classes(registry_);
        add_module_library_to_controls();
    }

    // The certificate a picture window shows, as "number,kind": no picture is stored, so its one
    // row is the new row it offers for that certificate.
    static std::string shown(const pictures::w_pic_quov& w) {
        return w.dw_1->GetItemString(1, "pic_no").str() + "," + w.dw_1->GetItemString(1, "pic_type").str();
    }

    // Clicks `button` on the form and answers what the picture windows that are open show (and
    // closes them).
    std::vector<std::string> click(std::string_view button, bool close = true) {
        sheets::picture_button_clicked(form_, button, nullptr);
        std::vector<std::string> opened;
        for (auto* w : open_of<pictures::w_pic_quov>()) {
            opened.push_back(shown(*w));
            if (close) rt::Close(w);
        }
        flush();
        return opened;
    }
};

TEST_F(PictureButtonsTest, EachButtonOpensThePicturesOfItsCertificate) {
    struct Case {
        const char* form;
        const char* grid;
        const char* button;
        const char* column;
        const char* parameter;
    } cases[] = {
        {"dw_item_info_freeform", "dw_item_info_grid", "b_hg", "item_hgzm_no", "A-12,item_hgzm"},
        {"dw_item_info_freeform", "dw_item_info_grid", "b_jy", "item_jyzm_no", "A-12,item_jyzm"},
        {"dw_item_info_freeform", "dw_item_info_grid", "b_sj", "item_sjzm_no", "A-12,item_sjzm"},
        {"dw_item_info_freeform", "dw_item_info_grid", "b_check", "item_check_report",
         "A-12,item_check_report"},
        {"dw_fac_info_freeform", "dw_fac_info_grid", "b_fac_yyzz", "fac_yyzz", "A-12,fac_yyzz"},
        {"dw_fac_info_freeform", "dw_fac_info_grid", "b_fac_wsxkz", "fac_wsxkz", "A-12,fac_wsxkz"},
        {"dw_fac_info_freeform", "dw_fac_info_grid", "b_fac_scxkz", "fac_scxkz", "A-12,fac_scxkz"},
        {"dw_fac_info_freeform", "dw_fac_info_grid", "b_factory_zlrzzs", "factory_zlrzzs",
         "A-12,factory_zlrzzs"},
        {"dw_sup_info_freeform", "dw_sup_info_grid", "b_supc_yyzz", "supc_yyzz", "A-12,supc_yyzz"},
        {"dw_sup_info_freeform", "dw_sup_info_grid", "b_supc_wsxkz", "supc_wsxkz", "A-12,supc_wsxkz"},
        {"dw_sup_info_freeform", "dw_sup_info_grid", "b_supc_scxkz", "supc_scxkz", "A-12,supc_scxkz"},
        {"dw_sup_info_freeform", "dw_sup_info_grid", "b_supc_zlrzzs", "supc_zlrzzs", "A-12,supc_zlrzzs"},
        {"dw_sup_info_freeform", "dw_sup_info_grid", "b_supc_swdjz", "supc_swdjz", "A-12,supc_swdjz"},
        // Receiving lines reach the pictures of the goods certificate with the same number.
        {"dw_in_freeform", "dw_in_grid", "b_item_hg_no_in", "item_hg_no", "A-12,item_hgzm"},
        {"dw_in_freeform", "dw_in_grid", "b_item_jcbg_no_in", "item_jcbg_no", "A-12,item_check_report"},
        {"dw_in_freeform", "dw_in_grid", "b_item_sjzm_no_in", "item_sjzm_no", "A-12,item_sjzm"},
        {"dw_in_freeform", "dw_in_grid", "b_item_jyjyhg_no_in", "item_jyjyhg_no", "A-12,item_jyzm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        open_form(c.form, c.grid);
        form_.InsertRow(0);
        // The number of the form's current row is read, not of another row.
        form_.SetItem(1, c.column, rt::Value("other"));
        form_.SetItem(2, c.column, rt::Value("A-12"));
        form_.SetRow(2);
        EXPECT_THAT(click(c.button), ElementsAre(c.parameter));
    }
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(PictureButtonsTest, NumbersThatCannotNameAPictureGiveTheMessage) {
    struct Case {
        const char* name;
        rt::Value number;
        const char* button;
        std::vector<std::string> opened;
        std::vector<std::string> messages;
    } cases[] = {
        {"empty", rt::Value(""), "b_hg", {}, {kBadNumber}},
        {"null", rt::Value::null(rt::ValueType::String), "b_hg", {}, {kBadNumber}},
        {"holding a comma", rt::Value("A,12"), "b_hg", {}, {kBadNumber}},
        {"31 characters", rt::Value(std::string(31, '9')), "b_hg", {}, {kBadNumber}},
        {"a name that is no picture button", rt::Value("A-12"), "b_other", {}, {kBadNumber}},
        {"two blanks are a number", rt::Value("  "), "b_hg", {"  ,item_hgzm"}, {}},
        {"30 characters",
         rt::Value("合格证明第" + std::string(25, '7')),
         "b_hg",
         {"合格证明第" + std::string(25, '7') + ",item_hgzm"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        open_form("dw_item_info_freeform", "dw_item_info_grid");
        form_.SetItem(1, "item_hgzm_no", c.number);
        EXPECT_EQ(click(c.button), c.opened);
        EXPECT_EQ(messages(), c.messages);
    }
}

TEST_F(PictureButtonsTest, TheClickTakesTheNumberBeingTyped) {
    open_form("dw_sup_info_freeform", "dw_sup_info_grid");
    form_.SetItem(1, "supc_swdjz", rt::Value("OLD"));
    form_.SetColumn("supc_swdjz");
    form_.SetText("SW-7");  // not yet confirmed by leaving the field
    EXPECT_THAT(click("b_supc_swdjz"), ElementsAre("SW-7,supc_swdjz"));
    EXPECT_EQ(item(1, "supc_swdjz"), "SW-7");
}

// The open picture window is the one every click reaches: it shows the certificate clicked, and
// changes pending on the one it showed are offered for saving first; 取消 stays where it was.
TEST_F(PictureButtonsTest, AnOpenPictureWindowShowsTheCertificateClickedAndAsksAboutPendingChanges) {
    open_form("dw_item_info_freeform", "dw_item_info_grid");
    form_.SetItem(1, "item_hgzm_no", rt::Value("A-12"));
    form_.SetItem(1, "item_jyzm_no", rt::Value("B-7"));
    EXPECT_THAT(click("b_hg", false), ElementsAre("A-12,item_hgzm"));
    auto* w = open_of<pictures::w_pic_quov>().front();

    // Nothing pending: the same window shows the other certificate at once.
    EXPECT_THAT(click("b_jy", false), ElementsAre("B-7,item_jyzm"));
    EXPECT_EQ(open_of<pictures::w_pic_quov>().front(), w);
    EXPECT_THAT(messages(), IsEmpty());

    const std::string question = "提示: 当前图片的修改尚未保存，是否先保存？";
    // 取消: the window stays on its certificate with what was typed.
    w->dw_1->SetItem(1, "other1", rt::Value("typed, not saved"));
    dialogs_.message_answers = {3};
    EXPECT_THAT(click("b_hg", false), ElementsAre("B-7,item_jyzm"));
    EXPECT_THAT(messages(), ElementsAre(question));
    EXPECT_EQ(w->dw_1->GetItemString(1, "other1").str(), "typed, not saved");

    // 否: the changes go, the clicked certificate shows, nothing is stored.
    dialogs_.clear();
    dialogs_.message_answers = {2};
    EXPECT_THAT(click("b_hg", false), ElementsAre("A-12,item_hgzm"));
    EXPECT_THAT(messages(), ElementsAre(question));
    EXPECT_TRUE(w->dw_1->GetItemString(1, "other1").is_null());
    EXPECT_EQ(support::rows(sqlca_, "SELECT count(*) FROM sp_t_pic_info"), std::vector<std::string>{"0"});

    // 是: saved first, then the clicked certificate.
    dialogs_.clear();
    w->dw_1->SetItem(1, "other1", rt::Value("kept"));
    dialogs_.message_answers = {1};
    EXPECT_THAT(click("b_jy", false), ElementsAre("B-7,item_jyzm"));
    EXPECT_THAT(messages(), ElementsAre(question, "提示: 保存成功"));
    EXPECT_EQ(support::rows(sqlca_, "SELECT pic_type, pic_no, other1 FROM sp_t_pic_info"),
              std::vector<std::string>{"item_hgzm|A-12|kept"});
}

TEST_F(PictureButtonsTest, ARefusedTypedNumberLeavesThePreviousOne) {
    // The manufacturer's licence number is checked for duplicates when the click accepts it.
    exec("insert into sp_t_factory_info (fac_yyzz, fac_name) values ('L001', '乙厂')");
    open_form("dw_fac_info_freeform", "dw_fac_info_grid");
    form_.SetItem(1, "fac_yyzz", rt::Value("L002"));
    form_.SetItem(1, "fac_wsxkz", rt::Value("W-1"));
    form_.SetColumn("fac_yyzz");
    form_.SetText("L001");
    EXPECT_THAT(click("b_fac_wsxkz"), ElementsAre("W-1,fac_wsxkz"));
    EXPECT_EQ(item(1, "fac_yyzz"), "");
    EXPECT_THAT(messages(), ElementsAre("提示: 录入营业执照重复,请重新录入"));
}

// A sheet carrying the toolbar, for the approval lock.
class ApprovalLockTest : public SheetChecksTest {
protected:
    rt::Sheet* sheet_ = nullptr;
    uo_sheet_toolbar_quov* uo_1_ = nullptr;

    void SetUp() override {
        SheetChecksTest::SetUp();
        sheet_ = new rt::Sheet();
        uo_1_ = new uo_sheet_toolbar_quov(sheet_, "uo_1");
        rt::open_window(sheet_, nullptr, nullptr, 0);
    }

    // Moves the form to `row` as a row change does and answers (cb_confirm, cb_save) enabled.
    std::pair<bool, bool> move_to(long row) {
        sheets::apply_approval_lock(form_, row, *uo_1_);
        return {uo_1_->cb_confirm->Enabled, uo_1_->cb_save->Enabled};
    }
};

TEST_F(ApprovalLockTest, ReceivingLinesLockApproveAndSaveWhileApproved) {
    open_form("dw_in_freeform", "dw_in_grid");
    form_.InsertRow(0);
    form_.InsertRow(0);
    form_.InsertRow(0);
    form_.SetItem(1, "approve_flag", rt::Value("1"));
    form_.SetItem(2, "approve_flag", rt::Value("0"));
    form_.SetItem(3, "approve_flag", rt::Value(""));
    // Row 4 keeps its flag null.
    using P = std::pair<bool, bool>;
    EXPECT_EQ(move_to(1), P(false, false));
    EXPECT_EQ(move_to(2), P(true, true));
    EXPECT_EQ(move_to(1), P(false, false));
    EXPECT_EQ(move_to(3), P(true, true));
    EXPECT_EQ(move_to(1), P(false, false));
    EXPECT_EQ(move_to(4), P(true, true));
    EXPECT_EQ(move_to(1), P(false, false));
    EXPECT_EQ(move_to(0), P(false, false));  // no row: the buttons stay as they are
}

TEST_F(ApprovalLockTest, OtherFormsNeverTouchTheButtons) {
    for (const auto& [form, grid] :
         std::vector<std::pair<const char*, const char*>>{{"dw_item_info_freeform", "dw_item_info_grid"},
                                                          {"dw_sup_info_freeform", "dw_sup_info_grid"},
                                                          {"dw_fac_info_freeform", "dw_fac_info_grid"},
                                                          {"dw_jianyan_freeform", "dw_jianyan_grid"}}) {
        SCOPED_TRACE(form);
        open_form(form, grid);
        uo_1_->cb_confirm->Enabled = false;
        uo_1_->cb_save->Enabled = false;
        EXPECT_EQ(move_to(1), std::make_pair(false, false));
        uo_1_->cb_confirm->Enabled = true;
        uo_1_->cb_save->Enabled = true;
        EXPECT_EQ(move_to(1), std::make_pair(true, true));
    }
}

// The picture window and a sheet in the frame with the real message boxes, as on the desktop: the
// person answers the questions with the mouse.
class PictureWindowInFront : public ModuleDbTestOver<rt::QtDialogs> {
protected:
    void SetUp() override {
        ModuleDbTestOver::SetUp();
        if (HasFatalFailure()) return;
        pictures::register_classes(registry_);
        add_module_library_to_controls();
    }

    // Lets the window system's activations arrive, as it does some time after a box closes.
    static void settle() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
};

// A picture is pending in the picture window; the person clicks "..." of another certificate in
// the sheet and answers the question. The question stands over the picture window, and afterwards
// that window is the active one with the focus, showing the certificate the answer leads to: the
// one clicked (否), or the one it showed (取消).
TEST_F(PictureWindowInFront, TheQuestionAboutAPendingPictureLeavesThePictureWindowInFront) {
    struct Case {
        QMessageBox::StandardButton answer;
        const char* shown;
    };
    const Case cases[] = {{QMessageBox::No, "B-2"}, {QMessageBox::Cancel, "A-1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        QPointer<rt::Frame> frame;
        ASSERT_EQ(rt::Open(frame), 1);
        auto* sheet = new rt::Sheet();
        auto* field = new QLineEdit(sheet);  // the form's number field, where the click came from
        ASSERT_EQ(rt::open_window(sheet, frame, frame, 0), 1);
        field->show();
        QPointer<rt::Window> pic =
            sheets::open_shared_window("w_pic_quov", rt::String("A-1,item_hgzm"), sheet);
        ASSERT_TRUE(pic);
        auto* w = dynamic_cast<pictures::w_pic_quov*>(pic.data());
        ASSERT_NE(w, nullptr);
        settle();
        w->dw_1->SetItem(1, "other1", rt::Value("typed, not saved"));

        // Back in the sheet, the person clicks the other certificate's button.
        frame->activateWindow();
        field->setFocus();
        settle();
        ASSERT_EQ(QApplication::activeWindow(), frame->window());
        // The box is answered as soon as it stands; a modal window that is not the question is
        // closed once the test gives up on the question, so that it fails instead of waiting for a
        // person.
        QWidget* box_over = nullptr;
        bool asked = false;
        QElapsedTimer waited;
        waited.start();
        QTimer answer;
        answer.setInterval(10);
        // Set before the call that asks, so that it ends the run should the question's loop run
        // nothing; a question that takes no click ends the wait.
        auto deadline = std::make_unique<support::BoxDeadline>(support::kGiveUp);
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                answer.stop();
                asked = true;
                box_over = box->parentWidget() ? box->parentWidget()->window() : nullptr;
                deadline->watch(box);
                deadline->clicked(box->button(c.answer));
                support::mouse_click(box->button(c.answer));
            } else if (modal && std::chrono::milliseconds(waited.elapsed()) > support::kGiveUp) {
                answer.stop();
                modal->close();
            }
        });
        answer.start();
        sheets::open_shared_window("w_pic_quov", rt::String("B-2,item_jyzm"), sheet);
        answer.stop();
        deadline.reset();
        settle();
        ASSERT_TRUE(asked) << "the pending picture was asked about";
        EXPECT_EQ(box_over, pic->window());
        EXPECT_EQ(QApplication::activeWindow(), pic->window());
        EXPECT_TRUE(QApplication::focusWidget() && pic->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(w->dw_1->GetItemString(1, "pic_no").str(), c.shown);
        support::close_windows(app_);
    }
}

}  // namespace
