// The toolbar of the query sheets: refresh (the strip's default button, Enter), preview, column
// set-up and close (the cancel button, Esc) shown; "CONFIRM" reaches the sheet's ue_approve.
#pragma once

#include "commands/uo_toolbar_quov.h"

class uo_report_toolbar_quov : public uo_toolbar_quov {
public:
    static constexpr std::string_view rt_class = "uo_report_toolbar_quov";
    uo_report_toolbar_quov(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};
