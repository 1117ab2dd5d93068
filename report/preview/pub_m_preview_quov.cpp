#include "report/preview/pub_m_preview_quov.h"

#include <map>

#include "host/host_context.h"
#include "host/pub_w_print_options.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"

namespace preview {

namespace {

std::map<std::string, PreviewMenuFactory, std::less<>>& menus() {
    static std::map<std::string, PreviewMenuFactory, std::less<>> m;
    return m;
}

rt::MenuItem* item(rt::MenuItem* parent, const char* name, const char* text) {
    auto* i = new rt::MenuItem(parent, name);
    i->Text = rt::String(text);
    return i;
}

}  // namespace

void register_menu(std::string_view name, PreviewMenuFactory factory) {
    menus()[std::string(name)] = std::move(factory);
}

void register_menu_standin() {
    if (menus().count("pub_m_preview_quov")) return;
    register_menu("pub_m_preview_quov", [] { return std::make_unique<preview_menu_standin>(); });
}

std::unique_ptr<pub_m_preview_quov> create_menu(std::string_view name) {
    const auto it = menus().find(name);
    if (it == menus().end() || !it->second) return nullptr;
    return it->second();
}

preview_menu_standin::preview_menu_standin() {
    ms_report = item(this, "ms_report", "打印设置(&S)");
    m_print = item(ms_report, "m_print", "打印(&P)");
    m_prior = item(ms_report, "m_prior", "上一页(&U)");
    m_next = item(ms_report, "m_next", "下一页(&N)");
    m_pinprint = item(ms_report, "m_pinprint", "针打(&D)");
    m_close = item(ms_report, "m_close", "关闭(&C)");
    m_print->extend_event("clicked", [this] { print(); });
    m_prior->extend_event("clicked", [this] {
        if (i_dw) i_dw->ScrollPriorPage();
    });
    m_next->extend_event("clicked", [this] {
        if (i_dw) i_dw->ScrollNextPage();
    });
    m_pinprint->extend_event("clicked", [this] {
        if (lw_repwin) lw_repwin->wf_pinprint();
    });
    m_close->extend_event("clicked", [this] {
        if (lw_repwin) rt::Close(lw_repwin);
    });
}

int preview_menu_standin::print() {
    if (!i_dw) return -1;
    const long rows = lw_repwin && lw_repwin->dwc2 ? lw_repwin->dwc2->RowCount() : 0;
    if (rows > 500) {
        const std::string question = "当前需要打印的数据数量过多(" + std::to_string(rows) +
                                     "条数据), 打印时可能需要较长的时间和较多的打印纸。是否继续打印？";
        if (rt::MessageBox(gvar(*i_dw).apptitle.str(), question, rt::Icon::Question, rt::Buttons::YesNo, 1) !=
            1)
            return 0;
    }
    rt::app().message().DoubleParm = 0;
    QPointer<pub_w_print_options> options;
    rt::OpenWithParm(options, rt::PowerObjectRef(static_cast<QObject*>(i_dw.data())),
                     lw_repwin ? static_cast<rt::Window*>(lw_repwin.data()) : nullptr);
    if (rt::app().message().DoubleParm != 1) return 0;
    return i_dw->Print(true) == 1 ? 1 : -1;
}

}  // namespace preview
