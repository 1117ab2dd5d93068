// The choice of the default printer (see printers.h).
#include "runtime/print/printers.h"

#include "runtime/print/print_server.h"

namespace rt {

namespace {

std::string& pdf_default() {
    static std::string path;
    return path;
}

}  // namespace

// A non-empty system default queue wins; otherwise the PDF path set by set_pdf_default_printer,
// prefixed with kPdfPrinter; otherwise "".
std::string default_printer() {
    const std::string system = print_server::known_default_queue();
    if (!system.empty()) return system;
    if (!pdf_default().empty()) return std::string(kPdfPrinter) + pdf_default();
    return {};
}

// A PDF default counts as a known printer; without one, only a known default in state None means
// none.
bool no_printer_known() {
    if (!pdf_default().empty()) return false;
    return print_server::known_default().state == print_server::KnownDefault::State::None;
}

// An empty path clears the PDF default.
void set_pdf_default_printer(const std::string& path) {
    pdf_default() = path;
}

std::string pdf_stand_in() {
    return pdf_default();
}

}  // namespace rt
