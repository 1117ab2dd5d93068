/*
 * Exports a DataWindow to an .xlsx workbook. shown_columns picks the columns that have a visible
 * column object, orders them left to right, and leaves coded columns to be written as text.
 * write_excel passes those columns to the workbook writer and turns the numbers of cut columns
 * into their headings. export_to_excel proposes a file name from a title and today's date, asks
 * for a path, shows a progress job for long lists, then reports the result and remembers the
 * folder on success. The two f_export_excel entry points differ only in the title and the context
 * they pass.
 */
#include "host/f_export_excel.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "host/host_context.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/xlsx_cells.h"
#include "runtime/dw/data/xlsx_file.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "runtime/value/datetime.h"
#include "runtime/value/strings.h"

namespace host {
namespace {

// number is the 1-based column number in the definition, and x is the on-screen position used for
// ordering.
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
        // Only the literal "0" hides a column; any other answer keeps it.
        if (dw.Describe(name + ".visible") == "0") continue;
        ShownColumn s;
        s.number = c;
        s.x = std::atol(dw.Describe(name + ".x").c_str());
        // An empty answer, "?" or "!" counts as no drop-down.
        const bool coded = dw.Describe(name + ".dddw.name") != "?" &&
                           !dw.Describe(name + ".dddw.name").empty() &&
                           dw.Describe(name + ".dddw.name") != "!";
        const std::string codetable = dw.Describe(name + ".edit.codetable");
        const std::string values = dw.Describe(name + ".values");
        const bool shown_as_text =
            coded || codetable == "yes" || !(values.empty() || values == "?" || values == "!");
        // A column shown as text keeps its default-constructed cell.
        if (!shown_as_text) s.cell = rt::dw::sheet_column(def.column(c), dw.Describe(name + ".format"), true);
        cols.push_back(s);
    }
    // The sort is stable, so columns with equal x keep their definition order. For example,
    // columns 1, 2 and 3 at x 300, 100 and 100 come out as 2, 3, 1.
    std::stable_sort(cols.begin(), cols.end(),
                     [](const ShownColumn& a, const ShownColumn& b) { return a.x < b.x; });
    return cols;
}

}  // namespace

ExcelExport write_excel(const rt::dw::DataWindow& dw, const std::string& path,
                        const ExportProgress& progress) {
    rt::dw::WorkbookOptions options;
    // The workbook's column order is the screen order worked out above.
    for (const ShownColumn& c : shown_columns(dw)) options.columns.push_back({c.number, c.cell});
    options.bold_headings = true;
    options.formatted = true;
    options.progress_step = kExportStepRows;
    options.progress = progress;
    const rt::dw::WorkbookResult written = rt::dw::write_workbook(dw, path, options);
    ExcelExport out;
    out.rc = written.rc;
    out.reason = written.reason;
    // The writer reports cut columns by number, and the caller is given their headings.
    for (int c : written.cut_columns) out.cut_columns.push_back(dw.heading(c));
    return out;
}

int export_excel(const rt::dw::DataWindow& dw, const std::string& path) {
    // The reason and the cut columns are dropped here, and only the code is returned.
    return write_excel(dw, path).rc;
}

std::string proposed_export_file(const std::string& folder, const std::string& title) {
    std::string name;
    for (char c : title) {
        // Path separators, wildcard and quote characters, and control characters each become '_'.
        // For example, "A/B: 1" becomes "A_B_ 1".
        const bool reserved = std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ||
                              static_cast<unsigned char>(c) < 0x20;
        name += reserved ? '_' : c;
    }
    // Leading spaces, dots and underscores are stripped, and a title made only of these gets the
    // fixed fallback name.
    const auto blank = name.find_first_not_of(" ._");
    name = blank == std::string::npos ? std::string("导出") : name.substr(blank);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    const rt::Date d = rt::Clock::today();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
    return (std::filesystem::path(folder) / (name + "_" + date + ".xlsx")).string();
}

}  // namespace host

