// Which printer a document goes to when none is named: the print server's default queue, else the
// PDF file a launcher option made the stand-in. A printer name is a queue of the print server
// ("office"), or kPdfPrinter followed by the path of a PDF file.
//
// A print asks the server for its default queue when it starts (PrintDevice::open with no
// printer); what the program shows of the default printer beforehand (DataWindow.Printer, which a
// preview asks as it opens, and whether there is any printer at all) is what is known without
// waiting on the server: the environment's naming, else the answer of the ask the program starts
// in the background as it starts (print_server::learn_default).
#pragma once

#include <string>
#include <string_view>

namespace rt {

// The start of a printer name that stands for a PDF file, the path following it.
inline constexpr std::string_view kPdfPrinter = "PDF:";

// The default printer as known without waiting on the print server (print_server::
// known_default_queue: the one the environment names, else the server's last answer), else the
// PDF stand-in, else "".
std::string default_printer();

// Whether the program knows that there is no printer to print on: no PDF stand-in, no queue named
// by the environment, and the print server answered that it has no default queue (or no print
// server listens on this computer). A printer not known yet is not "no printer". Never waits.
bool no_printer_known();

// Makes a PDF file the default printer when the print server names none ("" ends it).
void set_pdf_default_printer(const std::string& path);
// The PDF file that stands in for a default queue ("" for none).
std::string pdf_stand_in();

}  // namespace rt
