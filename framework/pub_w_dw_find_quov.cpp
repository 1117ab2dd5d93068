/*
 * Implements the find dialog declared in the header. The constructor builds the column list, the
 * four move buttons, the captions and the condition grid, hooks the buttons to wf_col_move and
 * registers the ue_ events by name. open() calls wf_open_init, which reads the target list and
 * fills the column list. The grid's controls pass item edits to wf_grid_itemchanged and row
 * buttons to wf_button. ue_statistic builds a search expression with wf_expression and runs Find
 * from il_currow. Every accepted value change sets il_currow back to 1.
 */
#include "framework/pub_w_dw_find_quov.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/uo_condition_toolbar_qv.h"
#include "host/host_context.h"
#include "host/pub_w_choose_code.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"

namespace framework {

namespace {

// A null string upper-cases to an empty std::string, so comparisons against type words fail
// instead of reading a null.
std::string upper(const rt::String& s) {
    return rt::fn::Upper(s).opt().value_or("");
}

// Integer and real column types: compared as numbers like decimals.
bool is_integer_type(const std::string& t) {
    return t == "LONG" || t == "ULONG" || t == "INT" || t == "REAL";
}

// "DEC" and "NUMBER" match as substrings, so a type text such as "DECIMAL(2)" counts, while the
// integer names must match exactly.
bool is_number_type(const std::string& t) {
    return rt::contains(t, "DEC") || rt::contains(t, "NUMBER") || is_integer_type(t);
}

// The operator codes of the grid's operator list.
constexpr std::array<std::string_view, 11> kOperators = {"=",    "<",        ">",     "<=",    ">=",   "<>",
                                                         "like", "not like", "like2", "like3", "like4"};

// Keys of the chooser: the first whose text occurs in the column's name (case-sensitive) decides
// the master-data table.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kChooserKeys = {{
    {"branch", "bi_t_branch_info"},
    {"supcust", "bi_t_supcust_info"},
    {"item", "bi_t_item_info"},
    {"coin", "bi_t_currency_info"},
    {"region", "bi_t_region_info"},
    {"trans", "sys_t_trans_code"},
    {"sup_name", "bi_t_supcust_info"},
    {"oper", "sa_t_operator_i"},
    {"cash", "pos_t_cashier"},
    {"unit_no", "bi_t_unit_info"},
    {"item_size", "bi_t_item_info"},
    {"product_area", "bi_t_item_info"},
}};

// The goods classes with their flag and display state as words; only classes marked for display
// are offered.
constexpr const char* kGoodsClassSelect =
    "select item_clsno, item_clsname, item_flag1 = ( CASE item_flag "
    " WHEN '2' then '品名'    WHEN '1' then '品牌'   ELSE '类别'   END ), display_flag1 = ( CASE "
    "display_flag "
    " WHEN '1' then '显示'  ELSE '不显示'   END ) from bi_t_item_cls where item_flag='0'";

// Zero-padded yyyy-mm-dd, e.g. year 1998, month 10, day 26 gives "1998-10-26", the same form
// wf_check_values asks for when a date is typed.
std::string date_text(const rt::Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

}  // namespace

// ---- controls ------------------------------------------------------------------------------------

find_column_list::find_column_list(pub_w_dw_find_quov* w, std::string name)
    : rt::DataWindowControl(w, std::move(name)), w_(w) {}

// A double-click outside any row (row below 1) is ignored; otherwise it acts as the ">" button,
// which copies the list's current row into the grid.
long find_column_list::doubleclicked(long, long, long row, const rt::DwObject&) {
    if (row < 1) return 0;
    w_->cb_3->click();
    return 0;
}

find_condition_grid::find_condition_grid(pub_w_dw_find_quov* w, std::string name)
    : uo_dw(w, std::move(name)), w_(w) {}

long find_condition_grid::clicked(long, long, long, const rt::DwObject&) {
    // Wherever the click lands on a row (a shown-only column, the button), that row becomes current.
    const std::string at = GetObjectAtPointer();
    if (at.empty()) return 0;
    // The pointer text carries the row number after a tab, e.g. "values\t3" scrolls to row 3;
    // without a tab, or with no positive number after it, the current row stays.
    const std::size_t tab = at.find('\t');
    if (tab == std::string::npos) return 0;
    const std::optional<std::int32_t> row = rt::fn::Long(rt::String(at.substr(tab + 1)));
    if (row && *row > 0) ScrollToRow(*row);
    return 0;
}

