// The preview menu's commands over a preview opened from a caller's list: the switch functions
// (menu, toolbar and pop-up after each), the print warning and the print commands, filter and
// sort on the whole report or a nested one, paging, rulers, zoom, close, Save As and the page
// set-up's opening. A recording preview (the real window, logging its prints and closes) stands
// in the menu's tests; the last tests run the registered classes as the launcher has them.
#include "report/pagesetup/pub_m_preview_quov.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <string>
#include <vector>

#include "host/pub_w_print_options.h"
#include "preview/preview_fixture.h"
#include "report/pagesetup/pagesetup.h"
#include "runtime/print/printers.h"
#include "runtime/ui/dw_dialogs.h"
#include "support/input.h"

namespace {

using pagesetup::pub_m_preview_quov;
using preview::pub_w_report_preview_quov;
using testing::HasSubstr;

std::vector<std::string>& recorded() {
    static std::vector<std::string> log;
    return log;
}

// The real preview, logging each print job ("print") and each close ("close").
class recording_preview : public pub_w_report_preview_quov {
public:
    recording_preview() {
        dw_report->extend_event("printstart", [] { recorded().push_back("print"); });
    }
    long closequery() override {
        recorded().push_back("close");
        return pub_w_report_preview_quov::closequery();
    }
};

// The page set-up as far as the menu sees it: a response window that takes the preview.
class page_setup_double : public rt::Response {
public:
    long open() override {
        auto* w = rt::app().message().PowerObjectParm.object<pub_w_report_preview_quov>();
        recorded().push_back(std::string("page setup ") + (w ? w->Title().str() : "none"));
        return 0;
    }
};

class PreviewMenuTest : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        pagesetup::register_classes(registry_);
        recorded().clear();
    }

    void use_recording_preview() {
        registry_.add({std::string(pub_w_report_preview_quov::rt_class),
                       std::string(framework::w_sheet_qv::rt_class),
                       [] { return static_cast<rt::Window*>(new recording_preview()); }});
    }

    // A recording preview over `rows` goods.
    pub_w_report_preview_quov* open_with(int rows) {
        use_recording_preview();
        goods(rows);
        caller_list();
        return open_preview(record());
    }

    static pub_m_preview_quov& menu_of(pub_w_report_preview_quov* w) {
        auto* m = dynamic_cast<pub_m_preview_quov*>(w->preview_menu());
        EXPECT_NE(m, nullptr);
        return *m;
    }

    // Chosen from the drop-down (only a shown, enabled entry can be).
    static void choose(rt::MenuItem* item) { item->action()->trigger(); }
    // Its toolbar button pressed.
    static void press(rt::MenuItem* item) { item->tool_action()->trigger(); }

    std::vector<std::string> message_boxes() const {
        std::vector<std::string> out;
        for (const auto& c : dialogs_.calls())
            if (c.kind == "messagebox") out.push_back(c.title + ": " + c.text);
        return out;
    }
    long responses() const {
        long n = 0;
        for (const auto& c : dialogs_.calls()) n += c.kind == "response";
        return n;
    }
};

// The drop-down as shown: separators "-", a ticked entry "[x] ", a disabled one "(off) ".
std::vector<std::string> entries(pub_m_preview_quov& m) {
    std::vector<std::string> out;
    for (rt::MenuItem* i : m.ms_report->Item()) {
        if (!i->Visible()) continue;
        const std::string t = i->Text().str();
        out.push_back(
            t == "-" ? t : std::string(i->Enabled() ? "" : "(off) ") + (i->Checked() ? "[x] " : "") + t);
    }
    return out;
}

// The toolbar's shown buttons, a gap in front as "|", a disabled one "(off) ".
std::vector<std::string> buttons(pub_m_preview_quov& m) {
    std::vector<std::string> out;
    const auto bars = m.toolbars();
    EXPECT_EQ(bars.size(), 1u);
    bool gap = false;
    for (QAction* a : bars.at(0)->actions()) {
        if (a->isSeparator()) {
            gap = a->isVisible();
            continue;
        }
        if (a->isVisible())
            out.push_back((gap ? "|" : "") + std::string(a->isEnabled() ? "" : "(off) ") +
                          a->text().toStdString());
        gap = false;
    }
    return out;
}

