/*
 * Lays a report's rows out into printed pages and records what each page shows. PrintDocument
 * builds per-report information on first use through info(): row values, the screen layout, the
 * placed objects of each band and whether each band can grow. band_height uses that information to
 * size each band instance. The Emitter walks groups, rows and the summary and turns each band into
 * a Block for the Flow, which stacks blocks down columns and pages, splits oversized ones, repeats
 * nested headings and merges frame rectangles. paginate() then assembles each page's background,
 * column headers, flowed bands, footer, foreground and bordered frames, and numbers pages within
 * each reset run.
 */
#include "runtime/dw/layout/paginator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/value/strings.h"

namespace rt::dw {

namespace {

// True when the object's own "height.autosize" property is yes.
bool autosizes(const Object& o) {
    return is_yes(o.props.value("height.autosize"));
}

// Only these kinds are measured from their display text when they autosize.
bool texty(const Object& o) {
    return o.kind == ObjectKind::Text || o.kind == ObjectKind::Column || o.kind == ObjectKind::Compute;
}

// Group band names: "header.2" → {true, 2}; other bands → level 0.
struct GroupBand {
    bool header = false;
    int level = 0;
};
// "header.2" gives {true, 2} and "trailer.1" gives {false, 1}; the suffix is read by property_int
// with 0 as its default, and bands without either prefix keep level 0.
GroupBand group_band(std::string_view band) {
    GroupBand g;
    std::string_view rest;
    if (band.starts_with("header.")) {
        g.header = true;
        rest = band.substr(7);
    } else if (band.starts_with("trailer.")) {
        rest = band.substr(8);
    } else {
        return g;
    }
    g.level = property_int(rest, 0);
    return g;
}

// Plain objects keep their designed rectangle with negative sizes clamped to 0; a line from
// (10,50) to (30,20) keeps its endpoints and gets the bounding rect x 10, y 20, w 20, h 30.
Placed place_plain(const Object& o, int index) {
    Placed p;
    p.index = index;
    if (o.kind == ObjectKind::Line) {
        const int x1 = unit_value(o, "x1"), y1 = unit_value(o, "y1");
        const int x2 = unit_value(o, "x2"), y2 = unit_value(o, "y2");
        p.line = {x1, y1, x2, y2};
        p.rect = {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
    } else {
        p.rect = {unit_value(o, "x"), unit_value(o, "y"), std::max(0, unit_value(o, "width")),
                  std::max(0, unit_value(o, "height"))};
    }
    return p;
}

// A font's height in vertical layout units (negative heights are points).
int font_units(const Object& o, const RowValues& values, long row) {
    // A negative height is in points at 384 units per 72 points, so the default -9 gives
    // lround(9*384/72) = 48; a zero height falls back to 40 units.
    const long long h = values.prop_number(o, "font.height", row, -9);
    if (h < 0) return static_cast<int>(std::lround(-h * 384.0 / 72.0));
    return static_cast<int>(h == 0 ? 40 : h);
}

}  // namespace

// Estimates a wrapped text's height by adding up character widths per line. With the default font
// (48 units) the line pitch is 60, and an ASCII character is about 30.2 wide; in a 200-wide object
// the room is 182, so six characters fit per line, and ten characters give 2*60+8 = 128.
int estimate_text_height(const Object& o, const RowValues& values, long row, const std::string& text,
                         int width) {
    // Line pitch is 1.25 font heights, never below 1.
    const int line = std::max(1, static_cast<int>(std::lround(font_units(o, values, row) * 1.25)));
    // A character's width from the font height: half an em for ASCII, a whole em for others.
    const double em_x = font_units(o, values, row) * (438.857 / 384.0);
    // Nine units of padding come off each side; the room never drops below 1, so a very narrow
    // object still wraps one character per line.
    const double room = std::max(1.0, width - 2.0 * 9.0);
    long lines = 0;
    double used = 0;
    bool any = false;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Carriage returns are skipped so that a CRLF pair ends only one line.
        if (c == '\r') {
            ++i;
            continue;
        }
        // An explicit newline ends the line; clearing any means the next character never triggers
        // a wrap of its own.
        if (c == '\n') {
            ++lines;
            used = 0;
            any = false;
            ++i;
            continue;
        }
        const std::size_t n = utf8_char_size(text, i);
        const double w = c < 0x80 ? em_x * 0.55 : em_x;
        // Wraps only when the line already holds something, so a character wider than the room
        // takes a line by itself instead of wrapping forever.
        if (any && used + w > room) {
            ++lines;
            used = 0;
        }
        used += w;
        any = true;
        // Advances at least one byte so a zero size from utf8_char_size cannot stall the loop.
        i += std::max<std::size_t>(1, n);
    }
    // The last line always counts, so empty text still needs one line plus the 8-unit allowance.
    ++lines;
    return static_cast<int>(lines * line + 8);
}

// ---- the document -------------------------------------------------------------------------------

PrintDocument::Info& PrintDocument::info(const DataWindow& dw) const {
    // Info is built once per DataWindow, keyed by its address, and cached for the document's
    // lifetime.
    auto it = info_.find(&dw);
    if (it != info_.end()) return *it->second;
    auto in = std::make_unique<Info>();
    // Nested reports read their values through their own RowValues; paginate() swaps in the
    // caller's values for the top report.
    in->own = std::make_unique<RowValues>(dw);
    in->values = in->own.get();
    const Definition& def = dw.definition();
    in->layout.reset(def);
    for (int b = 0; b < 4; ++b)
        in->bands[std::string(band_name(static_cast<BandKind>(b)))] =
            in->layout.objects_of(static_cast<BandKind>(b));
    // Objects that object_band reports are covered by the layout above; the rest are placed as
    // designed under their lower-cased band name, which is where group, background and foreground
    // bands get their objects.
    const auto& objs = def.objects();
    for (std::size_t i = 0; i < objs.size(); ++i) {
        const Object& o = objs[i];
        if (object_band(o)) continue;
        in->bands[ascii_lower(o.band)].push_back(place_plain(o, static_cast<int>(i)));
    }
    // A band is marked as autosizing when one of its objects autosizes and is text-like or a
    // nested report, or when the band itself autosizes and holds objects.
    for (const auto& [band, placed] : in->bands) {
        bool any = false;
        for (const Placed& p : placed) {
            const Object& o = objs[static_cast<std::size_t>(p.index)];
            if (autosizes(o) && (texty(o) || o.kind == ObjectKind::Report)) any = true;
        }
        const Band* b = def.band(band);
        if (b && is_yes(b->props.value("height.autosize")) && !placed.empty()) any = true;
        in->autosize[band] = any;
    }
    // The Info lives behind a unique_ptr, so references handed out stay valid as more entries are
    // added.
    return *info_.emplace(&dw, std::move(in)).first->second;
}

const RowValues& PrintDocument::values(const DataWindow& dw) const {
    return *info(dw).values;
}

const ScreenLayout& PrintDocument::layout(const DataWindow& dw) const {
    return info(dw).layout;
}

// Bands without objects get a shared static empty list, so the returned reference never dangles.
const std::vector<Placed>& PrintDocument::objects_of(const DataWindow& dw, const std::string& band) const {
    static const std::vector<Placed> none;
    Info& in = info(dw);
    auto it = in.bands.find(band);
    return it == in.bands.end() ? none : it->second;
}

// Never returns less than the designed height: autosizing only grows an object.
int PrintDocument::object_height(const DataWindow& dw, const Object& o, const Placed& p, long row) const {
    if (!autosizes(o)) return p.rect.h;
    if (o.kind == ObjectKind::Report) {
        // child() is not const, hence the cast; a missing child keeps the designed height.
        DataWindow* child = const_cast<DataWindow&>(dw).child(o.name);
        return child ? std::max(p.rect.h, nested_height(*child)) : p.rect.h;
    }
    if (!texty(o)) return p.rect.h;
    const RowValues& v = values(dw);
    const std::string text = v.display_text(o, row);
    // The caller's measuring hook, when set, replaces the built-in estimate.
    const int need =
        measure_ ? measure_(o, v, row, text, p.rect.w) : estimate_text_height(o, v, row, text, p.rect.w);
    return std::max(p.rect.h, need);
}

// Totals a nested report's full height as it would flow: header, each group header where its group
// starts, detail rows, group trailers where they end, then the summary; the result is cached per
// child.
int PrintDocument::nested_height(const DataWindow& child) const {
    if (auto known = nested_heights_.find(&child); known != nested_heights_.end()) return known->second;
    DataWindow& c = const_cast<DataWindow&>(child);
    long long h = Paginator::band_height(*this, c, "header", 0);
    const long n = child.RowCount();
    const int groups = static_cast<int>(child.definition().groups().size());
    // Stops adding rows once the total reaches 100,000,000 and caps the result there, so huge
    // reports cannot overflow the int.
    for (long r = 1; r <= n && h < 100000000; ++r) {
        for (int l = 1; l <= groups; ++l)
            if (child.group_range(l, r).first == r)
                h += Paginator::band_height(*this, c, "header." + std::to_string(l), r);
        h += Paginator::band_height(*this, c, "detail", r);
        // Trailers close innermost first, mirroring the header order above.
        for (int l = groups; l >= 1; --l)
            if (child.group_range(l, r).last == r)
                h += Paginator::band_height(*this, c, "trailer." + std::to_string(l), r);
    }
    h += Paginator::band_height(*this, c, "summary", n);
    const int height = static_cast<int>(std::min<long long>(h, 100000000));
    nested_heights_.emplace(&child, height);
    return height;
}

// Returns the zero-based page index that holds the row, or 0 for no pages or a row below 1. Pages
// without a started row are skipped; with pages for rows 1-10 and 11-20, row 15 gives 1 and row
// 25, past the last row, gives 1 as well.
long PrintDocument::page_of_row(long row) const {
    if (pages_.empty() || row < 1) return 0;
    long found = 0;
    bool any = false;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const Page& p = pages_[i];
        if (p.first_row == 0) continue;
        if (p.first_row > row) break;
        found = static_cast<long>(i);
        any = true;
        if (row <= p.last_row) return found;
    }
    // No page started at or before the row, so the first page is reported.
    if (!any) return 0;
    // Past the last row: the last page.
    const long last = pages_.back().last_row;
    if (row > last) return static_cast<long>(pages_.size()) - 1;
    return found;
}

