// Controls: tab pages created on demand, drop-down lists set by code, buttons clicked by keys,
// radio groups, edit masks, pictures, fonts and pointers; window tracking limits and centring.
#include "runtime/ui/controls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QTemporaryDir>

#include "runtime/ui/stock.h"
#include "runtime/ui/window.h"
#include "runtime/value/units.h"
#include "support/platform.h"
#include "support/real_input.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// A tab page that counts its constructor runs through a counter the window owns, and keeps the
// edit mask's text as its constructor saw it, so the test can tell when the page was built and
// whether earlier values survived.
class tabpage_page_t : public TabPage {
public:
    tabpage_page_t(TabControl* tab, int* constructed)
        : TabPage(tab, "tabpage_page"), constructed_(constructed) {
        Text = "页面和纸张";
        // The edit mask exists as soon as the page is made, before its constructor event, so the
        // window's open event can set its text while the page is still unconstructed.
        em_top = new EditMask(this, "em_top");
    }
    // The test expects this once only: on the page's first selection when its tab control creates
    // pages on demand, or as the window opens otherwise.
    long constructor() override {
        ++*constructed_;
        text_at_constructor = em_top->Text();
        return 0;
    }
    EditMask* em_top;
    String text_at_constructor;

private:
    // Points at the window's page_constructed; the page only increments it.
    int* constructed_;
};

// A tab control with two pages, general first and the counting page second, placed in layout
// units.
class w_pageset : public Sheet {
public:
    w_pageset() {
        tab_1 = new TabControl(this, "tab_1");
        // On demand, only the selected page is constructed as the window opens; the second page
        // waits until it is first selected.
        tab_1->CreateOnDemand = true;
        tab_1->place(32, 4, 1851, 968);
        general = new TabPage(tab_1, "tabpage_general");
        general->Text = "一般设置";
        page = new tabpage_page_t(tab_1, &page_constructed);
    }
    // Runs after both pages exist but before the second is constructed, so the value must survive
    // that later construction.
    long open() override {
        // Values set before the page is shown for the first time.
        page->em_top->Text = "25";
        return 0;
    }
    TabControl* tab_1;
    TabPage* general;
    tabpage_page_t* page;
    int page_constructed = 0;
};

// Tab positions are 1-based: SelectedTab() answers 1 for general, and SelectTab(2) shows the
// counting page. Its constructor must see the "25" set in open, and switching away and back must
// not run it again, so the count stays 1.
TEST_F(UiTest, TabPageCreatedOnDemandRunsItsConstructorOnFirstShowAndKeepsEarlierValues) {
    QPointer<w_pageset> w;
    Open(w);
    EXPECT_TRUE(w->general->constructed());
    EXPECT_EQ(w->page_constructed, 0);
    EXPECT_EQ(w->tab_1->SelectedTab(), 1);
    w->tab_1->SelectTab(2);
    EXPECT_EQ(w->page_constructed, 1);
    EXPECT_EQ(w->page->text_at_constructor, String("25"));
    EXPECT_EQ(w->page->em_top->Text(), String("25"));
    w->tab_1->SelectTab(1);
    w->tab_1->SelectTab(2);
    EXPECT_EQ(w->page_constructed, 1);
}

TEST_F(UiTest, TabPagesWithoutOnDemandAreConstructedWhenTheWindowOpens) {
    // Made on the heap and opened directly, so CreateOnDemand can be switched off before the
    // window opens; every page is then constructed with no selection at all.
    auto* w = new w_pageset;
    w->tab_1->CreateOnDemand = false;
    open_window(w, nullptr, nullptr, 0);
    EXPECT_EQ(w->page_constructed, 1);
}

// Logs each position selectionchanged receives, so a test can tell a change made by code, which
// must log nothing, from the user's.
class ddlb_grid_t : public DropDownListBox {
public:
    using DropDownListBox::DropDownListBox;
    long selectionchanged(int index) override {
        fired.push_back(index);
        return 0;
    }
    std::vector<int> fired;
};

