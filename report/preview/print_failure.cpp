#include "report/preview/print_failure.h"

#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"

namespace preview {

std::string print_failure_text(const std::string& reason) {
    return reason.empty() ? std::string(kPrintFailed) : std::string(kPrintFailed) + "\n" + reason;
}

void tell_print_failure(const std::string& title, const std::string& reason) {
    rt::MessageBox(title, print_failure_text(reason), rt::Icon::Exclamation);
}

void tell_print_notice(const std::string& title, const std::string& notice) {
    if (!notice.empty()) rt::MessageBox(title, notice, rt::Icon::Information);
}

void tell_print_outcome(const std::string& title, const rt::DataWindowControl& report, int answer) {
    if (answer == -1 && !report.print_cancelled()) tell_print_failure(title, report.print_failure());
    if (answer == 1) tell_print_notice(title, report.print_notice());
}

}  // namespace preview
