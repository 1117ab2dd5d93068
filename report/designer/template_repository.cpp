/*
 * Holds the SQL behind TemplateRepository and runs it on the repository's transaction sqlca_, with
 * every value passed as a bound argument. Column rows live in two tables. kColumnLayoutTable is
 * the one this code inserts into, counts, updates and deletes from; kHostColumnLayoutTable is only
 * read and deleted from. Title-level values sit in kHostMasterLayoutTable. Statement texts are
 * built once into function-local statics, and insert_row also keeps a prepared statement in
 * insert_ for reuse across calls. None of these methods commits, so the caller decides when a
 * group of statements becomes permanent or is rolled back.
 */
#include "report/designer/template_repository.h"

#include "runtime/value/strings.h"

namespace designer {

namespace {

// Built on first call and shared by every later call, like the other statement texts here.
const std::string& count_sql() {
    static const std::string sql = "SELECT count(*) FROM " + std::string(kColumnLayoutTable) +
                                   " WHERE main_name = ? AND template_name = ?";
    return sql;
}

const std::string& delete_sql() {
    static const std::string sql =
        "DELETE FROM " + std::string(kColumnLayoutTable) + " WHERE main_name = ? AND template_name = ?";
    return sql;
}

const std::string& insert_sql() {
    static const std::string sql =
        "INSERT INTO " + std::string(kColumnLayoutTable) +
        " (template_name, main_name, dw_name, title_label, column_code, head_name, head_code, print_flag, "
        "display_flag, order_no, masterdetail_flag, modify_flag, type_flag, x, y, width, height, font, "
        "fontsize, other_property, oper_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?)";
    return sql;
}

// order_no is a number column: a whole number goes as a number, anything else as the text it is
// (the database judges it).
rt::Value order_value(const rt::String& order_no) {
    // A null order number is bound as null.
    if (order_no.is_null()) return rt::Value(order_no);
    // When Long yields a number, for example for "12", the number is bound. Otherwise the text is
    // bound as it stands and the database decides what to do with it.
    if (auto n = rt::fn::Long(order_no)) return rt::Value(*n);
    return rt::Value(order_no);
}

std::string host_table(std::string_view t) {
    return std::string(t);
}

}  // namespace

int TemplateRepository::read_master_row(const rt::String& main_name, const rt::String& template_name,
                                        std::string_view code, MasterLayoutRow& row) {
    // title_code is lowered in the statement and code is compared as given, so code must be lower
    // case to match any row.
    static const std::string sql = "SELECT title_text, other_property, display_flag, print_flag FROM " +
                                   host_table(kHostMasterLayoutTable) +
                                   " WHERE main_name = ? AND template_name = ? AND lower(title_code) = ?";
    // The answer of select_into is passed on unchanged. The four members are the targets of the
    // selected columns in their listed order.
    return sqlca_.select_into(sql,
                              {rt::Value(main_name), rt::Value(template_name), rt::Value(std::string(code))},
                              {row.title_text, row.other_property, row.display_flag, row.print_flag});
}

namespace {

// The column rows of one template by `sql` (main name and template name its two arguments);
// `fetch` fetches the cursor's next row into a row's members.
template <class Fetch>
std::vector<sheets::ColumnLayoutRow> read_column_rows(rt::Transaction& t, const std::string& sql,
                                                      const rt::String& main_name,
                                                      const rt::String& template_name, Fetch fetch) {
    std::vector<sheets::ColumnLayoutRow> out;
    rt::Cursor cur(t, sql);
    // A cursor that fails to open gives an empty list, which the caller cannot tell apart from a
    // template without rows.
    if (cur.open({rt::Value(main_name), rt::Value(template_name)}) != 0) return out;
    while (true) {
        sheets::ColumnLayoutRow r;
        // Any nonzero fetch answer ends the loop, whether end of rows or error, so an error
        // part-way returns the rows read so far.
        if (fetch(cur, r) != 0) break;
        // Neither SELECT returns the main or template name, so both are filled in from the
        // arguments.
        r.main_name = main_name;
        r.template_name = template_name;
        out.push_back(std::move(r));
    }
    cur.close();
    return out;
}

}  // namespace

std::vector<sheets::ColumnLayoutRow> TemplateRepository::read_host_column_rows(
    const rt::String& main_name, const rt::String& template_name) {
    // dw_name is not selected from the host table, so these rows keep dw_name as a freshly built
    // row has it. DISTINCT removes only rows that are equal in every selected column.
    static const std::string sql =
        "SELECT DISTINCT column_code, head_name, head_code, print_flag, display_flag, masterdetail_flag, "
        "order_no, x, y, width, height, font, fontsize, other_property FROM " +
        host_table(kHostColumnLayoutTable) + " WHERE main_name = ? AND template_name = ?";
    return read_column_rows(
        sqlca_, sql, main_name, template_name, [](rt::Cursor& cur, sheets::ColumnLayoutRow& r) {
            return cur.fetch_into({r.column_code, r.head_name, r.head_code, r.print_flag, r.display_flag,
                                   r.masterdetail_flag, r.order_no, r.x, r.y, r.width, r.height, r.font,
                                   r.fontsize, r.other_property});
        });
}

std::vector<sheets::ColumnLayoutRow> TemplateRepository::read_module_column_rows(
    const rt::String& main_name, const rt::String& template_name) {
    // Only these eight columns are read. y, height, font, fontsize and the fragment stay as a
    // freshly built row has them.
    static const std::string sql =
        "SELECT DISTINCT dw_name, column_code, head_name, head_code, print_flag, display_flag, x, width "
        "FROM " +
        std::string(kColumnLayoutTable) + " WHERE main_name = ? AND template_name = ?";
    return read_column_rows(sqlca_, sql, main_name, template_name,
                            [](rt::Cursor& cur, sheets::ColumnLayoutRow& r) {
                                return cur.fetch_into({r.dw_name, r.column_code, r.head_name, r.head_code,
                                                       r.print_flag, r.display_flag, r.x, r.width});
                            });
}

int TemplateRepository::update_column_rows(const DesignerColumnSave& s, long& changed) {
    static const std::string with_heading =
        "UPDATE " + std::string(kColumnLayoutTable) +
        " SET x = ?, y = ?, width = ?, height = ?, font = ?, fontsize = ?, head_name = ?, other_property = ? "
        "WHERE main_name = ? AND template_name = ? AND dw_name = ? AND column_code = ?";
    static const std::string without_heading =
        "UPDATE " + std::string(kColumnLayoutTable) +
        " SET x = ?, y = ?, font = ?, fontsize = ?, width = ?, height = ?, other_property = ? "
        "WHERE main_name = ? AND template_name = ? AND dw_name = ? AND column_code = ?";
    int rc;
    // A null head_name selects the statement that leaves the stored heading alone; any non-null
    // value, the empty text included, overwrites it. The two statements list their columns in
    // different orders, and each argument list follows its own statement.
    if (!s.head_name.is_null()) {
        rc = sqlca_.execute(with_heading,
                            {rt::Value(s.x), rt::Value(s.y), rt::Value(s.width), rt::Value(s.height),
                             rt::Value(s.font), rt::Value(s.fontsize), rt::Value(s.head_name),
                             rt::Value(s.other_property), rt::Value(s.main_name), rt::Value(s.template_name),
                             rt::Value(s.dw_name), rt::Value(s.column_code)});
    } else {
        rc = sqlca_.execute(
            without_heading,
            {rt::Value(s.x), rt::Value(s.y), rt::Value(s.font), rt::Value(s.fontsize), rt::Value(s.width),
             rt::Value(s.height), rt::Value(s.other_property), rt::Value(s.main_name),
             rt::Value(s.template_name), rt::Value(s.dw_name), rt::Value(s.column_code)});
    }
    // changed is the number of rows the update hit, or 0 when it failed. A successful update that
    // matched no row also gives 0, which lets the caller notice a missing column row.
    changed = rc == 0 ? sqlca_.SQLNRows : 0;
    return rc;
}

int TemplateRepository::update_master_row(const rt::String& main_name, const rt::String& template_name,
                                          std::string_view code, bool title_text, const rt::String& value,
                                          long& changed) {
    static const std::string set_property =
        "UPDATE " + host_table(kHostMasterLayoutTable) +
        " SET other_property = ? WHERE main_name = ? AND template_name = ? "
        "AND lower(title_code) = ?";
    static const std::string set_title = "UPDATE " + host_table(kHostMasterLayoutTable) +
                                         " SET title_text = ? WHERE main_name = ? AND template_name = ? AND "
                                         "lower(title_code) = ?";
    // title_text chooses which single column receives value: title_text, or otherwise
    // other_property. The row is found through lower(title_code), like in read_master_row.
    const int rc = sqlca_.execute(
        title_text ? set_title : set_property,
        {rt::Value(value), rt::Value(main_name), rt::Value(template_name), rt::Value(std::string(code))});
    changed = rc == 0 ? sqlca_.SQLNRows : 0;
    return rc;
}

int TemplateRepository::delete_master_rows(const rt::String& main_name, const rt::String& template_name) {
    static const std::string sql =
        "DELETE FROM " + host_table(kHostMasterLayoutTable) + " WHERE main_name = ? AND template_name = ?";
    return sqlca_.execute(sql, {rt::Value(main_name), rt::Value(template_name)});
}

int TemplateRepository::delete_host_column_rows(const rt::String& main_name,
                                                const rt::String& template_name) {
    static const std::string sql =
        "DELETE FROM " + host_table(kHostColumnLayoutTable) + " WHERE main_name = ? AND template_name = ?";
    return sqlca_.execute(sql, {rt::Value(main_name), rt::Value(template_name)});
}

std::vector<rt::String> TemplateRepository::list_template_names(const rt::String& main_name) {
    static const std::string sql = "SELECT DISTINCT template_name FROM " +
                                   host_table(kHostMasterLayoutTable) + " WHERE ltrim(rtrim(main_name)) = ?";
    std::vector<rt::String> out;
    rt::Cursor cur(sqlca_, sql);
    if (cur.open({rt::Value(main_name)}) != 0) return out;
    rt::String name;
    while (cur.fetch_into({name}) == 0) out.push_back(name);
    cur.close();
    return out;
}

long TemplateRepository::count_rows(const rt::String& main_name, const rt::String& template_name) {
    // Starting from "0" and answering 0 on a failed select, or on a count Long cannot read, makes
    // a failure look like an empty template.
    rt::String count("0");
    if (sqlca_.select_into(count_sql(), {rt::Value(main_name), rt::Value(template_name)}, {count}) != 0)
        return 0;
    return rt::fn::Long(count).value_or(0);
}

int TemplateRepository::delete_template(const rt::String& main_name, const rt::String& template_name) {
    // Removes the template's rows from kColumnLayoutTable only. Rows of the host tables go through
    // delete_master_rows and delete_host_column_rows.
    return sqlca_.execute(delete_sql(), {rt::Value(main_name), rt::Value(template_name)});
}

int TemplateRepository::insert_row(const sheets::ColumnLayoutRow& r) {
    // The statement is prepared on the first call and then kept. If preparing fails, insert_ stays
    // invalid, the transaction's SQLCode is answered and the next call tries to prepare again.
    if (!insert_.valid()) {
        insert_ = sqlca_.prepare(insert_sql());
        if (!insert_.valid()) return static_cast<int>(sqlca_.SQLCode);
    }
    // The arguments follow the column list of insert_sql one for one; only order_no goes through
    // order_value.
    return insert_.execute({rt::Value(r.template_name),
                            rt::Value(r.main_name),
                            rt::Value(r.dw_name),
                            rt::Value(r.title_label),
                            rt::Value(r.column_code),
                            rt::Value(r.head_name),
                            rt::Value(r.head_code),
                            rt::Value(r.print_flag),
                            rt::Value(r.display_flag),
                            order_value(r.order_no),
                            rt::Value(r.masterdetail_flag),
                            rt::Value(r.modify_flag),
                            rt::Value(r.type_flag),
                            rt::Value(r.x),
                            rt::Value(r.y),
                            rt::Value(r.width),
                            rt::Value(r.height),
                            rt::Value(r.font),
                            rt::Value(r.fontsize),
                            rt::Value(r.other_property),
                            rt::Value(r.oper_id)});
}

}  // namespace designer