// ---- band heights ---------------------------------------------------------------------------------

int Paginator::band_height(const PrintDocument& doc, DataWindow& dw, const std::string& band, long row) {
    const Definition& def = dw.definition();
    int base = 0;
    bool band_auto = false;
    // Group bands take their height from the group's header.height or trailer.height and leave
    // band_auto false, so they always return that height.
    const GroupBand g = group_band(band);
    if (g.level > 0) {
        const Group* grp = def.group(g.level);
        // An unknown group or band has no height.
        if (!grp) return 0;
        base = property_int(grp->props.value(g.header ? "header.height" : "trailer.height"), 0);
    } else {
        const Band* b = def.band(band);
        if (!b) return 0;
        base = property_int(b->props.value("height"), 0);
        band_auto = is_yes(b->props.value("height.autosize"));
    }
    base = std::max(0, base);
    PrintDocument::Info& in = doc.info(dw);
    auto a = in.autosize.find(band);
    // Bands marked as not autosizing in info() keep their designed height.
    if (a == in.autosize.end() || !a->second) return base;
    const auto& placed = doc.objects_of(dw, band);
    int designed = 0, need = 0;
    for (const Placed& p : placed) {
        const Object& o = def.objects()[static_cast<std::size_t>(p.index)];
        // designed takes every placed object, hidden ones too; need takes only objects visible on
        // this row, at their grown height.
        designed = std::max(designed, p.rect.bottom());
        if (!in.values->visible(o, row)) continue;
        need = std::max(need, p.rect.y + doc.object_height(dw, o, p, row));
    }
    // Unless the band itself autosizes, the designed height stands even when its objects grow.
    if (!band_auto) return base;
    // Keeps the designed space below the lowest object: base 100 with objects ending at 80 leaves
    // a gap of 20, so a need of 120 gives 140.
    const int gap = std::max(0, base - designed);
    return std::max(0, need + gap);
}

