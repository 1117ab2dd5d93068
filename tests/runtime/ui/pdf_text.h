// Reads PDF files back for the printing tests: page count, page sizes and the text of a page,
// through the poppler command-line tools.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <string>

namespace rt::test {

inline QString run_tool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Whether the poppler tools can be run (the set-up script installs them).
inline bool pdf_tools() {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-v")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit;
}

// Pages of the file, -1 when it is no PDF.
inline int pdf_pages(const std::string& path) {
    const QString out = run_tool(QStringLiteral("pdfinfo"), {QString::fromStdString(path)});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The size of a page in points (1/72 inch).
inline QSizeF pdf_page_size(const std::string& path, int page) {
    const QString n = QString::number(page);
    const QString out = run_tool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                                             QString::fromStdString(path)});
    const auto m =
        QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+([0-9.]+) x ([0-9.]+)").arg(n)).match(out);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// The text of one page (1-based), in reading order.
inline std::string pdf_page_text(const std::string& path, int page) {
    const QString n = QString::number(page);
    return run_tool(QStringLiteral("pdftotext"),
                    {QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-layout"),
                     QString::fromStdString(path), QStringLiteral("-")})
        .toStdString();
}

}  // namespace rt::test
