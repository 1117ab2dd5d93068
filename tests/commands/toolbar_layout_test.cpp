// The toolbars on screen (offscreen platform): which buttons show and where, the keys of the
// report variant, the click scripts, the host buttons' own click first, and the pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "commands/uo_report_toolbar_quov.h"
#include "commands/uo_sheet_toolbar_quov.h"
#include "commands_fixture.h"
#include "host/pub_w_sheetno_input.h"
#include "host/uo_cb.h"
#include "runtime/value/units.h"

namespace {

using Events = std::vector<std::string>;
using Placed = std::vector<std::pair<std::string, long>>;

// Adds to CommandsTest a helper that lists the buttons in the order they appear on screen.
class ToolbarLayoutTest : public CommandsTest {
protected:
    // The strip's shown buttons, from left to right, with their designed x.
    static std::vector<rt::Control*> shown_left_to_right(uo_toolbar_quov& t) {
        std::vector<rt::Control*> shown;
        for (rt::Control* c : t.controls())
            if (c->widget()->isVisible()) shown.push_back(c);
        // Stable, so buttons at the same x keep the order that controls() gives.
        std::stable_sort(shown.begin(), shown.end(),
                         [](rt::Control* a, rt::Control* b) { return a->widget()->x() < b->widget()->x(); });
        return shown;
    }
};

TEST_F(ToolbarLayoutTest, ShownButtonsAndTheirOrderPerVariant) {
    // Converts designed units to pixels; sizes and positions are compared after rounding to
    // pixels.
    const rt::Units u;
    struct VariantCase {
        const char* name;
        spy_sheet::ToolbarFactory make;
        Placed shown;
    };
    // Designed x positions step by about 187 units, one button width. The report variant's first
    // button sits at 5, not 0.
    const std::vector<VariantCase> variants = {
        {"sheet",
         toolbar_of<uo_sheet_toolbar_quov>(),
         {{"cb_add", 0},
          {"cb_delete", 187},
          {"cb_save", 375},
          {"pb_refresh", 562},
          {"cb_preview", 750},
          {"cb_setup", 937},
          {"cb_exit", 1125},
          {"cb_confirm", 1312}}},
        {"report",
         toolbar_of<uo_report_toolbar_quov>(),
         {{"pb_refresh", 5}, {"cb_preview", 187}, {"cb_setup", 375}, {"cb_exit", 562}}},
    };
    // Both variants must list their controls in this one order, hidden ones included.
    const std::vector<std::string> creation_order = {
        "pb_refresh", "cb_last",   "cb_next",    "cb_prior",     "cb_first",  "cb_browse",  "cb_sheet",
        "cb_detail",  "cb_select", "cb_setup",   "cb_preview",   "cb_exit",   "cb_confirm", "cb_save",
        "cb_delete",  "cb_add",    "cb_formula", "cb_addcolumn", "cb_other3", "cb_other2",  "cb_help"};

    for (const VariantCase& v : variants) {
        SCOPED_TRACE(v.name);
        spy_sheet* w = open_spy(v.make);
        uo_toolbar_quov& t = *w->uo_1;

        std::vector<std::string> names;
        for (rt::Control* c : t.controls()) names.push_back(c->name());
        EXPECT_EQ(names, creation_order);

        Placed shown;
        for (rt::Control* c : shown_left_to_right(t)) {
            shown.emplace_back(c->name(), c->X);
            // Every shown button must also be enabled, sit on the top row and have the designed
            // 187 by 164 size.
            EXPECT_TRUE(c->Enabled) << c->name();
            EXPECT_EQ(c->widget()->y(), 0) << c->name();
            EXPECT_EQ(c->widget()->width(), u.px_x_round(187)) << c->name();
            EXPECT_EQ(c->widget()->height(), u.px_y_round(164)) << c->name();
        }
        ASSERT_EQ(shown.size(), v.shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].first, v.shown[i].first);
            // Compared in rounded pixels, so two designed x values that round to the same pixel
            // count as equal.
            EXPECT_EQ(u.px_x_round(shown[i].second), u.px_x_round(v.shown[i].second)) << shown[i].first;
        }
        // The hidden picture buttons are disabled as well; the host buttons are hidden.
        for (rt::Control* c : t.controls()) {
            if (c->Visible) continue;
            // Only picture buttons are checked for being disabled; the hidden command buttons keep
            // their own enabled state.
            if (dynamic_cast<rt::PictureButton*>(c)) {
                EXPECT_FALSE(c->Enabled) << c->name();
            }
        }
        for (rt::Control* c :
             {static_cast<rt::Control*>(t.cb_formula), static_cast<rt::Control*>(t.cb_addcolumn),
              static_cast<rt::Control*>(t.cb_other3), static_cast<rt::Control*>(t.cb_other2),
              static_cast<rt::Control*>(t.cb_help)})
            EXPECT_FALSE(c->Visible) << c->name();
        // Default captions of the host buttons; uf_buttom_label in the dispatch tests relabels the
        // first two.
        EXPECT_EQ(t.cb_other2->Text().str(), "BB(&2)");
        EXPECT_EQ(t.cb_other3->Text().str(), "CC(&3)");
        EXPECT_EQ(t.cb_formula->Text().str(), "formula");
        EXPECT_EQ(t.cb_addcolumn->Text().str(), "增加列");
        EXPECT_EQ(t.cb_help->Text().str(), "帮助(&H)");
        EXPECT_FALSE(t.cb_help->Enabled);

