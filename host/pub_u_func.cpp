#include "host/pub_u_func.h"

#include <QApplication>
#include <QString>
#include <cmath>

#include "host/host_context.h"
#include "host/progress_display.h"
#include "runtime/sql/transaction.h"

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
    if (!progress_) progress_ = std::make_unique<host::ProgressDisplay>();  // no parent: owned here alone
    progress_->set_text(QString::fromStdString(text.str()));
    progress_->set_percent(0);
    progress_->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // paint it before the work starts
}

void pub_u_func::pub_f_process(const rt::String& text, const rt::Decimal& done) {
    if (!progress_) return;
    progress_->set_text(QString::fromStdString(text.str()));
    const double percent = std::min(done.to_double(), 1.0) * 100.0;
    progress_->set_percent(static_cast<int>(std::lround(std::max(percent, 0.0))));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void pub_u_func::pub_f_process_stop() { progress_.reset(); }
