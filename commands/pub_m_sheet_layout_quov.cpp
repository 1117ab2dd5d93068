/*
 * Builds the query sheets' list menu, with the layout items shown and the edit items hidden.
 */
#include "commands/pub_m_sheet_layout_quov.h"

pub_m_sheet_layout_quov::pub_m_sheet_layout_quov()
    : pub_m_sheet_command_quov("pub_m_sheet_layout_quov", false, true) {}