// ---- the flow -------------------------------------------------------------------------------------

namespace {

// One piece of a band instance waiting to be stacked by the Flow.
struct Block {
    const DataWindow* dw = nullptr;
    std::string band;
    long row = 0;
    int x = 0;  // from the column's left edge
    int width = 0;
    int height = 0;
    // Where within the band this piece starts; split pieces and the part below a nested report
    // start further down.
    int offset = 0;
    // Index of an object not to paint in this piece, or -1; used for the nested report object
    // itself.
    int skip_object = -1;
    // Index into the Flow's frame list, or -1 when the piece belongs to no nested report frame.
    int frame = -1;
    long start_row = 0;  // the report's own row that starts with this block
};

// A nested report's frame: x relative to the column, its width and the border taken from the
// report object; only frames with a border above 0 are painted.
struct FrameInfo {
    int x = 0, width = 0, border = 0;
};

// What the flow knows of a page while it lays the rows out; its band instances and frame parts
// lie in the flow's shared lists from the given positions on.
struct FlowPage {
    long first_row = 0, last_row = 0;
    // The first page always starts a run as well.
    bool reset = false;  // a numbering run starts with it
    std::size_t bands_from = 0;
    std::size_t frames_from = 0;
};

using BandNames = std::set<std::string, std::less<>>;

// The one copy of a band name that a document's pages point to.
const std::string& shared_name(BandNames& names, const std::string& name) {
    // Set nodes do not move, so the returned reference stays valid as long as the set lives.
    auto it = names.find(name);
    if (it == names.end()) it = names.insert(name).first;
    return *it;
}

// The part of one frame inside one column of one page, in page coordinates.
struct FramePart {
    int frame = 0;
    URect rect;
};

// Stacks blocks down the region between the page header and footer, column by column and page by
// page.
class Flow {
public:
    Flow(BandNames& names, const PrintSetup& s, int header_h, int footer_h, int column_width,
         const PageProgress& progress)
        : names_(names),
          s_(s),
          header_h_(header_h),
          footer_h_(footer_h),
          column_width_(column_width),
          progress_(progress) {
        // The flow region runs from below the page header to above the footer.
        flow_top_ = s.margin_top + header_h;
        flow_bottom_ = s.margin_top + s.body_height() - footer_h;
    }