// SelectItem answers the 1-based position it selected, or 0 with the selection left as it was when
// no item matches, while currentIndex is Qt's 0-based index. FindItem(text, start) looks for an
// item beginning with the text after position start, answering -1 when none does: "显示和" is found
// at 1 from 0, and at 2 from 1.
TEST_F(UiTest, DropDownListChangedByCodeFiresNothingAndByTheUserFiresSelectionchanged) {
    Sheet w;
    auto* ddlb = new ddlb_grid_t(&w, "ddlb_grid");
    for (const char* t : {"显示和打印都有", "显示和打印都没有", "只有显示有", "只有打印有"}) ddlb->AddItem(t);
    EXPECT_EQ(ddlb->TotalItems(), 4);
    EXPECT_EQ(ddlb->currentIndex(), -1);  // adding selects nothing
    EXPECT_EQ(ddlb->Text(), String(""));

    EXPECT_EQ(ddlb->SelectItem(3), 3);
    EXPECT_EQ(ddlb->Text(), String("只有显示有"));
    EXPECT_EQ(ddlb->SelectItem(String("只有打印有")), 4);
    EXPECT_EQ(ddlb->SelectItem(String("没有的项")), 0);
    EXPECT_EQ(ddlb->currentIndex(), 3);  // unchanged
    EXPECT_EQ(ddlb->FindItem(String("显示和"), 0), 1);
    EXPECT_EQ(ddlb->FindItem(String("显示和"), 1), 2);
    EXPECT_EQ(ddlb->FindItem(String("无"), 0), -1);

    // A partial value shows as set and selects no item.
    ddlb->Text = "显示";
    // Text set to a value that matches no item keeps that text and selects nothing; the exact text
    // of an item selects it.
    EXPECT_EQ(ddlb->Text(), String("显示"));
    EXPECT_EQ(ddlb->currentIndex(), -1);
    ddlb->Text = "只有显示有";
    EXPECT_EQ(ddlb->currentIndex(), 2);
    ddlb->Reset();
    EXPECT_TRUE(ddlb->fired.empty());

    for (const char* t : {"a", "b"}) ddlb->AddItem(t);
    // The user's choice: the list's activation as a person triggers it.
    ddlb->setCurrentIndex(1);
    // Emitting activated by hand plays the user's pick; selectionchanged gets the 1-based
    // position, so index 1 arrives as 2.
    emit ddlb->activated(1);
    EXPECT_EQ(ddlb->fired, std::vector<int>{2});
}

// A list whose items begin with a code, as the paper list: code sets its text to a bare code or a
// code with its blanks, and the list must then select that code's item and read back beginning with
// the code, without any selectionchanged.
TEST_F(UiTest, CodedListSetByCodeSelectsTheItemBeginningWithTheText) {
    Sheet w;
    auto* ddlb = new ddlb_grid_t(&w, "ddlb_page_zise");
    // With select_by_prefix, text set by code selects the item whose leading code equals the
    // text's code, so "2" selects the LetterSmall item rather than 25 or 256, and "1" selects
    // index 1, not "10".
    ddlb->select_by_prefix = true;
    for (const char* t :
         {"0   系统默认", "1   窄行打印纸 (8 1/2 x 11 in)", "2   LetterSmall 8 1/2 x 11in",
          "9   A4 210 x 297 mm", "10  A4 Small 210 x 297 mm", "25  D size sheet", "256 自定义大小纸张"})
        ddlb->AddItem(t);
    struct Case {
        const char* set;
        int index;  // 0-based item selected, -1 none
        const char* reads;
    };
    // Trailing blanks after a code, or the item's whole text, select the same item; an empty text,
    // "-1" or a code no item has select nothing and read back as set.
    const Case cases[] = {
        {"9", 3, "9   A4 210 x 297 mm"},
        {"9  ", 3, "9   A4 210 x 297 mm"},
        {"1", 1, "1   窄行打印纸 (8 1/2 x 11 in)"},
        {"10 ", 4, "10  A4 Small 210 x 297 mm"},
        {"10", 4, "10  A4 Small 210 x 297 mm"},
        {"2", 2, "2   LetterSmall 8 1/2 x 11in"},
        {"25", 5, "25  D size sheet"},
        {"256", 6, "256 自定义大小纸张"},
        {"0", 0, "0   系统默认"},
        {"0   系统默认", 0, "0   系统默认"},
        {"", -1, ""},
        {"-1", -1, "-1"},
        {"99", -1, "99"},
    };
    // Every value goes in through the Text property as code would set it, so the check after the
    // loop that nothing fired covers them all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        ddlb->Text = c.set;
        EXPECT_EQ(ddlb->currentIndex(), c.index);
        EXPECT_EQ(ddlb->Text(), String(c.reads));
    }
    EXPECT_TRUE(ddlb->fired.empty());
}

