// Line print jobs: a job on the default printer opened without a dialog, fonts defined by number,
// one text per print call (each call starts a new line; CR and LF inside the text go with it) and
// no page eject. Scripts call the free functions; a job number answers, or -1 when no job can be
// opened or an argument names no open job or no defined font. A job goes to the printer whole at
// PrintClose, under the name PrintOpen gave it; PrintClose answers -1 when it did not get there
// (a print call that failed on the way, a queue that refused it). print_job_failure() says why the
// last PrintOpen or PrintClose answered -1.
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
// server's reason where it gave one); for a call that named no open job, nothing new.
const std::string& print_job_failure();
// What the clerk is to be told of the job the last PrintClose sent although it answered 1: a
// stopped queue took it and holds it; "" when nothing.
const std::string& print_job_notice();

}  // namespace rt
