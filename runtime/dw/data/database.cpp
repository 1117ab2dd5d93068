// Retrieve and Update.
//
// Retrieve runs the definition's SELECT with its ":name" arguments turned into bound parameters;
// rows arrive in the database's order, then the definition's filter and sort apply.
//
// Update writes the rows' changes to the update table: first the rows of the Delete buffer, then
// the rows of the primary and filter buffers in row order (UPDATE for DataModified, INSERT for
// NewModified; New rows are left out). Rows are found by the key columns' original values (and by
// further columns as `updatewhere` asks), so an edited key still finds its row. Identity columns
// are never written; their values are read back after an INSERT. Statements are prepared once per
// text and reused. Every statement's status is left in the transaction. The first failure stops
// the update: nothing in the instance changes, the error event is raised and -1 returned. An UPDATE
// or DELETE that finds no row is a failure as well (someone else changed or deleted the row).
// A refusal of one of these statements names the field as the clerk sees it (clerk_name_of); the
// naming goes with these statements alone, never with the transaction they share.
#include <algorithm>
#include <string>
#include <string_view>

#include "runtime/dw/data/caches.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/rows.h"
#include "runtime/dw/model/definition.h"
#include "runtime/dw/model/property.h"
#include "runtime/sql/convert.h"
#include "runtime/sql/refusal_words.h"
#include "runtime/value/strings.h"

