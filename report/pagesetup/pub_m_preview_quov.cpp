#include "report/pagesetup/pub_m_preview_quov.h"

#include <QPointer>
#include <functional>

#include "host/host_context.h"
#include "host/pub_w_print_options.h"
#include "report/preview/print_failure.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"

namespace pagesetup {

namespace global {
pagesetup::pub_m_preview_quov* pub_m_preview_quov = nullptr;
}  // namespace global

namespace {

void on_click(rt::MenuItem* item, std::function<void()> f) {
    item->extend_event("clicked", [f = std::move(f)] { f(); });
}

// The title of the application the menu's window belongs to (the current host context's while the
// menu is shown on no window).
std::string apptitle(const rt::Menu& m) {
    return (m.window() ? gvar(*m.window()) : gvar()).apptitle.str();
}

// Shows or hides an item's entry and its toolbar button together.
void show(rt::MenuItem* item, bool on) {
    item->Visible = on;
    item->ToolbarItemVisible = on;
}

}  // namespace

pub_m_preview_quov::pub_m_preview_quov() {
    global::pub_m_preview_quov = this;
    on_click(ms_printandreturn, [this] { print_and_return(); });
    on_click(m_pinprint, [this] { pinprint(); });
    on_click(ms_print, [this] { print(); });
    on_click(ms_preview, [this] { preview_switch(); });
    on_click(ms_saveas, [this] { save_as(); });
    on_click(m_1, [this] { page_setup(); });
    on_click(ms_filter, [this] { filter(); });
    on_click(ms_sort, [this] { sort(); });
    on_click(ms_firstpage, [this] {
        if (i_dw) i_dw->ScrollToRow(0);
    });
    on_click(ms_previouspage, [this] {
        if (i_dw) i_dw->ScrollPriorPage();
    });
    on_click(ms_nextpage, [this] {
        if (i_dw) i_dw->ScrollNextPage();
    });
    on_click(ms_lastpage, [this] {
        if (i_dw) i_dw->ScrollToRow(i_dw->RowCount() + 1);
    });
    on_click(ms_rulers, [this] { rulers(); });
    on_click(ms_zoomin, [this] { zoom_step(-20); });
    on_click(ms_zoomout, [this] { zoom_step(20); });
    on_click(m_100o, [this] { zoom_100(); });
    on_click(m_close, [this] { close(); });
}

pub_m_preview_quov::~pub_m_preview_quov() {
    // The global never names a menu that is gone.
    if (global::pub_m_preview_quov == this) global::pub_m_preview_quov = nullptr;
}

// ---- switch functions --------------------------------------------------------------------------------

void pub_m_preview_quov::mf_printable(bool ab_print) {
    ms_printandreturn->Enabled = ab_print;
    ms_print->Enabled = ab_print;
}

void pub_m_preview_quov::mf_setpreview(bool ab_preview) {
    ms_preview->Checked = ab_preview;
    if (i_dw) i_dw->Modify(ab_preview ? "DataWindow.Print.Preview=yes" : "DataWindow.Print.Preview=no");
    ms_rulers->Enabled = ab_preview;
    ms_zoomin->Enabled = ab_preview;
    ms_zoomout->Enabled = ab_preview;
}

void pub_m_preview_quov::mf_setfilter(const rt::String& as_filter) {
    show(ms_filter, true);
    is_filter = as_filter;
}

void pub_m_preview_quov::mf_setfilter(bool ab_switch) {
    show(ms_filter, ab_switch);
}

void pub_m_preview_quov::mf_setsort(const rt::String& as_sort) {
    show(ms_sort, true);
    is_sort = as_sort;
}

void pub_m_preview_quov::mf_setsort(bool ab_switch) {
    show(ms_sort, ab_switch);
}

void pub_m_preview_quov::mf_setsaveas(bool ab_switch) {
    show(ms_saveas, ab_switch);
}

// ---- commands ------------------------------------------------------------------------------------------

preview::pub_w_report_preview_quov* pub_m_preview_quov::parent_preview() const {
    if (auto* w = dynamic_cast<preview::pub_w_report_preview_quov*>(window())) return w;
    return lw_repwin.data();
}

std::string pub_m_preview_quov::print_warning_text(long rows) {
    return std::string("当前需要打印的数据数量过多(") + std::to_string(rows) + "条数据), 打印" +
           "时可能需要较长的时间和较多的打印纸。是否继续打印？\n\n  选择" +
           "<是>:继续打印.\t选择<否>:取消打印.\n\n  提示:您可以将数据过" +
           "滤或通过修改查询条件来减少数据打印的数量.";
}

bool pub_m_preview_quov::print_warning() {
    const long rows = lw_repwin && lw_repwin->dwc2 ? lw_repwin->dwc2->RowCount() : 0;
    if (rows <= kPrintWarningRows) return true;
    return rt::MessageBox(apptitle(*this), print_warning_text(rows), rt::Icon::Question, rt::Buttons::YesNo,
                          1) == 1;
}

void pub_m_preview_quov::print() {
    lw_repwin = parent_preview();
    if (!i_dw || !print_warning()) return;
    // A stale answer of an earlier window must not read as a request to print.
    rt::app().message().DoubleParm = 0;
    QPointer<pub_w_print_options> options;
    rt::OpenWithParm(options, rt::PowerObjectRef(static_cast<QObject*>(i_dw.data())), lw_repwin.data());
    if (rt::app().message().DoubleParm != 1 || !i_dw) return;
    // A job that did not print is told, as after print and return; the preview stays either way.
    const int answer = i_dw->Print(true);
    if (i_dw) preview::tell_print_outcome(apptitle(*this), *i_dw, answer);
}

void pub_m_preview_quov::print_and_return() {
    lw_repwin = parent_preview();
    if (!i_dw || !print_warning()) return;
    const int answer = i_dw->Print();
    // Nothing (or not all) was printed: the preview stays so that the user can try again. A job
    // the server holds is told before the preview goes.
    if (i_dw) preview::tell_print_outcome(apptitle(*this), *i_dw, answer);
    if (answer == -1) return;
    if (lw_repwin) rt::Close(lw_repwin);
}

void pub_m_preview_quov::pinprint() {
    lw_repwin = parent_preview();
    if (lw_repwin) lw_repwin->wf_pinprint();
}

void pub_m_preview_quov::preview_switch() {
    mf_setpreview(!ms_preview->Checked());
}

void pub_m_preview_quov::save_as() {
    if (!i_dw) return;
    rt::dw::DataWindow* ldwc = nullptr;
    i_dw->GetChild("rep_detail", ldwc);
    // A failure is told with its reason; a cancel is not one.
    if (ldwc && ldwc->SaveAs() != 1 && !ldwc->save_as_failure().empty())
        rt::MessageBox(apptitle(*this), ldwc->save_as_failure(), rt::Icon::StopSign);
}

void pub_m_preview_quov::page_setup() {
    preview::pub_w_report_preview_quov* w = parent_preview();
    if (!w) return;
    // By name: the dialog is a class of its own, registered beside this menu.
    QPointer<rt::Window> dialog;
    rt::OpenWithParm(dialog, rt::PowerObjectRef(static_cast<QObject*>(w)), "pub_w_report_page_set_quov", w);
}

void pub_m_preview_quov::filter() {
    if (!i_dw) return;
    const rt::String ls_null;  // null: the engine asks for the expression
    if (is_filter.is_null() || is_filter.str().empty()) {
        i_dw->SetFilter(ls_null);
        i_dw->Filter();
        i_dw->GroupCalc();
        return;
    }
    rt::dw::DataWindow* ldwc = nullptr;
    i_dw->GetChild(is_filter.str(), ldwc);
    if (!ldwc) {
        rt::MessageBox("Error, Please inform programmer", "Invalid report for filtering!");
        return;
    }
    ldwc->SetFilter(ls_null);
    ldwc->Filter();
    ldwc->GroupCalc();
}

void pub_m_preview_quov::sort() {
    if (!i_dw) return;
    const rt::String ls_null;
    if (is_sort.is_null() || is_sort.str().empty()) {
        i_dw->SetSort(ls_null);
        i_dw->Sort();
        i_dw->GroupCalc();
        return;
    }
    rt::dw::DataWindow* ldwc = nullptr;
    i_dw->GetChild(is_sort.str(), ldwc);
    if (!ldwc) {
        rt::MessageBox("Error, Please inform programmer", "Invalid report for sorting!");
        return;
    }
    ldwc->SetSort(ls_null);
    ldwc->Sort();
    ldwc->GroupCalc();
}

void pub_m_preview_quov::rulers() {
    // The tick is flipped first, so it always tells what was written last.
    const bool on = !ms_rulers->Checked();
    ms_rulers->Checked = on;
    if (i_dw) i_dw->Modify(on ? "DataWindow.Print.Preview.Rulers=yes" : "DataWindow.Print.Preview.Rulers=no");
}

void pub_m_preview_quov::zoom_step(long step) {
    if (!i_dw) return;
    const rt::String s_zoom(i_dw->Describe("DataWindow.Print.Preview.Zoom"));
    const long z = rt::fn::Integer(s_zoom).value_or(0);
    long zoom = z + step;
    if (step < 0 && zoom < 20) zoom = 20;
    i_dw->Modify("DataWindow.Print.Preview.Zoom=" + std::to_string(zoom));
}

void pub_m_preview_quov::zoom_100() {
    if (i_dw) i_dw->Modify("DataWindow.Print.Preview.Zoom=100");
}

void pub_m_preview_quov::close() {
    if (auto* w = window()) rt::Close(w);
}

}  // namespace pagesetup