const std::vector<std::string> kFreshEntries = {
    "打印并返回(&T)", "针打(&D)",     "打印(&P)...",  "页面设置...", "-",       "[x] 显示标尺(&R)", "-",
    "缩小 20%(&I)",   "放大 20%(&O)", "还原100%(&E)", "-",           "退出(&C)"};
const std::vector<std::string> kFreshButtons = {"打印并返回", "打印当前报表", "页面设置...", "|第一页",
                                                "上一页",     "下一页",       "最后一页",    "|是否显示标尺",
                                                "|缩小 20%",  "放大 20%",     "还原100%",    "|退出"};

TEST_F(PreviewMenuTest, SwitchFunctionsChangeMenuToolbarAndPopUpTogether) {
    pub_w_report_preview_quov* w = open_with(3);
    ASSERT_NE(w, nullptr);
    pub_m_preview_quov& m = menu_of(w);
    EXPECT_EQ(entries(m), kFreshEntries);
    EXPECT_EQ(buttons(m), kFreshButtons);

    struct Case {
        const char* what;
        std::function<void(pub_m_preview_quov&)> call;
        std::vector<std::string> entries, buttons;
    };
    const std::vector<Case> cases = {
        {"printable false",
         [](pub_m_preview_quov& x) { x.mf_printable(false); },
         {"(off) 打印并返回(&T)", "针打(&D)", "(off) 打印(&P)...", "页面设置...", "-", "[x] 显示标尺(&R)",
          "-", "缩小 20%(&I)", "放大 20%(&O)", "还原100%(&E)", "-", "退出(&C)"},
         {"(off) 打印并返回", "(off) 打印当前报表", "页面设置...", "|第一页", "上一页", "下一页", "最后一页",
          "|是否显示标尺", "|缩小 20%", "放大 20%", "还原100%", "|退出"}},
        {"printable true", [](pub_m_preview_quov& x) { x.mf_printable(true); }, kFreshEntries, kFreshButtons},
        {"preview off",
         [](pub_m_preview_quov& x) { x.mf_setpreview(false); },
         {"打印并返回(&T)", "针打(&D)", "打印(&P)...", "页面设置...", "-", "(off) [x] 显示标尺(&R)", "-",
          "(off) 缩小 20%(&I)", "(off) 放大 20%(&O)", "还原100%(&E)", "-", "退出(&C)"},
         {"打印并返回", "打印当前报表", "页面设置...", "|第一页", "上一页", "下一页", "最后一页",
          "|(off) 是否显示标尺", "|(off) 缩小 20%", "(off) 放大 20%", "还原100%", "|退出"}},
        {"preview on", [](pub_m_preview_quov& x) { x.mf_setpreview(true); }, kFreshEntries, kFreshButtons},
        {"filter by name",
         [](pub_m_preview_quov& x) { x.mf_setfilter("rep_detail"); },
         {"打印并返回(&T)", "针打(&D)", "打印(&P)...", "页面设置...", "Filter...", "-", "[x] 显示标尺(&R)",
          "-", "缩小 20%(&I)", "放大 20%(&O)", "还原100%(&E)", "-", "退出(&C)"},
         {"打印并返回", "打印当前报表", "页面设置...", "|Filter...", "|第一页", "上一页", "下一页",
          "最后一页", "|是否显示标尺", "|缩小 20%", "放大 20%", "还原100%", "|退出"}},
        {"sort by name",
         [](pub_m_preview_quov& x) { x.mf_setsort(rt::String("rep_detail")); },
         {"打印并返回(&T)", "针打(&D)", "打印(&P)...", "页面设置...", "Filter...", "Sort...", "-",
          "[x] 显示标尺(&R)", "-", "缩小 20%(&I)", "放大 20%(&O)", "还原100%(&E)", "-", "退出(&C)"},
         {"打印并返回", "打印当前报表", "页面设置...", "|Filter...", "Sort...", "|第一页", "上一页", "下一页",
          "最后一页", "|是否显示标尺", "|缩小 20%", "放大 20%", "还原100%", "|退出"}},
        {"filter and sort off",
         [](pub_m_preview_quov& x) {
             x.mf_setfilter(false);
             x.mf_setsort(false);
         },
         kFreshEntries, kFreshButtons},
        {"save as on",
         [](pub_m_preview_quov& x) { x.mf_setsaveas(true); },
         {"打印并返回(&T)", "针打(&D)", "打印(&P)...", "保存为(&S)...", "页面设置...", "-",
          "[x] 显示标尺(&R)", "-", "缩小 20%(&I)", "放大 20%(&O)", "还原100%(&E)", "-", "退出(&C)"},
         {"打印并返回", "打印当前报表", "保存为...", "页面设置...", "|第一页", "上一页", "下一页", "最后一页",
          "|是否显示标尺", "|缩小 20%", "放大 20%", "还原100%", "|退出"}},
        {"save as off", [](pub_m_preview_quov& x) { x.mf_setsaveas(false); }, kFreshEntries, kFreshButtons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.call(m);
        EXPECT_EQ(entries(m), c.entries);
        EXPECT_EQ(buttons(m), c.buttons);
        // The right click pops the same entries.
        dialogs_.popup_choices.push_back("");
        w->dw_report->rbuttondown(10, 10, 0, rt::DwObject{"datawindow", "datawindow", "detail"});
        ASSERT_EQ(dialogs_.calls().back().kind, "popup");
        std::string shown;
        for (rt::MenuItem* i : m.ms_report->Item())
            if (i->Visible()) shown += (shown.empty() ? "" : "\n") + i->Text().str();
        EXPECT_EQ(dialogs_.calls().back().text, shown);
    }
    // The names stay behind the boolean forms.
    EXPECT_EQ(m.is_filter.str(), "rep_detail");
    EXPECT_EQ(m.is_sort.str(), "rep_detail");

    // The preview switch: off with its tick gone and the report out of print preview, then back.
    m.ms_preview->Visible = true;  // nothing in the module shows it; a caller may
    choose(m.ms_preview);
    EXPECT_FALSE(m.ms_preview->Checked());
    EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Preview"), "no");
    EXPECT_FALSE(m.ms_zoomin->Enabled());
    EXPECT_TRUE(m.m_100o->Enabled());
    choose(m.ms_preview);
    EXPECT_TRUE(m.ms_preview->Checked());
    EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Preview"), "yes");
    EXPECT_TRUE(m.ms_rulers->Enabled() && m.ms_zoomin->Enabled() && m.ms_zoomout->Enabled());
}

// Both print items on both sides of the threshold: the question's exact text, No, Yes.
TEST_F(PreviewMenuTest, PrintWarningAboveFiveHundredRows) {
    const std::string question =
        "食品安全台账: 当前需要打印的数据数量过多(501条数据), 打印时可能需要较长的时间和较多的打印纸。"
        "是否继续打印？\n\n  选择<是>:继续打印.\t选择<否>:取消打印.\n\n  提示:您可以将数据过"
        "滤或通过修改查询条件来减少数据打印的数量.";
    struct Case {
        int rows;
        bool print_and_return;
        int answer;  // to the question
        std::vector<std::string> messages;
        std::vector<std::string> done;
        bool open_after;
    } cases[] = {
        {501, false, 2, {question}, {}, true},        {501, true, 2, {question}, {}, true},
        {501, false, 1, {question}, {"print"}, true}, {501, true, 1, {question}, {"print", "close"}, false},
        {500, false, 0, {}, {"print"}, true},         {500, true, 0, {}, {"print", "close"}, false},
    };
    goods(501);
    use_recording_preview();
    caller_list();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.print_and_return ? " print and return" : " print") +
                     " answer " + std::to_string(c.answer));
        if (c.rows == 500 && list_->RowCount() == 501) list_->DeleteRow(501);
        pub_w_report_preview_quov* w = open_preview(record());
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->dwc2->RowCount(), c.rows);
        pub_m_preview_quov& m = menu_of(w);
        QPointer<pub_w_report_preview_quov> alive(w);
        dialogs_.clear();
        recorded().clear();
        if (c.answer) dialogs_.message_answers.push_back(c.answer);
        dialogs_.response_drivers.push_back(
            [](rt::Window& d) { dynamic_cast<pub_w_print_options&>(d).wf_print(); });
        choose(c.print_and_return ? m.ms_printandreturn : m.ms_print);
        flush();
        EXPECT_EQ(message_boxes(), c.messages);
        for (const auto& call : dialogs_.calls())
            if (call.kind == "messagebox") {
                EXPECT_EQ(call.icon, rt::Icon::Question);
                EXPECT_EQ(call.buttons, rt::Buttons::YesNo);
                EXPECT_EQ(call.default_button, 1);
            }
        EXPECT_EQ(recorded(), c.done);
        // The print options only for 打印(&P)..., and only when going on.
        EXPECT_EQ(responses(), !c.print_and_return && c.answer != 2 ? 1 : 0);
        EXPECT_EQ(rt::IsValid(alive), c.open_after);
        dialogs_.response_drivers.clear();
        if (rt::IsValid(alive)) rt::Close(w);
        flush();
    }
}

