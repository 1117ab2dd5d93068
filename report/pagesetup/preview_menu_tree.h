// The item tree of the preview's menu: one drop-down "打印设置(&S)" whose 21 items give the
// preview its menu bar, its toolbar (the items with a picture) and the pop-up of a right click.
// This holds the tree as it stands when built: texts, hints, pictures, which entries and buttons
// show, ticks and gaps. The commands behind the items are added on top of it by
// pagesetup::pub_m_preview_quov, the class the preview gets.
#pragma once

#include "report/preview/pub_m_preview_quov.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/ui/dw_control.h"

namespace pagesetup {

class preview_menu_tree : public preview::pub_m_preview_quov {
public:
    preview_menu_tree();

    rt::MenuItem* ms_printandreturn = nullptr;
    rt::MenuItem* m_pinprint = nullptr;
    rt::MenuItem* ms_print = nullptr;
    rt::MenuItem* ms_preview = nullptr;
    rt::MenuItem* ms_saveas = nullptr;
    rt::MenuItem* m_1 = nullptr;
    rt::MenuItem* ms_filter = nullptr;
    rt::MenuItem* ms_sort = nullptr;
    rt::MenuItem* ms_sep = nullptr;  // "ms_-"
    rt::MenuItem* ms_firstpage = nullptr;
    rt::MenuItem* ms_previouspage = nullptr;
    rt::MenuItem* ms_nextpage = nullptr;
    rt::MenuItem* ms_lastpage = nullptr;
    rt::MenuItem* ms_sep1 = nullptr;  // "ms_-1"
    rt::MenuItem* ms_rulers = nullptr;
    rt::MenuItem* m_sep_i = nullptr;  // "m_-i"
    rt::MenuItem* ms_zoomin = nullptr;
    rt::MenuItem* ms_zoomout = nullptr;
    rt::MenuItem* m_100o = nullptr;   // "m_100%o"
    rt::MenuItem* ms_sep2 = nullptr;  // "ms_-2"
    rt::MenuItem* m_close = nullptr;
};

}  // namespace pagesetup
