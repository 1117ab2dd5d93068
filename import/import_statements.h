// The statements of the imports from the host retail system's tables into the ledger tables, one
// set per edition of the host schema. Plain text builders without Qt: the window's import
// functions (import_run.h) choose the set, check the mode and the user's input, bind the values and
// run the statements in one transaction.
//
// Every set writes the same ledger tables (sp_t_item_info, sp_t_supcust_info,
// sp_t_yw_purchase_detail) with one DELETE (modes "all", "cls", "choose") and one INSERT … SELECT.
// The values a user picks or types are never part of a statement's text: mode "cls" binds one
// parameter, the class pattern, to each of its statements, mode "choose" two, the first and the
// last day. The host table name given to the goods and supplier statements is pasted into the
// text, so callers pass only one of the names in kHostTables.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace import_quov {

enum class Mode { New, All, Cls, Choose };

// "new", "all", "cls", "choose" (exact, lower case); nullopt for anything else.
std::optional<Mode> mode_from(std::string_view text);

// The host tables the window's buttons name: goods, suppliers, stock sheet headers.
inline constexpr std::array<std::string_view, 3> kHostTables = {"bi_t_item_info", "bi_t_supcust_info",
                                                                "ic_t_inout_store_master"};
bool is_host_table(std::string_view table);

// One import's statements. delete_sql is empty for mode "new".
struct ImportStatements {
    std::string delete_sql;
    std::string insert_sql;
    // The codes insert_sql would write into the ledger's key twice, in order: those its own rows
    // hold more than once and those the ledger holds already. Run after a failed INSERT, before
    // the rollback (so after the DELETE), with the INSERT's values bound, to name the clash for a
    // person. Empty where no such query is made.
    std::string clash_sql = {};
};

// The statements of one host schema edition. Goods know "new", "all", "cls"; suppliers "new",
// "all"; receipts "new", "all", "choose"; `table` is the host source table (a kHostTables name),
// which the adv edition does not use.
class Edition {
public:
    virtual ~Edition() = default;
    virtual ImportStatements goods(Mode mode, std::string_view table) const = 0;
    virtual ImportStatements suppliers(Mode mode, std::string_view table) const = 0;
    virtual ImportStatements receipts(Mode mode) const = 0;
};

// The base edition: goods and stock lines by code, goods' shelf life, supplier's second phone,
// lines' batch and production date.
const Edition& base_edition();
// The adv edition: host rows point at each other by internal ids; goods in bi_t_item_i with an
// extension row; receipts are the approved sheets numbered "PI…".
const Edition& adv_edition();
// The std edition: the base edition's tables without shelf life, mobile, batch and production
// date, and one goods row per sub-code in every mode.
const Edition& std_edition();
// The older schema of the separate window w_interface_quov_std_1: the std edition's columns with
// the base edition's goods conditions.
const Edition& older_edition();

}  // namespace import_quov