TEST_F(PreviewMenuTest, PrintOptionsAnswerDecidesAndPrintAndReturnKeepsAFailedPreview) {
    pub_w_report_preview_quov* w = open_with(3);
    ASSERT_NE(w, nullptr);
    pub_m_preview_quov& m = menu_of(w);
    // Closed without asking to print: nothing printed, nothing said.
    dialogs_.response_drivers.push_back([](rt::Window& d) { rt::Close(&d); });
    choose(m.ms_print);
    EXPECT_TRUE(recorded().empty());
    EXPECT_TRUE(message_boxes().empty());
    // Asked to print: printed with the cancel dialog, the preview stays.
    dialogs_.response_drivers.push_back(
        [](rt::Window& d) { dynamic_cast<pub_w_print_options&>(d).wf_print(); });
    choose(m.ms_print);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"print"}));
    EXPECT_EQ(dialogs_.calls().back().kind, "job");
    EXPECT_TRUE(rt::IsValid(w));

    // Disabled print items cannot be chosen; the dot-matrix item still can.
    recorded().clear();
    m.mf_printable(false);
    choose(m.ms_print);
    press(m.ms_printandreturn);
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(responses(), 2);
    dialogs_.clear();
    choose(m.m_pinprint);
    EXPECT_EQ(message_boxes(), (std::vector<std::string>{"食品安全台账: 目前只支持“销售单”的针式打印!"}));
    m.mf_printable(true);

    // A printer that fails: print and return says so and the preview stays open.
    rt::set_pdf_default_printer(dir_.filePath(QStringLiteral("no/such/dir/x.pdf")).toStdString());
    dialogs_.clear();
    QPointer<pub_w_report_preview_quov> alive(w);
    choose(m.ms_printandreturn);
    flush();
    ASSERT_TRUE(rt::IsValid(alive));
    ASSERT_EQ(message_boxes().size(), 1u);
    EXPECT_THAT(message_boxes()[0], HasSubstr("打印失败"));
    EXPECT_EQ(recorded(), std::vector<std::string>{});
}

