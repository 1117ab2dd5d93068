/*
 * Keeps the operator's default paper under the program's QSettings, in the "print" group, with
 * width and length in tenths of a millimetre. Reading accepts the stored pair only when both
 * values lie between 10 and 50000, so a missing key, which reads as 0, means the printer's own
 * default.
 */
#include "host/default_paper.h"

#include <QSettings>

namespace host {
namespace {

constexpr int kCustomPaper = 256;
constexpr int kPrinterDefault = 105;
constexpr int kMinTenths = 10, kMaxTenths = 50000;

}  // namespace

std::optional<PaperSize> default_paper() {
    QSettings s(QStringLiteral("quovane"), QStringLiteral("quovane"));
    const int w = s.value(QStringLiteral("print/paper_width"), 0).toInt();
    const int l = s.value(QStringLiteral("print/paper_length"), 0).toInt();
    // For example, 2100 by 2970 is returned, while an unset width of 0 gives nullopt.
    if (w < kMinTenths || w > kMaxTenths || l < kMinTenths || l > kMaxTenths) return std::nullopt;
    return PaperSize{w, l};
}

int set_default_paper(int code, int width, int length) {
    QSettings s(QStringLiteral("quovane"), QStringLiteral("quovane"));
    if (code == kPrinterDefault) {
        // Removing the whole group drops both keys at once.
        s.remove(QStringLiteral("print"));
        s.sync();
        // sync writes the change out, and a storage error then answers -1 even though the code was
        // valid.
        return s.status() == QSettings::NoError ? 1 : -1;
    }
    if (code != kCustomPaper || width < kMinTenths || width > kMaxTenths || length < kMinTenths ||
        length > kMaxTenths)
        return -1;
    s.setValue(QStringLiteral("print/paper_width"), width);
    s.setValue(QStringLiteral("print/paper_length"), length);
    s.sync();
    return s.status() == QSettings::NoError ? 1 : -1;
}

}  // namespace host
