// The toolbar of the maintenance sheets: add, delete, save, refresh, preview, column set-up,
// close and approve shown, from left to right; "CONFIRM" reaches the sheet's ue_confirm.
#pragma once

#include "commands/uo_toolbar_quov.h"

class uo_sheet_toolbar_quov : public uo_toolbar_quov {
public:
    static constexpr std::string_view rt_class = "uo_sheet_toolbar_quov";
    uo_sheet_toolbar_quov(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};
