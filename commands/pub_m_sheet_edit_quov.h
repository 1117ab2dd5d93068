// The list menu of the maintenance sheets: one visible item, "查找(&F)" (find, Ctrl+F).
#pragma once

#include "commands/pub_m_sheet_command_quov.h"

class pub_m_sheet_edit_quov : public pub_m_sheet_command_quov {
public:
    pub_m_sheet_edit_quov();
};
