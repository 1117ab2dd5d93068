// The module's designs were drawn for a Song face whose Latin letters and digits are half as wide
// as its Chinese characters. With the faces the font mapping gives, every column of the module's
// data objects shows a value as long as its column holds, and every text its whole text, within the
// width the design gives it, on screen and on paper.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/model/edit_style.h"
#include "runtime/dw/render/font.h"
#include "runtime/dw/render/painter.h"
#include "support/files.h"

namespace rt::dw {
namespace {

// The module's definitions, read from the source tree (this layer does not link the module).
const QString kDataObjects = QString::fromStdString(support::fixture_path("../../dataobjects"));

std::optional<std::string> read_dataobject(std::string_view name) {
    return support::read_file(kDataObjects.toStdString() + "/" + std::string(name) + ".srd");
}

struct Face {
    const char* face;
    int charset;
    const char* family;   // the installed face it maps to
    const char* package;  // the Debian package that installs it
};
const Face kFaces[] = {
    {"宋体", kGb2312, "WenQuanYi Zen Hei Mono", "fonts-wqy-zenhei"},
    {"SimSun", kGb2312, "WenQuanYi Zen Hei Mono", "fonts-wqy-zenhei"},
    {"Arial", 0, "Liberation Sans", "fonts-liberation"},
};

// A Chinese face name, or a Latin one with a Chinese character set, asks for the CJK face.
TEST(DesignedWidths, ChineseFacesAndCharacterSetsAskForChineseGlyphs) {
    struct Case {
        const char* face;
        int charset;
        bool cjk;
    };
    const Case cases[] = {
        {"宋体", 0, true},   {"SimSun", kGb2312, true}, {"MingLiU", kBig5, true},
        {"Arial", 0, false}, {"Arial", 1, false},       {"Wingdings", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.charset));
        EXPECT_EQ(cjk_font(QString::fromUtf8(c.face), c.charset), c.cjk);
    }
}

TEST(DesignedWidths, DesignedFacesMapToFacesOfTheSameAdvanceWidths) {
    const QStringList installed = QFontDatabase::families();
    for (const Face& f : kFaces) {
        SCOPED_TRACE(f.face);
        ASSERT_TRUE(installed.contains(QString::fromLatin1(f.family), Qt::CaseInsensitive))
            << "the font \"" << f.family << "\" is not installed: install the package " << f.package;
        const QFont font = font_px(QString::fromUtf8(f.face), 12, 400, f.charset);
        EXPECT_EQ(QFontInfo(font).family().toStdString(), f.family);
    }
    // A Song face of 12 pixels: digits and Latin letters 6 pixels wide, Chinese characters 12.
    const QFontMetricsF song(font_px(QStringLiteral("宋体"), 12, 400, kGb2312));
    for (const char* half : {"0", "1", "P", "O", "-", ":", " ", "W", "i"})
        EXPECT_DOUBLE_EQ(song.horizontalAdvance(QString::fromLatin1(half)), 6.0) << half;
    EXPECT_DOUBLE_EQ(song.horizontalAdvance(QStringLiteral("许")), 12.0);
}

// A value as long as the column holds: sheet-number-like text of its declared length, a date and
// time, an amount.
Value sample(const Column& c) {
    switch (c.kind) {
        case ColumnType::Char: {
            const std::string pattern = "PO2026121401";
            std::string s;
            while (static_cast<int>(s.size()) < c.size) s += pattern;
            return Value(s.substr(0, static_cast<std::size_t>(c.size)));
        }
        case ColumnType::Date:
        case ColumnType::DateTime: return Value(*DateTime::parse("2026-12-10 00:00:00"));
        case ColumnType::Time: return Value(*Time::parse("23:59:59"));
        case ColumnType::Decimal: return Value(*Decimal::parse("12345.6789"));
        default: return Value(std::int32_t{99999});
    }
}

// The width of the ink (dark pixels) of an image of 32-bit pixels on white: from the leftmost dark
// pixel of any line to the rightmost. Each line is read only as far in from either side as the ink
// found so far reaches, and a stretch of it only pixel by pixel where it is not all white (the
// canvases of paper are large, and mostly blank).
int ink_width(const QImage& img) {
    const int width = img.width();
    const std::vector<QRgb> blank(static_cast<std::size_t>(width), qRgb(255, 255, 255));
    const auto white = [&blank](const QRgb* from, int pixels) {
        return pixels <= 0 ||
               std::memcmp(from, blank.data(), static_cast<std::size_t>(pixels) * sizeof(QRgb)) == 0;
    };
    int left = width, right = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        if (!white(line, left))
            for (int x = 0; x < left; ++x)
                if (qGray(line[x]) < 160) {
                    left = x;
                    break;
                }
        const int inner = std::max(right + 1, left);
        if (!white(line + inner, width - inner))
            for (int x = width - 1; x >= inner; --x)
                if (qGray(line[x]) < 160) {
                    right = x;
                    break;
                }
    }
    return right < left ? 0 : right - left + 1;
}