        // One row of buttons high once constructed, not its designed 172.
        EXPECT_EQ(t.widget()->height(), u.px_y_round(164));
        EXPECT_EQ(t.Height, 164);
    }
}

// The report variant routes Return to ue_refresh and Escape to ue_close; the sheet variant binds
// neither key.
TEST_F(ToolbarLayoutTest, EnterAndEscReachTheReportVariantsDefaultAndCancelButtons) {
    struct KeyCase {
        const char* name;
        spy_sheet::ToolbarFactory make;
        Events on_enter, on_esc;
    };
    const std::vector<KeyCase> cases = {
        {"report", toolbar_of<uo_report_toolbar_quov>(), {"ue_refresh"}, {"ue_close"}},
        {"sheet", toolbar_of<uo_sheet_toolbar_quov>(), {}, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        spy_sheet* w = open_spy(c.make);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The key is sent to the window, not to a button, so it must reach the strip's default or
        // cancel button through the window.
        QApplication::sendEvent(w, &enter);
        EXPECT_EQ(w->log, c.on_enter);
        w->log.clear();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
        EXPECT_EQ(w->log, c.on_esc);
    }
}

TEST_F(ToolbarLayoutTest, PictureButtonClicksReachTheParent) {
    struct ClickCase {
        const char* button;
        Events sheet, report;
    };
    // Hidden buttons are brought up first, as a window or an heir may do.
    const std::vector<ClickCase> cases = {
        {"cb_add", {"ue_new"}, {"ue_new"}},
        {"cb_delete", {"ue_delsheet"}, {"ue_delsheet"}},
        {"cb_save", {"ue_save"}, {"ue_save"}},
        {"pb_refresh", {"ue_refresh"}, {"ue_refresh"}},
        {"cb_preview", {"ue_print"}, {"ue_print"}},
        {"cb_setup", {"ue_option"}, {"ue_option"}},
        {"cb_exit", {"ue_close"}, {"ue_close"}},
        {"cb_confirm", {"ue_confirm"}, {"ue_approve"}},
        {"cb_browse", {"ue_other1"}, {"ue_other1"}},
        {"cb_select", {"ue_other2"}, {"ue_other2"}},
        {"cb_sheet", {"ue_sheet"}, {"ue_sheet"}},
        {"cb_detail", {"ue_detail"}, {"ue_detail"}},
        // The scroll buttons hand their word to a sheet browsed by number; these sheets are none.
        {"cb_first", {}, {}},
        {"cb_prior", {}, {}},
        {"cb_next", {}, {}},
        {"cb_last", {}, {}},
    };
    spy_sheet* sheet = open_spy(toolbar_of<uo_sheet_toolbar_quov>());
    spy_sheet* report = open_spy(toolbar_of<uo_report_toolbar_quov>());
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.button);
        // Each button is clicked on both windows, each compared with its own list; CONFIRM's
        // button again differs by variant.
        for (auto [w, expected] : {std::pair{sheet, &c.sheet}, std::pair{report, &c.report}}) {
            auto* b =
                dynamic_cast<rt::PictureButton*>(w->uo_1->findChild<QWidget*>(QString::fromUtf8(c.button)));
            ASSERT_NE(b, nullptr);
            // Made shown and enabled first, since many buttons start hidden and hidden picture
            // buttons start disabled.
            b->Visible = true;
            b->Enabled = true;
            w->log.clear();
            b->click_now();
            EXPECT_EQ(w->log, *expected);
        }
    }
}