TEST_F(PreviewMenuTest, DotMatrixHandsOverWithoutTheQuestion) {
    pub_w_report_preview_quov* w = open_with(501);
    ASSERT_NE(w, nullptr);
    pub_m_preview_quov& m = menu_of(w);
    m.lw_repwin = nullptr;  // the item finds its preview again
    dialogs_.clear();
    choose(m.m_pinprint);
    EXPECT_EQ(message_boxes(), (std::vector<std::string>{"食品安全台账: 目前只支持“销售单”的针式打印!"}));
    EXPECT_EQ(m.lw_repwin.data(), w);
}

TEST_F(PreviewMenuTest, FilterAndSortOnTheWholeReportANamedNestedReportOrAMissingOne) {
    pub_w_report_preview_quov* w = open_with(3);
    ASSERT_NE(w, nullptr);
    pub_m_preview_quov& m = menu_of(w);
    std::vector<std::string> asked;  // which report each dialog was over: its first column
    const auto first_column = [&asked](QListWidget* list) {
        asked.push_back(list->count() ? list->item(0)->text().toStdString() : "(no columns)");
    };

    // The whole report: the dialog over i_dw itself; cancelled, nothing is said.
    m.mf_setfilter(true);
    dialogs_.response_drivers.push_back([&](rt::Window& d) {
        auto& f = dynamic_cast<rt::DwFilterDialog&>(d);
        first_column(f.lb_columns);
        f.cb_cancel->click();
    });
    choose(m.ms_filter);
    m.mf_setsort(rt::String(""));
    dialogs_.response_drivers.push_back([&](rt::Window& d) {
        auto& s = dynamic_cast<rt::DwSortDialog&>(d);
        asked.push_back(s.ddlb_column->TotalItems() > 0 ? s.ddlb_column->text_of(1).str() : "(no columns)");
        s.cb_cancel->click();
    });
    choose(m.ms_sort);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0], "item_no");
    EXPECT_NE(asked[1], "item_no");
    EXPECT_TRUE(message_boxes().empty());
    EXPECT_EQ(w->dwc2->RowCount(), 3);

    // The data rows by name: only they are filtered.
    m.mf_setfilter("rep_detail");
    dialogs_.response_drivers.push_back([&](rt::Window& d) {
        auto& f = dynamic_cast<rt::DwFilterDialog&>(d);
        first_column(f.lb_columns);
        f.sle_expression->Text = rt::String("item_no <> '69000002'");
        f.cb_ok->click();
    });
    choose(m.ms_filter);
    EXPECT_EQ(asked.back(), "item_no");
    EXPECT_EQ(w->dwc2->RowCount(), 2);
    EXPECT_EQ(w->dw_report->Describe("report_name.text"), "商品档案");

    m.mf_setsort("rep_detail");
    dialogs_.response_drivers.push_back([&](rt::Window& d) {
        auto& s = dynamic_cast<rt::DwSortDialog&>(d);
        s.ddlb_column->SelectItem(rt::String("item_no"));
        s.cbx_ascending->Checked = false;
        s.cb_add->click();
        s.cb_ok->click();
    });
    choose(m.ms_sort);
    EXPECT_EQ(w->dwc2->GetItemString(1, "item_no").str(), "69000003");

    // A name that is no nested report: the message, and no dialog.
    dialogs_.clear();
    m.mf_setfilter("rep_nothing");
    m.mf_setsort("rep_nothing");
    choose(m.ms_filter);
    choose(m.ms_sort);
    EXPECT_EQ(message_boxes(),
              (std::vector<std::string>{"Error, Please inform programmer: Invalid report for filtering!",
                                        "Error, Please inform programmer: Invalid report for sorting!"}));
    for (const auto& c : dialogs_.calls()) {
        EXPECT_NE(c.kind, "response");
        if (c.kind == "messagebox") {
            EXPECT_EQ(c.icon, rt::Icon::Information);
        }
    }
    EXPECT_EQ(w->dwc2->RowCount(), 2);
}

