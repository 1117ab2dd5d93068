// Line print jobs: a job on the default printer opened without a dialog, fonts defined by number,
// one text per print call (each call starts a new line; CR and LF inside the text go with it) and
// no page eject. Scripts call the free functions; a job number answers, or -1 when no job can be
// opened or an argument names no open job or no defined font. A job goes to the printer whole at
// PrintClose, under the name PrintOpen gave it; PrintClose answers -1 when it did not get there
// (a print call that failed on the way, a queue that refused it). print_job_failure() says why the
// last PrintOpen or PrintClose answered -1.
//
// A job on a queue shows the waits on the print server in a progress display of its own
// (begin_job_progress, which the window layer provides): the look-up of the queue at PrintOpen
// once it takes more than a moment (正在连接打印服务器…), the sending at PrintClose on a thread of its
// own, and the take-back of a job that did not get there. Its 取消 abandons the look-up or stops the
// sending and takes the job back; the call then answers -1 with print_job_cancelled(), which is not
// a failure to tell. A job being closed is no longer open: a call on it from an event that runs
// while it is sent (a second PrintClose, a Print) answers -1 and leaves the sending alone.
//
// Three back ends, chosen by set_print_job_settings:
//  - Rendered (the default): the lines are painted in their fonts onto the default printer (a
//    queue of the print server, which gets them as one PDF), or the PDF file that stands in as the
//    default printer, page by page as they fill the paper.
//  - Raw: the text, in GBK, goes unchanged to a queue of the print server (the default one, or the
//    named one), for dot-matrix printers that print plain text on continuous paper. Fonts change
//    nothing.
//  - Capture: nothing is printed; every call is recorded (for tests).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt {

enum class PrintJobBackend { Rendered, Raw, Capture };

// The font a job defines under a number. A negative height is in points; a positive one in pixels
// of the device. Weight on the 100 to 900 scale (400 normal, 700 bold); pitch 1 asks for a fixed
// pitch; family 1 roman, 2 swiss, 3 modern, 4 script, 5 decorative (a style hint only).
struct PrintJobFont {
    std::string face;
    int height = 0;
    int weight = 400;
    int pitch = 0;
    int family = 0;
    bool italic = false;
    bool underline = false;
    bool operator==(const PrintJobFont&) const = default;
};

// One call recorded by the capture back end.
struct PrintJobCall {
    enum class Kind { Open, DefineFont, SetFont, Print, Close };
    Kind kind = Kind::Open;
    long job = 0;
    int font = 0;             // DefineFont, SetFont; for Print the font selected (0: none yet)
    PrintJobFont definition;  // DefineFont
    std::string text;         // Print; for Open the job's name
    bool operator==(const PrintJobCall&) const = default;
};

struct PrintJobSettings {
    PrintJobBackend backend = PrintJobBackend::Rendered;
    std::string queue;  // Raw: the print server's queue; empty for its default one
};

void set_print_job_settings(const PrintJobSettings& s);
const PrintJobSettings& print_job_settings();

// Capture back end: the calls of every job since the last clear, in order.
const std::vector<PrintJobCall>& captured_print_calls();
void clear_captured_print_calls();
// The (font, text) pairs of the captured print calls, in order.
std::vector<std::pair<int, std::string>> captured_print_lines();

// The bytes the raw back end sends for one print call: the text in GBK followed by CR LF.
std::string raw_print_bytes(std::string_view utf8);

// `name` names the job on the print server and titles its PDF ("" for the program's name).
long PrintOpen(const std::string& name = {});
long PrintDefineFont(long job, int font, const std::string& face, int height, int weight, int pitch,
                     int family, bool italic, bool underline);
long PrintSetFont(long job, int font);
long Print(long job, const std::string& text);
// Sends the job (the rendered one ends its pages, the raw one goes to the queue) and forgets it.
long PrintClose(long job);
// Why the last PrintOpen or PrintClose that answered -1 did so, in words for a clerk (the print
// server's reason where it gave one; for a job the server may still print, its words saying so);
// for a call that named no open job, nothing new; "" for a cancel.
const std::string& print_job_failure();
// Whether the last PrintOpen or PrintClose that answered -1 did so because the person cancelled
// the look-up or the sending.
bool print_job_cancelled();
// Whether the last PrintClose that answered -1 ended a job the print server may still print: it
// was created, and neither its answer nor its take-back was heard (print_job_failure() names its
// queue and number). Not a plain failure: a retry may print it twice.
bool print_job_may_still_print();
// What the clerk is to be told of the job the last PrintClose ended: a stopped queue took it and
// holds it (it answered 1), or the server did not answer the take-back of a cancelled job, which
// is taken back once it answers; "" when nothing, and after a PrintOpen that answered -1.
const std::string& print_job_notice();

}  // namespace rt