namespace rt::dw {

using detail::Row;

namespace {

bool ident_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool ident_char(char c) {
    return ident_start(c) || (c >= '0' && c <= '9') || c == '#' || c == '$';
}

// The SELECT with every ":name" of a known argument (outside quotes) replaced by "?", and for each
// "?" the index of its argument.
struct BoundSql {
    std::string sql;
    std::vector<std::size_t> args;
};

BoundSql bind_arguments(std::string_view text, const std::vector<Argument>& arguments) {
    BoundSql out;
    out.sql.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            while (j < text.size()) {
                if (text[j] == c) {
                    if (j + 1 < text.size() && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, text.size());
            out.sql.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        if (c == ':' && i + 1 < text.size() && ident_start(text[i + 1])) {
            std::size_t j = i + 1;
            while (j < text.size() && ident_char(text[j])) ++j;
            const std::string_view name = text.substr(i + 1, j - i - 1);
            auto it = std::find_if(arguments.begin(), arguments.end(),
                                   [&](const Argument& a) { return ascii_iequal(a.name, name); });
            if (it != arguments.end()) {
                out.sql.push_back('?');
                out.args.push_back(static_cast<std::size_t>(it - arguments.begin()));
                i = j;
                continue;
            }
        }
        out.sql.push_back(c);
        ++i;
    }
    return out;
}

ValueType argument_type(std::string_view type) {
    const std::string t = ascii_lower(type);
    if (t.starts_with("string")) return ValueType::String;
    if (t == "number" || t == "real" || t == "double") return ValueType::Double;
    if (t == "decimal") return ValueType::Decimal;
    if (t == "long" || t == "ulong") return ValueType::Long;
    if (t == "integer" || t == "int" || t == "uint") return ValueType::Integer;
    if (t == "date") return ValueType::Date;
    if (t == "datetime") return ValueType::DateTime;
    if (t == "time") return ValueType::Time;
    return ValueType::Any;
}

// The column's name in the update table ("table.col" → "col").
std::string db_column(const Column& c) {
    const std::string& db = c.dbname.empty() ? c.name : c.dbname;
    const auto dot = db.rfind('.');
    return dot == std::string::npos ? db : db.substr(dot + 1);
}

// Whether the column comes from the update table (joined tables' columns are never written).
bool of_update_table(const Column& c, std::string_view table) {
    const auto dot = c.dbname.rfind('.');
    if (dot == std::string::npos) return true;
    std::string_view t = std::string_view(c.dbname).substr(0, dot);
    if (const auto d2 = t.rfind('.'); d2 != std::string_view::npos) t = t.substr(d2 + 1);  // owner prefix
    std::string_view u = table;
    if (const auto d3 = u.rfind('.'); d3 != std::string_view::npos) u = u.substr(d3 + 1);
    return ascii_iequal(t, u);
}

// Whether two table names are one, an owner's prefix ("dbo.goods") aside.
bool same_table(std::string_view a, std::string_view b) {
    if (const auto dot = a.rfind('.'); dot != std::string_view::npos) a = a.substr(dot + 1);
    if (const auto dot = b.rfind('.'); dot != std::string_view::npos) b = b.substr(dot + 1);
    return ascii_iequal(a, b);
}

// Where an object sits in its band, in the definition's units.
struct Spot {
    long long left = 0, top = 0, right = 0, bottom = 0;
};

Spot spot_of(const Object& o) {
    const long long x = o.number("x"), y = o.number("y");
    return {x, y, x + o.number("width"), y + o.number("height")};
}

bool shown_plainly(const Object& o) {
    const Property* p = o.get("visible");
    return !p || p->expression || property_int(p->value, 1) != 0;
}

// A text object's text on one line, as a name in a sentence: without the colon a label ends with
// ("商品编码：" names 商品编码) and the blanks around it.
std::string one_line(const Object& o) {
    const Property* p = o.get("text");
    if (!p) return {};
    std::string text = p->value;
    std::erase_if(text, [](char ch) { return ch == '\r' || ch == '\n'; });
    for (bool cut = true; cut;) {
        cut = false;
        for (const std::string_view end : {" ", "\t", ":", "\xEF\xBC\x9A" /* ： */, "\xE3\x80\x80" /* 　 */})
            if (text.ends_with(end)) {
                text.erase(text.size() - end.size());
                cut = true;
            }
    }
    return std::string(rt::trim(text, " \t"));
}

// The label a form shows beside the edit of `column` when the column has no heading: a visible
// text object of the edit's band, either the nearest one on the edit's line that ends where the
// edit begins or further left, or else the nearest one above the edit, over part of its width,
// that ends where the edit begins or higher. A text with another column's edit between it and this
// one labels that other field, not this one. "" when the form shows no such label.
std::string label_beside(const Definition& def, int column) {
    const Object* edit = nullptr;
    for (const Object& o : def.objects())
        if (o.kind == ObjectKind::Column && o.column == column) {
            edit = &o;
            break;
        }
    if (!edit || !shown_plainly(*edit)) return {};
    const Spot e = spot_of(*edit);
    const auto same_band = [&](const Object& o) {
        return ascii_iequal(o.band, edit->band) && shown_plainly(o);
    };
    const auto across = [](const Spot& a, const Spot& b) { return a.top < b.bottom && b.top < a.bottom; };
    const auto along = [](const Spot& a, const Spot& b) { return a.left < b.right && b.left < a.right; };
    // Whether another column's edit stands in the stretch from `from` to the edit.
    const auto edit_between = [&](bool left, long long from) {
        for (const Object& o : def.objects()) {
            if (o.kind != ObjectKind::Column || &o == edit || !same_band(o)) continue;
            const Spot b = spot_of(o);
            if (left ? across(b, e) && b.left >= from && b.left < e.left
                     : along(b, e) && b.top >= from && b.top < e.top)
                return true;
        }
        return false;
    };
    for (const bool left : {true, false}) {
        const Object* nearest = nullptr;
        long long nearest_end = 0;
        for (const Object& o : def.objects()) {
            if (o.kind != ObjectKind::Text || !same_band(o) || one_line(o).empty()) continue;
            const Spot t = spot_of(o);
            const long long end = left ? t.right : t.bottom;
            if (left ? !across(t, e) || end > e.left : !along(t, e) || end > e.top) continue;
            if (!nearest || end > nearest_end) {
                nearest = &o;
                nearest_end = end;
            }
        }
        if (nearest && !edit_between(left, nearest_end)) return one_line(*nearest);
    }
    return {};
}

// How a window names a field of its update table to the clerk when the database refuses it:
// by the heading the window shows for it (its "<column>_t" text), else by the label beside the
// field, else not at all.
std::string clerk_name_of(const Definition& def, std::string_view refused_table, std::string_view column) {
    const std::string& update_table = def.table().update_table;
    if (!same_table(refused_table, update_table)) return {};
    for (int c = 1; c <= def.column_count(); ++c) {
        const Column& col = def.column(c);
        if (!of_update_table(col, update_table) || !ascii_iequal(db_column(col), column)) continue;
        if (const Object* o = def.heading_text(c)) {
            if (std::string shown = one_line(*o); !shown.empty()) return shown;
        }
        return label_beside(def, c);
    }
    return {};
}

}  // namespace

namespace {

// The sentence in front of the database's own text in the default error message: what was being
// done, and on which row.
std::string failed_action(const std::string& sql, long row) {
    const auto first = sql.find_first_not_of(" \t\r\n(");
    const std::string_view head =
        first == std::string::npos ? std::string_view() : std::string_view(sql).substr(first, 6);
    const std::string n = std::to_string(row);
    if (ascii_iequal(head, "select")) return "读取数据时数据库出错。";
    if (ascii_iequal(head, "insert")) return "保存第 " + n + " 行（新增）时数据库出错。";
    if (ascii_iequal(head, "update")) return "保存第 " + n + " 行（修改）时数据库出错。";
    if (ascii_iequal(head, "delete")) return "删除记录时数据库出错。";
    return "保存数据时数据库出错。";
}

}  // namespace

long DataWindow::raise_dberror(Transaction& t, const std::string& sql, Buffer b, long row) {
    const long code = t.SQLDBCode;
    const std::string text = t.SQLErrText;
    const int answer = events_.dberror ? events_.dberror(code, text, sql, b, row) : 0;
    if (answer == 0 && events_.show_error)
        events_.show_error("数据库错误", failed_action(sql, row) + "\n" + text);
    return -1;
}

// ---- retrieve -------------------------------------------------------------------------------------

namespace {

// The argument expressions of a report object's nest_arguments: (("'%'"),("today()")).
std::vector<std::string> nest_arguments(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        std::string arg;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '~' && i + 1 < text.size()) ++i;
            arg.push_back(text[i]);
        }
        out.push_back(std::move(arg));
    }
    return out;
}

}  // namespace

