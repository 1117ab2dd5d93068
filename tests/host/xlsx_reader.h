// Reads back the first worksheet of an .xlsx file: cell texts by row and column (numbers in their
// plain text form, with the number format's code beside them).
#pragma once

#include <zlib.h>

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace xlsx {

// One cell read from the sheet. Shared and inline strings arrive as text, and the style index can
// be passed to number_format.
struct Cell {
    std::string text;
    // Set only for cells whose type is "n" or absent. Booleans, errors and formula strings keep
    // false.
    bool number = false;
    int style = 0;  // index into the cell formats
};
using Sheet = std::map<std::pair<int, int>, Cell>;  // (row, column), 0-based

// Reads n bytes at `at` as a little-endian unsigned number: the highest-addressed byte is shifted
// in first. For example, the bytes 0x34, 0x12 give 0x1234. The caller must keep at+n within b.
inline std::uint32_t le(const QByteArray& b, qsizetype at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The named member of a zip archive, inflated; nullopt when missing.
inline std::optional<QByteArray> member(const QByteArray& zip, const std::string& name) {
    qsizetype at = 0;
    // Walks the zip local headers one after another from offset 0. The walk stops at the first
    // offset without a local header signature, or with fewer than 30 bytes left for the fixed
    // header.
    while (at + 30 <= zip.size() && le(zip, at, 4) == 0x04034b50) {
        // By the zip layout: the method at +8 is 0 for stored and 8 for deflated. The sizes sit at
        // +18 and +22, and the name and extra-field lengths at +26 and +28.
        const int method = static_cast<int>(le(zip, at + 8, 2));
        std::uint32_t csize = le(zip, at + 18, 4);
        const std::uint32_t usize = le(zip, at + 22, 4);
        const int nlen = static_cast<int>(le(zip, at + 26, 2)), xlen = static_cast<int>(le(zip, at + 28, 2));
        const std::string n = zip.mid(at + 30, nlen).toStdString();
        const qsizetype data = at + 30 + nlen + xlen;
        // Flag bit 3 means the sizes were written after the data, so the local header may hold 0
        // for them.
        if ((le(zip, at + 6, 2) & 8) != 0 && csize == 0) {
            // Sizes follow the data: find the central directory entry instead.
            const qsizetype cd = zip.indexOf(QByteArray("PK\x01\x02", 4));
            // The central directory entries are scanned for one with the same name, whose name
            // starts at +46 with its length at +28. The compressed size is taken from +20 there.
            for (qsizetype c = cd; c >= 0 && c + 46 <= zip.size();
                 c = zip.indexOf(QByteArray("PK\x01\x02", 4), c + 1)) {
                const int cn = static_cast<int>(le(zip, c + 28, 2));
                if (zip.mid(c + 46, cn).toStdString() == n) {
                    csize = le(zip, c + 20, 4);
                    break;
                }
            }
        }
        if (n == name) {
            const QByteArray raw = zip.mid(data, csize);
            // A stored member is returned as its raw bytes.
            if (method == 0) return raw;
            // The output buffer uses the uncompressed size when known. When that size is 0, it is
            // a guess of 20 times the compressed size plus 1024.
            QByteArray out(static_cast<qsizetype>(usize ? usize : raw.size() * 20 + 1024), '\0');
            z_stream s{};
            // A window-bits value of -15 makes zlib read raw deflate data without a zlib header,
            // as zip stores it.
            inflateInit2(&s, -15);
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
            s.avail_in = static_cast<uInt>(raw.size());
            s.next_out = reinterpret_cast<Bytef*>(out.data());
            s.avail_out = static_cast<uInt>(out.size());
            inflate(&s, Z_FINISH);
            // The buffer is cut to the bytes inflate actually wrote.
            out.resize(static_cast<qsizetype>(s.total_out));
            inflateEnd(&s);
            return out;
        }
        // The next header follows the data. When flag bit 3 is set, 16 further bytes of trailing
        // descriptor are skipped.
        at = data + csize + (((le(zip, at + 6, 2) & 8) != 0) ? 16 : 0);
    }
    // Reached when no member matches, or when the walk leaves the local headers.
    return std::nullopt;
}

inline std::pair<int, int> cell_ref(const QString& ref) {
    int col = 0, i = 0;
    // The leading letters are read as base 26 with A as 1, and the digits that follow as a 1-based
    // row. For example, "AB12" gives column 1*26+2=28 and row 12, returned as (11, 27).
    for (; i < ref.size() && ref[i].isLetter(); ++i) col = col * 26 + (ref[i].unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, col - 1};
}

inline std::optional<Sheet> read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray zip = f.readAll();
    std::vector<std::string> shared;
    // Each <si> yields one string, the concatenation of all its <t> runs. A missing sharedStrings
    // member leaves the list empty.
    if (auto ss = member(zip, "xl/sharedStrings.xml")) {
        QXmlStreamReader x(*ss);
        std::string cur;
        bool in_si = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QStringLiteral("si"))
                in_si = true, cur.clear();
            else if (x.isStartElement() && x.name() == QStringLiteral("t") && in_si)
                cur += x.readElementText().toStdString();
            else if (x.isEndElement() && x.name() == QStringLiteral("si"))
                in_si = false, shared.push_back(cur);
        }
    }
    auto sheet_xml = member(zip, "xl/worksheets/sheet1.xml");
    // A missing file gives nullopt, and so does a missing first worksheet.
    if (!sheet_xml) return std::nullopt;
    Sheet sheet;
    QXmlStreamReader x(*sheet_xml);
    std::pair<int, int> at;
    QString type;
    // The current <c> element's reference, type and style are kept, so that a later <v> or inline
    // <t> knows where it belongs.
    int style = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        if (x.name() == QStringLiteral("c")) {
            at = cell_ref(x.attributes().value(QStringLiteral("r")).toString());
            type = x.attributes().value(QStringLiteral("t")).toString();
            style = x.attributes().value(QStringLiteral("s")).toInt();
        } else if (x.name() == QStringLiteral("v")) {
            const std::string v = x.readElementText().toStdString();
            Cell c;
            c.style = style;
            // A shared-string value is an index into the list; at() throws when the index is out
            // of range.
            if (type == QStringLiteral("s"))
                c.text = shared.at(std::stoul(v));
            else {
                c.text = v;
                c.number = type.isEmpty() || type == QStringLiteral("n");
            }
            // Only cells with a <v> or an inline <t> enter the map; empty styled cells do not.
            sheet[at] = c;
        } else if (x.name() == QStringLiteral("t") && type == QStringLiteral("inlineStr")) {
            sheet[at] = Cell{x.readElementText().toStdString(), false, style};
        }
    }
    return sheet;
}

