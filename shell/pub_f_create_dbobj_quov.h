// The database object installer: installs one table, index, procedure, trigger or view on the
// host's connection and keeps one version row per installed object in sys_t_dbobj_verinfo, a
// table it creates itself the first time it needs it.
//
// Tables and indexes are only ever created, once, when absent. Procedures, triggers and views are
// created when absent and rebuilt (drop, then create) whenever the caller's version is newer than
// the recorded one or no version is recorded.
//
// Every statement runs on the sqlca of the current host context. Each successful step is committed
// straight away, together with anything else pending on the connection, and there is no rollback:
// run it while the connection is otherwise idle, as the frame does when it opens.
#pragma once

#include "runtime/value/value.h"

// as_objtype  "table", "index", "procedure", "trigger" or "view", exactly (lower case)
// as_objid    the name to look for in the database's catalogue (an index by its own name); it
//             comes from the program itself, not from a user
// as_objsql   the CREATE statement, run as given
// as_newver   version of the definition as a date text ("2008-01-10"); recorded as that day at
//             midnight (a text that is no date counts as 1900-01-01)
// as_flag1..3 reserved, never read
//
// Returns 1 when the object was created or replaced and its version row written; 0 when there is
// nothing to do (table or index present, or procedure, trigger or view present with a recorded
// version not older than as_newver); -1 otherwise: bad arguments (nothing run, nothing shown); a
// failing statement (a beep, then "数据库升级失败！", a line break, "错误信息：" and the
// connection's error text, under gvar.apptitle); or an unreadable version row in an existing
// bookkeeping table (nothing shown).
int pub_f_create_dbobj_quov(const rt::String& as_objtype, const rt::String& as_objid,
                            const rt::String& as_objsql, const rt::String& as_newver,
                            const rt::String& as_flag1, const rt::String& as_flag2,
                            const rt::String& as_flag3);