// The ink width of an object painted at `r` on a device of `u`, on a canvas nine times its width.
int painted_ink(const Object& o, const RowValues& values, const Units& u, const URect& r, int canvas) {
    QImage img(u.px_x_round(canvas) + 4, u.px_y_round(r.h) + 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        Painter(values, u).paint_placed(p, o, r, Placed{}, 1);
    }
    return ink_width(img);
}

// Columns whose design is narrower than a value of the length their column declares, even in
// the designed face: mostly free text (names, addresses, licence numbers) drawn at 20 or 21
// characters, and the query lists' codes drawn a few characters short. They stay as designed
// until that is decided; one that comes to fit must leave the list.
const std::map<std::string, std::set<std::string>> kNarrowByDesign = {
    {"dw_dddw_fac", {"fac_name"}},
    {"dw_dddw_sup", {"supc_name"}},
    {"dw_fac_info_freeform",
     {"fac_yyzz", "fac_name", "fac_addr", "fac_wsxkz", "fac_scxkz", "factory_zlrzzs", "other1", "other2"}},
    {"dw_fac_info_grid",
     {"fac_yyzz", "fac_name", "fac_wsxkz", "fac_scxkz", "fac_addr", "other1", "other2", "factory_zlrzzs"}},
    {"dw_in_freeform",
     {"item_no", "sp_t_item_info_item_name", "batch_no", "sp_t_item_info_item_size", "other1",
      "sp_t_item_info_item_product_area", "item_hg_no", "item_jcbg_no", "item_sjzm_no", "item_jyjyhg_no"}},
    {"dw_in_grid",
     {"sp_t_item_info_item_name", "other1", "other3", "other4", "item_hg_no", "item_jyjyhg_no",
      "item_jcbg_no", "item_sjzm_no", "sp_t_item_info_item_product_area"}},
    {"dw_item_info_freeform",
     {"item_name", "item_class", "item_brand_man", "item_brand_name", "item_brand_reg", "item_hgzm_no",
      "item_green_no", "item_jyzm_no", "item_organic_no", "item_sjzm_no", "item_brand_famous",
      "item_check_report", "item_health_no", "item_brand_china", "item_product_area"}},
    {"dw_item_info_grid",
     {"item_name", "item_class", "item_brand_name", "item_brand_reg", "item_brand_man", "item_produce_no",
      "item_health_no", "item_green_no", "item_organic_no", "item_brand_china", "item_brand_famous",
      "item_product_area", "item_hgzm_no", "item_jyzm_no", "item_sjzm_no", "item_check_report"}},
    {"dw_jianyan_freeform",
     {"sp_t_item_info_item_name", "proc_result", "sp_t_item_info_item_product_area", "other1", "other2"}},
    {"dw_jianyan_grid",
     {"sp_t_item_info_item_name", "sp_t_item_info_item_product_area", "proc_result", "other1", "other2"}},
    {"dw_pic_quov", {"save_path"}},
    {"dw_pic_quov_all", {"save_path"}},
    {"dw_query_condition_gys", {"sup_no"}},
    {"dw_query_condition_jh", {"item_name", "sup_no"}},
    {"dw_query_condition_sp", {"item_name", "sup_no"}},
    {"dw_query_condition_spzj", {"item_name"}},
    {"dw_query_condition_sz",
     {"sup_no", "sup_name", "sup_man", "sup_wsxkz", "sup_yyzz", "sup_swdj", "sup_scxkz", "sup_zlrz"}},
    {"dw_query_condition_wss", {"sup_no"}},
    {"dw_query_detail_gys",
     {"supc_no", "supc_name", "supc_man", "supc_yyzz", "supc_addr", "zip", "supcust_tel", "mobile",
      "supcust_fax", "supcust_email", "other1", "other2", "supc_wsxkz", "supc_scxkz", "supc_zlrzzs",
      "supc_swdjz"}},
    {"dw_query_detail_sp",
     {"sheet_no", "item_no", "sp_t_item_info_item_name", "item_unit", "batch_no", "other1", "other2",
      "other3", "other4", "supcust_no", "oper_id", "item_hg_no", "item_jyjyhg_no", "item_jcbg_no",
      "item_sjzm_no"}},
    {"dw_query_detail_sz",
     {"supc_no", "supc_name", "supc_man", "supc_yyzz", "supc_addr", "zip", "supcust_tel", "mobile",
      "supcust_fax", "supcust_email", "supc_wsxkz", "supc_scxkz", "supc_zlrzzs", "supc_swdjz"}},
    {"dw_query_detail_wss",
     {"supc_no", "supc_name", "supc_man", "supc_yyzz", "supc_addr", "zip", "supcust_tel", "mobile",
      "supcust_fax", "supcust_email", "other1", "other2", "supc_wsxkz", "supc_scxkz", "supc_zlrzzs",
      "supc_swdjz"}},
    {"dw_query_detail_yyzz",
     {"supc_no", "supc_name", "supc_man", "supc_yyzz", "supc_addr", "zip", "supcust_tel", "mobile",
      "supcust_fax", "supcust_email", "other1", "other2", "supc_wsxkz", "supc_scxkz", "supc_zlrzzs",
      "supc_swdjz"}},
    {"dw_query_grid_jh",
     {"sheet_no", "item_no", "sp_t_item_info_item_name", "item_unit", "batch_no", "other1", "other3",
      "oper_id", "item_hg_no", "item_jyjyhg_no", "item_jcbg_no", "item_sjzm_no", "sp_t_item_info_item_size",
      "sp_t_item_info_item_product_area"}},
    {"dw_query_grid_spzj",
     {"item_no",          "item_name",        "item_size",         "item_class",        "item_brand_name",
      "item_brand_reg",   "item_brand_man",   "item_produce_no",   "item_health_no",    "item_green_no",
      "item_organic_no",  "item_brand_china", "item_brand_famous", "item_product_area", "item_grade",
      "item_unit",        "supcust_no",       "item_hgzm_no",      "item_jyzm_no",      "item_sjzm_no",
      "item_check_report"}},
    {"dw_sup_info_freeform",
     {"supc_name", "supc_addr", "zip", "supcust_tel", "mobile", "supcust_fax", "supcust_email", "supc_yyzz",
      "supc_wsxkz", "supc_scxkz", "supc_swdjz", "supc_zlrzzs", "other1", "other2"}},
    {"dw_sup_info_grid",
     {"supc_name", "supc_yyzz", "supc_addr", "zip", "supcust_tel", "mobile", "supcust_fax", "supcust_email",
      "other1", "other2", "supc_wsxkz", "supc_scxkz", "supc_zlrzzs", "supc_swdjz"}},
    {"pub_d_sheet_dw_detail_quov", {"title_label", "head_name"}},
    {"pub_dw_condition_pre_qv", {"name"}},
    {"pub_dw_condition_qv", {"name", "values"}},
};

