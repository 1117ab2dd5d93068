// Save As writers: every column of the table, primary rows in their current order, UTF-8 text.
//   Text   tab-separated, lines ended by CR LF
//   CSV    comma-separated, fields with a comma, quote or line break quoted ("" inside); a text
//          starting with "=", "+", "-" or "@" written after an apostrophe (never run as a formula)
//   HTML   one <table>, headings in <th>, texts escaped
//   XLSX   one worksheet through the workbook writer (xlsx_file.h): numbers, decimals and dates as
//          typed cells, texts as text (a text longer than a cell holds is cut, and the user told
//          once through show_error)
// Headings are the texts of the "<column>_t" objects (the column name where there is none). Every
// writer writes beside the file and renames over it when whole (runtime/file/replacement.h); a
// file that could not be written keeps its reason for the user (save_as_failure).
#include <string_view>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/rows.h"
#include "runtime/dw/data/xlsx_cells.h"
#include "runtime/dw/data/xlsx_file.h"
#include "runtime/dw/format/format.h"
#include "runtime/file/replacement.h"
#include "runtime/value/strings.h"

namespace rt::dw {

namespace {

const Object* column_object_of(const Definition& d, int column) {
    for (const Object& o : d.objects())
        if (o.kind == ObjectKind::Column && o.column == column) return &o;
    return nullptr;
}

std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// A text a spreadsheet would take for a formula when it opens the file ("=HYPERLINK(...)" typed
// as a supplier's name) gets an apostrophe in front, which the spreadsheet shows as text.
std::string csv_text(std::string s) {
    if (!s.empty() && std::string_view("=+-@").find(s.front()) != std::string_view::npos)
        s.insert(0, 1, '\'');
    return s;
}

std::string html_escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string DataWindow::heading(int column) const {
    if (column < 1 || column > def_.column_count()) return {};
    if (const Object* o = def_.heading_text(column)) {
        if (const Property* p = o->get("text")) return p->value;
    }
    return def_.column(column).name;
}

std::string DataWindow::cell_text(long row, int column, bool formatted) const {
    const Value v = GetItem(row, column);
    if (!formatted) return v.is_null() ? std::string() : v.to_string().str();
    const Value shown = lookup_display(row, column);
    const Object* o = column_object_of(def_, column);
    std::string_view picture = o ? o->props.value("format") : std::string_view();
    if (picture.empty()) return shown.is_null() ? std::string() : shown.to_string().str();
    return format(shown, picture);
}

int DataWindow::SaveAs() {
    save_as_failure_.clear();
    if (!events_.ask_save_as) return -1;
    const auto choice = events_.ask_save_as();
    if (!choice) return -1;
    return SaveAs(choice->first, choice->second);
}

int DataWindow::SaveAs(const std::string& path, SaveAsType type, SaveAsOptions options) {
    save_as_failure_.clear();
    if (def_.empty() || path.empty()) return -1;
    const auto failed = [&](const std::string& reason) {
        save_as_failure_ = with_reason("无法写入文件：" + path, reason);
        return -1;
    };
    const int ncols = def_.column_count();
    const long nrows = RowCount();

    if (type == SaveAsType::XLSX) {
        // Columns shown through a code table or drop-down keep their display text when formatted;
        // every other column is written as a typed cell.
        WorkbookOptions wo;
        wo.headings = options.headings;
        wo.formatted = options.formatted;
        for (int c = 1; c <= ncols; ++c) {
            const Object* o = column_object_of(def_, c);
            const std::string_view picture = o ? o->props.value("format") : std::string_view();
            const bool coded =
                o && (!o->props.value("dddw.name").empty() || !o->props.value("values").empty());
            wo.columns.push_back({c, options.formatted && coded
                                         ? SheetColumn{}
                                         : sheet_column(def_.column(c), picture, options.formatted)});
        }
        const WorkbookResult written = write_workbook(*this, path, wo);
        if (written.rc != 1) return failed(written.reason);
        // A text cut to what a cell holds is said once, naming its columns.
        if (!written.cut_columns.empty() && events_.show_error) {
            std::vector<std::string> headings;
            for (int c : written.cut_columns) headings.push_back(heading(c));
            events_.show_error("另存为", cut_texts_note(headings));
        }
        return 1;
    }

    // Written beside the file and put under its name only when whole: a save that is killed or
    // runs out of room leaves an earlier file of that name as it was.
    file::Replacement file(path);
    if (!file.ok()) return failed(file.reason());
    file::ReplacementStream out(file);
    switch (type) {
        case SaveAsType::Text:
        case SaveAsType::CSV: {
            const bool csv = type == SaveAsType::CSV;
            // Numbers and dates stay as they are; texts, and the display texts of code tables,
            // are guarded.
            std::vector<bool> texts;
            for (int c = 1; c <= ncols; ++c) {
                const Object* o = column_object_of(def_, c);
                const bool coded =
                    o && (!o->props.value("dddw.name").empty() || !o->props.value("values").empty());
                texts.push_back(def_.column(c).kind == ColumnType::Char || (options.formatted && coded));
            }
            auto line = [&](auto cell) {
                for (int c = 1; c <= ncols; ++c) {
                    if (c > 1) out << (csv ? ',' : '\t');
                    out << (csv ? csv_field(cell(c)) : cell(c));
                }
                out << "\r\n";
            };
            if (options.headings) line([&](int c) { return csv ? csv_text(heading(c)) : heading(c); });
            for (long r = 1; r <= nrows; ++r)
                line([&](int c) {
                    std::string text = cell_text(r, c, options.formatted);
                    return csv && texts[static_cast<std::size_t>(c - 1)] ? csv_text(std::move(text)) : text;
                });
            break;
        }
        case SaveAsType::HTMLTable: {
            out << "<html>\n<head><meta charset=\"utf-8\"></head>\n<body>\n<table>\n";
            if (options.headings) {
                out << "<tr>";
                for (int c = 1; c <= ncols; ++c) out << "<th>" << html_escape(heading(c)) << "</th>";
                out << "</tr>\n";
            }
            for (long r = 1; r <= nrows; ++r) {
                out << "<tr>";
                for (int c = 1; c <= ncols; ++c)
                    out << "<td>" << html_escape(cell_text(r, c, options.formatted)) << "</td>";
                out << "</tr>\n";
            }
            out << "</table>\n</body>\n</html>\n";
            break;
        }
        case SaveAsType::XLSX: break;
    }
    out.flush();
    return file.commit() == 0 ? 1 : failed(file.reason());
}

}  // namespace rt::dw