long find_condition_grid::doubleclicked(long, long, long row, const rt::DwObject&) {
    if (row < 1) return 0;
    // Removes the grid's current row (GetRow), not necessarily the row under the pointer.
    w_->wf_col_move("single_d", GetRow());
    return 0;
}

long find_condition_grid::buttonclicked(long row, long actionreturncode, const rt::DwObject& dwo) {
    // The base handling runs first; the row is then made current so that wf_button and a later "<"
    // both act on it.
    uo_dw::buttonclicked(row, actionreturncode, dwo);
    ScrollToRow(row);
    w_->wf_button(row);
    return 0;
}

long find_condition_grid::itemchanged(long row, const rt::DwObject& dwo, const std::string& typed) {
    // The window's answer is returned as is: 1 after it has cleared a refused value, 0 otherwise.
    return w_->wf_grid_itemchanged(row, dwo, typed);
}

// ---- the window ------------------------------------------------------------------------------------

pub_w_dw_find_quov::pub_w_dw_find_quov() {
    Title = rt::String("数据查找");
    Tag = rt::String("数据查找.Fixed");
    X = 617;
    Y = 668;
    Width = 2880;
    Height = 1184;

    uo_2 = new uo_condition_toolbar_qv(this, "uo_2");
    uo_2->place(1184, 940, 992, 128);

    dw_1 = new find_column_list(this, "dw_1");
    dw_1->place(23, 100, 690, 816);
    dw_1->SetDataObject("pub_dw_condition_pre_qv");
    dw_1->VScrollBar = true;
    dw_1->set_border(5);

    // The four move buttons share x 722 and one size; only y differs.
    const auto move_button = [this](const char* name, const char* text, long y) {
        auto* b = new rt::CommandButton(this, name);
        b->place(722, y, 155, 92);
        b->Text = rt::String(text);
        return b;
    };
    cb_3 = move_button("cb_3", ">(&P)", 188);
    cb_4 = move_button("cb_4", "<(&M)", 316);
    cb_5 = move_button("cb_5", ">>(&L)", 540);
    cb_6 = move_button("cb_6", "<<(&R)", 668);
    cb_3->extend_event("clicked", [this] {
        // Inserts before the grid's current row. Row 1 becomes 100, which wf_col_move treats as an
        // append unless the grid has 100 or more rows. With 3 rows: current row 2 inserts at 2,
        // current row 1 appends as row 4. No current row gives 0, which wf_col_move turns into 1.
        long r = dw_2->GetRow();
        if (r == 1) r = 100;
        wf_col_move("single_i", r);
    });
    // "<" ignores its row argument; single_d always deletes the grid's current row.
    cb_4->extend_event("clicked", [this] { wf_col_move("single_d", 1); });
    // 100 appends every column unless the grid already holds 100 or more rows, in which case they
    // go in before row 100.
    cb_5->extend_event("clicked", [this] { wf_col_move("all_i", 100); });
    cb_6->extend_event("clicked", [this] { wf_col_move("all_d", 1); });

    const auto caption = [this](const char* name, const char* text, long x) {
        auto* t = new rt::StaticText(this, name);
        t->place(x, 28, 425, 64);
        t->Text = rt::String(text);
        t->set_font(QStringLiteral("宋体"), -9, 400, rt::kGb2312);
        return t;
    };
    st_1 = caption("st_1", "可供选择的列名:", 27);
    st_2 = caption("st_2", "组合条件:", 891);

    dw_2 = new find_condition_grid(this, "dw_2");
    dw_2->place(891, 100, 1943, 816);
    dw_2->SetDataObject("pub_dw_condition_qv");

    // Tab order: the list, the grid, the button bar, then the move buttons.
    dw_1->TabOrder = 10;
    dw_2->TabOrder = 20;
    uo_2->TabOrder = 40;
    cb_3->TabOrder = 40;
    cb_4->TabOrder = 50;
    cb_5->TabOrder = 60;
    cb_6->TabOrder = 70;
    // Order 0 keeps the captions out of the tab sequence.
    st_1->TabOrder = 0;
    st_2->TabOrder = 0;

    // The handlers are reached by event name, which is how ue_ok and ue_apply run ue_statistic
    // through TriggerEvent. Overrides of the virtual handlers are reached the same way.
    declare_event("ue_ok", [this] { ue_ok(); });
    declare_event("ue_apply", [this] { ue_apply(); });
    declare_event("ue_statistic", [this] { ue_statistic(); });
    declare_event("ue_cancel", [this] { ue_cancel(); });
}