// Esc clicks the visible Cancel button and Enter the Default one, and neither key reaches the
// window's key event; F1 does, logged as 112 with KeyDown reporting it pressed during the event.
TEST_F(UiTest, EscClicksTheCancelButtonAndEnterTheDefaultButton) {
    struct w_dlg : Sheet {
        CommandButton* cb_ok = new CommandButton(this, "cb_ok");
        PictureButton* pb_exit = new PictureButton(this, "pb_exit");
        Log keys;
        // Logs the key code as a number, then whether KeyDown reports that key pressed while the
        // event runs.
        long key(KeyCode k, unsigned) override {
            keys.push_back(std::to_string(static_cast<int>(k)));
            // The scripts test the key state, not the argument: it is current here.
            if (KeyDown(k)) keys.push_back("down");
            return 0;
        }
    };
    auto* w = new w_dlg;
    Log clicks;
    w->cb_ok->Default = true;
    w->pb_exit->Cancel = true;
    w->cb_ok->extend_event("clicked", [&] { clicks.push_back("ok"); });
    w->pb_exit->extend_event("clicked", [&] { clicks.push_back("exit"); });
    open_window(w, nullptr, nullptr, 0);
    // The keys go to the window by sendEvent, so no focus or activation is needed for them to
    // arrive.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &esc);
    QCoreApplication::sendEvent(w, &enter);
    QCoreApplication::sendEvent(w, &f1);
    EXPECT_EQ(clicks, (Log{"exit", "ok"}));
    EXPECT_EQ(w->keys, (Log{"112", "down"}));
    // A hidden cancel button is not clicked: Esc reaches the key event.
    w->pb_exit->Visible = false;
    QCoreApplication::sendEvent(w, &esc);
    // With the cancel button hidden, Esc arrives in key as code 27 and nothing is clicked.
    EXPECT_EQ(w->keys, (Log{"112", "down", "27", "down"}));
}

// KeyDown follows press and release events sent to any control, here a single-line edit: F12 reads
// down only between its press and release, and a key never pressed stays up.
TEST_F(UiTest, KeyStateFollowsPressAndRelease) {
    Sheet w;
    auto* sle = new SingleLineEdit(&w, "sle_1");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier);
    QCoreApplication::sendEvent(sle, &press);
    EXPECT_TRUE(KeyDown(KeyCode::F12));
    EXPECT_FALSE(KeyDown(KeyCode::Escape));
    QCoreApplication::sendEvent(sle, &release);
    EXPECT_FALSE(KeyDown(KeyCode::F12));
}

