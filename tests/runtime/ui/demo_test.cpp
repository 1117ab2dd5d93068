// A small demo built from the runtime's classes, rendered offscreen to ui_demo.png next to the
// test executable: a frame with a preview-style menu and toolbar, a sheet with a button strip,
// and a page set-up style dialog with tabs.
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

#include "runtime/ui/controls.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// A menu with three top-level items; each child of the report item also carries a toolbar picture
// name, a toolbar text equal to its menu text, and a toolbar space value.
class m_demo : public Menu {
public:
    m_demo() {
        auto* bs = new MenuItem(this, "m_bs");
        bs->Text = "基础资料";
        (new MenuItem(bs, "m_item"))->Text = "商品档案";
        auto* report = new MenuItem(this, "ms_report");
        report->Text = "打印设置(&S)";
        // One table row per report child: the object name, the text used for both menu and
        // toolbar, the toolbar picture name and the value passed to ToolbarItemSpace.
        struct Row {
            const char* name;
            const char* text;
            const char* picture;
            long space;
        };
        // Space is 0 in most rows and 2 in four of them: first page, rulers, zoom in and close.
        for (const Row& r :
             {Row{"ms_printandreturn", "打印并返回(&T)", "RunSCC!", 0},
              Row{"ms_print", "打印(&P)...", "Custom074!", 0}, Row{"m_1", "页面设置...", "ScriptYes!", 0},
              Row{"ms_firstpage", "第一页(&F)", "VCRFirst!", 2},
              Row{"ms_previouspage", "上一页(&U)", "VCRPrior!", 0},
              Row{"ms_nextpage", "下一页(&N)", "VCRNext!", 0},
              Row{"ms_lastpage", "最后一页(&L)", "VCRLast!", 0}, Row{"ms_rulers", "显示标尺(&R)", "HOW!", 2},
              Row{"ms_zoomin", "缩小 20%(&I)", "Custom029!", 2},
              Row{"ms_zoomout", "放大 20%(&O)", "Custom028!", 0},
              Row{"m_100", "还原100%(&E)", "Custom081!", 0}, Row{"ms_sort", "Sort...", "Sort!", 0},
              Row{"m_close", "退出(&C)", "Exit!", 2}}) {
            // Children are created under the report item in the table's order.
            auto* it = new MenuItem(report, r.name);
            it->Text = r.text;
            it->ToolbarItemName = r.picture;
            it->ToolbarItemText = r.text;
            it->ToolbarItemSpace = r.space;
        }
        auto* win = new MenuItem(this, "m_window");
        win->Text = "窗口";
        (new MenuItem(win, "m_cascade"))->Text = "层叠";
    }
};

// The toolbar user object is always named "uo_1" and holds eight picture buttons, each 187 wide
// and 164 high, placed left to right at x offsets that step by 187 or 188.
class uo_toolbar : public UserObject {
public:
    explicit uo_toolbar(Container* parent) : UserObject(parent, "uo_1") {
        BackColor = 79741120;
        struct Btn {
            const char* name;
            const char* picture;
            const char* disabled;
            long x;
        };
        for (const Btn& b : {Btn{"cb_add", "bitmap\\add.bmp", "bitmap\\add1.bmp", 0},
                             Btn{"cb_delete", "bitmap\\del.bmp", "bitmap\\del1.bmp", 187},
                             Btn{"cb_save", "bitmap\\save.bmp", "bitmap\\save1.bmp", 375},
                             Btn{"pb_refresh", "bitmap\\refresh_rp.bmp", "", 562},
                             Btn{"cb_preview", "bitmap\\print.bmp", "bitmap\\print1.bmp", 750},
                             Btn{"cb_setup", "bitmap\\setup_e.bmp", "bitmap\\setup_d.bmp", 937},
                             Btn{"cb_exit", "bitmap\\exit.bmp", "bitmap\\exit1.bmp", 1125},
                             Btn{"cb_confirm", "bitmap\\confirm.bmp", "bitmap\\confirm1.bmp", 1312}}) {
            // Each button is placed before its pictures are set; the refresh button gets an empty
            // DisabledName.
            auto* pb = new PictureButton(this, b.name);
            pb->place(b.x, 0, 187, 164);
            pb->PictureName = b.picture;
            pb->DisabledName = b.disabled;
        }
        // The object is placed after its buttons. The last button ends at 1312 + 187 = 1499, and
        // the object is 3406 wide.
        place(0, 0, 3406, 164);
    }
};