long pub_w_dw_find_quov::open() {
    w_response_qv::open();
    // Runs after the base open, and may close the dialog at once when no target was passed.
    wf_open_init();
    return 0;
}

void pub_w_dw_find_quov::wf_open_init() {
    // dw_name is a QPointer, so if the target is destroyed while the dialog is open it reads as
    // null, and ue_statistic and ue_cancel skip it.
    dw_name = rt::message().PowerObjectParm.object<rt::DataWindowControl>();
    if (!dw_name) {
        // Only code can open the dialog without a list: it closes without doing anything.
        rt::Close(this);
        return;
    }
    // Kept so ue_cancel can restore the target's filter.
    is_target_filter = rt::String(dw_name->Describe("datawindow.table.filter"));

    // The object names come tab-separated. The loop cuts one name per pass and stops when no tab
    // and only blanks remain. The last piece is trimmed, e.g. "a\tb\tc" yields "a", "b", "c".
    std::string ls_objects = dw_name->Describe("datawindow.objects");
    while (ls_objects.find('\t') != std::string::npos ||
           ls_objects.find_first_not_of(' ') != std::string::npos) {
        std::string ls_name;
        const std::size_t tab = ls_objects.find('\t');
        if (tab == std::string::npos) {
            ls_name = rt::fn::Trim(rt::String(ls_objects)).str();
            ls_objects.clear();
        } else {
            ls_name = ls_objects.substr(0, tab);
            ls_objects.erase(0, tab + 1);
        }
        // Only column objects are offered; labels, computed fields and other objects are passed
        // over.
        if (upper(rt::String(dw_name->Describe(ls_name + ".type"))) != "COLUMN") continue;
        // A column's header is the text of the object named "<column>_t". A header of "!" or one
        // starting with '@' keeps the column out of the list.
        const std::string ls_head = dw_name->Describe(rt::fn::Trim(rt::String(ls_name)).str() + "_t.text");
        const std::string ls_type = upper(rt::String(dw_name->Describe(ls_name + ".ColType")));
        if (ls_head == "!" || (!ls_head.empty() && ls_head.front() == '@')) continue;
        const long r = dw_1->InsertRow(0);
        dw_1->SetItem(r, "code", rt::Value(ls_name));
        dw_1->SetItem(r, "name", rt::Value(ls_head));
        dw_1->SetItem(r, "type", rt::Value(ls_type));
    }
    // The list is read-only, so it serves only for picking columns.
    dw_1->Modify("datawindow.readonly=yes");
}

void pub_w_dw_find_quov::wf_col_move(const std::string& as_type, long al_inserted) {
    if (al_inserted == 0) al_inserted = 1;
    static constexpr std::array<const char*, 8> kColumns = {"code", "name",     "values", "logic",
                                                            "type", "operator", "left",   "right"};
    const auto copy_row = [&](long from) {
        // An insert point beyond the last row becomes 0, which appends. For example, with 2 grid
        // rows and al_inserted 2, the first copy becomes row 2, al_inserted moves to 3, and the
        // next copy lands after it, so the list's order is kept.
        const long before = al_inserted > dw_2->RowCount() ? 0 : al_inserted;
        const long to = dw_2->InsertRow(before);
        if (to < 1) return;
        // Every condition column, including values, logic, operator and brackets, is taken from
        // the list row, so a new condition starts with whatever the list's data object holds
        // there.
        for (const char* c : kColumns) dw_2->SetItem(to, c, dw_1->GetItem(from, c));
        // The next copy goes below this one.
        if (before > 0) ++al_inserted;
    };
    if (as_type == "single_i") {
        const long r = dw_1->GetRow();
        if (r > 0) copy_row(r);
    } else if (as_type == "all_i") {
        const long n = dw_1->RowCount();
        for (long r = 1; r <= n; ++r) copy_row(r);
    } else if (as_type == "single_d") {
        const long r = dw_2->GetRow();
        if (r > 0) dw_2->DeleteRow(r);
    } else if (as_type == "all_d") {
        const long n = dw_2->RowCount();
        // Deleting row 1 once per original row empties the grid while the later rows shift up.
        for (long i = 0; i < n; ++i) dw_2->DeleteRow(1);
    }
}

