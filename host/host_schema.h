// CREATE TABLE texts of the host application's tables that the module reads or writes, in the server
// dialect. The launcher creates them on the embedded database when they are missing; against a real
// server the host's own tables are used and nothing here runs.
//
// Only the columns the module relies on are certain. Every column type, width, key and default here
// is the stand-in's own choice where the module states none; widths of columns copied by the import
// into the module's tables match the widths of their targets. sa_t_operator_i.oper_pw is the
// stand-in's own column: the login window's password hash (host/password.h).
#pragma once

#include <array>
#include <string_view>

namespace host {

struct HostTableDdl {
    std::string_view table;
    std::string_view ddl;  // complete statement
};

// In creation order: system and operator tables, layout and print tables, stock documents, master
// data and pick lists, then the business tables that are only counted before a delete.
extern const std::array<HostTableDdl, 33> kHostTables;

}  // namespace host