// Grouping goes by placement, not by parent: all three buttons and the group box are children of
// the window, yet rb_a and rb_b, inside the box's 1000 by 400 area, exclude each other while
// rb_out at y 600 keeps its own check. Checked set by code and a click both follow the group.
TEST_F(UiTest, RadioButtonsAreGroupedByTheGroupBoxAroundThem) {
    Sheet w;
    auto* gb = new GroupBox(&w, "gb_1");
    gb->place(0, 0, 1000, 400);
    auto* rb_a = new RadioButton(&w, "rb_a");
    rb_a->place(50, 100, 400, 76);
    auto* rb_b = new RadioButton(&w, "rb_b");
    rb_b->place(50, 200, 400, 76);
    auto* rb_out = new RadioButton(&w, "rb_out");
    rb_out->place(50, 600, 400, 76);
    rb_a->Checked = true;
    rb_out->Checked = true;
    rb_b->Checked = true;
    EXPECT_FALSE(rb_a->Checked());
    EXPECT_TRUE(rb_b->Checked());
    EXPECT_TRUE(rb_out->Checked());
    rb_a->click();
    EXPECT_TRUE(rb_a->Checked());
    EXPECT_FALSE(rb_b->Checked());
    EXPECT_TRUE(rb_out->Checked());
}

// Spin steps of 10 are bounded by the range given as "10~400": 395 up stops at 400, 15 down stops
// at 10, and an empty box steps to 10. The "###" mask takes at most three digits, and a mask check
// set afterwards can reject text the mask accepts.
TEST_F(UiTest, EditMaskSpinsWithinItsRange) {
    Sheet w;
    auto* em = new EditMask(&w, "em_zoom");
    em->Mask = "###";
    em->Spin = true;
    em->SpinIncrement = 10;
    em->set_spin_range("10~400");
    struct Case {
        const char* start;
        int steps;
        const char* expected;
    };
    for (const Case& c :
         {Case{"100", 1, "110"}, Case{"395", 1, "400"}, Case{"15", -1, "10"}, Case{"", 1, "10"}}) {
        SCOPED_TRACE(c.start);
        em->Text = c.start;
        em->stepBy(c.steps);
        EXPECT_EQ(em->Text(), String(c.expected));
    }
    QString in = QStringLiteral("12a");
    int pos = 0;
    EXPECT_EQ(em->validate(in, pos), QValidator::Invalid);
    in = QStringLiteral("1234");
    EXPECT_EQ(em->validate(in, pos), QValidator::Invalid);
    in = QStringLiteral("123");
    EXPECT_EQ(em->validate(in, pos), QValidator::Acceptable);
    em->set_mask_check([](const QString& s) { return s.startsWith(QLatin1Char('9')); });
    EXPECT_EQ(em->validate(in, pos), QValidator::Invalid);
}

// A date or time mask takes what its template allows, place by place, while it is typed.
TEST_F(UiTest, EditMaskOfADateOrTimeFollowsItsTemplate) {
    // One edit mask serves every case; changing Mask switches the template validate checks
    // against.
    Sheet w;
    auto* em = new EditMask(&w, "em_day");
    struct Case {
        const char* mask;
        const char* text;
        bool fits;
    } cases[] = {
        {"yyyy-mm-dd", "2025-12-31", true}, {"yyyy-mm-dd", "2025-1", true},
        {"yyyy-mm-dd", "    -  -  ", true}, {"yyyy-mm-dd", "2025/12", false},
        {"yyyy-mm-dd", "20a5", false},      {"yyyy-mm-dd", "2025-12-31 ", false},
        {"hh:mm", "12:3 ", true},           {"hh:mm", "12-30", false},
    };
    // Digits go where the template has letters and its separators are fixed; blanks stand for
    // places not yet typed, while a wrong separator, a letter in a digit place, or text longer
    // than the template is refused.
    for (const Case& c : cases) {
        em->Mask = c.mask;
        QString in = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(em->validate(in, pos), c.fits ? QValidator::Acceptable : QValidator::Invalid)
            << c.mask << " " << c.text;
    }
}