// ---- search ----------------------------------------------------------------------------------------

std::string pub_w_dw_find_quov::wf_expression() {
    std::string filter_str;
    std::string connector;
    const auto cell = [this](long row, const char* column) {
        return gfunc(*this).pub_f_str2str(dw_2->GetItemString(row, column)).str();
    };
    for (long row = 1; row <= dw_2->RowCount(); ++row) {
        const std::string value = cell(row, "values");
        // A row without a value contributes nothing, not even its logic. For example, row 1 "a =
        // 1" with logic "and", an empty row 2, and row 3 "b = 2" give "a = 1 and b = 2".
        if (value.empty()) continue;
        std::string op = cell(row, "operator");
        const std::string code = cell(row, "code");
        const std::string type = upper(rt::String(cell(row, "type")));
        const std::string left = cell(row, "left");
        const std::string right = cell(row, "right");
        // Only the operator list's codes reach the expression.
        bool known = false;
        for (std::string_view o : kOperators) known = known || op == o;
        if (!known) op = "=";
        // Values stand between quotes escaped, so a picked name with a quote finds that name.
        const std::string quoted = "'" + rt::dw::escape_text(value) + "'";
        std::string term;
        const std::string lower_code = rt::fn::Lower(rt::String(code)).str();
        // The dictionary is consulted only for the two item-name codes. A non-empty answer, for a
        // column that is not number, date or datetime, turns the term into a pos() test of the
        // column against that text, and the chosen operator is not used.
        const std::string dict = lower_code == "item_name" || lower_code == "bi_t_item_info_item_name"
                                     ? gfunc(*this).pub_f_dict_search(rt::String(value)).opt().value_or("")
                                     : std::string();
        if (is_number_type(type)) {
            // A value that is no number is quoted, so the comparison fails instead of taking the
            // text as part of the expression.
            const bool number = rt::fn::IsNumber(rt::String(value)).value_or(false);
            // With code qty, operator ">" and value "5", this gives "qty > 5" wrapped in the row's
            // left and right bracket texts; value "abc" gives "qty > 'abc'".
            term = left + code + " " + op + " " + (number ? value : quoted) + right;
        } else if (rt::contains(type, "DATETIME")) {
            term = left + "STRING(DATE(" + code + ")) " + op + " STRING(DATE(" + quoted + "))" + right;
        } else if (rt::contains(type, "DATE")) {
            term = left + "STRING(" + code + ") " + op + " STRING(DATE(" + quoted + "))" + right;
        } else if (!dict.empty()) {
            term = left + "pos('" + rt::dw::escape_text(dict) + "', " + code + ")>0" + right;
        } else if (op == "like") {
            term = left + code + " like '%" + rt::dw::escape_text(value) + "%'" + right;
        } else if (op == "not like") {
            term = left + code + " not like '%" + rt::dw::escape_text(value) + "%'" + right;
        } else if (op == "like2") {
            term = left + code + " like '" + rt::dw::escape_text(value) + "%'" + right;
        } else if (op == "like3") {
            term = left + code + " like " + quoted + right;
        } else if (op == "like4") {
            term = left + code + " like '%" + rt::dw::escape_text(value) + "'" + right;
        } else {
            term = left + code + " " + op + " " + quoted + right;
        }
        if (filter_str.empty() && !term.empty())
            filter_str = term;
        else
            filter_str += " " + connector + " " + term;
        connector = cell(row, "logic");
    }
    return filter_str;
}

void pub_w_dw_find_quov::ue_statistic() {
    // AcceptText pushes the value still being edited through itemchanged first; if it is refused,
    // no search runs.
    if (dw_2->AcceptText() != 1) return;
    if (dw_2->RowCount() == 0 || !dw_name) return;
    const std::string filter_str = wf_expression();
    if (filter_str.empty()) return;
    dw_name->ScrollNextPage();
    const long last = dw_name->RowCount();
    // Find searches only from il_currow to the last row, so rows above il_currow are reached again
    // only after the search wraps.
    const long found = dw_name->Find(filter_str, il_currow, last);
    if (found > 0) {
        dw_name->SelectRow(0, false);
        dw_name->ScrollToRow(found);
        dw_name->SelectRow(found, true);
        // Wraps to the top after a match on the last row. For example, with 50 rows, a match at 50
        // restarts at 1 and a match at 12 continues at 13.
        il_currow = found == last ? 1 : found + 1;
    } else {
        // No match, or an expression that cannot be evaluated: the next search starts over.
        il_currow = 1;
    }
}

