/*
 * Builds the query sheets' toolbar by giving the shared strip its report layout.
 */
#include "commands/uo_report_toolbar_quov.h"

uo_report_toolbar_quov::uo_report_toolbar_quov(rt::Container* parent, std::string name)
    : uo_toolbar_quov(parent, std::move(name), Variant::Report) {}
