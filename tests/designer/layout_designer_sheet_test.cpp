// End to end from a query sheet: the column set-up builds the sheet's template, the designer
// opened from the sheet's "版面设计" widens a column, OK saves, and the sheet shows the width.
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QRect>
#include <cstdlib>

#include "layout_designer_fixture.h"
#include "queries/queries.h"
#include "queries/w_master_query_quov.h"
#include "report/designer/w_page_setup_quov.h"
#include "shell/w_main_quov.h"

namespace {

class LayoutDesignerSheetTest : public LayoutDesignerTest {
protected:
    void SetUp() override {
        LayoutDesignerTest::SetUp();
        if (HasFatalFailure()) return;
        queries::register_classes(registry_);
        designer::register_classes(registry_);  // the real dialogs in place of the stand-ins
    }

    // Opens 商品证件查询 and, in its column set-up as a store would, hides `hidden` and heads the
    // goods name `heading`.
    queries::w_master_query_quov* open_goods_query_set_up(const char* hidden, const std::string& heading);
};

TEST_F(LayoutDesignerSheetTest, ColumnWidenedInTheDesignerShowsInTheSheetAfterOk) {
    w_main_quov* frame = shell::open_frame();
    ASSERT_NE(frame, nullptr);
    QPointer<rt::Window> w;
    ASSERT_EQ(rt::OpenSheetWithParm(w, rt::Parm(rt::String("JH")), "w_master_query_quov", frame, 0, 2), 1);
    auto* sheet = dynamic_cast<queries::w_master_query_quov*>(w.data());
    ASSERT_NE(sheet, nullptr);
    // The column set-up builds the template "默认" and answers "1".
    dialogs_.response_drivers.push_back([](rt::Window& d) {
        auto* setup = dynamic_cast<designer::w_page_setup_quov*>(&d);
        ASSERT_NE(setup, nullptr);
        setup->cb_3->TriggerEvent("clicked");
    });
    sheet->TriggerEvent("ue_option");
    ASSERT_EQ(rows("SELECT count(*) FROM sp_t_sys_sheet_detail_info WHERE main_name = '进货验收查询' AND "
                   "template_name = '默认' AND column_code = 'batch_no'"),
              (Strings{"1"}));
    const std::string before = sheet->dw_2->Describe("batch_no.width");
    ASSERT_NE(before, "777");

    std::string designer_title;
    dialogs_.response_drivers.push_back([&](rt::Window& d) {
        auto* designer = dynamic_cast<Designer*>(&d);
        ASSERT_NE(designer, nullptr);
        designer_title = designer->Title().str();
        EXPECT_FALSE(designer->dw_1->Visible) << "both panes show the same object";
        designer->show();
        QCoreApplication::processEvents();
        designer->dw_2->Modify("batch_no.width='777'");
        // QUOVANE_SHOTS=folder keeps a picture of the designer for a person to look at.
        if (qEnvironmentVariableIsSet("QUOVANE_SHOTS"))
            designer->grab().save(qEnvironmentVariable("QUOVANE_SHOTS") +
                                  QStringLiteral("/designer_sheet.png"));
        designer->cb_2->TriggerEvent("clicked");
    });
    sheet->TriggerEvent("ue_layout_design_quov");
    EXPECT_EQ(designer_title, "布局设计：进货验收查询");
    EXPECT_EQ(sheet->dw_2->Describe("batch_no.width"), "777");
    EXPECT_EQ(rows("SELECT width FROM sp_t_sys_sheet_detail_info WHERE column_code = 'batch_no'"),
              (Strings{"777"}));
    EXPECT_EQ(messages(), (Strings{"提示: 保存成功!"}));
}

// Opened from a sheet, the designer stands in the middle of the frame's client area, clear of
// the frame's title, menu and toolbar.
TEST_F(LayoutDesignerSheetTest, TheDesignerOpensCentredInTheFramesClientArea) {
    w_main_quov* frame = shell::open_frame();
    ASSERT_NE(frame, nullptr);
    frame->window()->resize(1300, 1000);
    QCoreApplication::processEvents();
    QPointer<rt::Window> w;
    ASSERT_EQ(rt::OpenSheetWithParm(w, rt::Parm(rt::String("SPZJ")), "w_master_query_quov", frame, 0, 2), 1);
    auto* sheet = dynamic_cast<queries::w_master_query_quov*>(w.data());
    ASSERT_NE(sheet, nullptr);
    QRect area, placed;
    dialogs_.response_drivers.push_back([&](rt::Window& d) {
        QCoreApplication::processEvents();
        QWidget* client = frame->mdi_client();
        area = QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
        placed = d.window()->frameGeometry();
        d.TriggerEvent("ue_close");
    });
    sheet->TriggerEvent("ue_layout_design_quov");
    ASSERT_FALSE(area.isEmpty());
    ASSERT_TRUE(area.contains(placed)) << "the designer fits the client area of this frame";
    EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 2);
    EXPECT_LE(std::abs(placed.center().y() - area.center().y()), 2);
}