// A window of edit masks as the page set-up and the import window make them, typed into by keys.
class w_masks : public Sheet {
public:
    // Each mask is 600 by 90 layout units, stacked 110 apart, and a plain single-line edit comes
    // last so even the last mask has a control after it.
    w_masks() {
        Width = 1600;
        Height = 700;
        const auto make = [this](const char* name, const char* mask, long y) {
            auto* em = new EditMask(this, name);
            em->Mask = mask;
            em->place(20, y, 600, 90);
            return em;
        };
        em_zoom = make("em_zoom", "###", 20);
        em_margin = make("em_margin", "##0.00", 130);
        em_day = make("em_day", "yyyy-mm-dd", 240);
        sle_after = new SingleLineEdit(this, "sle_after");
        sle_after->place(20, 350, 600, 90);
    }
    EditMask* em_zoom;
    EditMask* em_margin;
    EditMask* em_day;
    SingleLineEdit* sle_after;
};

// Auto-skip passes the focus on once the mask is filled; a box without it keeps the focus. A
// selection deleted clears it, down to an empty box.
TEST_F(UiTest, EditMasksAutoSkipWhenFilledAndClearWhenTheirTextIsDeleted) {
    QPointer<w_masks> w;
    ASSERT_EQ(Open(w), 1);
    w->activateWindow();
    flush();
    // Real clicks and typed keys need an active window; the check puts it down to the platform
    // when none is activated.
    SUPPORT_PLATFORM_DID(w->isActiveWindow(), "the platform activates no window");
    // Filled is judged per mask: "###" after three digits, "##0.00" only once its decimals are
    // typed, so "100" keeps the focus and "100.25" moves it on; without AutoSkip even a filled
    // mask keeps it.
    struct Case {
        const char* what;
        EditMask* w_masks::*box;
        bool autoskip;
        const char* typed;
        bool moves_on;
    } cases[] = {
        {"zoom, filled", &w_masks::em_zoom, true, "150", true},
        {"zoom, not filled", &w_masks::em_zoom, true, "15", false},
        {"zoom without auto-skip", &w_masks::em_zoom, false, "150", false},
        {"margin, integer part only", &w_masks::em_margin, true, "100", false},
        {"margin, filled", &w_masks::em_margin, true, "100.25", true},
        {"a full date", &w_masks::em_day, true, "2025-12-31", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A pointer to member picks the case's box from the opened window, which the static table
        // cannot name directly.
        EditMask* em = (*w).*c.box;
        // Each case starts from an empty box given the focus by a click, so the focus check
        // afterwards measures only the typing.
        em->Text = "";
        em->AutoSkip = c.autoskip;
        support::mouse_click(em);
        ASSERT_TRUE(em->hasFocus());
        support::key_clicks(em, QString::fromLatin1(c.typed));
        EXPECT_EQ(em->Text(), String(c.typed));
        EXPECT_EQ(em->hasFocus(), !c.moves_on);
    }
    // Clearing: Ctrl+A and BackSpace or Delete leave nothing.
    for (int k : {Qt::Key_Backspace, Qt::Key_Delete}) {
        w->em_day->Text = "2025-12-31";
        w->em_day->AutoSkip = false;
        support::mouse_click(w->em_day);
        support::key_click(w->em_day, Qt::Key_A, Qt::ControlModifier);
        support::key_click(w->em_day, k);
        EXPECT_EQ(w->em_day->Text(), String(""));
    }
}

// set_tracking_limits takes minimum width, minimum height, maximum width and maximum height in
// layout units; 0, and -1 as the maximum width here, mean no bound, leaving QWIDGETSIZE_MAX. A
// width set past the maximum is cut to it, and a minimum raised above the current width grows the
// window.
TEST_F(UiTest, TrackingLimitsBoundTheWindowSizeAndZeroMeansNone) {
    QPointer<Sheet> w;
    w = new Sheet;
    w->Width = 2000;
    w->Height = 1200;
    open_window(w, nullptr, nullptr, 0);
    w->set_tracking_limits(0, 0, 1200, 800);
    EXPECT_EQ(w->maximumWidth(), Units().px_x_round(1200));
    EXPECT_EQ(w->maximumHeight(), Units().px_y_round(800));
    EXPECT_EQ(w->minimumWidth(), 0);
    w->Width = 3000;
    EXPECT_EQ(w->width(), Units().px_x_round(1200));
    w->set_tracking_limits(2500, 1500, -1, 0);
    EXPECT_EQ(w->minimumWidth(), Units().px_x_round(2500));
    EXPECT_EQ(w->minimumHeight(), Units().px_y_round(1500));
    EXPECT_EQ(w->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(w->width(), Units().px_x_round(2500));
}

// A response opened with a frame as parent and Center set is centred on the frame's MDI client
// area, not on the frame or the screen; two pixels of slack allow for rounding.
TEST_F(UiTest, ResponseIsCentredInTheFramesClientArea) {
    QPointer<Frame> frame;
    frame = new Frame;
    frame->Width = 3200;
    frame->Height = 2400;
    open_window(frame, nullptr, nullptr, 0);
    auto* dlg = new Sheet;
    dlg->Width = 1200;
    dlg->Height = 800;
    dlg->Center = true;
    open_window(dlg, frame, nullptr, 0);
    // Built in screen coordinates to compare with frameGeometry, which for the top-level dialog is
    // in them too.
    const QRect area(frame->mdi_client()->mapToGlobal(QPoint(0, 0)), frame->mdi_client()->size());
    const QPoint centre = dlg->frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - area.center().x()), 2);
    EXPECT_LE(std::abs(centre.y() - area.center().y()), 2);
}