    bool failed() const { return failed_; }
    // Stopped through the progress hook: nothing more is laid out.
    bool stopped() const { return stopped_; }
    bool ended() const { return failed_ || stopped_; }
    // Room in a fresh column after the repeated headings that will be placed at its top.
    int capacity() const { return flow_bottom_ - flow_top_ - repeat_height(); }

    // Before every page after the first, the progress hook gets the number of pages so far; a
    // false answer stops the layout for good.
    void open_page(bool reset_numbers) {
        if (stopped_) return;
        if (!pages_.empty() && progress_ && !progress_(static_cast<long>(pages_.size()))) {
            stopped_ = true;
            return;
        }
        FlowPage p;
        p.reset = reset_numbers || pages_.empty();
        p.bands_from = bands_.size();
        p.frames_from = frame_parts_.size();
        pages_.push_back(p);
        col_ = 0;
        start_column();
    }

    // Moves to the next column, or to a new page after the last column.
    void new_column() {
        if (col_ + 1 < s_.columns) {
            ++col_;
            start_column();
        } else {
            open_page(false);
        }
    }

    // Starts a page unless the current one has nothing of the flow yet.
    void new_page(bool reset_numbers) {
        // An empty first column counts as a fresh page even when repeated headings sit at its top;
        // only the numbering reset is recorded.
        if (!has_content_ && col_ == 0) {
            if (reset_numbers) pages_.back().reset = true;
            return;
        }
        open_page(reset_numbers);
    }

    // A page's first row is the first row started on it; its last row is the highest one.
    void row_started(long row) {
        FlowPage& p = pages_.back();
        if (p.first_row == 0) p.first_row = row;
        p.last_row = std::max(p.last_row, row);
    }

    void push_repeat(const Block& b) { repeats_.push_back(b); }
    void pop_repeat() {
        if (!repeats_.empty()) repeats_.pop_back();
    }

    // Blocks that fit the current column go there; a block that fits a fresh column moves to one.
    // With a capacity of 1000, 300 left and a 400 block, the block opens a new column.
    void place(Block b) {
        if (ended() || b.height <= 0) return;
        if (b.height > remaining() && has_content_ && b.height <= capacity()) new_column();
        if (b.height <= remaining()) {
            add(b, b.offset, b.height);
            return;
        }
        // Taller than a whole column: split, from a fresh column on.
        if (capacity() <= 0) {
            failed_ = true;
            return;
        }
        if (has_content_) new_column();
        const int total = b.height;
        int offset = 0;
        while (offset < total && !ended()) {
            const int chunk = std::min(remaining(), total - offset);
            // Nothing is left in the column, for example when repeated headings fill it; a fresh
            // column only helps when capacity is positive.
            if (chunk <= 0) {
                if (capacity() <= 0) {
                    failed_ = true;
                    return;
                }
                new_column();
                continue;
            }
            add(b, b.offset + offset, chunk);
            offset += chunk;
            if (offset < total) new_column();
        }
    }