long DataWindow::retrieve_nested() {
    if (!txn_ || !txn_->connected()) return -1;
    long rc = 1;
    std::vector<std::string> names;
    for (const Object& o : def_.objects())
        if (o.kind == ObjectKind::Report && !o.name.empty()) names.push_back(o.name);
    for (const std::string& name : names) {
        const Object* o = def_.object(name);
        DataWindow* c = child(name);
        if (!o || !c || c->def_.table().retrieve.empty()) continue;
        std::vector<Value> args;
        for (const std::string& e : nest_arguments(o->props.value("nest_arguments"))) {
            auto v = Evaluate(e, 0);
            args.push_back(v ? *v : Value());
        }
        c->SetTransObject(*txn_);
        if (c->Retrieve(std::span<const Value>(args)) < 0) rc = -1;
    }
    return rc;
}

long DataWindow::Retrieve(std::span<const Value> args) {
    // A composite has no rows of its own: its nested reports with a data source retrieve.
    if (!def_.empty() && def_.processing() == 5) return retrieve_nested();
    if (def_.empty() || def_.table().retrieve.empty()) return -1;  // nothing to retrieve from
    if (!txn_ || !txn_->connected()) return -1;
    const int start = events_.retrievestart ? events_.retrievestart() : 0;
    if (start == 1) return -1;

    const Table& table = def_.table();
    const BoundSql bound = bind_arguments(table.retrieve, table.arguments);
    std::vector<Value> params;
    params.reserve(bound.args.size());
    for (std::size_t a : bound.args) {
        const ValueType t = argument_type(table.arguments[a].type);
        if (a >= args.size()) {
            params.push_back(Value::null(t == ValueType::Any ? ValueType::String : t));
            continue;
        }
        const Value& v = args[a];
        if (t == ValueType::Any || v.type() == t) {
            params.push_back(v);
        } else if (v.is_null()) {
            params.push_back(Value::null(t));
        } else {
            params.push_back(sql::coerce(v, t));
        }
    }

    if (!statements_) statements_ = std::make_unique<StatementCache>();
    Statement* st = statements_->run(*txn_, bound.sql, params);
    if (!st) return raise_dberror(*txn_, table.retrieve, Buffer::Primary, 0);

    if (start != 2) {
        store_->primary.clear();
        store_->filter.clear();
        store_->deleted.clear();
        for (DataWindow* dw : store_->members) dw->edit_ = Edit{};
        // The list of a large list gone, when there is one, takes the rows without growing.
        if (std::vector<std::unique_ptr<detail::Row>> spare = detail::take_row_list();
            spare.capacity() > store_->primary.capacity())
            store_->primary.swap(spare);
        else
            detail::leave_row_list(spare);
    }
    const int ncols = def_.column_count();
    const int nres = std::min(st->column_count(), ncols);
    std::vector<ValueType> types;
    types.reserve(static_cast<std::size_t>(ncols));
    for (int c = 1; c <= ncols; ++c) types.push_back(def_.column(c).value_type());

    RowList& primary = store_->primary;
    long fetched = 0;
    // Each row's items are packed straight into the row's own block; only items of kinds the
    // statement cannot hand over as they are go through a Value.
    detail::CellsBuilder cells(static_cast<std::size_t>(ncols));
    for (int c = nres; c < ncols; ++c)
        cells.set(static_cast<std::size_t>(c), Value::null(types[static_cast<std::size_t>(c)]));
    const std::span<const ValueType> read_types(types.data(), static_cast<std::size_t>(nres));
    std::vector<sql::Item> items(read_types.size());
    while (st->next()) {
        st->read_row(read_types, items);
        for (std::size_t i = cells.set_items(read_types, items); i < items.size();
             i = cells.set_items(read_types, items, i + 1))
            cells.set(i, st->get(static_cast<int>(i), types[i]));
        primary.push_back(cells.build_row());
        ++fetched;
    }
    if (txn_->SQLCode < 0) {
        touch();
        sync_current();
        return raise_dberror(*txn_, table.retrieve, Buffer::Primary, 0);
    }
    // A list much smaller than the room it took leaves that room for a larger one.
    if (primary.capacity() > 4 * primary.size() && primary.capacity() >= 4096) {
        RowList fitted;
        fitted.reserve(primary.size());
        for (auto& r : primary) fitted.push_back(std::move(r));
        primary.swap(fitted);
        detail::leave_row_list(fitted);
    }
    // The rows are announced in their final order: what looks at them then must see that order.
    apply_filter();
    apply_sort();
    touch();
    txn_->SQLCode = 0;
    txn_->SQLNRows = fetched;
    for (DataWindow* dw : store_->members) dw->current_ = 0;
    sync_current();
    if (events_.retrieveend) events_.retrieveend(RowCount());
    return RowCount();
}

