/*
 * Builds the maintenance sheets' toolbar by giving the shared strip its sheet layout.
 */
#include "commands/uo_sheet_toolbar_quov.h"

uo_sheet_toolbar_quov::uo_sheet_toolbar_quov(rt::Container* parent, std::string name)
    : uo_toolbar_quov(parent, std::move(name), Variant::Sheet) {}
