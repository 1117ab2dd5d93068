// What a clerk is told when a print job printed nothing, or not all: one message for every print
// command (the preview menu's, print-only documents, the print dialog, the dot-matrix print), with
// the reason the runtime or the print server gave on a line of its own. What a clerk is told of a
// job the print server took but holds (its printer is paused), and of a cancelled job whose
// take-back the server did not answer: an information, not a failure. And of a job the server may
// still print although it did not answer in time: the server's words saying so, with its queue and
// number, not the failure message, so that a retry is a choice made knowingly.
#pragma once

#include <string>

namespace rt {
class DataWindowControl;
}

namespace preview {

inline constexpr const char* kPrintFailed = "打印失败，报表没有打印完成。请检查打印机后重试。";

// How a print command ended.
struct PrintOutcome {
    bool printed = false;          // the print answered 1
    bool cancelled = false;        // the person cancelled it
    bool may_still_print = false;  // the server may still print the job (failure says so)
    std::string failure;           // why it did not print
    std::string notice;            // the server's word on a job it holds, or will take back
};

// How the last Print of `report`, which answered `answer`, ended.
PrintOutcome print_outcome(const rt::DataWindowControl& report, int answer);
// How the last line print job call (PrintOpen or PrintClose) that answered `answer` ended.
PrintOutcome line_job_outcome(long answer);

// The message: kPrintFailed, then `reason` on the next line when there is one.
std::string print_failure_text(const std::string& reason);
// Shows it in an exclamation box titled `title`.
void tell_print_failure(const std::string& title, const std::string& reason);
// Shows `notice` (the print server's word on a job it holds) in an information box titled
// `title`; nothing when it is empty.
void tell_print_notice(const std::string& title, const std::string& notice);
// Tells `outcome` in boxes titled `title`: a job that printed or was cancelled, its notice if it
// has one; a job the server may still print, the server's words in an exclamation box; any other
// that did not print, the message with its reason.
void tell_print_outcome(const std::string& title, const PrintOutcome& outcome);
// After a Print of `report` that answered `answer`: tell_print_outcome of its outcome.
void tell_print_outcome(const std::string& title, const rt::DataWindowControl& report, int answer);

}  // namespace preview
