// A double for the preview's menu pub_m_preview_quov, for the preview's tests without the page
// set-up subsystem that builds the real one: 打印设置(&S) with 打印(&P), 上一页, 下一页, 针打(&D)
// and 关闭(&C), keeping the contract the preview relies on.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "host/host_context.h"
#include "host/pub_w_print_options.h"
#include "report/preview/pub_m_preview_quov.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"

namespace support {

class preview_menu_standin : public preview::pub_m_preview_quov {
public:
    preview_menu_standin() {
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
    rt::MenuItem* m_print = nullptr;
    rt::MenuItem* m_prior = nullptr;
    rt::MenuItem* m_next = nullptr;
    rt::MenuItem* m_pinprint = nullptr;
    rt::MenuItem* m_close = nullptr;

    // Prints i_dw: asks first above 500 body rows, then the print options; Print(true) when the
    // person chose to print. 1 printed, 0 not asked to, -1 the print failed.
    int print() {
        if (!i_dw) return -1;
        const long rows = lw_repwin && lw_repwin->dwc2 ? lw_repwin->dwc2->RowCount() : 0;
        if (rows > 500) {
            const std::string question = "当前需要打印的数据数量过多(" + std::to_string(rows) +
                                         "条数据), 打印时可能需要较长的时间和较多的打印纸。是否继续打印？";
            if (rt::MessageBox(gvar(*i_dw).apptitle.str(), question, rt::Icon::Question, rt::Buttons::YesNo,
                               1) != 1)
                return 0;
        }
        rt::app().message().DoubleParm = 0;
        QPointer<pub_w_print_options> options;
        rt::OpenWithParm(options, rt::PowerObjectRef(static_cast<QObject*>(i_dw.data())),
                         lw_repwin ? static_cast<rt::Window*>(lw_repwin.data()) : nullptr);
        if (rt::app().message().DoubleParm != 1) return 0;
        return i_dw->Print(true) == 1 ? 1 : -1;
    }

private:
    static rt::MenuItem* item(rt::MenuItem* parent, const char* name, const char* text) {
        auto* i = new rt::MenuItem(parent, name);
        i->Text = rt::String(text);
        return i;
    }
};

// Makes the double the preview's menu. The menus are registered for the whole process: a fixture
// that tests the real menu registers it after this, in every test.
inline void register_preview_menu_standin() {
    preview::register_menu("pub_m_preview_quov", [] { return std::make_unique<preview_menu_standin>(); });
}

}  // namespace support