TEST_F(UiTest, PicturesAndPointersResolveBackslashPathsUnderTheApplicationFolder) {
    QTemporaryDir dir;
    // Pointing app_dir at a temporary folder makes every relative picture and pointer path resolve
    // under it.
    ctx.app_dir = dir.path();
    QDir(dir.path()).mkpath(QStringLiteral("bitmap"));
    QImage img(10, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("bitmap/logo.png"))));

    // Backslashes become slashes and a relative path is joined to app_dir; an absolute path passes
    // unchanged.
    EXPECT_EQ(ctx.resolve_path("bitmap\\hand.cur"), dir.filePath(QStringLiteral("bitmap/hand.cur")));
    EXPECT_EQ(ctx.resolve_path("/abs/x.bmp"), QStringLiteral("/abs/x.bmp"));

    Sheet w;
    auto* p = new Picture(&w, "p_1");
    // OriginalSize keeps the image's own 10 by 6 pixels, so its size and red pixel prove the file
    // under app_dir was loaded.
    p->OriginalSize = true;
    p->PictureName = "bitmap\\logo.png";
    EXPECT_EQ(p->pixmap().size(), QSize(10, 6));
    EXPECT_EQ(p->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
    // A toolbar bitmap that is not installed falls back to the program's own picture.
    EXPECT_TRUE(picture_known("bitmap\\save.bmp", ctx));
    EXPECT_TRUE(picture_known("bitmap\\setup_d.bmp", ctx));
    EXPECT_FALSE(picture_known("bitmap\\nothing.bmp", ctx));

    // Pointer files not installed: the platform's pointer of the same meaning, else the arrow.
    EXPECT_EQ(pointer_cursor("bitmap\\hand.cur", ctx).shape(), Qt::OpenHandCursor);
    EXPECT_EQ(pointer_cursor("bitmap\\SELECT.CUR", ctx).shape(), Qt::SizeAllCursor);
    EXPECT_EQ(pointer_cursor("bitmap\\3dgarrol.cur", ctx).shape(), Qt::ArrowCursor);
    // An installed one is shown as it is drawn.
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("bitmap/hand.cur")), "PNG"));
    EXPECT_EQ(pointer_cursor("bitmap\\hand.cur", ctx).shape(), Qt::BitmapCursor);
    // Names ending in "!" name stock pointers directly, with no file looked up.
    EXPECT_EQ(pointer_cursor("SizeNS!", ctx).shape(), Qt::SizeVerCursor);
    EXPECT_EQ(pointer_cursor("HourGlass!", ctx).shape(), Qt::WaitCursor);
}

