#include "report/designer/template_repository.h"

#include "runtime/value/strings.h"

namespace designer {

namespace {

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
    if (order_no.is_null()) return rt::Value(order_no);
    if (auto n = rt::fn::Long(order_no)) return rt::Value(*n);
    return rt::Value(order_no);
}

}  // namespace

long TemplateRepository::count_rows(const rt::String& main_name, const rt::String& template_name) {
    rt::String count("0");
    if (sqlca_.select_into(count_sql(), {rt::Value(main_name), rt::Value(template_name)}, {count}) != 0)
        return 0;
    return rt::fn::Long(count).value_or(0);
}

int TemplateRepository::delete_template(const rt::String& main_name, const rt::String& template_name) {
    return sqlca_.execute(delete_sql(), {rt::Value(main_name), rt::Value(template_name)});
}

int TemplateRepository::insert_row(const sheets::ColumnLayoutRow& r) {
    if (!insert_.valid()) {
        insert_ = sqlca_.prepare(insert_sql());
        if (!insert_.valid()) return static_cast<int>(sqlca_.SQLCode);
    }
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
