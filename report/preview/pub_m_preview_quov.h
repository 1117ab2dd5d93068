// The preview's menu as the preview window sees it: the DataWindow its items act on (i_dw), the
// preview they reach (lw_repwin) and the drop-down ms_report that a right click pops up. Menus are
// made by name: the preview creates "pub_m_preview_quov" through the factory registered here; the
// real menu lives above this layer (report/pagesetup) and registers itself.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/ui/menu.h"

namespace rt {
class DataWindowControl;
}

namespace preview {

class pub_w_report_preview_quov;

class pub_m_preview_quov : public rt::Menu {
public:
    // Keeps `dw` as the DataWindow the items act on.
    virtual void mf_setrequestor(rt::DataWindowControl& dw) { i_dw = &dw; }
    QPointer<rt::DataWindowControl> i_dw;
    QPointer<pub_w_report_preview_quov> lw_repwin;
    // The drop-down "打印设置(&S)", popped up at the pointer by a right click on the report.
    rt::MenuItem* ms_report = nullptr;
};

using PreviewMenuFactory = std::function<std::unique_ptr<pub_m_preview_quov>()>;
// Registers the menu class `name`; a later registration under the same name replaces it.
void register_menu(std::string_view name, PreviewMenuFactory factory);
// A new menu of that class, or nullptr when none is registered.
std::unique_ptr<pub_m_preview_quov> create_menu(std::string_view name);

}  // namespace preview
