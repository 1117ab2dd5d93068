// The DataWindow control's pages: print preview, page scrolling and printing. Preview, printer
// and PDF all paint through dw::PagePainter, so what the preview shows is what prints.
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/dw/layout/print_setup.h"
#include "runtime/dw/render/page_painter.h"
#include "runtime/dw/render/painter.h"
#include "runtime/dw/render/qt_text.h"
#include "runtime/print/job_progress.h"
#include "runtime/print/print_device.h"
#include "runtime/print/print_progress.h"
#include "runtime/print/print_server.h"
#include "runtime/print/printers.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/job_guard.h"
#include "runtime/ui/window.h"
#include "runtime/value/strings.h"

namespace rt {

namespace {

// A layout of more pages than this, or taking longer, shows its progress display; the display is
// brought up to date (and events run) after so many pages or so much time.
constexpr long kQuietPages = 2000;
constexpr std::chrono::milliseconds kQuietTime(500);
constexpr long kStepPages = 200;
constexpr std::chrono::milliseconds kStepTime(50);
constexpr int kPreviewGap = 16;  // pixels between preview pages and around them
const QColor kPreviewGround(128, 128, 128);

// What is shown while no complete pages are there: none.
const dw::PrintDocument& no_pages() {
    static const dw::PrintDocument none;
    return none;
}

std::string unquoted(std::string_view s) {
    return std::string(trim(s, " \"'"));
}

// The printer's default paper for paper code 0 and unknown codes: the default queue's, as known
// without waiting on the print server (a layout runs as a preview opens).
void install_printer_paper() {
    static const bool done = [] {
        dw::paper_sources().printer_default = []() -> std::optional<dw::PaperMm> {
            const auto paper = print_server::known_default_paper();
            if (!paper) return std::nullopt;
            return dw::PaperMm{paper->first, paper->second};
        };
        return true;
    }();
    (void)done;
}

// Why a job ended when an event changed what its pages are laid out from.
constexpr const char* kChangedWhilePrinting = "报表在打印时被修改，没有打印。";

// What the pages of a print job point at, noted as the job starts: the report and each nested
// report instance made for it, reached by the names of the report objects that hold it. A page
// holds these instances by address; their definitions' objects by position (the nested reports'
// definitions with them); and their rows by number. An event of the job may free or replace any
// of them (another data object, a nested report given another definition, objects created or
// destroyed, rows reset, retrieved, deleted, inserted, sorted, filtered or written): the pages
// then point at what is gone or means something else. A property of an object that is there
// (a text, a visibility, a colour) frees nothing and is read as each page is painted.
class PrintedInstances {
public:
    explicit PrintedInstances(const dw::DataWindow& report) { note(report, {}); }

    // Whether every instance noted is still there under its name, the same one, with the same
    // definition, objects and rows. Instances made since (by painting) point at nothing noted.
    bool unchanged(const dw::DataWindow& report) const {
        for (const Instance& noted : noted_) {
            const dw::DataWindow* now = &report;
            for (const std::string& name : noted.path)
                if (!(now = now->nested_report(name))) return false;
            if (now != noted.address || now->definition().serial() != noted.definition ||
                now->generation() != noted.rows || shape(now->definition()) != noted.shape)
                return false;
        }
        return true;
    }

private:
    struct Instance {
        std::vector<std::string> path;  // report object names from the report down
        const dw::DataWindow* address = nullptr;
        std::uint64_t definition = 0;
        std::string shape;
        std::uint64_t rows = 0;
    };

    // The objects a page's bands take by position: each one's kind and name, and for a nested
    // report the serial of the definition it holds.
    static std::string shape(const dw::Definition& def) {
        std::string out;
        for (const dw::Object& o : def.objects()) {
            out += dw::kind_name(o.kind);
            out += ':';
            out += o.name;
            if (const dw::Definition* nested =
                    o.kind == dw::ObjectKind::Report ? def.report(o.name) : nullptr)
                out += ':' + std::to_string(nested->serial());
            out += '\n';
        }
        return out;
    }