// Types `text` over the whole cell, as a person does after selecting what it holds.
void type_cell(rt::DataWindowControl* dw, long row, const char* column, const std::string& text) {
    dw->SetRow(row);
    dw->SetColumn(column);
    auto* line = qobject_cast<QLineEdit*>(dw->edit_widget());
    ASSERT_NE(line, nullptr) << column;
    line->selectAll();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(text));
    QCoreApplication::sendEvent(line, &key);
}

long row_of_column(rt::DataWindowControl* dw, const char* column) {
    for (long r = 1; r <= dw->RowCount(); ++r)
        if (dw->GetItemString(r, "column_code").str() == column) return r;
    return 0;
}

queries::w_master_query_quov* LayoutDesignerSheetTest::open_goods_query_set_up(const char* hidden,
                                                                               const std::string& heading) {
    w_main_quov* frame = shell::open_frame();
    if (!frame) return nullptr;
    QPointer<rt::Window> w;
    if (rt::OpenSheetWithParm(w, rt::Parm(rt::String("SPZJ")), "w_master_query_quov", frame, 0, 2) != 1)
        return nullptr;
    auto* sheet = dynamic_cast<queries::w_master_query_quov*>(w.data());
    if (!sheet) return nullptr;
    dialogs_.response_drivers.push_back([=](rt::Window& d) {
        auto* setup = dynamic_cast<designer::w_page_setup_quov*>(&d);
        ASSERT_NE(setup, nullptr);
        const long hidden_row = row_of_column(setup->dw_1, hidden);
        ASSERT_GT(hidden_row, 0);
        setup->dw_1->SetItem(hidden_row, "display_flag", rt::Value("0"));
        const long name_row = row_of_column(setup->dw_1, "item_name");
        ASSERT_GT(name_row, 0);
        type_cell(setup->dw_1, name_row, "head_name", heading);
        setup->cb_3->click();
    });
    sheet->TriggerEvent("ue_option");
    return sheet;
}

// A heading renamed and a column hidden in the column set-up are what the designer shows, and
// its save leaves them (and every row it did not change) as stored.
TEST_F(LayoutDesignerSheetTest, TheDesignerStartsFromTheColumnSetUpAndWritesOnlyWhatItChanged) {
    queries::w_master_query_quov* sheet = open_goods_query_set_up("item_size", "本店品名");
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->dw_2->Describe("item_name_t.text item_size.visible"), "本店品名\n0");
    const char* const stored_rows =
        "SELECT column_code, head_name, display_flag, x, width FROM sp_t_sys_sheet_detail_info WHERE "
        "main_name "
        "= '商品证件查询' AND column_code <> 'item_no' ORDER BY column_code";
    const Strings before = rows(stored_rows);
    ASSERT_FALSE(before.empty());

    std::string shown;
    dialogs_.response_drivers.push_back([&](rt::Window& d) {
        auto* designer = dynamic_cast<Designer*>(&d);
        ASSERT_NE(designer, nullptr);
        shown = designer->dw_2->Describe("item_name_t.text item_size.visible item_size_t.visible");
        designer->dw_2->Modify("item_no.width='777'");
        designer->cb_1->click();  // 保存
        designer->cb_2->click();  // 确定
    });
    dialogs_.clear();
    sheet->TriggerEvent("ue_layout_design_quov");
    EXPECT_EQ(shown, "本店品名\n0\n0") << "the designer shows the stored layout";
    EXPECT_EQ(messages(), (Strings{"食品安全台账: 当前布局保存成功！"}));
    EXPECT_EQ(rows(stored_rows), before) << "rows the designer did not change stay as stored";
    EXPECT_EQ(rows("SELECT width FROM sp_t_sys_sheet_detail_info WHERE main_name = '商品证件查询' AND "
                   "column_code = 'item_no'"),
              (Strings{"777"}));
    EXPECT_EQ(sheet->dw_2->Describe("item_name_t.text item_size.visible item_no.width"), "本店品名\n0\n777");
}