// A sheet that holds the toolbar, a title, a one-glyph label, and a labelled code edit with its
// text filled in.
class w_goods_demo : public Sheet {
public:
    w_goods_demo() {
        Title = "商品档案";
        Width = 2800;
        Height = 1300;
        uo_1 = new uo_toolbar(this);
        auto* st = new StaticText(this, "st_title");
        st->set_font(QStringLiteral("隶书"), -16, 400, kGb2312);
        st->Text = "商品档案";
        st->place(100, 220, 1200, 110);
        auto* st_sort = new StaticText(this, "st_sort");
        st_sort->set_font(QStringLiteral("Wingdings"), -12);
        // The string is built from a single byte and drawn in the Wingdings face set on the line
        // above.
        st_sort->Text = String(std::string(1, '\xF1'));
        st_sort->place(1320, 230, 120, 100);
        auto* label = new StaticText(this, "st_code");
        label->set_font(QStringLiteral("宋体"), -9, 400, kGb2312);
        label->Text = "商品编码：";
        label->place(100, 400, 400, 76);
        auto* sle = new SingleLineEdit(this, "sle_code");
        sle->place(520, 390, 700, 88);
        sle->Text = "690123456789";
        // The button is found by the object name given in uo_toolbar's table, and the result is
        // used without a null check. Renaming that entry would make findChild return null here.
        uo_1->findChild<QWidget*>(QStringLiteral("cb_confirm"))->setEnabled(false);
    }
    // Points to the toolbar, which was created with this sheet as its parent.
    uo_toolbar* uo_1;
};

// A response window with a tab control of three pages. Controls go only on the first page, and
// four command buttons sit on the window itself, right of the tabs.
class w_pageset_demo : public Response {
public:
    w_pageset_demo() {
        Title = "报表打印页面设置";
        Width = 2277;
        Height = 1088;
        tab_1 = new TabControl(this, "tab_1");
        tab_1->CreateOnDemand = true;
        tab_1->place(32, 4, 1851, 968);
        auto* general = new TabPage(tab_1, "tabpage_general");
        general->Text = "一般设置";
        general->PictureName = "ArrangeTables!";
        general->TabTextColor = 16711680;
        // The other two pages use their text as both object name and Text, and they stay empty.
        for (const char* t : {"页面和纸张", "表头和页脚"}) {
            auto* p = new TabPage(tab_1, t);
            p->Text = t;
            p->PictureName = "ArrangeTables!";
            p->TabTextColor = 16711680;
        }
        auto* gb = new GroupBox(general, "gb_3");
        gb->Text = "页面";
        gb->place(55, 28, 1115, 720);
        auto* st15 = new StaticText(general, "st_15");
        st15->Text = "网格：";
        st15->place(96, 108, 169, 76);
        auto* grid = new DropDownListBox(general, "ddlb_grid");
        for (const char* t : {"显示和打印都有", "显示和打印都没有", "只有显示有", "只有打印有"})
            grid->AddItem(t);
        grid->SelectItem(1);
        grid->place(288, 108, 562, 88);
        auto* st17 = new StaticText(general, "st_17");
        st17->Text = "边框：";
        st17->place(96, 212, 178, 76);
        auto* border = new DropDownPictureListBox(general, "ddplb_border");
        // AddPicture returns an index, and that index is handed to AddItem so the single item
        // shows that picture.
        const int pic = border->AddPicture("Border3DRaised!");
        border->AddItem("凸起", pic);
        border->SelectItem(1);
        border->place(288, 204, 562, 88);
        auto* st11 = new StaticText(general, "st_11");
        st11->Text = "行间距:";
        st11->place(96, 332, 233, 76);
        auto* em = new EditMask(general, "em_rowsize");
        em->Mask = "#####";
        em->Spin = true;
        // The spin range is given as a "low~high" string, and the starting text 80 lies inside 68
        // to 168.
        em->set_spin_range("68~168");
        em->Text = "80";
        em->place(288, 316, 311, 88);
        auto* cbx = new CheckBox(general, "cbx_1");
        cbx->Text = "显示行号";
        cbx->Checked = true;
        cbx->place(96, 620, 306, 76);
        auto* rb1 = new RadioButton(general, "rb_portrait");
        rb1->Text = "纵向";
        rb1->place(96, 520, 260, 76);
        rb1->Checked = true;
        auto* rb2 = new RadioButton(general, "rb_landscape");
        rb2->Text = "横向";
        rb2->place(400, 520, 260, 76);
        // These are parallel arrays read by the same index, and the buttons are named cb_1 to
        // cb_4. The last one at y 872 ends at 872 + 96 = 968, the bottom of the tab control.
        const char* names[] = {"确定(&O)", "取消(&C)", "帮助(&H)", "缺省"};
        const long ys[] = {76, 216, 428, 872};
        for (int i = 0; i < 4; ++i) {
            auto* cb = new CommandButton(this, "cb_" + std::to_string(i + 1));
            cb->Text = names[i];
            cb->set_font(QStringLiteral("宋体"), -9, 400, kGb2312);
            cb->place(1938, ys[i], 265, 96);
        }
    }
    TabControl* tab_1;
};