void pub_w_dw_find_quov::ue_ok() {
    TriggerEvent("ue_statistic");
    // The dialog closes whether or not a match was found.
    TriggerEvent("ue_close");
}

void pub_w_dw_find_quov::ue_apply() {
    TriggerEvent("ue_statistic");
}

void pub_w_dw_find_quov::ue_cancel() {
    if (dw_name) {
        const std::string& f = is_target_filter.str();
        // A saved filter of "?" or "!" is put back as an empty filter, and Filter is run again in
        // every case.
        dw_name->SetFilter(rt::String(f == "?" || f == "!" ? std::string() : f));
        dw_name->Filter();
    }
    TriggerEvent("ue_close");
}

// A null value passes for every type. "NUMBER" and the integer names are checked first, then any
// type containing "DATE" (DATETIME included), then "DEC"; all other types accept any text.
bool pub_w_dw_find_quov::wf_check_values(const rt::String& typed, const rt::String& ctype) {
    const std::string t = upper(ctype);
    const auto refuse = [this](const char* text) {
        rt::MessageBox(gvar(*this).appname.str(), text, rt::Icon::Information);
        return false;
    };
    if (rt::contains(t, "NUMBER") || is_integer_type(t)) {
        if (typed.is_null()) return true;
        if (!rt::fn::IsNumber(typed).value_or(false)) return refuse("请输入数字");
    } else if (rt::contains(t, "DATE")) {
        if (typed.is_null()) return true;
        if (!rt::fn::IsDate(typed).value_or(false))
            return refuse("请输入格式为yyyy-mm-dd(如:1998-10-26)的日期");
    } else if (rt::contains(t, "DEC")) {
        if (typed.is_null()) return true;
        if (!rt::fn::IsNumber(typed).value_or(false)) return refuse("请输入正确的数字");
    }
    return true;
}

// ---- value entry -------------------------------------------------------------------------------------

long pub_w_dw_find_quov::wf_grid_itemchanged(long row, const rt::DwObject& dwo, const std::string& typed) {
    if (dwo.name.empty() || row < 1) return 0;
    // Any edit in the grid restarts the next search at the target's first row.
    il_currow = 1;
    const rt::String ctype = gfunc(*this).pub_f_str2str(dw_2->GetItemString(row, "type"));
    const std::string column = upper(rt::String(dwo.name));
    const std::string title = gvar(*this).apptitle.str();
    if (column == "VALUES") {
        if (!wf_check_values(rt::String(typed), ctype)) {
            dw_2->SetItem(row, "values", rt::Value(""));
            return 1;
        }
        // "'" and "%" are refused for every column type, after the type check has passed.
        if (rt::contains(typed, "'") || rt::contains(typed, "%")) {
            rt::MessageBox(title, "系统保留字符,不能输入", rt::Icon::Information);
            dw_2->SetItem(row, "values", rt::Value(""));
            return 1;
        }
    } else if (column == "OPERATOR") {
        const std::string t = upper(ctype);
        const bool number_or_date = rt::contains(t, "NUMBER") || rt::contains(t, "DATE") ||
                                    rt::contains(t, "DEC") || is_integer_type(t);
        // The test is a substring match, so "not like" and like2 to like4 are also reset to "=" on
        // number and date columns.
        if (number_or_date && rt::contains(upper(rt::String(typed)), "LIKE")) {
            dw_2->SetItem(row, "operator", rt::Value("="));
            rt::MessageBox(title, "数字或日期型列名不能用模糊查询操作符", rt::Icon::Information);
            return 1;
        }
    }
    return 0;
}