// The right edge of a heading in the designer's grid dragged wider by the mouse: the columns
// right of it move along, the one hidden in the column set-up too, so that the sheet's list
// shows every column clear of its neighbours and the hidden one, shown again, in its place.
TEST_F(LayoutDesignerSheetTest, AColumnWidenedInTheDesignerTakesTheHiddenColumnsRightOfItAlong) {
    queries::w_master_query_quov* sheet = open_goods_query_set_up("item_brand_name", "品名");
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->dw_2->Describe("item_name_t.text item_brand_name.visible item_brand_name.x"),
              "品名\n0\n2254");

    int widened = 0;
    dialogs_.response_drivers.push_back([&](rt::Window& d) {
        auto* designer = dynamic_cast<Designer*>(&d);
        ASSERT_NE(designer, nullptr);
        designer->show();
        QCoreApplication::processEvents();
        rt::DataWindowControl& pane = *designer->dw_2;
        const std::optional<QPoint> heading = pane.object_point("item_name_t", 0);
        ASSERT_TRUE(heading.has_value());
        // The heading's right edge: its centre and half its width.
        const QPoint edge(heading->x() + rt::Units().px_x_round(600) / 2, heading->y());
        drag(pane, edge, edge + QPoint(40, 0));
        widened = std::stoi(pane.Describe("item_name.width")) - 600;
        designer->cb_1->click();  // 保存
        designer->cb_2->click();  // 确定
    });
    dialogs_.clear();
    sheet->TriggerEvent("ue_layout_design_quov");
    ASSERT_GT(widened, 100) << "the drag widened 品名";
    EXPECT_EQ(messages(), (Strings{"食品安全台账: 当前布局保存成功！"}));
    // Every column right of 品名 moved by as much as it grew, the hidden one included.
    const Strings moved = rows(
        "SELECT column_code, x FROM sp_t_sys_sheet_detail_info WHERE main_name = '商品证件查询' AND "
        "column_code IN ('item_size', 'item_class', 'item_brand_name', 'item_brand_reg') ORDER BY x");
    EXPECT_EQ(moved, (Strings{"item_size|" + std::to_string(1156 + widened),
                              "item_class|" + std::to_string(1645 + widened),
                              "item_brand_name|" + std::to_string(2254 + widened),
                              "item_brand_reg|" + std::to_string(2863 + widened)}));
    // The list: the brand registration number starts where the class ends, not inside it.
    const rt::dw::ScreenLayout& list = sheet->dw_2->screen_layout();
    auto shown = [&](const char* object) {
        const rt::dw::Object* o = sheet->dw_2->definition().object(object);
        EXPECT_NE(o, nullptr) << object;
        const auto r =
            o ? list.object_rect(static_cast<int>(o - sheet->dw_2->definition().objects().data()), 0)
              : std::nullopt;
        EXPECT_TRUE(r.has_value()) << object;
        return r.value_or(rt::dw::URect{});
    };
    EXPECT_GE(shown("item_brand_reg_t").x, shown("item_class_t").right());
    // Shown again, the brand name stands between the class and the registration number.
    ASSERT_EQ(sheet->dw_2->Modify("item_brand_name.visible=1 item_brand_name_t.visible=1"), "");
    EXPECT_GE(shown("item_brand_name_t").x, shown("item_class_t").right());
    EXPECT_GE(shown("item_brand_reg_t").x, shown("item_brand_name_t").right());
}

TEST_F(LayoutDesignerTest, ScreenshotOfADocumentLayout) {
    master_row("默认", "t_title", "进货单", "t_title.Y='30' ");
    run(parm("lay_head", "lay_body", "默认", "单据"), [&](Designer& d) {
        d.show();
        QCoreApplication::processEvents();
        if (point_at(*d.dw_1, "sheet_no", 1)) d.dw_1->TriggerEvent("clicked");
        QCoreApplication::processEvents();
        const QImage shot = d.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        if (qEnvironmentVariableIsSet("QUOVANE_SHOTS"))
            shot.save(qEnvironmentVariable("QUOVANE_SHOTS") + QStringLiteral("/designer_bill.png"));
    });
}

}  // namespace
