// The frame closed through the window system while an export to Excel chosen from a list's menu
// writes its file: the close waits. The file is written whole, the clerk is told where it went in a
// message box over a frame still open, and once the menu's event has returned the frame closes. The
// job's box and the message box are the program's own, the message box answered through its own
// event loop; nothing is freed under the event.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "host/f_export_excel.h"
#include "host_fixture.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "support/boxed_dialogs.h"
#include "support/events.h"
#include "support/files.h"
#include "support/real_input.h"

namespace {

// A list's menu: 编辑 ▸ 输出到EXCEL.
class m_export_list : public rt::Menu {
public:
    struct m_excel_t : rt::MenuItem {
        using MenuItem::MenuItem;
        long clicked() override {
            if (list) f_export_excel(*list);
            return 0;
        }
        rt::DataWindowControl* list = nullptr;
    };
    m_export_list() {
        m_edit = new rt::MenuItem(this, "m_edit");
        m_edit->Text = "编辑(&E)";
        m_excel = new m_excel_t(m_edit, "m_dw_to_excel");
        m_excel->Text = "输出到EXCEL(&E)";
    }
    rt::MenuItem* m_edit;
    m_excel_t* m_excel;
};

class ExportDuringFrameClose : public HostFixtureOver<support::BoxedDialogs> {
protected:
    QTemporaryDir dir_;

    void SetUp() override {
        HostFixtureOver::SetUp();
        if (HasFatalFailure()) return;
        host_->gvar.apptitle = "食品安全台账";
        app_.add_library(support::fixture_library("host"));
    }
};

TEST_F(ExportDuringFrameClose, TheFrameClosesOnceTheExportsEventHasReturned) {
    QPointer<rt::Frame> frame;
    ASSERT_EQ(rt::Open(frame), 1);
    auto* sheet = new rt::Sheet();
    sheet->Title = rt::String("商品档案");
    auto* list = new rt::DataWindowControl(sheet, "dw_grid");
    ASSERT_EQ(list->SetDataObject("export_goods"), 1);
    // Six steps of the export's job.
    constexpr long kRows = 6 * host::kExportStepRows;
    for (long i = 1; i <= kRows; ++i) {
        const long r = list->InsertRow(0);
        list->SetItem(r, "code", rt::Value("G" + std::to_string(i)));
        list->SetItem(r, "name", rt::Value("商品" + std::to_string(i)));
    }
    auto menu = std::make_unique<m_export_list>();
    m_export_list& items = *menu;
    items.m_excel->list = list;
    sheet->set_menu(std::move(menu));
    ASSERT_EQ(rt::open_window(sheet, frame, frame, 0), 1);
    const QPointer<rt::Sheet> alive(sheet);
    frame->outer()->activateWindow();
    support::flush_events();

    const std::string path = dir_.filePath(QStringLiteral("商品档案.xlsx")).toStdString();
    dialogs_.scripted.file_answers.push_back(rt::FileChoice{path, "商品档案.xlsx"});
    std::vector<std::string> seen;
    const auto state = [&] {
        return std::string(frame && frame->is_open() ? "frame open" : "frame closed") +
               (alive ? "" : ", list deleted");
    };
    // The frame's close box as the export's job begins: it comes within the job's first step. The
    // timer is the test's, and ends with it.
    QObject timers;
    dialogs_.on_job = [&](const std::string&) {
        QTimer::singleShot(0, &timers, [&] {
            support::close_request(frame);
            seen.push_back("close asked: " + state());
        });
    };
    dialogs_.on_box = [&](const std::string&, const std::string& text) {
        seen.push_back("told: " + state() +
                       (QFileInfo::exists(QString::fromStdString(path)) ? ", file there" : ""));
        EXPECT_EQ(text, "已输出到：" + path);
    };
    ASSERT_TRUE(
        support::choose_from_menu_bar(frame->menu_bar(), items.m_edit->action(), items.m_excel->action()));
    support::flush_events();
    seen.push_back("after the event: " + state());

    EXPECT_EQ(seen, (std::vector<std::string>{"close asked: frame open", "told: frame open, file there",
                                              "after the event: frame closed, list deleted"}));
    EXPECT_TRUE(frame.isNull());
}

}  // namespace
