// The main menu: three drop-downs whose leaves open the maintenance sheets, the queries and the
// import window. The frame and every module sheet carry their own copy; all copies act alike,
// since each leaf opens its window in the frame w_main_quov, never in the window whose menu was
// clicked.
#pragma once

#include <string>
#include <string_view>

#include "runtime/ui/menu.h"

class sp_m_frame : public rt::Menu {
public:
    // A leaf that opens a new sheet of `sheet_class` in the frame on every click, with `code` as
    // its string parameter, at window-list position 0. The result is not examined.
    class sheet_leaf : public rt::MenuItem {
    public:
        sheet_leaf(rt::MenuItem* parent, std::string name, const char* text, std::string_view sheet_class,
                   const char* code);
        long clicked() override;

    private:
        std::string_view sheet_class_;
        const char* code_;
    };

    // Opens the import window of the host's database edition as a window of its own.
    class m_import_quov_t : public rt::MenuItem {
    public:
        m_import_quov_t(rt::MenuItem* parent, std::string name);
        long clicked() override;
    };

    sp_m_frame();

    rt::MenuItem* m_bs;
    sheet_leaf* m_item;
    sheet_leaf* m_sup;
    sheet_leaf* m_fac;
    m_import_quov_t* m_import_quov;
    rt::MenuItem* m_yw;
    sheet_leaf* m_spjy;
    sheet_leaf* m_spin;
    rt::MenuItem* m_rp;
    sheet_leaf* m_rp_sz;
    sheet_leaf* m_rp_sp;
    sheet_leaf* m_rp_spin;
    sheet_leaf* m_rp_spzj;
    sheet_leaf* m_rp_sup;
    sheet_leaf* m_rp_wss;
    sheet_leaf* m_rp_yyzz;
};