// A host sheet browsed by document number, carrying the strip: the scroll buttons hand it their
// direction words.
class numbered_sheet : public pub_w_sheetno_input {
public:
    // The strip is built with this sheet as its parent, so its scroll buttons reach
    // wf_sheet_scroll.
    explicit numbered_sheet(const spy_sheet::ToolbarFactory& make_toolbar) { uo_1 = make_toolbar(this); }
    int wf_sheet_scroll(const rt::String& as_flag) override {
        // The word is recorded before the base class handles it, so the test sees each word even
        // if the base does nothing with it.
        words.push_back(as_flag.str());
        return pub_w_sheetno_input::wf_sheet_scroll(as_flag);
    }
    uo_toolbar_quov* uo_1;
    std::vector<std::string> words;
};

TEST_F(ToolbarLayoutTest, ScrollButtonsHandTheirWordToASheetBrowsedByNumber) {
    for (const auto& make : {toolbar_of<uo_sheet_toolbar_quov>(), toolbar_of<uo_report_toolbar_quov>()}) {
        // A QPointer, which becomes null when the window object is destroyed.
        QPointer<numbered_sheet> w(new numbered_sheet(make));
        ASSERT_EQ(rt::open_window(w, nullptr, nullptr, 0), 1);
        uo_toolbar_quov& t = *w->uo_1;
        for (rt::PictureButton* b : {t.cb_first, t.cb_prior, t.cb_next, t.cb_last}) {
            b->Visible = true;
            b->Enabled = true;
            b->click_now();
        }
        // cb_prior hands on "back", not "prior"; the other three hand on their own direction.
        EXPECT_EQ(w->words, (std::vector<std::string>{"first", "back", "next", "last"}));
        // Once the sheet has closed, a script still holding the strip reaches nothing.
        ASSERT_EQ(rt::Close(w), 1);
        t.uf_sheet_scroll(rt::String("next"));
        // Still four words, so the call after closing did not reach wf_sheet_scroll.
        EXPECT_EQ(w->words.size(), 4u);
        flush();
    }
}

TEST_F(ToolbarLayoutTest, HostButtonsRunTheirOwnClickFirst) {
    spy_sheet* w = open_spy(toolbar_of<uo_sheet_toolbar_quov>());
    uo_toolbar_quov& t = *w->uo_1;
    Events order;
    // Stand-ins for the host classes' own click handling, in the class's place.
    for (rt::CommandButton* b :
         std::vector<rt::CommandButton*>{t.cb_addcolumn, t.cb_other2, t.cb_other3, t.cb_formula}) {
        const std::string name = b->name();
        // Each host button gets a "clicked" handler that logs its name, standing in for the host
        // class's handling.
        b->declare_event("clicked", [&order, name] { order.push_back(name + " class"); });
        b->Visible = true;
    }
    // The handler is added to the strip's existing event, so the log shows whether the button's
    // own handler runs before it.
    t.extend_event("ue_other2", [&order] { order.push_back("strip ue_other2"); });
    t.extend_event("ue_other3", [&order] { order.push_back("strip ue_other3"); });
    w->declare_event("ue_addcolumn", [&order] { order.push_back("sheet ue_addcolumn"); });

    t.cb_addcolumn->click_now();
    t.cb_other2->click_now();
    t.cb_other3->click_now();
    t.cb_formula->click_now();
    // Each button's own click comes first, then the event on the strip or the sheet. cb_formula
    // adds only its own entry, since no ue_formula handler logs to order here.
    EXPECT_EQ(order, (Events{"cb_addcolumn class", "sheet ue_addcolumn", "cb_other2 class", "strip ue_other2",
                             "cb_other3 class", "strip ue_other3", "cb_formula class"}));
}