void pub_w_dw_find_quov::wf_button(long row) {
    if (row < 1 || row > dw_2->RowCount()) return;
    const std::string name = gfunc(*this).pub_f_str2str(dw_2->GetItemString(row, "name")).str();
    const std::string code = gfunc(*this).pub_f_str2str(dw_2->GetItemString(row, "code")).str();
    const std::string type = upper(gfunc(*this).pub_f_str2str(dw_2->GetItemString(row, "type")));
    const std::string title = gvar(*this).apptitle.str();

    // Only DEC and NUMBER types get the number-entry aid. The integer type names fall through to
    // the date test and then to the chooser.
    if (rt::contains(type, "DEC") || rt::contains(type, "NUMBER")) {
        if (dw_2->uf_cal_reponse("values") == 1) il_currow = 1;
        return;
    }
    // The date picker is used when either the type or the column code contains DATE. It opens at
    // today, and a cancelled picker leaves the value as it was.
    if (rt::contains(type, "DATE") || rt::contains(upper(rt::String(code)), "DATE")) {
        const std::optional<rt::Date> picked = gfunc(*this).pub_f_getdate(rt::Clock::today());
        if (!picked) return;
        dw_2->SetItem(row, "values", rt::Value(date_text(*picked)));
        il_currow = 1;
        return;
    }

    std::string key, table;
    // The first key found in the code wins, in array order. For example, "branch_no" picks
    // bi_t_branch_info, and "item_clsno" picks key "item" with bi_t_item_info.
    for (const auto& [k, t] : kChooserKeys) {
        if (rt::contains(code, k)) {
            key = k;
            table = t;
            break;
        }
    }
    if (key.empty()) {
        rt::MessageBox(title, "当前条件不支持选择输入，请通过键盘输入条件！", rt::Icon::Information);
        return;
    }
    // Only one chooser may be open at a time.
    if (pub_w_choose_code::instance() != nullptr) {
        rt::MessageBox(title, "您已经打开[通用选择]界面，不可再次打开！", rt::Icon::Information);
        return;
    }
    if (key == "sup_name") key = "supcust";

    std::string select = "select * from " + table;
    std::string code_column, name_column, filter, modify;
    // The key is tested first, then the code's substrings. For example, oper uses
    // oper_id/oper_name and excludes role rows; "item_clsno" gets the goods-class query with
    // item_clsno/item_clsname; cash uses cashier_id/cashier_name; unit_no uses unit_name with no
    // name column; "branch_no" uses branch_no/branch_name.
    if (key == "oper") {
        select = "select * from " + table + " where oper_type <> '角色'";
        code_column = key + "_id";
        name_column = key + "_name";
    } else if (rt::contains(code, "cls")) {
        select = kGoodsClassSelect;
        code_column = key + "_clsno";
        name_column = key + "_clsname";
        filter = "display_flag1 = '显示'";
        modify = "item_flag1_t.text='标志' display_flag1_t.text='显示状态'";
    } else if (key == "cash") {
        code_column = key + "ier_id";
        name_column = key + "ier_name";
    } else if (rt::contains(code, "subno")) {
        code_column = key + "_subno";
        name_column = key + "_name";
    } else if (rt::contains(code, "trans_no")) {
        code_column = key + "_name";
        name_column = key + "name";
    } else if (rt::contains(code, "unit_no")) {
        code_column = "unit_name";
    } else if (rt::contains(code, "item_size")) {
        code_column = "item_size";
    } else if (rt::contains(code, "product_area")) {
        code_column = "product_area";
    } else if (rt::contains(code, "item_subname")) {
        code_column = "item_subname";
        name_column = "item_subname";
    } else {
        code_column = key + "_no";
        name_column = key + "_name";
    }

    const int rc = gfunc(*this).pub_f_choose_code(rt::String(name), rt::String("grid"), rt::String(select),
                                                  rt::String(code_column), rt::String(name_column),
                                                  rt::String("N"), rt::String(filter), rt::String(modify));
    // A cancelled chooser leaves the condition as it was.
    if (rc != 1) return;
    const std::string answer = rt::message().StringParm.opt().value_or("");
    std::string value = answer;
    // An answer holding "^" is split into pieces: a code containing "name" takes the second piece,
    // any other code the first. For example, "001^Main" gives "001" for branch_no and "Main" for
    // sup_name.
    if (rt::contains(answer, "^")) {
        const int piece = rt::contains(code, "name") ? 2 : 1;
        value = gfunc(*this).pub_f_xsubs(rt::String(answer), rt::String("^"), piece).opt().value_or("");
    }
    dw_2->SetItem(row, "values", rt::Value(value));
    il_currow = 1;
}

}  // namespace framework
