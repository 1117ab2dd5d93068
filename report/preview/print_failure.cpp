/*
 * Turns how a print ended into a PrintOutcome and a message box. The DataWindow print and the line
 * print job each read their own runtime state, and one routine picks the box.
 */
#include "report/preview/print_failure.h"

#include "runtime/print/print_job.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"

namespace preview {

PrintOutcome print_outcome(const rt::DataWindowControl& report, int answer) {
    PrintOutcome out;
    // A DataWindow Print counts as printed only on 1. The cancel, may-still-print and failure
    // states are read only when it did not print.
    out.printed = answer == 1;
    if (!out.printed) {
        out.cancelled = report.print_cancelled();
        out.may_still_print = report.print_may_still_print();
        out.failure = report.print_failure();
    }
    // The notice is read in every case, since a job that printed or was cancelled can still carry
    // one.
    out.notice = report.print_notice();
    return out;
}

PrintOutcome line_job_outcome(long answer) {
    PrintOutcome out;
    // A line job call fails only on -1, so 0 or any other answer counts as printed.
    out.printed = answer != -1;
    if (!out.printed) {
        out.cancelled = rt::print_job_cancelled();
        out.may_still_print = rt::print_job_may_still_print();
        out.failure = rt::print_job_failure();
    }
    out.notice = rt::print_job_notice();
    return out;
}

std::string print_failure_text(const std::string& reason) {
    return reason.empty() ? std::string(kPrintFailed) : std::string(kPrintFailed) + "\n" + reason;
}

void tell_print_failure(const std::string& title, const std::string& reason) {
    rt::MessageBox(title, print_failure_text(reason), rt::Icon::Exclamation);
}

void tell_print_notice(const std::string& title, const std::string& notice) {
    if (!notice.empty()) rt::MessageBox(title, notice, rt::Icon::Information);
}

void tell_print_outcome(const std::string& title, const PrintOutcome& outcome) {
    // The order of checks matters: a printed or cancelled job shows only its notice, before
    // may_still_print is looked at.
    if (outcome.printed || outcome.cancelled)
        tell_print_notice(title, outcome.notice);
    else if (outcome.may_still_print)
        rt::MessageBox(title, outcome.failure, rt::Icon::Exclamation);
    else
        tell_print_failure(title, outcome.failure);
}

void tell_print_outcome(const std::string& title, const rt::DataWindowControl& report, int answer) {
    tell_print_outcome(title, print_outcome(report, answer));
}

}  // namespace preview