bool narrow_by_design(const std::string& dataobject, const std::string& column) {
    const auto it = kNarrowByDesign.find(dataobject);
    return it != kNarrowByDesign.end() && it->second.count(column) > 0;
}

TEST(DesignedWidths, EveryColumnAndTextFitsItsDesignedWidthOnScreenAndOnPaper) {
    const Library library(read_dataobject);
    const QStringList files =
        QDir(kDataObjects).entryList({QStringLiteral("*.srd")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no data objects in " << kDataObjects.toStdString();
    const struct {
        const char* device;
        Units units;
    } kDevices[] = {{"screen", Units()}, {"paper", Units(600, 600)}};

    int checked = 0;
    for (const QString& file : files) {
        const std::string name = QFileInfo(file).completeBaseName().toStdString();
        auto parsed = Definition::load(name, library);
        ASSERT_TRUE(parsed.ok()) << name;
        DataWindow dw(library);
        dw.SetDefinition(std::move(parsed.definition));
        dw.InsertRow(0);
        const Definition& def = dw.definition();
        for (int c = 1; c <= static_cast<int>(def.table().columns.size()); ++c)
            dw.SetItem(1, c, sample(def.column(c)));
        RowValues values(dw);
        for (const Object& original : def.objects()) {
            if (original.kind != ObjectKind::Text && original.kind != ObjectKind::Column) continue;
            if (original.kind == ObjectKind::Column && edit_style(original).kind != EditKind::Edit &&
                edit_style(original).kind != EditKind::EditMask)
                continue;  // lists show their entries' display texts
            const std::string id = name + "." + original.name;
            const bool listed = narrow_by_design(name, original.name);
            // Only the text counts: no border or background to take for ink.
            Object o = original;
            o.props.set("border", "0");
            o.props.set("background.mode", "1");
            const int width = static_cast<int>(o.number("width", 0));
            const int height = static_cast<int>(o.number("height", 64));
            // The object in the middle of a canvas nine times its width, and the same text with
            // room to spare on its open side: the same anchor, so the same pixels when it fits.
            const int canvas = 9 * width, x = 4 * width;
            const URect shown_rect{x, 0, width, height};
            URect open_rect{0, 0, canvas, height};
            switch (o.number("alignment", 0)) {
                case 1: open_rect.w = x + width; break;  // right: the same right edge
                case 2: break;                           // centre: the same centre
                default: open_rect = {x, 0, canvas - x, height}; break;
            }
            const std::string text = values.display_text(o, 1);
            if (text.empty() || text.find('\n') != std::string::npos) continue;
            bool fits = true;
            for (const auto& d : kDevices) {
                const int shown = painted_ink(o, values, d.units, shown_rect, canvas);
                const int full = painted_ink(o, values, d.units, open_rect, canvas);
                ++checked;
                // An anti-aliased edge of up to one screen pixel may fall on the cut; a character
                // (six pixels for a digit) may not.
                const int slack = std::max(1, static_cast<int>(d.units.dpi_x() / Units::kBaseDpi));
                fits = fits && shown + slack >= full;
                if (!listed) {
                    EXPECT_GE(shown + slack, full)
                        << id << " on " << d.device << ": \"" << text << "\" shows " << shown << " of "
                        << full << " pixels in a width of " << width;
                }
            }
            EXPECT_FALSE(listed && fits) << id << " fits its width now: take it off the narrow list";
        }
    }
    EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace rt::dw