    // Returns the new frame's index for blocks to refer to.
    int add_frame(FrameInfo f) {
        frames_.push_back(f);
        return static_cast<int>(frames_.size()) - 1;
    }

    const std::vector<FlowPage>& pages() const { return pages_; }
    const std::vector<PageBand>& bands() const { return bands_; }
    const std::vector<FrameInfo>& frames() const { return frames_; }
    const std::vector<FramePart>& frame_parts() const { return frame_parts_; }
    int column_x(int col) const { return s_.margin_left + col * column_width_; }
    // Only the last page can have fewer columns than the setup: as many as were used.
    int columns_on(std::size_t page) const { return page + 1 == pages_.size() ? col_ + 1 : s_.columns; }

private:
    int repeat_height() const {
        int h = 0;
        for (const Block& r : repeats_) h += r.height;
        return h;
    }
    int remaining() const { return flow_bottom_ - y_; }

    // Repeated headings go first, as long as they fit; clearing has_content_ afterwards keeps them
    // from counting as the column's content.
    void start_column() {
        y_ = flow_top_;
        has_content_ = false;
        for (const Block& r : repeats_) {
            if (y_ + r.height > flow_bottom_) break;
            add(r, 0, r.height);
        }
        has_content_ = false;
    }

    void add(const Block& b, int offset, int height) {
        if (stopped_) return;
        PageBand pb;
        pb.dw = b.dw;
        pb.band = shared_name(names_, b.band);
        pb.row = b.row;
        pb.x = column_x(col_) + b.x;
        pb.y = y_;
        pb.width = b.width;
        pb.height = height;
        pb.offset = offset;
        pb.skip_object = b.skip_object;
        bands_.push_back(pb);
        // Only the first piece of a block starts its row, so a split row is counted on the page
        // where it begins.
        if (b.start_row > 0 && offset == b.offset) row_started(b.start_row);
        if (b.frame >= 0) {
            // The frame's parts on this page, one per column it runs through.
            const FrameInfo& f = frames_[static_cast<std::size_t>(b.frame)];
            const URect r{column_x(col_) + f.x, y_, f.width, height};
            bool merged = false;
            // Pieces of the same frame in the same column on this page grow one rectangle, so a
            // frame gets one part per column.
            for (std::size_t i = pages_.back().frames_from; i < frame_parts_.size(); ++i) {
                FramePart& part = frame_parts_[i];
                if (part.frame == b.frame && part.rect.x == r.x) {
                    const int top = std::min(part.rect.y, r.y);
                    const int bottom = std::max(part.rect.bottom(), r.bottom());
                    part.rect.y = top;
                    part.rect.h = bottom - top;
                    merged = true;
                }
            }
            if (!merged) frame_parts_.push_back({b.frame, r});
        }
        // Every piece advances the cursor by its own height.
        y_ += height;
        has_content_ = true;
    }

    BandNames& names_;
    const PrintSetup& s_;
    int header_h_, footer_h_, column_width_;
    const PageProgress& progress_;
    // Page coordinates of the flow region, fixed at construction.
    int flow_top_ = 0, flow_bottom_ = 0;
    // The cursor's y and the current column on the last page.
    int y_ = 0, col_ = 0;
    bool has_content_ = false;
    bool failed_ = false;
    bool stopped_ = false;
    std::vector<FlowPage> pages_;
    std::vector<PageBand> bands_;
    std::vector<Block> repeats_;
    std::vector<FrameInfo> frames_;
    std::vector<FramePart> frame_parts_;
};

// Nested reports deeper than this print as their plain detail band.
constexpr int kMaxNesting = 6;

// Turns a report's bands into blocks for the Flow, nesting for reports inside the detail band.
class Emitter {
public:
    Emitter(PrintDocument& doc, Flow& flow, int width) : doc_(doc), flow_(flow), width_(width) {}

