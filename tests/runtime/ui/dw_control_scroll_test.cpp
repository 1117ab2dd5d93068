// Scrolling the DataWindow control a screen of rows at a time from a script.
#include <gtest/gtest.h>

#include "dw_fixture.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// Window for these tests with a single list control. The control gets the grid definition but
// retrieves nothing, so it has no rows until the test inserts them.
class w_list : public Window {
public:
    w_list() {
        Width = 2600;
        Height = 1000;
        dw_1 = new DataWindowControl(this, "dw_1");
        dw_1->place(0, 0, 2500, 900);
        dw_1->SetDataObject("ctl_goods_grid");
    }
    DataWindowControl* dw_1;
};

// Fixture that opens a fresh w_list for each test and keeps its control in dw. open_window must
// answer 1 before the pointer is taken.
class DwScrollTest : public UiTest {
protected:
    void SetUp() override {
        add_control_fixtures();
        w = new w_list;
        ASSERT_EQ(open_window(w, nullptr, nullptr, 0), 1);
        dw = w->dw_1;
    }
    w_list* w = nullptr;
    DataWindowControl* dw = nullptr;
};

TEST_F(DwScrollTest, PagesMoveTheViewNotTheCurrentRow) {
    EXPECT_EQ(dw->ScrollNextPage(), -1);  // no rows
    for (int i = 0; i < 100; ++i) dw->InsertRow(0);
    dw->SetRow(2);
    flush();
    // Rows wholly or partly shown. The bounds make sure that one page is neither trivially small
    // nor as large as half the hundred rows.
    const long shown = dw->bottom_row() - dw->top_row() + 1;
    ASSERT_GT(shown, 2);
    ASSERT_LT(shown, 50);
    // Every expected top row is counted in pages. For example, with a page of 10, the first
    // ScrollNextPage puts row 11 on top and the second puts row 21 on top.
    const long page = dw->screen_layout().rows_per_page();

    EXPECT_EQ(dw->ScrollNextPage(), 1 + page);
    EXPECT_EQ(dw->top_row(), 1 + page);
    EXPECT_EQ(dw->ScrollNextPage(), 1 + 2 * page);
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(dw->ScrollPriorPage(), 1 + page);
    EXPECT_EQ(dw->ScrollPriorPage(), 1);
    EXPECT_EQ(dw->ScrollPriorPage(), 1);  // the first page stays

    // At the end the last full screen stays shown.
    long top = 0;
    // 200/page + 2 calls is more than the 100/page needed from any top row, so the last calls are
    // already stopped at the end and top holds the final top row.
    for (int i = 0; i < 200 / static_cast<int>(page) + 2; ++i) top = dw->ScrollNextPage();
    EXPECT_EQ(dw->bottom_row(), 100);
    EXPECT_EQ(dw->ScrollNextPage(), top);
    EXPECT_EQ(dw->GetRow(), 2);
}

}  // namespace
}  // namespace rt::test