namespace {

// The folder the export proposes: the last one written to, else the user's documents folder, else
// (a user without one) the home folder. A folder that does not exist would make the file dialog
// fall back to the program's working folder.
std::string export_folder(const host::Context& h) {
    // The remembered folder is set only after a successful export, further down.
    if (!h.last_export_folder.empty()) return h.last_export_folder;
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty() || !QFileInfo(docs).isDir())
        docs = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return docs.toStdString();
}

// The export, its questions and messages going through the dialogs of `h`; `title` names the
// proposed file.
int export_to_excel(host::Context& h, const rt::dw::DataWindow& dw, const std::string& title) {
    const std::string suggested = host::proposed_export_file(export_folder(h), title);
    const auto choice =
        h.app.dialogs().GetFileSaveName("输出到EXCEL", "Excel 文件 (*.xlsx),*.xlsx", suggested);
    // A cancelled dialog or an empty path answers 0 with no message.
    if (!choice || choice->path.empty()) return 0;
    std::string path = choice->path;
    const auto ends_with_xlsx = [](const std::string& p) {
        if (p.size() < 5) return false;
        std::string tail = p.substr(p.size() - 5);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return tail == ".xlsx";
    };
    // The check ignores case, so "a.XLSX" is kept as it is and "report" becomes "report.xlsx".
    if (!ends_with_xlsx(path)) path += ".xlsx";

    const long rows = dw.RowCount();
    std::unique_ptr<rt::JobProgress> job;
    host::ExportProgress progress;
    if (rows > host::kExportProgressRows) {
        // The step count is rounded up: 2,500 rows with a step of 1,000 rows give 3 steps.
        const long steps = (rows + host::kExportStepRows - 1) / host::kExportStepRows;
        job = h.app.dialogs().begin_job("输出到EXCEL", "正在输出到EXCEL：" + path, static_cast<int>(steps));
        // The callback uses job by reference and hands the job's step answer back to the writer.
        progress = [&job, steps](long done, long) {
            return job->step(static_cast<int>(done / host::kExportStepRows), static_cast<int>(steps));
        };
    }
    const host::ExcelExport result = host::write_excel(dw, path, progress);
    // The progress job is closed before any message box appears.
    job.reset();
    // An rc of 0 passes back without a message, any code other than 1 shows the failure with its
    // reason, and -1 is answered.
    if (result.rc == 0) return 0;
    if (result.rc != 1) {
        h.app.dialogs().MessageBox(h.gvar.apptitle.str(),
                                   rt::with_reason("无法写入文件：" + path, result.reason),
                                   rt::Icon::StopSign, rt::Buttons::OK, 1);
        return -1;
    }
    h.last_export_folder = std::filesystem::path(path).parent_path().string();
    std::string said = "已输出到：" + path;
    // Cut columns add a note and switch the icon to exclamation.
    if (!result.cut_columns.empty()) said += "\n" + rt::dw::cut_texts_note(result.cut_columns);
    h.app.dialogs().MessageBox(h.gvar.apptitle.str(), said,
                               result.cut_columns.empty() ? rt::Icon::Information : rt::Icon::Exclamation,
                               rt::Buttons::OK, 1);
    return 1;
}

}  // namespace

int f_export_excel(const rt::dw::DataWindow& dw) {
    // Without a window, the proposed name comes from the DataObject name, and the current context
    // is used.
    return export_to_excel(host::Context::current(), dw, dw.DataObject());
}

int f_export_excel(const rt::DataWindowControl& dw) {
    std::string title;
    // The parent window's title names the file, and a null or empty title falls back to the
    // DataObject name.
    if (rt::Window* w = dw.parent_window()) {
        const rt::String t = w->Title;
        if (!t.is_null()) title = t.str();
    }
    if (title.empty()) title = static_cast<const rt::dw::DataWindow&>(dw).DataObject();
    // The context is the control's own, not the current one.
    return export_to_excel(host::Context::of(dw), dw, title);
}
