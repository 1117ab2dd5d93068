#include "host/f_export_excel.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "host/host_context.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"

namespace host {
namespace {

struct ShownColumn {
    int number = 0;
    long x = 0;
    bool numeric = false;
    std::string picture;  // Excel number format, "" for none
};

bool numeric_kind(rt::dw::ColumnType k) {
    using K = rt::dw::ColumnType;
    return k == K::Int || k == K::Long || k == K::ULong || k == K::Number || k == K::Decimal || k == K::Real;
}

// A number picture that reads the same in Excel ("#,##0.00", "0.00%", "#,##0;(#,##0)").
bool excel_number_picture(const std::string& p) {
    if (p.empty()) return false;
    return std::all_of(p.begin(), p.end(), [](char c) {
        return std::string_view("#0,.%;-() ").find(c) != std::string_view::npos;
    });
}

std::vector<ShownColumn> shown_columns(const rt::dw::DataWindow& dw) {
    std::vector<ShownColumn> cols;
    const rt::dw::Definition& def = dw.definition();
    for (int c = 1; c <= def.column_count(); ++c) {
        const std::string& name = def.column(c).name;
        const rt::dw::Object* o = def.object(name);
        if (!o || o->kind != rt::dw::ObjectKind::Column) continue;  // no column object: not on screen
        if (dw.Describe(name + ".visible") == "0") continue;
        ShownColumn s;
        s.number = c;
        s.x = std::atol(dw.Describe(name + ".x").c_str());
        const bool coded = dw.Describe(name + ".dddw.name") != "?" &&
                           !dw.Describe(name + ".dddw.name").empty() &&
                           dw.Describe(name + ".dddw.name") != "!";
        const std::string codetable = dw.Describe(name + ".edit.codetable");
        const std::string values = dw.Describe(name + ".values");
        s.numeric = numeric_kind(def.column(c).kind) && !coded && codetable != "yes" &&
                    (values.empty() || values == "?" || values == "!");
        const std::string format = dw.Describe(name + ".format");
        if (s.numeric && excel_number_picture(format)) s.picture = format;
        cols.push_back(s);
    }
    std::stable_sort(cols.begin(), cols.end(),
                     [](const ShownColumn& a, const ShownColumn& b) { return a.x < b.x; });
    return cols;
}

}  // namespace

int export_excel(const rt::dw::DataWindow& dw, const std::string& path) {
    if (path.empty()) return -1;
    const std::vector<ShownColumn> cols = shown_columns(dw);
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb) return -1;
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    std::vector<lxw_format*> formats;
    for (const ShownColumn& c : cols) {
        lxw_format* f = nullptr;
        if (!c.picture.empty()) {
            f = workbook_add_format(wb);
            format_set_num_format(f, c.picture.c_str());
        }
        formats.push_back(f);
    }
    bool ok = ws != nullptr;
    for (size_t i = 0; ok && i < cols.size(); ++i)
        ok = worksheet_write_string(ws, 0, static_cast<lxw_col_t>(i), dw.heading(cols[i].number).c_str(),
                                    bold) == LXW_NO_ERROR;
    for (long r = 1; ok && r <= dw.RowCount(); ++r) {
        for (size_t i = 0; ok && i < cols.size(); ++i) {
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(i);
            const rt::Value v = dw.GetItem(r, cols[i].number);
            if (v.is_null()) continue;
            if (cols[i].numeric) {
                ok = worksheet_write_number(ws, row, col, v.to_double().value_or(0), formats[i]) ==
                     LXW_NO_ERROR;
            } else {
                const std::string text = dw.cell_text(r, cols[i].number, true);
                if (!text.empty())
                    ok = worksheet_write_string(ws, row, col, text.c_str(), nullptr) == LXW_NO_ERROR;
            }
        }
    }
    const lxw_error closed = workbook_close(wb);
    return ok && closed == LXW_NO_ERROR ? 1 : -1;
}

}  // namespace host

int f_export_excel(const rt::dw::DataWindow& dw) {
    host::Context& h = host::Context::current();
    std::string suggested = dw.DataObject().empty() ? std::string("export") : dw.DataObject();
    suggested += ".xlsx";
    const auto choice =
        h.app.dialogs().GetFileSaveName("输出到EXCEL", "Excel 文件 (*.xlsx),*.xlsx", suggested);
    if (!choice || choice->path.empty()) return 0;
    std::string path = choice->path;
    const auto ends_with_xlsx = [](const std::string& p) {
        if (p.size() < 5) return false;
        std::string tail = p.substr(p.size() - 5);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return tail == ".xlsx";
    };
    if (!ends_with_xlsx(path)) path += ".xlsx";
    if (host::export_excel(dw, path) == 1) return 1;
    h.app.dialogs().MessageBox(h.gvar.apptitle.str(), "无法写入文件：" + path, rt::Icon::StopSign,
                               rt::Buttons::OK, 1);
    return -1;
}
