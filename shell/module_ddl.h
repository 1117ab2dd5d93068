// CREATE TABLE texts of the module's own tables and of the installer's bookkeeping table, written
// once in the server dialect (the SQL layer translates them for the embedded database).
#pragma once

#include <array>
#include <string_view>

struct ModuleTableDdl {
    std::string_view table;  // name as the catalogue knows it (the installer's object name)
    std::string_view ddl;    // complete statement, executed unchanged
};

// Version date under which the module's tables are recorded when they are created.
inline constexpr std::string_view kModuleTablesVersion = "2008-01-10";

// The installer's bookkeeping table: one version row per installed object.
inline constexpr std::string_view kDbObjVerInfoTable = "sys_t_dbobj_verinfo";
extern const std::string_view kDbObjVerInfoDdl;

// The nine module tables in the order they are installed.
extern const std::array<ModuleTableDdl, 9> kModuleTableDdl;
