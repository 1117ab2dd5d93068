/*
 * Builds the calendar date picker and writes the picked date into the answer shared with the
 * caller. OK, Enter and an activation in the calendar all go through wf_pick, which stores the
 * selected date before closing; Cancel closes without touching the answer.
 */
#include "host/pub_w_getdate.h"

#include <QCalendarWidget>
#include <QDate>

#include "host/uo_cb.h"
#include "runtime/ui/open.h"
#include "runtime/value/units.h"

pub_w_getdate::pub_w_getdate(const rt::Date& start, std::shared_ptr<std::optional<rt::Date>> answer)
    : answer_(std::move(answer)) {
    Title = rt::String("选择日期");
    Width = 1300;
    Height = 1100;
    Center = true;

    cal_1 = new QCalendarWidget(client_area());
    cal_1->setGridVisible(true);
    // The calendar is a plain Qt widget, so its window-unit position and size are turned into
    // pixels through rt::Units.
    cal_1->setGeometry(rt::Units().px_x_round(18), rt::Units().px_y_round(16), rt::Units().px_x_round(1250),
                       rt::Units().px_y_round(840));
    show_date(start);
    QObject::connect(cal_1, &QCalendarWidget::activated, [this](QDate d) {
        // The activated date is selected first so that wf_pick reads it through shown().
        cal_1->setSelectedDate(d);
        wf_pick();
    });

    cb_ok = new uo_cb_ok(this, "cb_ok");
    cb_ok->place(600, 880, 265, 96);
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] { wf_pick(); });

    cb_cancel = new uo_cb_cancel(this, "cb_cancel");
    cb_cancel->place(900, 880, 265, 96);
    cb_cancel->extend_event("clicked", [this] { rt::Close(this); });
}

void pub_w_getdate::wf_pick() {
    *answer_ = shown();
    rt::Close(this);
}

rt::Date pub_w_getdate::shown() const {
    const QDate d = cal_1->selectedDate();
    return rt::Date{d.year(), d.month(), d.day()};
}

void pub_w_getdate::show_date(const rt::Date& d) {
    cal_1->setSelectedDate(QDate(d.year, d.month, d.day));
}
