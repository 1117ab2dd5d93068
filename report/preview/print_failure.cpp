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

void tell_print_failure(const std::string& title, const rt::DataWindowControl& report) {
    if (!report.print_cancelled()) tell_print_failure(title, report.print_failure());
}

}  // namespace preview