// The icon rendered at 24 by 24 differs while disabled, and enabling again gives back exactly the
// enabled image.
TEST_F(UiTest, PictureButtonShowsItsDisabledPictureWhileDisabled) {
    Sheet w;
    auto* pb = new PictureButton(&w, "cb_save");
    pb->place(0, 0, 187, 164);
    pb->PictureName = "bitmap\\save.bmp";
    pb->DisabledName = "bitmap\\save1.bmp";
    const QImage enabled = pb->icon().pixmap(24, 24).toImage();
    pb->Enabled = false;
    const QImage disabled = pb->icon().pixmap(24, 24).toImage();
    EXPECT_NE(enabled, disabled);
    pb->Enabled = true;
    EXPECT_EQ(pb->icon().pixmap(24, 24).toImage(), enabled);
}

// ui_font takes a face, a size in negative points, a weight and a character set: -9 gives 12
// pixels and weight 700 bold. Each face must map to a family the font database has, the Chinese
// faces to one that draws 宋.
TEST_F(UiTest, FontsMapByFaceAndWingdingsSortMarksShowAsArrows) {
    struct Case {
        const char* face;
        int charset;
        bool cjk;
    };
    for (const Case& c :
         {Case{"宋体", kGb2312, true}, Case{"隶书", kGb2312, true}, Case{"楷书", kGb2312, true},
          Case{"Arial", 0, false}, Case{"Wingdings", 2, false}}) {
        SCOPED_TRACE(c.face);
        const QFont f = ui_font(QString::fromUtf8(c.face), -9, 400, c.charset);
        EXPECT_EQ(f.pixelSize(), 12);  // 9 points at 96 dpi, as the DataWindow paints them
        const QFontInfo info(f);
        EXPECT_TRUE(QFontDatabase::hasFamily(info.family()));
        if (c.cjk) {
            EXPECT_TRUE(QFontMetrics(f).inFont(QChar(0x5B8B)));  // 宋
        }
    }
    EXPECT_EQ(ui_font(QStringLiteral("宋体"), -9, 700).weight(), QFont::Bold);
    Sheet w;
    auto* st = new StaticText(&w, "st_sort");
    // With Wingdings set, 0xF1 shows as an up arrow and 0xF2 as a down arrow, whether the text
    // comes as UTF-8 or as the single byte.
    st->set_font(QStringLiteral("Wingdings"), -9);
    st->Text = String(std::string("\xC3\xB1"));  // the character 0xF1
    EXPECT_EQ(st->text(), QString(QChar(0x2191)));
    st->Text = String(std::string(1, '\xF2'));  // a single byte, as scripts write char(242)
    EXPECT_EQ(st->text(), QString(QChar(0x2193)));
}

}  // namespace
}  // namespace rt::test

