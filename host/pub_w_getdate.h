// The host's date picker: a modal calendar started on a given date. OK, Enter or a double-click picks
// the date shown; Cancel, Esc or closing the window picks nothing.
#pragma once

#include <memory>
#include <optional>

#include "runtime/ui/window.h"
#include "runtime/value/datetime.h"

class QCalendarWidget;
class uo_cb_ok;
class uo_cb_cancel;

class pub_w_getdate : public rt::Response {
public:
    static constexpr std::string_view rt_class = "pub_w_getdate";
    std::string_view ClassName() const override { return rt_class; }

    // `answer` receives the picked date (it stays empty when nothing is picked); it is shared so
    // that the caller reads it after the window has gone.
    pub_w_getdate(const rt::Date& start, std::shared_ptr<std::optional<rt::Date>> answer);

    void wf_pick();
    // The date the calendar shows.
    rt::Date shown() const;
    void show_date(const rt::Date& d);

    QCalendarWidget* cal_1;
    uo_cb_ok* cb_ok;
    uo_cb_cancel* cb_cancel;

private:
    std::shared_ptr<std::optional<rt::Date>> answer_;
};
