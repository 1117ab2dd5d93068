/*
 * Hands each module table, in array order, to the installer under kModuleTablesVersion with empty
 * flags, ignoring every return value.
 */
#include "shell/pub_f_create_table_quov.h"

#include "shell/module_ddl.h"
#include "shell/pub_f_create_dbobj_quov.h"

void pub_f_create_table_quov() {
    for (const ModuleTableDdl& t : kModuleTableDdl)
        pub_f_create_dbobj_quov("table", rt::String(t.table), rt::String(t.ddl),
                                rt::String(kModuleTablesVersion), "", "", "");
}
