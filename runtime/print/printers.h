// Which printer a document goes to when none is named: the print server's default queue, else the
// PDF file a launcher option made the stand-in. A printer name is a queue of the print server
// ("office"), or kPdfPrinter followed by the path of a PDF file.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// The start of a printer name that stands for a PDF file, the path following it.
inline constexpr std::string_view kPdfPrinter = "PDF:";

// The default printer: the print server's default queue, else the PDF stand-in, else "".
std::string default_printer();

// Makes a PDF file the default printer when the print server names none ("" ends it).
void set_pdf_default_printer(const std::string& path);

}  // namespace rt