    // The bands of one report: group headers, rows, trailers and the summary.
    void report(DataWindow& dw, int x, int frame, int depth, bool top) {
        const Definition& def = dw.definition();
        const long n = dw.RowCount();
        const int groups = static_cast<int>(def.groups().size());
        // With processing 5 the detail band is emitted once, for row 0, rather than once per row.
        if (def.processing() == 5) {
            detail(dw, 0, x, frame, depth);
        } else {
            for (long r = 1; r <= n && !flow_.ended(); ++r) {
                for (int l = 1; l <= groups; ++l) {
                    if (dw.group_range(l, r).first != r) continue;
                    const Group* g = def.group(l);
                    // Group page breaks apply only to the top report and never before its first
                    // row.
                    if (top && g && r > 1) {
                        const bool reset = is_yes(g->props.value("resetpagecount"));
                        if (reset || is_yes(g->props.value("newpage"))) flow_.new_page(reset);
                    }
                    band(dw, "header." + std::to_string(l), r, x, frame);
                }
                // The top report's row is marked after its group headers, so the first detail
                // block is the one that starts the row.
                if (top) mark_row_ = r;
                detail(dw, r, x, frame, depth);
                // Clears the mark so that it never reaches the trailers if the detail placed
                // nothing.
                mark_row_ = 0;
                for (int l = groups; l >= 1; --l)
                    if (dw.group_range(l, r).last == r) band(dw, "trailer." + std::to_string(l), r, x, frame);
            }
        }
        // The summary is evaluated for the last row, or 0 when there are none.
        band(dw, "summary", n, x, frame);
    }

private:
    // A band runs from its x to the emitter's right edge.
    void band(DataWindow& dw, const std::string& name, long row, int x, int frame, int skip = -1) {
        Block b;
        b.dw = &dw;
        b.band = name;
        b.row = row;
        b.x = x;
        b.width = width_ - x;
        b.height = Paginator::band_height(doc_, dw, name, row);
        b.skip_object = skip;
        b.frame = frame;
        // The mark is taken once: later blocks carry no started row.
        b.start_row = std::exchange(mark_row_, 0);
        flow_.place(std::move(b));
    }

    // Lays out one detail row; when the band holds a visible nested report, it is flowed as its
    // own bands between the detail parts above and below it.
    void detail(DataWindow& dw, long row, int x, int frame, int depth) {
        const Definition& def = dw.definition();
        // A nested report in the detail band flows its own bands.
        const Object* rep = nullptr;
        const Placed* rp = nullptr;
        // Only the first visible report object in the band is flowed, and only within the nesting
        // limit.
        if (depth < kMaxNesting) {
            for (const Placed& p : doc_.objects_of(dw, "detail")) {
                const Object& o = def.objects()[static_cast<std::size_t>(p.index)];
                if (o.kind == ObjectKind::Report && doc_.values(dw).visible(o, row)) {
                    rep = &o;
                    rp = &p;
                    break;
                }
            }
        }
        DataWindow* child = rep ? dw.child(rep->name) : nullptr;
        if (!child) {
            band(dw, "detail", row, x, frame);
            return;
        }
        const int full = Paginator::band_height(doc_, dw, "detail", row);
        Block top;
        top.dw = &dw;
        top.band = "detail";
        top.row = row;
        top.x = x;
        top.width = width_ - x;
        // The detail part above the nested report, with the report object itself left out.
        top.height = std::min(rp->rect.y, full);
        top.skip_object = rp->index;
        top.frame = frame;
        top.start_row = std::exchange(mark_row_, 0);
        flow_.place(top);
        // The part below reuses this block and must not start the row again.
        top.start_row = 0;

        FrameInfo f;
        f.x = x + rp->rect.x;
        f.width = rp->rect.w;
        f.border = static_cast<int>(doc_.values(dw).prop_number(*rep, "border", row, 0));
        const int own_frame = flow_.add_frame(f);
        const int cx = x + rp->rect.x;
        Block head;
        head.dw = child;
        head.band = "header";
        head.x = cx;
        head.width = std::min(rp->rect.w, width_ - cx);
        // The nested heading is evaluated for its first row, or row 0 when it has none.
        head.height = Paginator::band_height(doc_, *child, "header", child->RowCount() > 0 ? 1 : 0);
        head.row = child->RowCount() > 0 ? 1 : 0;
        head.frame = own_frame;
        flow_.place(head);
        // The heading comes again on each page the rows continue on (unless it would fill it).
        const bool repeat = head.height > 0 && head.height < flow_.capacity() / 2;
        if (repeat) flow_.push_repeat(head);
        // The nested report's bands end at the report object's right edge.
        Emitter inner(doc_, flow_, std::min(width_, cx + rp->rect.w));
        inner.report(*child, cx, own_frame, depth + 1, false);
        if (repeat) flow_.pop_repeat();

        // What the band holds below the nested report.
        const int below = rp->rect.bottom();
        const int base = std::max(
            0, property_int(def.band("detail") ? def.band("detail")->props.value("height") : "0", 0));
        if (base > below) {
            Block rest = top;
            rest.offset = below;
            rest.height = base - below;
            flow_.place(rest);
        }
    }

