// What a clerk is told when a print job printed nothing, or not all: one message for every print
// command (the preview menu's, print-only documents, the print dialog, the dot-matrix print), with
// the reason the runtime or the print server gave on a line of its own. And what a clerk is told
// of a job the print server took but holds (its printer is paused): an information, not a failure.
#pragma once

#include <string>

namespace rt {
class DataWindowControl;
}

namespace preview {

inline constexpr const char* kPrintFailed = "打印失败，报表没有打印完成。请检查打印机后重试。";

// The message: kPrintFailed, then `reason` on the next line when there is one.
std::string print_failure_text(const std::string& reason);
// Shows it in an exclamation box titled `title`.
void tell_print_failure(const std::string& title, const std::string& reason);
// Shows `notice` (the print server's word on a job it holds) in an information box titled
// `title`; nothing when it is empty.
void tell_print_notice(const std::string& title, const std::string& notice);
// After a Print of `report` that answered `answer`: for -1 the message with the report's reason,
// unless the person cancelled the job (then nothing); for 1 its notice, if it has one.
void tell_print_outcome(const std::string& title, const rt::DataWindowControl& report, int answer);

}  // namespace preview
