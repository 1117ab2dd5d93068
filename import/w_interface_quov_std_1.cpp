/*
 * Binds the three import functions to older_edition's statements, passing the mode and host table
 * unchanged to the shared imports.
 */
#include "import/w_interface_quov_std_1.h"

#include "import/import_statements.h"

void w_interface_quov_std_1::wf_import_iteminfo(const rt::String& as_type, const rt::String& as_table) {
    import_goods(import_quov::older_edition(), as_type, as_table);
}
void w_interface_quov_std_1::wf_import_supcustinfo(const rt::String& as_type, const rt::String& as_table) {
    import_suppliers(import_quov::older_edition(), as_type, as_table);
}
void w_interface_quov_std_1::wf_import_purchase(const rt::String& as_type, const rt::String& as_table) {
    import_receipts(import_quov::older_edition(), as_type, as_table);
}
