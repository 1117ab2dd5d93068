// A host context over an in-memory database with the host tables, signed in as the
// administrator, and a spy sheet that logs every user event the toolbars and menus can reach.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "commands/uo_toolbar_quov.h"
#include "host/host_fixture.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"

// Every event name of the toolbar's code table and the menus' key table, and the toolbar's own
// event names that must never reach the parent.
inline const std::vector<std::string> kSpyEvents = {
    "ue_new",           "ue_delsheet",    "ue_save",
    "ue_close",         "ue_print",       "ue_print_only",
    "ue_confirm",       "ue_approve",     "ue_other1",
    "ue_other2",        "ue_other3",      "ue_other4",
    "ue_sheet",         "ue_formula",     "ue_addcolumn",
    "ue_detail",        "ue_refresh",     "ue_option",
    "ue_browse",        "ue_select",      "ue_preview",
    "ue_insert",        "ue_delete",      "ue_update",
    "ue_query",         "ue_filter",      "ue_sort",
    "ue_selectdate",    "ue_dw_saveas",   "ue_dw_to_excel",
    "ue_print_barcode", "ue_print_label", "ue_layout_design_quov",
};

// A sheet that declares every event above and logs each one that runs; it carries the toolbar
// that `make_toolbar` builds as its `uo_1`, placed as the sheets place it.
class spy_sheet : public rt::Sheet {
public:
    using ToolbarFactory = std::function<uo_toolbar_quov*(rt::Container*)>;
    explicit spy_sheet(const ToolbarFactory& make_toolbar = {}) {
        if (make_toolbar) {
            uo_1 = make_toolbar(this);
            uo_1->X = 37;
            uo_1->Y = 36;
        }
        for (const std::string& name : kSpyEvents) declare_event(name, [this, name] { log.push_back(name); });
    }
    uo_toolbar_quov* uo_1 = nullptr;
    std::vector<std::string> log;
};

template <class Toolbar>
spy_sheet::ToolbarFactory toolbar_of() {
    return [](rt::Container* w) -> uo_toolbar_quov* { return new Toolbar(w, "uo_1"); };
}

class CommandsTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        host_->gvar.apptitle = "食品安全台账";
        host_->gvar.operinfo.operid = "1001";
        host_->gvar.operinfo.operrole = "管理员";
    }

    // Opens a spy sheet as a window of its own (shown offscreen).
    spy_sheet* open_spy(const spy_sheet::ToolbarFactory& make_toolbar, const char* title = "商品档案") {
        auto* w = new spy_sheet(make_toolbar);
        w->Title = rt::String(title);
        EXPECT_EQ(rt::open_window(w, nullptr, nullptr, 0), 1);
        return w;
    }
};
