/*
 * Carries out the host's public functions over one host context. System variables are read through
 * its transaction. The pick list and date picker open in the context's own store and hand back
 * their answers through shared state that is filled as the window closes. The progress display
 * pairs a job guard with a window whose repaints are throttled. pub_f_process does nothing before
 * pub_f_process_init, and pub_f_process_stop or the end of the opening event closes the display.
 */
#include "host/pub_u_func.h"

#include <QApplication>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "host/default_paper.h"
#include "host/host_context.h"
#include "host/pick_list.h"
#include "host/progress_display.h"
#include "host/pub_w_choose_code.h"
#include "host/pub_w_getdate.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/events.h"
#include "runtime/ui/job_guard.h"
#include "runtime/ui/open.h"

pub_u_func::pub_u_func(host::Context& host) : host_(host) {}

pub_u_func::~pub_u_func() = default;

rt::String pub_u_func::pub_f_get_sysvar(const rt::String& id) {
    rt::String value;
    const int rc = host_.sqlca.select_into("select sys_var_value from sys_t_system where sys_var_id = ?",
                                           {rt::Value(id)}, {value});
    if (rc != 0 || value.is_null()) return rt::String("");
    return value;
}

void pub_u_func::pub_f_process_init(const rt::String& text) {
    // A second init while a display is open keeps that display and its guard, and only resets the
    // text and the percent to 0.
    if (!progress_) {
        job_ = std::make_unique<rt::JobGuard>();
        progress_ = std::make_unique<host::ProgressDisplay>();  // no parent: owned here alone
        // Closed with the event that opened it, at the latest.
        rt::RunningEvent::at_end(
            [this, alive = std::weak_ptr<const bool>(alive_), opened = ++progress_opened_] {
                // The callback may run after this object or this display is gone. An expired
                // alive_ means the object is destroyed, and a count other than the captured one
                // means this display was stopped and a newer one opened, which must stay open.
                if (!alive.expired() && progress_opened_ == opened) pub_f_process_stop();
            });
    }
    progress_->set_text(QString::fromStdString(text.str()));
    progress_->set_percent(0);
    progress_->refresh();
    progress_->show();
    // Paints it before the work starts; the person's input meanwhile is dropped by the job's guard
    // rather than kept for after the job.
    QApplication::processEvents();
    progress_painted_ = std::chrono::steady_clock::now();
}

void pub_u_func::pub_f_process(const rt::String& text, const rt::Decimal& done) {
    if (!progress_) return;
    progress_->set_text(QString::fromStdString(text.str()));
    // The value is clamped to 1 before scaling and to 0 after, so 0.456 shows 46 and 1.3 shows
    // 100.
    const double percent = std::min(done.to_double(), 1.0) * 100.0;
    progress_->set_percent(static_cast<int>(std::lround(std::max(percent, 0.0))));
    const auto now = std::chrono::steady_clock::now();
    // Within 40 ms of the last repaint the new values are only stored, and a later call shows
    // them.
    if (now - progress_painted_ < std::chrono::milliseconds(40)) return;
    progress_->refresh();
    QApplication::processEvents();
    progress_painted_ = now;
}

void pub_u_func::pub_f_process_stop() {
    // The display goes first, so the job guard still holds while the window is destroyed.
    progress_.reset();
    job_.reset();
}

namespace {

// The rows of `select`, read once for the window; nullptr when the SELECT fails (the window reads
// it again and tells why). `empty` is set when no row is left after `filter`.
std::shared_ptr<const host::PickList> read_choices(rt::Transaction& sqlca, const std::string& select,
                                                   const std::string& filter, bool& empty) {
    empty = false;
    auto list = std::make_shared<host::PickList>();
    if (list->load(sqlca, select) != 0) {
        sqlca.rollback();
        return nullptr;
    }
    if (list->row_count() == 0) {
        empty = true;
    } else if (filter.find_first_not_of(" \t\r\n") != std::string::npos) {
        rt::dw::DataWindow dw;
        if (list->fill(dw) == 1) {
            dw.SetFilter(rt::String(filter));
            dw.Filter();
            empty = dw.RowCount() == 0;
        }
    }
    return list;
}

}  // namespace

int pub_u_func::pub_f_choose_code(const rt::String& title, const rt::String& style, const rt::String& select,
                                  const rt::String& code_column, const rt::String& name_column,
                                  const rt::String& flag, const rt::String& filter,
                                  const rt::String& modify) {
    if (pub_w_choose_code::instance()) return -1;
    // The list opens in this function object's own store, whichever store is current.
    const rt::CurrentContext own(host_.app);
    bool empty = false;
    auto rows = read_choices(host_.sqlca, select.str(), filter.str(), empty);
    if (empty) {
        // An empty list is no choice at all: no window, the empty answer at once.
        host_.app.message().StringParm = rt::String("");
        return 1;
    }
    auto* w = new pub_w_choose_code(ChooseCodeArgs{title.str(), style.str(), select.str(), code_column.str(),
                                                   name_column.str(), flag.str(), filter.str(), modify.str(),
                                                   rows});
    auto picked = std::make_shared<bool>(false);
    // The pick is copied into a shared flag as the window closes, and the answer is read from that
    // flag rather than from w.
    w->on_closed([w, picked] { *picked = w->picked(); });
    rt::open_window(w, nullptr, nullptr, 0);
    return *picked ? 1 : 0;
}

std::optional<rt::Date> pub_u_func::pub_f_getdate(const std::optional<rt::Date>& start) {
    const rt::CurrentContext own(host_.app);  // the calendar opens in this store
    auto answer = std::make_shared<std::optional<rt::Date>>();
    auto* w = new pub_w_getdate(start.value_or(rt::Clock::today()), answer);
    rt::open_window(w, nullptr, nullptr, 0);
    return *answer;
}

int pub_u_func::pub_f_set_pagesize(int code, int width, int length) {
    return host::set_default_paper(code, width, length);
}

rt::String pub_u_func::pub_f_datasort(rt::dw::DataWindow& dw, int x, int ascending) {
    const rt::dw::Definition& def = dw.definition();
    std::string best;
    long best_distance = -1;
    for (int c = 1; c <= def.column_count(); ++c) {
        const std::string& name = def.column(c).name;
        const rt::dw::Object* o = def.object(name);
        if (!o || o->kind != rt::dw::ObjectKind::Column) continue;
        const long left = o->number("x"), width = o->number("width");
        // The distance is 0 when x lies inside the column object, else the gap to its left edge.
        // With x=150, a column at 100 with width 80 scores 0, and one at 300 scores 150.
        const long distance = x >= left && x < left + width ? 0 : std::labs(x - left);
        // A tie keeps the earlier column, and -1 marks that none is chosen yet.
        if (best_distance < 0 || distance < best_distance) {
            best = name;
            best_distance = distance;
        }
    }
    if (best.empty()) return rt::String("");
    // Any value of ascending other than 1 sorts descending.
    dw.SetSort(rt::String(best + (ascending == 1 ? " A" : " D")));
    dw.Sort();
    return rt::String(best);
}