// ---- update ------------------------------------------------------------------------------------------

int DataWindow::Update(bool accept, bool resetflags) {
    if (accept && AcceptText() < 0) return -1;
    if (def_.empty() || !txn_ || !txn_->connected()) return -1;
    const Table& table = def_.table();
    if (table.update_table.empty()) return -1;
    if (events_.updatestart && events_.updatestart() == 1) return -1;

    const int ncols = def_.column_count();
    std::vector<int> writable, keys, where_extra;
    int identity = 0;
    for (int c = 1; c <= ncols; ++c) {
        const Column& col = def_.column(c);
        if (col.kind == ColumnType::Blob) continue;  // pictures go through UPDATEBLOB
        const bool own = of_update_table(col, table.update_table);
        if (col.identity && own && identity == 0) identity = c;
        if (col.key && own) keys.push_back(c);
        if (col.updatable && own && !col.identity) writable.push_back(c);
        if (col.updatable && own && !col.key && col.updatewhereclause) where_extra.push_back(c);
    }
    const std::string& ut = table.update_table;
    const std::string mode = table.updatewhere.empty() ? "0" : table.updatewhere;

    Transaction& t = *txn_;
    if (!statements_) statements_ = std::make_unique<StatementCache>();
    // A refusal of one of this window's statements names the field as the window shows it to
    // the clerk. Only these statements: whatever runs on the transaction meanwhile (in the
    // window's events, or another window's) names no field of this one.
    const sql::FieldHeading named = [this](std::string_view refused_table, std::string_view column) {
        return clerk_name_of(def_, refused_table, column);
    };
    // Callers judge the save by the status left in the transaction: an update with nothing to
    // write must not leave the status of whatever ran before it.
    t.SQLCode = 0;
    t.SQLNRows = 0;
    t.SQLDBCode = 0;
    t.SQLErrText.clear();

    // Runs one statement; false (error event raised) when it fails or, where a row was expected,
    // changes none.
    auto run = [&](const std::string& sql, const std::vector<Value>& params, bool expect_row, Buffer b,
                   long row) -> bool {
        if (!statements_->run(t, sql, params, named)) {
            raise_dberror(t, sql, b, row);
            return false;
        }
        if (expect_row && t.SQLNRows == 0) {
            t.SQLCode = -1;
            t.SQLDBCode = 0;
            t.SQLErrText = "读取之后这一行已被修改或删除：表 " + ut + " 中已没有与读取时相同的行";
            raise_dberror(t, sql, b, row);
            return false;
        }
        return true;
    };

    auto where = [&](const Row& r, std::string& sql, std::vector<Value>& params) {
        std::vector<int> cols = keys;
        if (mode == "1") {
            cols.insert(cols.end(), where_extra.begin(), where_extra.end());
        } else if (mode == "2") {
            for (int c : where_extra)
                if (r.modified(c)) cols.push_back(c);
        }
        sql += " WHERE ";
        bool first = true;
        for (int c : cols) {
            if (!first) sql += " AND ";
            first = false;
            const Value v = r.original(c);
            sql += db_column(def_.column(c));
            if (v.is_null()) {
                sql += " IS NULL";
            } else {
                sql += " = ?";
                params.push_back(v);
            }
        }
    };

    const bool need_keys = !store_->deleted.empty() || ModifiedCount() > 0;
    if (need_keys && keys.empty()) {
        t.SQLCode = -1;
        t.SQLDBCode = 0;
        t.SQLErrText = "数据窗口 " + def_.dataobject() + " 没有可用来找到各行的关键列";
        raise_dberror(t, "", Buffer::Primary, 0);
        return -1;
    }

    long inserted = 0, updated = 0, deleted = 0;
    std::vector<std::pair<Row*, Value>> identities;

    for (std::size_t i = 0; i < store_->deleted.size(); ++i) {
        const Row& r = *store_->deleted[i];
        if (r.is_new) continue;
        std::string sql = "DELETE FROM " + ut;
        std::vector<Value> params;
        where(r, sql, params);
        if (!run(sql, params, true, Buffer::Delete, static_cast<long>(i + 1))) return -1;
        ++deleted;
    }

    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        RowList& list = rows(b);
        for (std::size_t i = 0; i < list.size(); ++i) {
            Row& r = *list[i];
            const RowStatus s = r.status();
            if (s == RowStatus::DataModified) {
                std::string sql = "UPDATE " + ut + " SET ";
                std::vector<Value> params;
                bool any = false;
                for (int c : writable) {
                    if (!r.modified(c)) continue;
                    if (any) sql += ", ";
                    any = true;
                    sql += db_column(def_.column(c)) + " = ?";
                    params.push_back(r.item(c));
                }
                if (!any) continue;  // only display columns of joined tables changed
                where(r, sql, params);
                if (!run(sql, params, true, b, static_cast<long>(i + 1))) return -1;
                ++updated;
            } else if (s == RowStatus::NewModified) {
                std::string cols, marks;
                std::vector<Value> params;
                for (int c : writable) {
                    const Value v = r.item(c);
                    // Columns never given a value are left to the table's defaults.
                    if (v.is_null() && !r.modified(c)) continue;
                    if (!cols.empty()) {
                        cols += ", ";
                        marks += ", ";
                    }
                    cols += db_column(def_.column(c));
                    marks += "?";
                    params.push_back(v);
                }
                const std::string sql = cols.empty()
                                            ? "INSERT INTO " + ut + " DEFAULT VALUES"
                                            : "INSERT INTO " + ut + " (" + cols + ") VALUES (" + marks + ")";
                if (!run(sql, params, false, b, static_cast<long>(i + 1))) return -1;
                if (identity) {
                    const long code = t.SQLCode, nrows = t.SQLNRows;
                    auto id = t.last_insert_id();
                    t.SQLCode = code;
                    t.SQLNRows = nrows;
                    if (id) {
                        Value v = sql::coerce(Value(static_cast<std::int32_t>(*id)),
                                              def_.column(identity).value_type());
                        identities.emplace_back(&r, std::move(v));
                    }
                }
                ++inserted;
            }
        }
    }

    // Everything was written: now the rows take the new state.
    for (auto& [r, v] : identities) {
        const auto i = static_cast<std::size_t>(identity - 1);
        r->set_item(identity, v);
        if (r->changes) r->changes->original.set(i, v);
    }
    if (resetflags) {
        for (Buffer b : {Buffer::Primary, Buffer::Filter})
            for (auto& r : rows(b)) {
                r->is_new = false;
                r->clear_changes();
            }
        store_->deleted.clear();
    }
    touch();
    if (events_.updateend) events_.updateend(inserted, updated, deleted);
    return 1;
}

}  // namespace rt::dw
