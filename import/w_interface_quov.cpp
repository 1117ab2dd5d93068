/*
 * Binds each of the three window classes to one edition's statements (base, adv or std). Each
 * import function passes the mode and host table unchanged to the shared import_goods,
 * import_suppliers or import_receipts, which check the input, run the transaction and report the
 * outcome.
 */
#include "import/w_interface_quov.h"

#include "import/import_statements.h"

using import_quov::adv_edition;
using import_quov::base_edition;
using import_quov::std_edition;

void w_interface_quov::wf_import_iteminfo(const rt::String& as_type, const rt::String& as_table) {
    import_goods(base_edition(), as_type, as_table);
}
void w_interface_quov::wf_import_supcustinfo(const rt::String& as_type, const rt::String& as_table) {
    import_suppliers(base_edition(), as_type, as_table);
}
void w_interface_quov::wf_import_purchase(const rt::String& as_type, const rt::String& as_table) {
    import_receipts(base_edition(), as_type, as_table);
}

// w_interface_quov_adv overrides all three functions, so none of the base edition's statements run
// from this class.
void w_interface_quov_adv::wf_import_iteminfo(const rt::String& as_type, const rt::String& as_table) {
    import_goods(adv_edition(), as_type, as_table);
}
void w_interface_quov_adv::wf_import_supcustinfo(const rt::String& as_type, const rt::String& as_table) {
    import_suppliers(adv_edition(), as_type, as_table);
}
void w_interface_quov_adv::wf_import_purchase(const rt::String& as_type, const rt::String& as_table) {
    import_receipts(adv_edition(), as_type, as_table);
}

// w_interface_quov_std also overrides all three functions, so only std_edition's statements run
// from it.
void w_interface_quov_std::wf_import_iteminfo(const rt::String& as_type, const rt::String& as_table) {
    import_goods(std_edition(), as_type, as_table);
}
void w_interface_quov_std::wf_import_supcustinfo(const rt::String& as_type, const rt::String& as_table) {
    import_suppliers(std_edition(), as_type, as_table);
}
void w_interface_quov_std::wf_import_purchase(const rt::String& as_type, const rt::String& as_table) {
    import_receipts(std_edition(), as_type, as_table);
}