// The number format code of cell style `style` ("" for the general format).
inline std::string number_format(const QString& path, int style) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    auto styles = member(f.readAll(), "xl/styles.xml");
    if (!styles) return {};
    // Built-in number format ids with their codes. Id 0, the general format, is absent, so it maps
    // to "".
    std::map<int, std::string> codes = {{1, "0"},        {2, "0.00"}, {3, "#,##0"},
                                        {4, "#,##0.00"}, {9, "0%"},   {10, "0.00%"}};
    std::vector<int> xf_numfmt;
    QXmlStreamReader x(*styles);
    bool in_cellxfs = false;
    while (!x.atEnd()) {
        x.readNext();
        // Each custom <numFmt> adds its code under its id, or replaces a built-in one.
        if (x.isStartElement() && x.name() == QStringLiteral("numFmt"))
            codes[x.attributes().value(QStringLiteral("numFmtId")).toInt()] =
                x.attributes().value(QStringLiteral("formatCode")).toString().toStdString();
        else if (x.isStartElement() && x.name() == QStringLiteral("cellXfs"))
            in_cellxfs = true;
        else if (x.isEndElement() && x.name() == QStringLiteral("cellXfs"))
            in_cellxfs = false;
        else if (x.isStartElement() && in_cellxfs && x.name() == QStringLiteral("xf"))
            xf_numfmt.push_back(x.attributes().value(QStringLiteral("numFmtId")).toInt());
    }
    // A style index out of range answers "", as do an unreadable file and a missing styles member.
    if (style < 0 || style >= static_cast<int>(xf_numfmt.size())) return {};
    auto it = codes.find(xf_numfmt[static_cast<size_t>(style)]);
    return it == codes.end() ? std::string() : it->second;
}

}  // namespace xlsx