TEST_F(PreviewMenuTest, PagingRulersZoomSaveAsPageSetupAndClose) {
    pub_w_report_preview_quov* w = open_with(150);
    ASSERT_NE(w, nullptr);
    pub_m_preview_quov& m = menu_of(w);
    rt::DataWindowControl* dw = w->dw_report;
    ASSERT_EQ(dw->print_document().page_count(), 3);
    // The page items are toolbar-only.
    const struct {
        rt::MenuItem* item;
        long page;
    } paging[] = {{m.ms_lastpage, 2}, {m.ms_previouspage, 1}, {m.ms_firstpage, 0}, {m.ms_nextpage, 1},
                  {m.ms_nextpage, 2}, {m.ms_nextpage, 2},     {m.ms_firstpage, 0}, {m.ms_previouspage, 0}};
    for (const auto& p : paging) {
        SCOPED_TRACE(p.item->name());
        press(p.item);
        EXPECT_EQ(dw->preview_page(), p.page);
    }

    // Rulers: the tick is flipped, then written.
    choose(m.ms_rulers);
    EXPECT_FALSE(m.ms_rulers->Checked());
    EXPECT_EQ(dw->Describe("DataWindow.Print.Preview.Rulers"), "no");
    press(m.ms_rulers);
    EXPECT_TRUE(m.ms_rulers->Checked());
    EXPECT_EQ(dw->Describe("DataWindow.Print.Preview.Rulers"), "yes");

    // Zoom steps of 20 points with a floor of 20 and no cap.
    const struct {
        const char* from;
        rt::MenuItem* item;
        const char* to;
    } zooms[] = {{"100", m.ms_zoomin, "80"},   {"40", m.ms_zoomin, "20"}, {"39", m.ms_zoomin, "20"},
                 {"21", m.ms_zoomin, "20"},    {"10", m.ms_zoomin, "20"}, {"100", m.ms_zoomout, "120"},
                 {"400", m.ms_zoomout, "420"}, {"420", m.m_100o, "100"}};
    for (const auto& z : zooms) {
        SCOPED_TRACE(std::string(z.from) + " " + z.item->name());
        dw->Modify(std::string("DataWindow.Print.Preview.Zoom=") + z.from);
        choose(z.item);
        EXPECT_EQ(dw->Describe("DataWindow.Print.Preview.Zoom"), z.to);
    }

    // Save As writes the data rows only.
    m.mf_setsaveas(true);
    const std::string csv = dir_.filePath(QStringLiteral("rows.csv")).toStdString();
    dialogs_.file_answers.push_back(rt::FileChoice{csv, "rows.csv"});
    choose(m.ms_saveas);
    QFile f(QString::fromStdString(csv));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string text = f.readAll().toStdString();
    EXPECT_THAT(text, HasSubstr("69000150"));
    EXPECT_THAT(text, testing::Not(HasSubstr("商品档案")));
    // One that cannot write its file says which and why; a cancelled one says nothing.
    const std::string nowhere = dir_.filePath(QStringLiteral("missing/rows.csv")).toStdString();
    for (const auto& answer : {std::optional<rt::FileChoice>(rt::FileChoice{nowhere, "rows.csv"}),
                               std::optional<rt::FileChoice>()}) {
        dialogs_.clear();
        dialogs_.file_answers.push_back(answer);
        choose(m.ms_saveas);
        EXPECT_EQ(message_boxes(), answer ? std::vector<std::string>{"食品安全台账: 无法写入文件：" +
                                                                     nowhere + "：\n文件夹不存在"}
                                          : std::vector<std::string>{});
    }

    // 页面设置... opens the page set-up by name, handing it the preview.
    registry_.add({"pub_w_report_page_set_quov", std::string(rt::Response::rt_class),
                   [] { return static_cast<rt::Window*>(new page_setup_double()); }});
    recorded().clear();
    choose(m.m_1);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"page setup 商品档案[打印预览]"}));

    // 退出(&C) from the pop-up: closes at once, asking and storing nothing.
    recorded().clear();
    dialogs_.clear();
    QPointer<pub_w_report_preview_quov> alive(w);
    dialogs_.popup_choices.push_back("m_close");
    dw->rbuttondown(10, 10, 0, rt::DwObject{"datawindow", "datawindow", "detail"});
    flush();
    EXPECT_FALSE(rt::IsValid(alive));
    EXPECT_EQ(recorded(), (std::vector<std::string>{"close"}));
    EXPECT_TRUE(message_boxes().empty());
}

