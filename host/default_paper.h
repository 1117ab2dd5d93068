// The operator's default paper, kept per user (QSettings of the program). pub_f_set_pagesize writes
// it; the print layer reads it when it sets a printer up.
#pragma once

#include <optional>

namespace host {

struct PaperSize {
    int width = 0;   // tenths of a millimetre
    int length = 0;  // tenths of a millimetre
};

// The stored default paper, or nullopt for the printer's own default.
std::optional<PaperSize> default_paper();

// Code 256 with a width and a length (tenths of a millimetre, 1 mm to 5 m each) stores that paper;
// code 105 goes back to the printer's own default. Answers 1 on success and -1 for any other code or
// a size out of range, storing nothing then.
int set_default_paper(int code, int width, int length);

}  // namespace host