// Opens a frame with the demo menu and a sheet, then a modal response window. While that window is
// up, the scripted driver grabs both windows into one picture.
TEST_F(UiTest, DemoWindowsRenderToPng) {
    QPointer<Frame> frame;
    frame = new Frame;
    frame->Title = "Selbrin";
    frame->Icon = "AppIcon!";
    frame->Width = 4400;
    frame->Height = 2600;
    // Ownership of the menu passes to the frame.
    frame->set_menu(std::make_unique<m_demo>());
    open_window(frame, nullptr, nullptr, 0);
    frame->SetMicroHelp("就绪");
    QPointer<w_goods_demo> sheet;
    OpenSheet(sheet, frame);
    // The sheet's outer Qt widget is resized in pixels so the picture has a fixed layout.
    sheet->outer()->setGeometry(0, 0, 700, 340);

    QPointer<w_pageset_demo> dlg;
    // The driver is queued before Open so it is in place when the response window opens. It
    // captures frame by reference.
    dialogs.response_drivers.push_back([&](Window& w) {
        // Render while the dialog is open, as a person would see it once the event loop has
        // laid the windows out.
        flush();
        const QImage frame_img = frame->grab().toImage();
        const QImage dlg_img = w.grab().toImage();
        // The picture is as wide as the wider grab and as tall as both grabs plus a 10-pixel gap.
        // For example, 800×600 and 400×300 give 800×910.
        QImage out(std::max(frame_img.width(), dlg_img.width()), frame_img.height() + dlg_img.height() + 10,
                   QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter p(&out);
        p.drawImage(0, 0, frame_img);
        p.drawImage(0, frame_img.height() + 10, dlg_img);
        p.end();
        const QString path =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ui_demo.png"));
        EXPECT_TRUE(out.save(path));
        // Not blank: the toolbar and the tab page put many colours on the picture.
        QSet<QRgb> colours;
        // Every third pixel in each direction is sampled, and more than 50 distinct colours must
        // appear.
        for (int y = 0; y < out.height(); y += 3)
            for (int x = 0; x < out.width(); x += 3) colours.insert(out.pixel(x, y));
        EXPECT_GT(colours.size(), 50);
    });
    Open(dlg, frame);
    // The last call recorded by the scripted service must be the response window.
    EXPECT_EQ(dialogs.calls().back().kind, "response");
}

}  // namespace
}  // namespace rt::test