// The launcher's classes: the registered menu is this one, each preview has its own, the global
// names the newest, and closing a preview takes its toolbar and menu with it.
TEST_F(PreviewMenuTest, TheRealPreviewCarriesTheRealMenuAndTakesItAlongWhenItCloses) {
    goods(3);
    caller_list();
    pub_w_report_preview_quov* first = open_preview(record());
    ASSERT_NE(first, nullptr);
    auto* m1 = dynamic_cast<pub_m_preview_quov*>(first->preview_menu());
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(pagesetup::global::pub_m_preview_quov, m1);
    EXPECT_EQ(m1->i_dw.data(), first->dw_report);
    EXPECT_EQ(m1->lw_repwin.data(), first);
    EXPECT_EQ(m1->window(), first);

    pub_w_report_preview_quov* second = open_preview(record("单据", "入库单"));
    ASSERT_NE(second, nullptr);
    auto* m2 = dynamic_cast<pub_m_preview_quov*>(second->preview_menu());
    ASSERT_NE(m2, nullptr);
    EXPECT_NE(m1, m2);
    EXPECT_EQ(pagesetup::global::pub_m_preview_quov, m2);
    choose(m2->ms_rulers);
    EXPECT_FALSE(m2->ms_rulers->Checked());
    EXPECT_TRUE(m1->ms_rulers->Checked());

    // The toolbar shows while the preview is open and goes with it.
    const std::vector<QToolBar*> bars = m2->toolbars();
    ASSERT_EQ(bars.size(), 1u);
    QPointer<QToolBar> bar(bars[0]);
    EXPECT_EQ(buttons(*m2), kFreshButtons);
    EXPECT_TRUE(frame_->window()->isAncestorOf(bar) && bar->isVisibleTo(frame_->window()));  // on the frame
    EXPECT_EQ(rt::Close(second), 1);
    flush();
    EXPECT_TRUE(bar.isNull());
    EXPECT_EQ(pagesetup::global::pub_m_preview_quov, nullptr);
    // The other preview's menu is untouched and still works.
    EXPECT_EQ(entries(*m1), kFreshEntries);
    choose(m1->ms_zoomout);
    EXPECT_EQ(first->dw_report->Describe("DataWindow.Print.Preview.Zoom"), "120");
    choose(m1->m_close);
    flush();
    EXPECT_TRUE(app_.open_windows().size() >= 1u);
    for (rt::Window* x : app_.open_windows()) EXPECT_EQ(dynamic_cast<pub_w_report_preview_quov*>(x), nullptr);
}

