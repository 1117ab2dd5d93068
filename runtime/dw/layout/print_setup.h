// What a DataWindow's print properties ask of the paper: the sheet in layout units after paper
// code and orientation, the margins and newspaper columns; and apart from them, what a print job
// does with the pages: printer or file, copies, range and collation.
// No Qt: the printer's own default paper reaches this layer through a hook of the layer above.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/model/definition.h"

namespace rt::dw {

// A sheet in millimetres, portrait (width below length).
struct PaperMm {
    double width = 210.0;
    double length = 297.0;
    friend bool operator==(const PaperMm&, const PaperMm&) = default;
};

// The sheet of a paper code of the printer interface's paper list (1..41); nullopt for others.
std::optional<PaperMm> paper_of_code(int code);

// Where codes 0 and 256 and unknown codes find their paper. `stored`: the operator's stored
// paper (the launcher installs it); `printer_default`: the printer's default paper (the print
// layer installs it). Unset or answering nullopt: A4.
struct PaperSources {
    std::function<std::optional<PaperMm>()> stored;
    std::function<std::optional<PaperMm>()> printer_default;
};
PaperSources& paper_sources();

// Layout units of a length in millimetres (horizontal and vertical units differ).
int mm_to_units_x(double mm);
int mm_to_units_y(double mm);
double units_x_to_mm(int units);
double units_y_to_mm(int units);

struct PrintSetup {
    PaperMm paper;           // as printed, after orientation (landscape: width above length)
    bool landscape = false;  // orientation 1
    int page_width = 0;      // the sheet in layout units
    int page_height = 0;
    int margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
    int columns = 1;       // newspaper columns
    int column_width = 0;  // 0: the body's own width
    std::string document_name;

    int body_width() const { return page_width - margin_left - margin_right; }
    int body_height() const { return page_height - margin_top - margin_bottom; }
};

// Reads the print properties of a definition that its pages are laid out on.
PrintSetup print_setup(const Definition& def);

// Where the printed pages go and how many times (the print job properties, print_job_property).
// Never part of a layout: a print reads them from the definition as it starts, so that pages laid
// out before they changed print as they now say.
struct PrintJob {
    std::string printer;   // "" the default printer
    std::string filename;  // print to this PDF file instead
    int copies = 1;
    std::string range;  // "" every page; "1-3,5"
    bool collate = true;
};

PrintJob print_job(const Definition& def);

// Pages of a range text in the order given, each page once; every page for "". nullopt for a
// text that is no range ("3-1", "a", "0"). Pages past `page_count` are left out.
std::optional<std::vector<long>> page_range(std::string_view text, long page_count);

}  // namespace rt::dw