    void note(const dw::DataWindow& dw, const std::vector<std::string>& path) {
        noted_.push_back({path, &dw, dw.definition().serial(), shape(dw.definition()), dw.generation()});
        for (const dw::Object& o : dw.definition().objects()) {
            if (o.kind != dw::ObjectKind::Report) continue;
            const dw::DataWindow* nested = dw.nested_report(o.name);
            if (!nested) continue;
            std::vector<std::string> below = path;
            below.push_back(o.name);
            note(*nested, below);
        }
    }

    std::vector<Instance> noted_;
};

QPageLayout page_layout(const dw::PrintSetup& s) {
    const double w = std::min(s.paper.width, s.paper.length), l = std::max(s.paper.width, s.paper.length);
    const QPageSize size(QSizeF(w, l), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(
        size, s.landscape || s.paper.width > s.paper.length ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

void DataWindowControl::declare_print_events() {
    install_printer_paper();
    declare_event("printstart", [this] { return printstart(event_args().pagesmax); });
    declare_event("printpage", [this] {
        const DwEventArgs a = event_args();
        return printpage(a.pagenumber, a.copy);
    });
    declare_event("printend", [this] { return printend(event_args().pagesprinted); });
}

long DataWindowControl::printstart(long) {
    return 0;
}
long DataWindowControl::printpage(long, long) {
    return 0;
}
long DataWindowControl::printend(long) {
    return 0;
}

// ---- pages ------------------------------------------------------------------------------------------

bool DataWindowControl::preview() const {
    return !definition().empty() && is_yes(definition().properties().value("print.preview", "no"));
}

void DataWindowControl::invalidate_pages() {
    pages_.reset();
    screen_pages_.reset();
}

bool DataWindowControl::paged_view() const {
    return preview() || (!definition().empty() && definition().processing() == 5);
}

int DataWindowControl::page_gap() const {
    return preview() ? kPreviewGap : 0;
}

bool DataWindowControl::window_closing() const {
    const Window* w = parent_window();
    return w && w->is_closing();
}

const dw::PrintDocument& DataWindowControl::shown_document() const {
    // While its window closes (another sheet comes to the front, the MDI area shows or resizes
    // this one once more) nothing is laid out: a long layout would only keep the close waiting.
    if (window_closing()) return no_pages();
    const dw::PrintDocument& doc = preview() ? print_document() : screen_document();
    if (doc.complete()) {
        layout_cancel_untold_ = false;
        return doc;
    }
    // Told from the event loop: the window may close, which it cannot do under this call.
    if (std::exchange(layout_cancel_untold_, false)) {
        auto* self = const_cast<DataWindowControl*>(this);
        QMetaObject::invokeMethod(
            self, [self] { self->layout_cancelled(); }, Qt::QueuedConnection);
    }
    return no_pages();
}

const dw::PrintDocument& DataWindowControl::screen_document() const {
    if (paginating_) return no_pages();
    // A composite on screen: its bands and nested reports in pages of the control's size.
    const std::uint64_t stamp = deep_generation();
    const QSize size = viewport()->size();
    if (!screen_pages_ || screen_stamp_ != stamp || screen_size_ != size ||
        (screen_postponed_ && !painting_)) {
        dw::PrintSetup s = dw::print_setup(definition());
        s.page_width = std::max(1, units_.units_x_round(size.width()));
        s.page_height = std::max(1, units_.units_y_round(size.height()));
        s.margin_left = s.margin_right = s.margin_top = s.margin_bottom = 0;
        s.columns = 1;
        screen_pages_.reset();
        screen_pages_ = lay_out_pages(
            [this, &s](const dw::PageProgress& progress) {
                return dw::Paginator(const_cast<DataWindowControl&>(*this), *values_, dw::font_measure(),
                                     progress)
                    .paginate(s);
            },
            screen_postponed_);
        screen_stamp_ = stamp;
        screen_size_ = size;
        if (screen_postponed_) const_cast<DataWindowControl&>(*this).schedule_refresh();
    }
    return screen_pages_ ? *screen_pages_ : no_pages();
}

const dw::PrintDocument& DataWindowControl::print_document() const {
    // Asked again while the pages are being laid out (events run behind the progress display):
    // nothing is laid out yet.
    if (paginating_) return no_pages();
    const std::uint64_t stamp = deep_generation();
    if (!pages_ || pages_stamp_ != stamp || (pages_postponed_ && !painting_)) {
        pages_.reset();
        pages_ = lay_out_pages(
            [this](const dw::PageProgress& progress) {
                return dw::paginate_with_fonts(const_cast<DataWindowControl&>(*this), *values_, progress);
            },
            pages_postponed_);
        pages_stamp_ = stamp;
        if (pages_postponed_) const_cast<DataWindowControl&>(*this).schedule_refresh();
    }
    return pages_ ? *pages_ : no_pages();
}

std::unique_ptr<dw::PrintDocument> DataWindowControl::lay_out_pages(const Pagination& paginate,
                                                                    bool& postponed) const {
    using SteadyClock = std::chrono::steady_clock;
    postponed = false;
    // Another job runs, and its events ask for the pages (a refresh asked for before it, a
    // resize, a script's call): their layout would begin its own job inside the other. Nothing is
    // laid out now; the control is refreshed once the jobs are over, and lays them out then.
    if (job_running()) {
        if (!std::exchange(layout_after_jobs_, true)) {
            auto* self = const_cast<DataWindowControl*>(this);
            after_jobs(self, [self] {
                self->layout_after_jobs_ = false;
                self->schedule_refresh();
            });
        }
        return nullptr;
    }
    layout_cancel_untold_ = false;
    const SteadyClock::time_point start = SteadyClock::now();
    SteadyClock::time_point stepped = start;
    long stepped_pages = 0;
    std::unique_ptr<WindowHold> hold;
    std::unique_ptr<JobProgress> job;
    // Events run behind the progress display; a script among them may give the report another
    // definition or destroy objects the layout holds. Then the layout is abandoned at once and
    // done again afterwards (the display goes first, as after a close).
    const std::uint64_t definition = definition_stamp();
    const dw::PageProgress progress = [&](long pages) {
        const SteadyClock::time_point now = SteadyClock::now();
        if (!job) {
            if (pages < kQuietPages && now - start < kQuietTime) return true;
            if (painting_) {
                postponed = true;
                return false;
            }
            hold = std::make_unique<WindowHold>(parent_window());
            job = AppContext::current().dialogs().begin_job("分页", "正在分页…", 0);
        } else if (pages - stepped_pages < kStepPages && now - stepped < kStepTime) {
            return true;
        }
        stepped = now;
        stepped_pages = pages;
        job->set_text("正在分页… 已排 " + std::to_string(pages) + " 页");
        const bool go_on = job->step(static_cast<int>(std::min<long>(pages, INT_MAX)), 0);
        if (definition_stamp() != definition) {
            postponed = true;
            throw dw::LayoutAbandoned{};
        }
        if (!go_on) layout_cancel_untold_ = true;
        return go_on && !hold->close_asked();
    };
    std::unique_ptr<dw::PrintDocument> doc;
    bool shown = false;
    {
        const QScopedValueRollback<bool> busy(paginating_, true);
        doc = paginate(progress);
        // The display goes first, while the layout still counts as running (events may run as
        // the display leaves the screen); then a close asked for meanwhile is queued.
        shown = job != nullptr;
        job.reset();
    }
    hold.reset();
    // Events ran behind the display: the view painted its bare ground and left its place and
    // bars alone meanwhile. From the event loop it takes its place on the new pages and paints
    // them (nothing else may ask for a paint: a print goes on to its pages at once).
    if (shown) const_cast<DataWindowControl&>(*this).schedule_refresh();
    return doc;
}

std::string DataWindowControl::printer_name() const {
    const std::string set = dw::print_job(definition()).printer;
    return set.empty() ? default_printer() : set;
}

// ---- preview geometry ----------------------------------------------------------------------------------

Units DataWindowControl::preview_units() const {
    if (!preview()) return units_;
    long long zoom = 100;
    const std::string z = unquoted(definition().properties().value("print.preview.zoom", "100"));
    if (!z.empty()) zoom = std::strtoll(z.c_str(), nullptr, 10);
    zoom = std::clamp<long long>(zoom <= 0 ? 100 : zoom, 5, 1000);
    const double dpi = Units::kBaseDpi * static_cast<double>(zoom) / 100.0;
    return Units(dpi, dpi);
}

int DataWindowControl::ruler_px() const {
    return preview() && is_yes(definition().properties().value("print.preview.rulers", "no")) ? 22 : 0;
}

QSize DataWindowControl::page_px() const {
    const Units u = preview_units();
    const dw::PrintSetup& s = shown_document().setup();
    return QSize(std::max(1, u.px_x_round(s.page_width)), std::max(1, u.px_y_round(s.page_height)));
}

long DataWindowControl::preview_step() const {
    return page_px().height() + page_gap();
}

long DataWindowControl::preview_page() const {
    const long n = shown_document().page_count();
    return std::clamp(preview_y_ / std::max(1L, preview_step()), 0L, std::max(0L, n - 1));
}

void DataWindowControl::keep_place() {
    if (keep_page_ >= 0 || paginating_ || (!pages_ && !screen_pages_)) return;
    keep_page_ = preview_page();
    keep_step_ = std::max(1L, preview_step());
    keep_offset_ = std::clamp(preview_y_ - keep_page_ * keep_step_, 0L, keep_step_ - 1);
}

void DataWindowControl::preview_sync_scrollbars() {
    // While the pages are laid out (events run behind the progress display) none are shown: the
    // place and the bars stay as they were, and are brought to the new pages once the layout is
    // over (it refreshes the view).
    if (paginating_) return;
    const long n = shown_document().page_count();
    syncing_ = true;
    if (keep_page_ >= 0 && n > 0) {
        // The same page at the top, as far into it as before.
        const long top = std::min(keep_page_, n - 1);
        preview_y_ = top * preview_step();
        if (top == keep_page_) preview_y_ += keep_offset_ * preview_step() / keep_step_;
    }
    keep_page_ = -1;
    const QSize page = page_px();
    const int ruler = ruler_px();
    const long content_h = ruler + page_gap() + n * preview_step();
    const int content_w = ruler + 2 * page_gap() + page.width();
    const long max_y = std::max((n - 1) * preview_step(), content_h - viewport()->height());
    preview_y_ = std::clamp(preview_y_, 0L, std::max(0L, max_y));
    preview_x_ = std::clamp(preview_x_, 0, std::max(0, content_w - viewport()->width()));
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, static_cast<int>(std::min<long>(max_y, 0x7fffffff)));
    v->setPageStep(static_cast<int>(std::min<long>(preview_step(), 0x7fffffff)));
    v->setSingleStep(24);
    v->setValue(static_cast<int>(preview_y_));
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, content_w - viewport()->width()));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(24);
    h->setValue(preview_x_);
    syncing_ = false;
}

void DataWindowControl::preview_scroll(int x, long y) {
    keep_page_ = -1;
    preview_x_ = x;
    preview_y_ = y;
    preview_sync_scrollbars();
    viewport()->update();
}

void DataWindowControl::scroll_to_page(long index) {
    const long n = shown_document().page_count();
    preview_scroll(preview_x_, std::clamp(index, 0L, std::max(0L, n - 1)) * preview_step());
}

void DataWindowControl::paint_preview(QPainter& p) {
    const dw::PrintDocument& doc = shown_document();
    const Units u = preview_units();
    const QSize page = page_px();
    const int ruler = ruler_px();
    const QRect all = viewport()->rect();
    p.fillRect(all, preview() ? kPreviewGround : QColor(Qt::white));
    const long step = preview_step();
    const long first = std::max(0L, (preview_y_ - page_gap()) / std::max(1L, step));
    dw::PagePainter painter(doc, u, !preview());
    long index = first;
    for (; index < doc.page_count(); ++index) {
        const long top = ruler + page_gap() + index * step - preview_y_;
        if (top > all.height()) break;
        const int left = ruler + page_gap() - preview_x_;
        p.save();
        if (preview())
            p.fillRect(QRect(left + 3, static_cast<int>(top) + 3, page.width(), page.height()),
                       QColor(64, 64, 64));
        p.translate(left, static_cast<double>(top));
        p.setClipRect(QRect(0, 0, page.width(), page.height()));
        painter.paint(index, p);
        p.restore();
    }
    if (ruler <= 0) return;
    // Rulers in centimetres over the page at the top; the margins in a darker shade.
    const dw::PrintSetup& s = doc.setup();
    const long current = std::clamp(preview_y_ / std::max(1L, step), 0L, std::max(0L, doc.page_count() - 1));
    const int left = ruler + page_gap() - preview_x_;
    const long top = ruler + page_gap() + current * step - preview_y_;
    const QColor ground(236, 236, 236), margin(200, 200, 200);
    p.save();
    p.fillRect(QRect(0, 0, all.width(), ruler), ground);
    p.fillRect(QRect(0, 0, ruler, all.height()), ground);
    p.fillRect(QRect(left, 0, u.px_x_round(s.margin_left), ruler), margin);
    p.fillRect(
        QRect(left + u.px_x_round(s.page_width - s.margin_right), 0, u.px_x_round(s.margin_right), ruler),
        margin);
    p.fillRect(QRect(0, static_cast<int>(top), ruler, u.px_y_round(s.margin_top)), margin);
    p.fillRect(QRect(0, static_cast<int>(top) + u.px_y_round(s.page_height - s.margin_bottom), ruler,
                     u.px_y_round(s.margin_bottom)),
               margin);
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(Qt::black);
    const double mm_x = u.dpi_x() / 25.4, mm_y = u.dpi_y() / 25.4;
    for (int mm = 0; mm <= static_cast<int>(s.paper.width); ++mm) {
        const double x = left + mm * mm_x;
        if (x < ruler || x > all.width()) continue;
        const int len = mm % 10 == 0 ? ruler / 2 : (mm % 5 == 0 ? ruler / 3 : ruler / 5);
        p.drawLine(QPointF(x, ruler - len), QPointF(x, ruler));
        if (mm % 10 == 0 && mm > 0) p.drawText(QPointF(x + 2, ruler / 2.0), QString::number(mm / 10));
    }
    for (int mm = 0; mm <= static_cast<int>(s.paper.length); ++mm) {
        const double y = static_cast<double>(top) + mm * mm_y;
        if (y < ruler || y > all.height()) continue;
        const int len = mm % 10 == 0 ? ruler / 2 : (mm % 5 == 0 ? ruler / 3 : ruler / 5);
        p.drawLine(QPointF(ruler - len, y), QPointF(ruler, y));
        if (mm % 10 == 0 && mm > 0) p.drawText(QPointF(2, y - 2), QString::number(mm / 10));
    }
    p.setPen(QColor(96, 96, 96));
    p.drawLine(0, ruler - 1, all.width(), ruler - 1);
    p.drawLine(ruler - 1, 0, ruler - 1, all.height());
    p.fillRect(QRect(0, 0, ruler, ruler), ground);
    p.restore();
}

// ---- preview mouse ---------------------------------------------------------------------------------------

DwObject DataWindowControl::preview_object_at(QPoint vp, long* row) const {
    if (row) *row = 0;
    DwObject none;
    none.name = "datawindow";
    none.type = "datawindow";
    const dw::PrintDocument& doc = shown_document();
    const Units u = preview_units();
    const int ruler = ruler_px();
    const long step = preview_step();
    const long cy = vp.y() + preview_y_ - ruler - page_gap();
    const long cx = vp.x() + preview_x_ - ruler - page_gap();
    if (cy < 0 || cx < 0) return none;
    const long index = cy / std::max(1L, step);
    if (index >= doc.page_count()) return none;
    const long in_page = cy - index * step;
    const int ux = u.units_x_round(static_cast<double>(cx));
    const int uy = u.units_y_round(static_cast<double>(in_page));
    const dw::Page& page = doc.pages()[static_cast<std::size_t>(index)];
    for (auto it = page.bands.rbegin(); it != page.bands.rend(); ++it) {
        const dw::PageBand& b = *it;
        if (b.band == "background" || b.band == "foreground") continue;
        if (ux < b.x || ux >= b.x + b.width || uy < b.y || uy >= b.y + b.height) continue;
        const dw::DataWindow* self = this;
        DwObject d = none;
        d.band = b.band;
        if (b.dw != self) {
            // A nested report's band: the report object of this definition that holds it.
            for (const dw::Object& o : definition().objects()) {
                if (o.kind != dw::ObjectKind::Report) continue;
                if (const_cast<DataWindowControl*>(this)->child(o.name) == b.dw) {
                    d.name = o.name;
                    d.type = std::string(dw::kind_name(o.kind));
                    d.band = o.band;
                }
            }
            return d;
        }
        if (row && (b.band == "detail" || b.band.starts_with("header.") || b.band.starts_with("trailer.")))
            *row = b.row;
        const auto& objs = doc.objects_of(*b.dw, b.band);
        for (auto o = objs.rbegin(); o != objs.rend(); ++o) {
            if (o->index == b.skip_object) continue;
            const dw::Object& obj = definition().objects()[static_cast<std::size_t>(o->index)];
            const int x = b.x + o->rect.x, y = b.y - b.offset + o->rect.y;
            const int h = doc.object_height(*b.dw, obj, *o, b.row);
            if (ux >= x && ux < x + std::max(o->rect.w, 10) && uy >= y && uy < y + std::max(h, 8) &&
                values_->visible(obj, b.row))
                return dwobject(o->index);
        }
        return d;
    }
    return none;
}

bool DataWindowControl::preview_event(QEvent* e) {
    const QEvent::Type t = e->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick &&
        t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return false;
    if (t == QEvent::MouseButtonRelease || t == QEvent::MouseMove) return true;
    auto* m = static_cast<QMouseEvent*>(e);
    const QPoint p = m->position().toPoint();
    const Units u = preview_units();
    DwEventArgs a;
    a.xpos = u.units_x_round(p.x());
    a.ypos = u.units_y_round(p.y());
    a.dwo = preview_object_at(p, &a.row);
    if (t == QEvent::MouseButtonDblClick && m->button() == Qt::LeftButton)
        fire("doubleclicked", a);
    else if (t == QEvent::MouseButtonPress && m->button() == Qt::RightButton)
        fire("rbuttondown", a);
    else if (t == QEvent::MouseButtonPress && m->button() == Qt::LeftButton)
        fire("clicked", a);
    return true;
}

// ---- paging ---------------------------------------------------------------------------------------------

long DataWindowControl::ScrollNextPage() {
    if (paged_view()) {
        const long n = shown_document().page_count();
        const long at = preview_page();
        if (at + 1 >= n) return -1;
        scroll_to_page(at + 1);
        return at + 2;
    }
    return scroll_page(1);
}

long DataWindowControl::ScrollPriorPage() {
    if (paged_view()) {
        const long at = preview_page();
        if (at <= 0) return -1;
        scroll_to_page(at - 1);
        return at;
    }
    return scroll_page(-1);
}

// ---- printing -------------------------------------------------------------------------------------------

int DataWindowControl::Print(bool canceldialog) {
    print_failure_.clear();
    print_cancelled_ = false;
    print_may_still_print_ = false;
    print_notice_.clear();
    // A print asked for by another job's events would begin its job inside that one.
    if (definition().empty() || paginating_ || job_running()) return -1;
    AcceptText();
    // Pages laid out only in part (their layout was cancelled) are laid out again in full; a
    // layout cancelled again prints nothing.
    if (pages_ && !pages_->complete()) pages_.reset();
    if (!printable(print_document())) return -1;
    // The pages as laid out before the job starts: events may run while the queue is looked up.
    const std::shared_ptr<const dw::PrintDocument> laid_out = pages_;
    const std::string title = print_job_name();
    // The printer set, else the default one, asked of the print server now. With the cancel
    // dialog a server slow to answer shows it (正在连接打印服务器…, 取消 ends the job unprinted);
    // without it the look-up holds this thread within the server's bounds.
    const dw::PrintJob to = dw::print_job(definition());
    std::unique_ptr<PrintDevice> device;
    {
        std::unique_ptr<WindowHold> hold;
        LookupWait wait([&]() -> std::unique_ptr<JobProgress> {
            hold = std::make_unique<WindowHold>(parent_window());
            return AppContext::current().dialogs().begin_job(title, kConnectingText, 0);
        });
        device = PrintDevice::open(to.printer, to.filename, page_layout(laid_out->setup()), title,
                                   print_failure_, canceldialog ? wait.waiting() : print_server::Waiting());
        wait.end();
        // The window was asked to close meanwhile: the job ends unprinted and the close follows.
        const bool closing = hold && hold->close_asked();
        if (closing) device.reset();
        print_cancelled_ = !device && (wait.cancelled() || closing);
    }
    if (!device) return -1;

    DwEventArgs start;
    start.pagesmax = laid_out->page_count();
    fire("printstart", start);

    // What printstart changed (a text hidden, a property set) is printed: lay out again. The job
    // shares its pages, which outlive any change an event makes to the report while it runs.
    print_document();
    const std::shared_ptr<const dw::PrintDocument> job_pages = pages_;
    const dw::PrintDocument& doc = *job_pages;
    const PrintedInstances relied_on(*this);
    const dw::PrintJob s = dw::print_job(definition());
    const bool sound = printable(doc);
    std::vector<std::pair<long, long>> order;  // page, copy
    if (sound) {
        const auto range = dw::page_range(s.range, doc.page_count());
        if (s.collate) {
            for (long c = 1; c <= s.copies; ++c)
                for (long p : *range) order.emplace_back(p, c);
        } else {
            for (long p : *range)
                for (long c = 1; c <= s.copies; ++c) order.emplace_back(p, c);
        }
    }
    // A stopped queue is told as the job starts, in its display; the job still goes and waits.
    std::unique_ptr<JobProgress> job;
    if (canceldialog)
        job = AppContext::current().dialogs().begin_job(
            title, with_note("正在打印 " + title, device->paused()), static_cast<int>(order.size()));
    bool failed = !sound;
    long printed = 0;
    int done = 0;
    {
        QPainter painter;
        const Units units(PrintDevice::kDpi, PrintDevice::kDpi);
        dw::PagePainter pages(doc, units);
        const auto fail = [&](const char* why) {
            print_failure_ = why;
            failed = true;
        };
        // Events ran (the progress step, printpage): the pages can still be painted only when
        // what they point at is all there.
        const auto sound_still = [&] {
            if (relied_on.unchanged(*this)) return true;
            fail(kChangedWhilePrinting);
            return false;
        };
        for (const auto& [page, copy] : order) {
            if (job && !job->step(done, static_cast<int>(order.size()))) {
                print_cancelled_ = failed = true;
                break;
            }
            if (!sound_still()) break;
            ++done;
            DwEventArgs a;
            a.pagenumber = page;
            a.copy = copy;
            if (fire("printpage", a) == 1) continue;
            if (!sound_still()) break;
            if (printed == 0) {
                if (!painter.begin(device->device())) {
                    fail(PrintDevice::kCannotBegin);
                    break;
                }
            } else if (!device->device()->newPage()) {
                fail(PrintDevice::kCannotTurnPage);
                break;
            }
            pages.paint(page - 1, painter);
            ++printed;
        }
        if (painter.isActive() && !painter.end() && !failed) fail(PrintDevice::kCannotEnd);
    }
    // A cancelled or failed document never reaches a queue, nor a file: an earlier file of that name
    // stays as it was.
    if (!failed && !device->finish(printed > 0, print_failure_,
                                   job ? sending_progress(*job, static_cast<long>(order.size()),
                                                          device->queue(), device->paused())
                                       : print_server::Progress())) {
        failed = true;
        print_cancelled_ = device->cancelled();
        print_may_still_print_ = device->may_still_print();
    }
    print_notice_ = device->notice();
    if (failed) printed = 0;
    job.reset();
    DwEventArgs end;
    end.pagesprinted = printed;
    fire("printend", end);
    return failed ? -1 : 1;
}

bool DataWindowControl::printable(const dw::PrintDocument& doc) {
    if (!doc.complete()) {
        // Its layout was abandoned: an event behind its progress display changed the report.
        if (pages_postponed_) {
            print_failure_ = kChangedWhilePrinting;
            return false;
        }
        // Its layout was cancelled by the person.
        print_cancelled_ = true;
        return false;
    }
    if (!doc.fits()) {
        print_failure_ = "页边距太大，纸上放不下报表。";
        return false;
    }
    // The range as the report says now: the pages stay laid out when only it changed.
    const std::string range = dw::print_job(definition()).range;
    if (!dw::page_range(range, doc.page_count())) {
        print_failure_ = "页码范围“" + range + "”不正确。";
        return false;
    }
    return true;
}

std::string DataWindowControl::print_job_name() const {
    const std::string set =
        definition().empty() ? std::string() : dw::print_setup(definition()).document_name;
    if (!set.empty()) return set;
    if (const Window* w = parent_window(); w && !w->Title().str().empty()) return w->Title().str();
    return "quovane";
}

}  // namespace rt