// Leaving the preview by its toolbar, with or without printing, brings back the sheet that opened
// it, in front and in the state it had, past another sheet of the frame.
TEST_F(PreviewMenuTest, LeavingThePreviewBringsBackTheSheetThatOpenedItAsItWas) {
    goods(3);
    auto* other = new rt::Sheet();
    other->Title = rt::String("供应商档案");
    ASSERT_EQ(rt::open_window(other, frame_, frame_, 0), 1);
    caller_list();
    struct Case {
        rt::WindowState state;
        rt::MenuItem* pub_m_preview_quov::*button;
    };
    const Case cases[] = {
        {rt::WindowState::Maximized, &pub_m_preview_quov::m_close},
        {rt::WindowState::Maximized, &pub_m_preview_quov::ms_printandreturn},
        {rt::WindowState::Normal, &pub_m_preview_quov::m_close},
        {rt::WindowState::Normal, &pub_m_preview_quov::ms_printandreturn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state == rt::WindowState::Maximized ? "maximised " : "normal ") +
                     (c.button == &pub_m_preview_quov::m_close ? "退出" : "打印并返回"));
        caller_->WindowState = c.state;
        flush();
        ASSERT_EQ(frame_->GetActiveSheet(), caller_);
        pub_s_report_quov r = record();
        r.pwin = caller_;
        QPointer<pub_w_report_preview_quov> w(open_preview(r));
        ASSERT_FALSE(w.isNull());
        ASSERT_EQ(frame_->GetActiveSheet(), w.data());
        pub_m_preview_quov& m = menu_of(w);
        const std::vector<QToolBar*> bars = m.toolbars();
        ASSERT_EQ(bars.size(), 1u);
        QWidget* button = bars[0]->widgetForAction((m.*c.button)->tool_action());
        ASSERT_NE(button, nullptr);
        support::click(button);
        flush();
        ASSERT_TRUE(w.isNull());
        EXPECT_EQ(frame_->GetActiveSheet(), caller_);
        EXPECT_EQ(caller_->WindowState(), c.state);
        EXPECT_TRUE(other->is_open());
    }
}

}  // namespace