namespace rt::test {
namespace {

// GetFocus answers the runtime control that owns the focused widget. SetFocus answers 1 on success
// and -1 on a disabled control, leaving the focus where it was; the window is activated both ways
// because focus needs an active window.
TEST_F(UiTest, GetFocusAnswersTheControlOwningTheFocusedWidget) {
    auto* w = new Sheet;
    auto* sle = new SingleLineEdit(w, "sle_1");
    auto* em = new EditMask(w, "em_1");
    auto* cb = new CommandButton(w, "cb_1");
    open_window(w, nullptr, nullptr, 0);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_EQ(sle->SetFocus(), 1);
    EXPECT_EQ(GetFocus(), sle);
    // The edit mask's inner line edit has the focus; the control is the edit mask.
    em->SetFocus();
    EXPECT_EQ(GetFocus(), em);
    cb->Enabled = false;
    EXPECT_EQ(cb->SetFocus(), -1);
    EXPECT_EQ(GetFocus(), em);
}

// The cursor's position within the window is read in layout units: 70 pixels across read as 320,
// and 25 pixels down as 100.
TEST_F(UiTest, PointerPositionIsInLayoutUnitsOfTheWindow) {
    QPointer<Sheet> w;
    w = new Sheet;
    w->X = 0;
    w->Y = 0;
    open_window(w, nullptr, nullptr, 0);
    QCursor::setPos(w->mapToGlobal(QPoint(70, 25)));
    EXPECT_EQ(w->PointerX(), 320);
    EXPECT_EQ(w->PointerY(), 100);
}

// A child window is parented to the sheet's client area: its 320 by 40 units show as 70 by 10
// pixels there, X still reads 320, and ParentWindow answers the sheet, not the client area.
TEST_F(UiTest, ChildWindowLiesInItsParentsClientArea) {
    QPointer<Sheet> parent;
    Open(parent);
    QPointer<ChildWindow> child;
    child = new ChildWindow;
    child->X = 320;
    child->Y = 40;
    child->Width = 640;
    child->Height = 400;
    open_window(child, parent, nullptr, 0);
    EXPECT_EQ(child->parentWidget(), parent->client_area());
    EXPECT_EQ(child->pos(), QPoint(70, 10));
    EXPECT_EQ(child->X(), 320);
    EXPECT_EQ(child->ParentWindow(), parent.data());
}

// Geometry reads back as it was set, though the screen shows it in whole pixels (350 units are
// 87.5 pixels); a size the screen changes (the user dragging a window) reads as the new size.
TEST_F(UiTest, GeometryReadsBackInTheLayoutUnitsThatWereSet) {
    QPointer<Sheet> w;
    ASSERT_EQ(Open(w), 1);
    auto* cb = new CommandButton(w, "cb_1");
    auto* uo = new UserObject(w, "uo_1");
    auto* inner = new StaticText(uo, "st_1");
    // Several of these, 350 (87.5 pixels), 333 and 7, fall between whole pixels, yet each must
    // read back unchanged through the separate properties and through place, for a button, a user
    // object and a control inside the user object.
    const long values[] = {350, 333, 1001, 7, 1, 2, 3, 0, 1915};
    for (Control* c : std::initializer_list<Control*>{cb, uo, inner}) {
        for (long v : values) {
            SCOPED_TRACE(c->name() + " " + std::to_string(v));
            c->X = v;
            c->Y = v + 1;
            c->Width = v + 2;
            c->Height = v;
            EXPECT_EQ(c->X(), v);
            EXPECT_EQ(c->Y(), v + 1);
            EXPECT_EQ(c->Width(), v + 2);
            EXPECT_EQ(c->Height(), v);
            c->place(v, v + 3, v + 5, v + 7);
            EXPECT_EQ(c->X(), v);
            EXPECT_EQ(c->Y(), v + 3);
            EXPECT_EQ(c->Width(), v + 5);
            EXPECT_EQ(c->Height(), v + 7);
        }
    }
    // Changed on the screen, not by code: the new size, in layout units.
    cb->widget()->resize(100, 50);
    EXPECT_EQ(cb->Width(), Units().units_x_round(100));
    EXPECT_EQ(cb->Height(), 200);
    // The window's own size reads back as set in the same way, checked at two values.
    for (long v : {1001L, 1203L}) {
        SCOPED_TRACE(v);
        w->Width = v;
        w->Height = v + 1;
        EXPECT_EQ(w->Width(), v);
        EXPECT_EQ(w->Height(), v + 1);
    }
}

}  // namespace
}  // namespace rt::test
