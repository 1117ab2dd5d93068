// Reads PDF files back for the printing tests: page count, title, page sizes and the text of a page,
// through the poppler command-line tools; where a word stands on its page.
#pragma once

#include <QProcess>
#include <QRectF>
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

// Whether the poppler tools can be run (the set-up script installs them); tried once a process.
inline bool pdf_tools() {
    static const bool can = [] {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-v")});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit;
    }();
    return can;
}

// Pages of the file, -1 when it is no PDF.
inline int pdf_pages(const std::string& path) {
    const QString out = run_tool(QStringLiteral("pdfinfo"), {QString::fromStdString(path)});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The title the file's document information gives ("" when none).
inline std::string pdf_title(const std::string& path) {
    const QString out = run_tool(QStringLiteral("pdfinfo"), {QString::fromStdString(path)});
    const auto m =
        QRegularExpression(QStringLiteral("^Title:[ \\t]*(.*)$"), QRegularExpression::MultilineOption)
            .match(out);
    return m.hasMatch() ? m.captured(1).trimmed().toStdString() : std::string();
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

// Where the first word on a page (1-based) that is exactly `word` stands, in points from the
// page's top left; an empty rectangle when the page has no such word.
inline QRectF pdf_word_box(const std::string& path, int page, const QString& word) {
    const QString n = QString::number(page);
    const QString out = run_tool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-bbox"),
                                  QString::fromStdString(path), QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(5) != word) continue;
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        return QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0);
    }
    return {};
}

}  // namespace rt::test
