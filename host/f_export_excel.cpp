#include "host/f_export_excel.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "host/host_context.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/xlsx_cells.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"

namespace host {
namespace {

struct ShownColumn {
    int number = 0;
    long x = 0;
    // How its values are written; Text for a column shown through a code table or drop-down,
    // whose cells hold the text the list shows.
    rt::dw::SheetColumn cell;
};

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
        const bool shown_as_text =
            coded || codetable == "yes" || !(values.empty() || values == "?" || values == "!");
        if (!shown_as_text) s.cell = rt::dw::sheet_column(def.column(c), dw.Describe(name + ".format"), true);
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
    rt::dw::XlsxCells cells(wb);
    bool ok = ws != nullptr;
    for (size_t i = 0; ok && i < cols.size(); ++i)
        ok = cells.write_text(ws, 0, static_cast<lxw_col_t>(i), dw.heading(cols[i].number), bold) ==
             LXW_NO_ERROR;
    for (long r = 1; ok && r <= dw.RowCount(); ++r) {
        for (size_t i = 0; ok && i < cols.size(); ++i) {
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(i);
            if (cols[i].cell.kind == rt::dw::SheetColumn::Kind::Text)
                ok = cells.write_text(ws, row, col, dw.cell_text(r, cols[i].number, true)) == LXW_NO_ERROR;
            else
                ok = cells.write(ws, row, col, dw.GetItem(r, cols[i].number), cols[i].cell) == LXW_NO_ERROR;
        }
    }
    const lxw_error closed = workbook_close(wb);
    return ok && closed == LXW_NO_ERROR ? 1 : -1;
}

}  // namespace host

namespace {

// The export, its questions and messages going through the dialogs of `h`.
int export_to_excel(host::Context& h, const rt::dw::DataWindow& dw) {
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

}  // namespace

int f_export_excel(const rt::dw::DataWindow& dw) {
    return export_to_excel(host::Context::current(), dw);
}

int f_export_excel(const rt::DataWindowControl& dw) {
    return export_to_excel(host::Context::of(dw), dw);
}
