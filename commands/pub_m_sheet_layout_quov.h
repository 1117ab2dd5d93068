// The list menu of the query sheets: two visible items, "版面设计(&D)" (layout design) and
// "输出到EXCEL(&E)" (Excel export).
#pragma once

#include "commands/pub_m_sheet_command_quov.h"

class pub_m_sheet_layout_quov : public pub_m_sheet_command_quov {
public:
    pub_m_sheet_layout_quov();
};
