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

std::string default_printer() {
    const std::string system = print_server::known_default_queue();
    if (!system.empty()) return system;
    if (!pdf_default().empty()) return std::string(kPdfPrinter) + pdf_default();
    return {};
}

void set_pdf_default_printer(const std::string& path) {
    pdf_default() = path;
}

std::string pdf_stand_in() {
    return pdf_default();
}

}  // namespace rt