    PrintDocument& doc_;
    Flow& flow_;
    int width_;
    // A top-level row waiting for the first block that starts it; 0 when none.
    long mark_row_ = 0;
};

}  // namespace

Paginator::Paginator(DataWindow& dw, const RowValues& values, MeasureText measure, PageProgress progress)
    : dw_(dw), values_(values), measure_(std::move(measure)), progress_(std::move(progress)) {}

// Uses the print setup from the report's own definition.
std::unique_ptr<PrintDocument> Paginator::paginate() {
    return paginate(print_setup(dw_.definition()));
}

std::unique_ptr<PrintDocument> Paginator::paginate(const PrintSetup& setup) {
    auto doc = std::make_unique<PrintDocument>();
    doc->setup_ = setup;
    doc->measure_ = measure_;
    {
        // The report's own rows show through the caller's values.
        PrintDocument::Info& top = doc->info(dw_);
        top.values = &values_;
        top.own.reset();
    }
    const PrintSetup& s = doc->setup_;
    const long rows = dw_.RowCount();
    const long first = rows > 0 ? 1 : 0;
    // The page header and footer are sized once, from the first row, and serve every page.
    const int header_h = band_height(*doc, dw_, "header", first);
    const int footer_h = band_height(*doc, dw_, "footer", first);
    int column_width = s.column_width;
    // Without a set column width, multiple columns take the layout's content width less 20 (at
    // least 1); a single column takes the body width.
    if (column_width <= 0) {
        column_width = s.columns > 1 ? std::max(1, doc->layout(dw_).content_width() - 20) : s.body_width();
    }
    const int width = s.columns > 1 ? column_width : s.body_width();

    Flow flow(doc->band_names_, s, header_h, footer_h, column_width, progress_);
    const bool room = s.body_width() > 0 && s.body_height() > 0 && flow.capacity() > 0;
    if (room) {
        try {
            flow.open_page(true);
            Emitter(*doc, flow, width).report(dw_, 0, -1, 0, true);
        } catch (const LayoutAbandoned&) {
            // What was laid out refers to objects that may be gone: none of it is kept.
            auto abandoned = std::make_unique<PrintDocument>();
            abandoned->setup_ = setup;
            abandoned->complete_ = false;
            return abandoned;
        }
    }
    // A page with no room, or a block that never fits, gives a single empty page with fits_
    // cleared.
    if (!room || flow.failed()) {
        doc->fits_ = false;
        doc->pages_.assign(1, Page{});
        return doc;
    }
    // A layout stopped through the progress hook is marked incomplete but keeps its pages.
    doc->complete_ = !flow.stopped();

    // Page bands in paint order, page numbers per numbering run, frames. Every page's bands are
    // counted first, so that the document's lists are allocated once at their size.
    const std::vector<FlowPage>& pages = flow.pages();
    const std::vector<PageBand>& flowed = flow.bands();
    const std::vector<FramePart>& parts = flow.frame_parts();
    const bool background = !doc->objects_of(dw_, "background").empty();
    const bool foreground = !doc->objects_of(dw_, "foreground").empty();
    const int body_h = s.body_height();
    // A page's flowed bands and frame parts end where the next page's begin, or at the end of the
    // list.
    auto flowed_end = [&](std::size_t i) {
        return i + 1 < pages.size() ? pages[i + 1].bands_from : flowed.size();
    };
    auto parts_end = [&](std::size_t i) {
        return i + 1 < pages.size() ? pages[i + 1].frames_from : parts.size();
    };
    std::size_t band_total = 0, frame_total = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        band_total += (flowed_end(i) - pages[i].bands_from) + (background ? 1 : 0) + (foreground ? 1 : 0) +
                      (footer_h > 0 ? 1 : 0) +
                      (header_h > 0 ? static_cast<std::size_t>(flow.columns_on(i)) : 0);
        for (std::size_t k = pages[i].frames_from; k < parts_end(i); ++k)
            frame_total += flow.frames()[static_cast<std::size_t>(parts[k].frame)].border > 0;
    }
    doc->bands_.reserve(band_total);
    doc->frames_.reserve(frame_total);
    std::vector<std::pair<std::size_t, std::size_t>> starts;  // bands and frames of each page
    starts.reserve(pages.size());
    const std::string& header_name = shared_name(doc->band_names_, "header");
    const std::string& footer_name = shared_name(doc->band_names_, "footer");
    const std::string& background_name = shared_name(doc->band_names_, "background");
    const std::string& foreground_name = shared_name(doc->band_names_, "foreground");
    // Pages without rows of their own show header and footer values for the last row seen before
    // them.
    long last_seen = first;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const FlowPage& p = pages[i];
        starts.emplace_back(doc->bands_.size(), doc->frames_.size());
        const long row = p.first_row > 0 ? p.first_row : last_seen;
        if (p.last_row > 0) last_seen = p.last_row;
        // Adds a band that covers a fixed area of the page; zero heights add nothing, matching the
        // counts above.
        auto whole = [&](const std::string& band, int x, int y, int w, int h) {
            if (h <= 0) return;
            PageBand b;
            b.dw = &dw_;
            b.band = band;
            b.row = row;
            b.x = x;
            b.y = y;
            b.width = w;
            b.height = h;
            doc->bands_.push_back(b);
        };
        // Paint order per page: background, a header above each column, flowed bands, footer,
        // foreground.
        if (background) whole(background_name, s.margin_left, s.margin_top, s.body_width(), body_h);
        const int cols = flow.columns_on(i);
        for (int c = 0; c < cols; ++c)
            whole(header_name, flow.column_x(c), s.margin_top, s.columns > 1 ? column_width : s.body_width(),
                  header_h);
        doc->bands_.insert(doc->bands_.end(), flowed.begin() + static_cast<std::ptrdiff_t>(p.bands_from),
                           flowed.begin() + static_cast<std::ptrdiff_t>(flowed_end(i)));
        whole(footer_name, s.margin_left, s.margin_top + body_h - footer_h, s.body_width(), footer_h);
        if (foreground) whole(foreground_name, s.margin_left, s.margin_top, s.body_width(), body_h);
        for (std::size_t k = p.frames_from; k < parts_end(i); ++k) {
            const int border = flow.frames()[static_cast<std::size_t>(parts[k].frame)].border;
            if (border > 0) doc->frames_.push_back({parts[k].rect, border});
        }
    }
    // The spans point into bands_ and frames_, which get no more entries after this, so the
    // pointers stay valid.
    doc->pages_.resize(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Page& page = doc->pages_[i];
        page.first_row = pages[i].first_row;
        page.last_row = pages[i].last_row;
        const std::size_t bands_end = i + 1 < pages.size() ? starts[i + 1].first : doc->bands_.size();
        const std::size_t frames_end = i + 1 < pages.size() ? starts[i + 1].second : doc->frames_.size();
        page.bands =
            std::span<const PageBand>(doc->bands_.data() + starts[i].first, bands_end - starts[i].first);
        page.frames =
            std::span<const PageFrame>(doc->frames_.data() + starts[i].second, frames_end - starts[i].second);
    }
    // Pages are numbered within runs that start at each reset page; with resets on pages 0 and 3
    // of 5, the numbers read 1/3, 2/3, 3/3, 1/2, 2/2.
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t j = i + 1;
        while (j < pages.size() && !pages[j].reset) ++j;
        for (std::size_t k = i; k < j; ++k) {
            doc->pages_[k].number = static_cast<long>(k - i + 1);
            doc->pages_[k].count = static_cast<long>(j - i);
        }
        i = j;
    }
    return doc;
}

}  // namespace rt::dw