QColor centre_colour(const QIcon& icon) {
    // Reads the centre pixel of a 20 by 20 render, away from any border the icon may add.
    const QImage img = icon.pixmap(QSize(20, 20)).toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

TEST_F(ToolbarLayoutTest, PicturesComeFromTheBitmapFolderElseTheProgramsOwnWithATooltip) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bitmap")));
    auto write = [&](const char* file, Qt::GlobalColor colour) {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(colour);
        // Written as BMP into a bitmap folder under the temporary directory, which becomes the
        // application folder below.
        ASSERT_TRUE(img.save(dir.path() + QStringLiteral("/bitmap/") + QString::fromUtf8(file), "BMP"));
    };
    write("save.bmp", Qt::red);
    write("save1.bmp", Qt::blue);
    write("refresh_rp.bmp", Qt::green);
    // Set before the window opens, so the strip finds these files for its buttons.
    app_.app_dir = dir.path();

    spy_sheet* w = open_spy(toolbar_of<uo_sheet_toolbar_quov>());
    uo_toolbar_quov& t = *w->uo_1;
    EXPECT_EQ(centre_colour(t.cb_save->icon()), QColor(Qt::red));
    EXPECT_TRUE(t.cb_save->toolTip().isEmpty());
    t.cb_save->Enabled = false;
    // A disabled cb_save switches to the second file, save1.bmp.
    EXPECT_EQ(centre_colour(t.cb_save->icon()), QColor(Qt::blue));
    // pb_refresh has no disabled picture: its own picture, greyed.
    t.pb_refresh->Enabled = false;
    const QColor grey = centre_colour(t.pb_refresh->icon());
    // With no disabled file for pb_refresh, its green picture is shown greyed, so the centre is no
    // longer pure green.
    EXPECT_NE(grey, QColor(Qt::green));
    EXPECT_TRUE(t.pb_refresh->toolTip().isEmpty());

    // Without the installation's picture: the program's own, and the meaning as the tooltip.
    EXPECT_EQ(t.cb_add->toolTip(), QStringLiteral("新增"));
    EXPECT_EQ(t.cb_exit->toolTip(), QStringLiteral("退出"));
    EXPECT_EQ(t.cb_confirm->toolTip(), QStringLiteral("审核"));
    for (rt::Control* c : t.controls())
        if (auto* b = dynamic_cast<rt::PictureButton*>(c)) {
            // Every picture button has some icon, whether from the folder or built in.
            EXPECT_FALSE(b->icon().isNull()) << c->name();
        }
}

TEST_F(ToolbarLayoutTest, EveryShownButtonShowsAPicture) {
    for (auto make : {toolbar_of<uo_sheet_toolbar_quov>(), toolbar_of<uo_report_toolbar_quov>()}) {
        spy_sheet* w = open_spy(make);
        uo_toolbar_quov& t = *w->uo_1;
        // Renders the whole strip once; each button's area is then read from this one image.
        const QImage img = t.widget()->grab().toImage();
        // QUOVANE_RENDER_DIR keeps the picture for a look by eye.
        const QString keep = qEnvironmentVariable("QUOVANE_RENDER_DIR");
        // The image is only saved when the variable names a folder, one PNG per toolbar class.
        if (!keep.isEmpty())
            img.save(keep + QStringLiteral("/") + QString::fromUtf8(t.ClassName().data()) +
                     QStringLiteral(".png"));
        for (rt::Control* c : shown_left_to_right(t)) {
            // Inset 8 pixels on each side, so the button's frame is left out and only the inner
            // area is counted.
            const QRect r = c->widget()->geometry().adjusted(8, 8, -8, -8);
            QSet<QRgb> colours;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) colours.insert(img.pixel(x, y));
            // More than three distinct colours inside the area counts as a picture rather than a
            // flat face.
            EXPECT_GT(colours.size(), 3) << c->name();
        }
    }
}

}  // namespace
