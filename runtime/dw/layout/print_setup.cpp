/*
 * Turns a definition's print properties into a PrintSetup and a PrintJob, and parses page-range
 * texts. print_setup settles the paper first. It tries the paper code, then the stored and
 * printer-default hooks through ask, then PaperMm's own defaults. It turns the sheet by
 * orientation, converts it to layout units, then reads the margins and columns, clamping each to a
 * range. paper_sources is one process-wide PaperSources whose hooks are read at every call, so
 * hooks installed later affect later setups. print_job and page_range stand apart from the layout.
 */
#include "runtime/dw/layout/print_setup.h"

#include <algorithm>
#include <cmath>

#include "runtime/value/strings.h"
#include "runtime/value/units.h"

namespace rt::dw {

namespace {

constexpr double kInch = 25.4;

std::string_view unquoted(std::string_view s) {
    return trim(s, " \"'");
}

// Reads an integer print property; the fallback is narrowed to int before property_int sees it.
long long number(const Definition& def, std::string_view prop, long long fallback) {
    return property_int(def.properties().value(prop), static_cast<int>(fallback));
}

// The paper list of the printer interface, codes 1..41, in millimetres.
struct CodePaper {
    int code;
    double w, l;
};
constexpr double in(double inches) {
    return inches * kInch;
}
constexpr CodePaper kPapers[] = {
    {1, in(8.5), in(11)},
    {2, in(8.5), in(11)},
    {3, in(11), in(17)},
    {4, in(17), in(11)},
    {5, in(8.5), in(14)},
    {6, in(5.5), in(8.5)},
    {7, in(7.25), in(10.5)},
    {8, 297, 420},
    {9, 210, 297},
    {10, 210, 297},
    {11, 148, 210},
    {12, 250, 354},
    {13, 182, 257},
    {14, in(8.5), in(13)},
    {15, 215, 275},
    {16, in(10), in(14)},
    {17, in(11), in(17)},
    {18, in(8.5), in(11)},
    {19, in(3.875), in(8.875)},
    {20, in(4.125), in(9.5)},
    {21, in(4.5), in(10.375)},
    {22, in(4.75), in(11)},
    {23, in(5), in(11.5)},
    {24, in(17), in(22)},
    {25, in(22), in(34)},
    {26, in(34), in(44)},
    {27, 110, 220},
    {28, 162, 229},
    {29, 324, 458},
    {30, 229, 324},
    {31, 114, 162},
    {32, 114, 229},
    {33, 250, 353},
    {34, 176, 250},
    {35, 176, 125},
    {36, 110, 230},
    {37, in(3.875), in(7.5)},
    {38, in(3.625), in(6.5)},
    {39, in(14.875), in(11)},
    {40, in(8.5), in(12)},
    {41, in(8.5), in(13)},
};

// Calls a paper hook if one is set. A missing hook, a nullopt, or a sheet with a zero or negative
// side all give nullopt, so the caller falls through to its next source.
std::optional<PaperMm> ask(const std::function<std::optional<PaperMm>()>& f) {
    if (!f) return std::nullopt;
    auto p = f();
    if (!p || p->width <= 0 || p->length <= 0) return std::nullopt;
    return p;
}

// When the printer hook gives nothing usable, this falls back to PaperMm's own defaults, 210 by
// 297 mm.
PaperMm printer_default() {
    if (auto p = ask(paper_sources().printer_default)) return *p;
    return PaperMm{};
}

}  // namespace

// Searches the table linearly; 0, 256 and any code outside the table give nullopt, which
// print_setup handles itself.
std::optional<PaperMm> paper_of_code(int code) {
    for (const CodePaper& p : kPapers)
        if (p.code == code) return PaperMm{p.w, p.l};
    return std::nullopt;
}

// A function-local static: one PaperSources for the whole process, built on first call.
PaperSources& paper_sources() {
    static PaperSources sources;
    return sources;
}

// Converts millimetres to inches, then to pixels at the base DPI, then to layout units, rounded to
// the nearest unit: 25.4 mm is exactly kBaseDpi pixels before the unit conversion.
int mm_to_units_x(double mm) {
    return static_cast<int>(std::lround(Units().units_x(mm / kInch * Units::kBaseDpi)));
}
int mm_to_units_y(double mm) {
    return static_cast<int>(std::lround(Units().units_y(mm / kInch * Units::kBaseDpi)));
}
// The inverse of mm_to_units_x without rounding, so mm to units and back can differ by a fraction
// of a unit.
double units_x_to_mm(int units) {
    return Units().px_x(units) / Units::kBaseDpi * kInch;
}
double units_y_to_mm(int units) {
    return Units().px_y(units) / Units::kBaseDpi * kInch;
}

PrintSetup print_setup(const Definition& def) {
    PrintSetup s;
    const int code = static_cast<int>(number(def, "print.paper.size", 0));
    // Codes 0 and 256 take the stored paper first, then the printer default.
    if (code == 0 || code == 256) {
        auto stored = ask(paper_sources().stored);
        s.paper = stored ? *stored : printer_default();
    } else if (auto p = paper_of_code(code)) {
        s.paper = *p;
    } else {
        s.paper = printer_default();  // an unknown code
    }
    // 0 is the printer's default orientation, which is portrait here.
    const int orientation = static_cast<int>(number(def, "print.orientation", 0));
    s.landscape = orientation == 1;
    // Orientation 1 puts the longer side across and 2 the shorter; any other value keeps the paper
    // as found. For example, code 4 (431.8 by 279.4 mm) stays wide at orientation 0 but becomes
    // 279.4 by 431.8 at orientation 2.
    const double shorter = std::min(s.paper.width, s.paper.length);
    const double longer = std::max(s.paper.width, s.paper.length);
    if (orientation == 1)
        s.paper = {longer, shorter};
    else if (orientation == 2)
        s.paper = {shorter, longer};
    s.page_width = mm_to_units_x(s.paper.width);
    s.page_height = mm_to_units_y(s.paper.length);
    // Margins are clamped to 0..1000000 layout units, so a negative property gives 0.
    auto margin = [&](std::string_view p) {
        return static_cast<int>(std::clamp<long long>(number(def, p, 0), 0, 1000000));
    };
    s.margin_left = margin("print.margin.left");
    s.margin_right = margin("print.margin.right");
    s.margin_top = margin("print.margin.top");
    s.margin_bottom = margin("print.margin.bottom");
    // Allows from 1 to 100 newspaper columns; a column width of 0 leaves the body's own width.
    s.columns = static_cast<int>(std::clamp<long long>(number(def, "print.columns", 1), 1, 100));
    s.column_width =
        static_cast<int>(std::clamp<long long>(number(def, "print.columns.width", 0), 0, 1000000));
    // Blanks and quotes around the stored text are dropped.
    s.document_name = std::string(unquoted(def.properties().value("print.documentname")));
    return s;
}

PrintJob print_job(const Definition& def) {
    PrintJob j;
    j.printer = std::string(unquoted(def.properties().value("printer")));
    j.filename = std::string(unquoted(def.properties().value("print.filename")));
    j.copies = static_cast<int>(std::clamp<long long>(number(def, "print.copies", 1), 1, 999));
    j.range = std::string(unquoted(def.properties().value("print.page.range")));
    j.collate = is_yes(def.properties().value("print.collate"), true);
    return j;
}

std::optional<std::vector<long>> page_range(std::string_view text, long page_count) {
    std::vector<long> out;
    // taken is indexed by page number, with slot 0 unused, so each page enters out once, in
    // first-mentioned order; a negative page_count still leaves one slot.
    std::vector<bool> taken(static_cast<std::size_t>(std::max(0L, page_count)) + 1, false);
    auto add = [&](long p) {
        if (p >= 1 && p <= page_count && !taken[static_cast<std::size_t>(p)]) {
            taken[static_cast<std::size_t>(p)] = true;
            out.push_back(p);
        }
    };
    std::size_t i = 0;
    auto blanks = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    // Reads at most 7 digits, so n cannot overflow. An eighth digit is left as the next character,
    // which is neither '-' nor ',', so the text is rejected. Zero and an empty number both fail.
    auto num = [&](long& n) {
        blanks();
        const std::size_t start = i;
        n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 7)
            n = n * 10 + (text[i++] - '0');
        blanks();
        return i > start && n >= 1;
    };
    blanks();
    // A text of only blanks selects every page in order.
    if (i == text.size()) {
        for (long p = 1; p <= page_count; ++p) out.push_back(p);
        return out;
    }
    for (;;) {
        long from = 0, to = 0;
        if (!num(from)) return std::nullopt;
        to = from;
        if (i < text.size() && text[i] == '-') {
            ++i;
            if (!num(to) || to < from) return std::nullopt;
        }
        // Pages past page_count are skipped, not rejected. With page_count 5, "2-4, 3,9" gives 2,
        // 3, 4: the repeated 3 and the 9 add nothing.
        for (long p = from; p <= std::min(to, page_count); ++p) add(p);
        if (i == text.size()) return out;
        // Anything but a comma after a number or range makes the whole text invalid; a trailing
        // comma fails on the next round, when num finds no digits.
        if (text[i] != ',') return std::nullopt;
        ++i;
    }
}

}  // namespace rt::dw
