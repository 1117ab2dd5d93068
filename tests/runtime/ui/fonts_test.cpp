// Controls and DataWindow objects draw a face the same way: a sheet with labels beside a
// DataWindow that holds the same texts in the same faces, sizes and weights. The grab is saved as
// fonts_sheet.png next to the test executable.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "dw_fixture.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

struct Label {
    const char* name;    // the control; the DataWindow object of the same text is named in `object`
    const char* object;  // in ctl_fonts
    const char* face;
    int height;
    int weight;
    int charset;
    const char* text;
    long y;
};
const Label kLabels[] = {
    {"st_title", "t_title", "隶书", -16, 400, 134, "商品档案", 8},
    {"st_song", "t_song", "宋体", -9, 400, 134, "商品编码", 120},
    {"st_bold", "t_bold", "宋体", -9, 700, 134, "商品编码", 200},
    {"st_arial", "t_arial", "Arial", -9, 400, 0, "Goods code 123", 280},
    {"st_sort", "t_sort", "Wingdings", -12, 400, 2, "\xC3\xB1\xC3\xB2", 360},
};

class w_fonts : public Window {
public:
    w_fonts() {
        Title = "字体";
        Width = 1700;
        Height = 760;
        for (const Label& l : kLabels) {
            auto* st = new StaticText(this, l.name);
            st->set_font(QString::fromUtf8(l.face), l.height, l.weight, l.charset);
            st->Text = l.text;
            st->place(9, l.y, 700, l.height < -9 ? 100 : 76);
            labels.push_back(st);
        }
        auto* sle = new SingleLineEdit(this, "sle_code");
        sle->set_font(QStringLiteral("宋体"), -9, 400, 134);
        sle->Text = "690123456789 大米";
        sle->place(9, 480, 700, 88);
        auto* cb = new CommandButton(this, "cb_ok");
        cb->set_font(QStringLiteral("宋体"), -9, 400, 134);
        cb->Text = "确定(&O)";
        cb->place(9, 590, 265, 96);
        dw_1 = new DataWindowControl(this, "dw_1");
        dw_1->set_border(0);
        dw_1->place(800, 0, 800, 560);
    }
    std::vector<StaticText*> labels;
    DataWindowControl* dw_1;
};

// The box around the dark pixels of an image (the ink of a text), empty when there is none.
QRect ink(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(UiTest, ControlsAndDataWindowObjectsDrawAFaceAlike) {
    add_control_fixtures();
    auto* w = new w_fonts;
    ASSERT_EQ(open_window(w, nullptr, nullptr, 0), 1);
    w->dw_1->DataObject = "ctl_fonts";
    w->dw_1->InsertRow(0);
    flush();

    const QImage sheet = w->outer()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(
        sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts_sheet.png"))));

    QImage region(w->dw_1->viewport()->size(), QImage::Format_RGB32);
    region.fill(Qt::white);
    {
        QPainter p(&region);
        w->dw_1->paint_region(p);
    }
    const Units u;
    for (std::size_t i = 0; i < std::size(kLabels); ++i) {
        const Label& l = kLabels[i];
        SCOPED_TRACE(l.name);
        QImage label(w->labels[i]->size(), QImage::Format_RGB32);
        label.fill(Qt::white);
        w->labels[i]->render(&label);
        const QRect object_px =
            QRect(0, u.px_y_round(l.y), region.width(), u.px_y_round(l.height < -9 ? 100 : 76));
        const QRect a = ink(label);
        const QRect b = ink(region.copy(object_px));
        ASSERT_FALSE(a.isEmpty());
        ASSERT_FALSE(b.isEmpty());
        EXPECT_NEAR(a.width(), b.width(), 1) << "control " << a.width() << ", DataWindow " << b.width();
        EXPECT_NEAR(a.height(), b.height(), 1) << "control " << a.height() << ", DataWindow " << b.height();
    }
}

}  // namespace
}  // namespace rt::test
