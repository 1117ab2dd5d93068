// Printed pages of a DataWindow: which band instances stand where on which page. Pages depend
// only on the definition, the rows and the print properties (never on a zoom or a device), so the
// preview, a PDF and a printer show the same pages.
//
// Every page has the header at the top and the footer at the bottom of its body (the sheet less
// its margins). Between them the rows flow: before each group's first row its header.N, after its
// last row its trailer.N (a group with newpage starts a page, with resetpagecount it also restarts
// the page numbers), and after the last row the summary. A band that does not fit on what is left
// of a page goes to the next one; only a band taller than a whole page is split. With newspaper
// columns the rows fill the next column before the next page.
//
// Bands and objects with height.autosize take the height their texts need, measured by a hook
// (the renderer measures with the real fonts; without one an estimate from the font size is
// used). A nested report in the detail band flows its own bands across pages, its header again
// on every page it continues on; nested reports of other bands print whole. Background objects
// lie under and foreground objects over everything else on each page.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/layout/print_setup.h"
#include "runtime/dw/layout/row_values.h"
#include "runtime/dw/layout/screen_layout.h"

namespace rt::dw {

// Height in layout units that a text needs in an object `width` units wide (word wrap, CR LF
// starts a line).
using MeasureText = std::function<int(const Object& o, const RowValues& values, long row,
                                      const std::string& text, int width)>;

// The estimate used without a measuring hook: lines from the text length and the font size.
int estimate_text_height(const Object& o, const RowValues& values, long row, const std::string& text,
                         int width);

// Told the number of pages laid out so far each time a page is begun; answering false stops the
// layout there.
using PageProgress = std::function<bool(long pages)>;

// Thrown by a PageProgress hook whose events changed what is being laid out (another definition,
// an object or nested report destroyed): the objects the layout holds may be gone, so it is left
// at once, reading nothing of the DataWindow again, and paginate answers an incomplete document
// without pages.
struct LayoutAbandoned {};

// A band's name as a page holds it: a pointer to one copy of the name that outlives the page (a
// document keeps each name once, however many pages show the band), so that a page costs a few
// words per band instance.
class BandName {
public:
    BandName() = default;
    BandName(const std::string& name) : name_(&name) {}  // NOLINT: names convert implicitly
    BandName(std::string&&) = delete;                    // a temporary would not outlive the page
    BandName(const char*) = delete;

    const std::string& str() const { return name_ ? *name_ : none(); }
    operator const std::string&() const { return str(); }  // NOLINT
    bool starts_with(std::string_view prefix) const { return str().starts_with(prefix); }
    bool empty() const { return str().empty(); }

    friend bool operator==(const BandName& a, std::string_view b) { return a.str() == b; }
    friend std::string operator+(const BandName& a, std::string_view b) {
        std::string s = a.str();
        s += b;
        return s;
    }
    friend std::ostream& operator<<(std::ostream& o, const BandName& n) { return o << n.str(); }

private:
    static const std::string& none() {
        static const std::string empty;
        return empty;
    }
    const std::string* name_ = nullptr;
};

// One band instance on a page.
struct PageBand {
    const DataWindow* dw = nullptr;  // the DataWindow whose band it is (the report or a nested one)
    BandName band;                   // "header", "detail", "summary", "footer", "header.1",
                                     // "trailer.1", "background", "foreground"
    long row = 0;                    // the row whose values it shows (0: none)
    int x = 0, y = 0;                // top-left of the shown part on the sheet, layout units
    int width = 0;                   // clip width
    int height = 0;                  // height shown on this page
    int offset = 0;                  // part of the band above this page (a split band)
    int skip_object = -1;            // a nested report object printed by its own bands here
};

// The frame of a nested report's part on a page (its Border).
struct PageFrame {
    URect rect;
    int border = 0;
};

// A page refers to its band instances and frames, which its document holds for all its pages
// in one run each.
struct Page {
    long number = 1;                   // printed page number (restarts after resetpagecount)
    long count = 1;                    // pages of its numbering run
    long first_row = 0, last_row = 0;  // rows of the report's own detail that start on the page
    std::span<const PageBand> bands;   // in paint order
    std::span<const PageFrame> frames;
};

// The laid-out document: its pages and what painting them needs.
class PrintDocument {
public:
    const PrintSetup& setup() const { return setup_; }
    const std::vector<Page>& pages() const { return pages_; }
    long page_count() const { return static_cast<long>(pages_.size()); }
    // False when the margins leave no room for anything: one empty page.
    bool fits() const { return fits_; }
    // False when the layout was stopped (through its progress hook) before the end of the
    // report: the pages laid out until then, numbered and counted among themselves only (none
    // when it was abandoned).
    bool complete() const { return complete_; }
    // The page (0-based index) a row of the report's own rows starts on; rows before the first
    // give the first page, rows after the last the last page.
    long page_of_row(long row) const;

    // The values and plain layout of a DataWindow printed in this document.
    const RowValues& values(const DataWindow& dw) const;
    const ScreenLayout& layout(const DataWindow& dw) const;
    // Objects of a band in definition order, placed as the screen places them.
    const std::vector<Placed>& objects_of(const DataWindow& dw, const std::string& band) const;
    // Height of an object on a row after autosize.
    int object_height(const DataWindow& dw, const Object& o, const Placed& p, long row) const;
    // The height of a whole nested report printed in place (header, rows, summary), measured
    // once per document: every row of the report around it asks again.
    int nested_height(const DataWindow& child) const;
    const MeasureText& measure() const { return measure_; }

private:
    friend class Paginator;
    struct Info {
        std::unique_ptr<RowValues> own;
        const RowValues* values = nullptr;
        ScreenLayout layout;
        std::map<std::string, std::vector<Placed>, std::less<>> bands;
        std::map<std::string, bool, std::less<>> autosize;  // a band with something to measure
    };
    Info& info(const DataWindow& dw) const;

    PrintSetup setup_;
    std::vector<Page> pages_;
    std::vector<PageBand> bands_;                    // the pages' band instances, page after page
    std::vector<PageFrame> frames_;                  // the pages' frames, page after page
    std::set<std::string, std::less<>> band_names_;  // the one copy of each name the pages show
    bool fits_ = true;
    bool complete_ = true;
    MeasureText measure_;
    mutable std::map<const DataWindow*, std::unique_ptr<Info>> info_;
    mutable std::map<const DataWindow*, int> nested_heights_;
};

class Paginator {
public:
    // `values` of `dw` are used for its own rows (nested reports get their own). `progress`, when
    // given, hears of each page begun and may stop the layout, or abandon it (LayoutAbandoned).
    Paginator(DataWindow& dw, const RowValues& values, MeasureText measure = {}, PageProgress progress = {});
    // Pages with the definition's print properties.
    std::unique_ptr<PrintDocument> paginate();
    std::unique_ptr<PrintDocument> paginate(const PrintSetup& setup);

    // The height of a band instance after autosize (0 for a band the definition lacks).
    static int band_height(const PrintDocument& doc, DataWindow& dw, const std::string& band, long row);

private:
    DataWindow& dw_;
    const RowValues& values_;
    MeasureText measure_;
    PageProgress progress_;
};

}  // namespace rt::dw
