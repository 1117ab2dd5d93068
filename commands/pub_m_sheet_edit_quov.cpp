/*
 * Builds the maintenance sheets' list menu, with the edit items shown and the layout items hidden.
 */
#include "commands/pub_m_sheet_edit_quov.h"

pub_m_sheet_edit_quov::pub_m_sheet_edit_quov()
    : pub_m_sheet_command_quov("pub_m_sheet_edit_quov", true, false) {}
