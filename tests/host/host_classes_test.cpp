// Host button classes, help services, the print dialog object, window styles, the frame's
// functions and the default paper.
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "host/default_paper.h"
#include "host/nvo_winhelp.h"
#include "host/u_comdlg32.h"
#include "host/uo_cb.h"
#include "host_fixture.h"
#include "runtime/print/print_server.h"
#include "runtime/ui/controls.h"
#include "support/silent_print_server.h"

namespace {

// Records the help addresses the desktop would open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Each URL the handler routes here, in order, so a test can count the opens and check the path
    // and fragment of each.
    std::vector<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name, which is why the class is a Q_OBJECT and the
    // file includes its moc output at the end.
    void open(const QUrl& url) { opened.push_back(url); }
};

// A window with one of each host button class, so the tests can read each class's designed values
// and click the help button inside a real window.
class w_buttons : public rt::Response {
public:
    static constexpr std::string_view rt_class = "w_buttons";
    std::string_view ClassName() const override { return rt_class; }
    w_buttons() {
        cb_ok = new uo_cb_ok(this, "cb_ok");
        cb_cancel = new uo_cb_cancel(this, "cb_cancel");
        cb_apply = new uo_cb_apply(this, "cb_apply");
        cb_save = new uo_cb_save(this, "cb_save");
        cb_del = new uo_cb_del(this, "cb_del");
        cb_setup = new uo_cb_setup(this, "cb_setup");
        cb_formula = new uo_cb_formula(this, "cb_formula");
        cb_help = new uo_cb_help(this, "cb_help");
        cb_plain = new uo_cb(this, "cb_plain");
    }
    uo_cb_ok* cb_ok;
    uo_cb_cancel* cb_cancel;
    uo_cb_apply* cb_apply;
    uo_cb_save* cb_save;
    uo_cb_del* cb_del;
    uo_cb_setup* cb_setup;
    uo_cb_formula* cb_formula;
    uo_cb_help* cb_help;
    uo_cb* cb_plain;
};

using HostButtons = HostFixture;

TEST_F(HostButtons, GiveTheirDesignedValues) {
    w_buttons w;
    struct Case {
        uo_cb* button;
        const char* text;
        const char* tag;
        bool cancel;
    };
    // Only cb_cancel is a cancel button; the loop also checks that none of them is a default
    // button and that all are enabled.
    const Case cases[] = {
        {w.cb_ok, "确定(&O)", "确认当前的修改并返回", false},
        {w.cb_cancel, "取消(&C)", "取消当前的修改或输入", true},
        {w.cb_apply, "应用(&A)", "使当前的修改有效", false},
        {w.cb_save, "保存(&S)", "保存当前的修改", false},
        {w.cb_del, "删除(&D)", "删除当前选择的一条或多条信息", false},
        {w.cb_setup, "设置(&T)", "设置和调整当前界面的有关信息", false},
        {w.cb_formula, "公式(&F)", "编辑当前界面的有关信息", false},
        {w.cb_help, "帮助(&H)", "显示当前界面的帮助信息", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.button->Text(), c.text) << c.text;
        EXPECT_EQ(c.button->Tag, c.tag) << c.text;
        EXPECT_EQ(c.button->Height(), 96) << c.text;
        EXPECT_EQ(c.button->Cancel, c.cancel) << c.text;
        EXPECT_FALSE(c.button->Default) << c.text;
        EXPECT_TRUE(c.button->Enabled()) << c.text;
        EXPECT_EQ(c.button->font().pixelSize(), 12) << c.text;  // 9 points at 96 dpi
    }
}

TEST_F(HostButtons, TheClassClickRunsBeforeTheButtonsOwnScript) {
    // With a missing help file, the help class's own click shows a message box, so a recorded
    // dialog tells the script that the class has already run.
    gvar().helpfile = "/no/such/help.html";  // the help button's own click then says so
    w_buttons w;
    std::vector<std::string> order;
    w.cb_help->extend_event("clicked", [&] {
        order.push_back(dialogs_.calls().empty() ? "script before class" : "script after class");
    });
    // One click runs both handlers; the order reads "script after class" only if the class's
    // message box was recorded first.
    w.cb_help->click();
    EXPECT_EQ(order, std::vector<std::string>{"script after class"});
    ASSERT_EQ(dialogs_.calls().size(), 1u);
    // The message names the missing path.
    EXPECT_NE(dialogs_.calls()[0].text.find("/no/such/help.html"), std::string::npos);
}

// Writes help.html into a temporary folder, points appdir there so relative names resolve, and
// sends file URLs to sink_ so nothing reaches the desktop.
class Help : public HostFixture {
protected:
    QTemporaryDir dir_;
    UrlSink sink_;
    void SetUp() override {
        HostFixture::SetUp();
        QFile f(dir_.filePath(QStringLiteral("help.html")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink_, "open");
        gvar().appdir = rt::String(dir_.path().toStdString());
    }
    // Removing the handler keeps later tests' file URLs from reaching this fixture's sink once it
    // is gone.
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
};

TEST_F(Help, OpensTheHelpFileAtTheKeyword) {
    nvo_winhelp help;
    const std::string file = dir_.filePath(QStringLiteral("help.html")).toStdString();
    // helpkey opens the file at the keyword as a fragment, helpcontents opens it without one, and
    // helpfinder finds the relative name in appdir.
    EXPECT_EQ(help.helpkey(nullptr, file, "商品档案"), 1);
    EXPECT_EQ(help.helpcontents(file), 1);
    EXPECT_EQ(help.helpfinder("help.html"), 1);  // relative: in the application folder
    ASSERT_EQ(sink_.opened.size(), 3u);
    EXPECT_EQ(sink_.opened[0].toLocalFile().toStdString(), file);
    EXPECT_EQ(sink_.opened[0].fragment(), QStringLiteral("商品档案"));
    EXPECT_FALSE(sink_.opened[1].hasFragment());
    EXPECT_EQ(sink_.opened[2].toLocalFile().toStdString(), file);
    EXPECT_TRUE(dialogs_.calls().empty());

    // A missing file opens nothing, so the count stays at 3; the call answers -1 and shows a
    // single message box.
    EXPECT_EQ(help.helpcontents("missing.html"), -1);
    EXPECT_EQ(sink_.opened.size(), 3u);
    ASSERT_EQ(dialogs_.calls().size(), 1u);
    EXPECT_EQ(dialogs_.calls()[0].kind, "messagebox");
}

TEST_F(Help, HelpButtonOpensAtItsWindowsTag) {
    gvar().helpfile = "help.html";
    w_buttons w;
    // The window's Tag becomes the fragment the help button opens at; with an empty Tag the URL
    // has no fragment.
    w.Tag = "页面设置";
    w.cb_help->click();
    w.Tag = "";
    w.cb_help->click();
    ASSERT_EQ(sink_.opened.size(), 2u);
    EXPECT_EQ(sink_.opened[0].fragment(), QStringLiteral("页面设置"));
    EXPECT_FALSE(sink_.opened[1].hasFragment());
}

using HelpService = HostFixture;

TEST_F(HelpService, RegistersEachWindowOnce) {
    n_cst_help help;
    rt::Response w;
    // Null is refused with -1, and registering the same window a second time still answers 1.
    EXPECT_EQ(help.of_register(nullptr), -1);
    EXPECT_FALSE(help.is_registered(&w));
    EXPECT_EQ(help.of_register(&w), 1);
    EXPECT_EQ(help.of_register(&w), 1);
    EXPECT_TRUE(help.is_registered(&w));
}

using PrintDialogObject = HostFixture;

TEST_F(PrintDialogObject, ConfirmReportsThePagesAndCancelReportsNothing) {
    // of_bitor ORs its flags rather than adding them: {1, 2, 4, 2} gives 7, where a sum would give
    // 9.
    EXPECT_EQ(u_comdlg32::of_bitor({0, 524288}), 524288);
    EXPECT_EQ(u_comdlg32::of_bitor({1, 2, 4, 2}), 7);

    u_comdlg32 dlg;
    dlg.minpage = 1;
    dlg.maxpage = 7;
    dlg.frompage = 1;
    dlg.topage = 7;
    dlg.copies = 2;
    dlg.flags = u_comdlg32::of_bitor({u_comdlg32::kAllPages, u_comdlg32::kDisablePrintToFile});
    // The scripted dialog cancels first and then confirms, and printdialog returns each answer in
    // turn.
    dialogs_.print_answers = {false, true};
    EXPECT_FALSE(dlg.printdialog());
    EXPECT_TRUE(dlg.printdialog());
    // The page range and copies come back as they were set, since the scripted confirm changes
    // nothing.
    EXPECT_EQ(dlg.frompage, 1);
    EXPECT_EQ(dlg.topage, 7);
    EXPECT_EQ(dlg.copies, 2);
    ASSERT_EQ(dialogs_.calls().size(), 2u);
    EXPECT_EQ(dialogs_.calls()[0].kind, "print");
}

// The dialog object asks the print server nothing before its dialog: with a server that takes the
// connection and never answers, the dialog comes at once.
TEST_F(PrintDialogObject, ComesAtOnceWhenThePrintServerDoesNotAnswer) {
    support::SilentPrintServer hung(support::SilentPrintServer::Kind::Socket);
    ASSERT_TRUE(hung.listening());
    u_comdlg32 dlg;
    dlg.minpage = 1;
    dlg.maxpage = 4;
    dlg.frompage = 2;
    dlg.topage = 3;
    // The driver runs while the dialog is up and sees the object's 2..3 as a page range; the
    // copies it sets come back into dlg.copies.
    dialogs_.print_drivers.push_back([](rt::PrintChoice& c) {
        EXPECT_TRUE(c.page_range);
        EXPECT_EQ(c.from_page, 2);
        EXPECT_EQ(c.to_page, 3);
        c.copies = 2;
    });
    dialogs_.print_answers = {true};
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(dlg.printdialog());
    // A dialog that asked the server first would wait out the bound of an answer at least; one that
    // comes at once comes before it, however busy the machine.
    EXPECT_LT(took.elapsed(), rt::print_server::kAnswerMs);
    EXPECT_EQ(dlg.frompage, 2);
    EXPECT_EQ(dlg.topage, 3);
    EXPECT_EQ(dlg.copies, 2);
}

using WindowStyle = HostFixture;

TEST_F(WindowStyle, TakingTheSystemMenuBitAwayKeepsTheOtherBits) {
    // The flags include a title, a system menu and each window button, so every style bit the test
    // reads has a source.
    QWidget w(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint);
    const long style = gefunc().getwindowlong(&w, -16);
    EXPECT_EQ(style & pub_u_external_func::kSysMenu, pub_u_external_func::kSysMenu);
    EXPECT_EQ(style & pub_u_external_func::kCaption, pub_u_external_func::kCaption);

    // setwindowlonga answers the style as it was; the checks below show that this lower value
    // drops the system-menu hint.
    EXPECT_EQ(gefunc().setwindowlonga(&w, -16, style - 524288), style);
    // Without a system menu the window keeps its title bar but shows no window buttons.
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(gefunc().getwindowlong(&w, -16), style - 524288);

    EXPECT_EQ(gefunc().setwindowlonga(&w, -16, style), style - 524288);  // and back
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    EXPECT_EQ(gefunc().getwindowlong(&w, -20), 0);  // other indexes are not kept
    EXPECT_EQ(gefunc().setwindowlonga(&w, -20, 0), 0);
    // A null widget reads as 0.
    EXPECT_EQ(gefunc().getwindowlong(nullptr, -16), 0);
}

TEST_F(WindowStyle, ASheetsStyleIsItsSubWindows) {
    QPointer<rt::Frame> frame;
    rt::Open(frame);
    QPointer<rt::Sheet> sheet;
    ASSERT_EQ(rt::OpenSheet(sheet, frame.data()), 1);
    QWidget* sub = sheet->outer();
    ASSERT_NE(sub, static_cast<QWidget*>(sheet.data()));  // the MDI sub-window carries the frame
    // The style is read and set through the sheet, but the flags change on the sub-window that
    // carries its frame.
    const long style = gefunc().getwindowlong(sheet.data(), -16);
    ASSERT_EQ(style & pub_u_external_func::kSysMenu, pub_u_external_func::kSysMenu);
    gefunc().setwindowlonga(sheet.data(), -16, style - 524288);
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    // Qt hides a widget when its window flags change, so the sub-window has to be shown again.
    EXPECT_TRUE(sub->isVisible());
}

using MainFrame = HostFixture;

TEST_F(MainFrame, CountsSheetsAndRebuildsTheOpenFramesToolbar) {
    struct Step {
        int delta, count;
    };
    // wf_sheetcount adds delta to a running count and answers the result; from 1, a delta of -5
    // gives 0 rather than -4, and a delta of 0 only reads.
    const Step steps[] = {{1, 1}, {1, 2}, {-1, 1}, {-5, 0}, {0, 0}};
    for (const Step& s : steps) EXPECT_EQ(sys_main_frame().wf_sheetcount(s.delta), s.count);

    EXPECT_EQ(sys_main_frame().wf_init_toolbar(), -1);  // no frame open
    QPointer<rt::Frame> frame;
    rt::Open(frame);
    // Once a frame is open, the toolbar is rebuilt and the call answers 1.
    EXPECT_EQ(sys_main_frame().wf_init_toolbar(), 1);
}

// The operator's paper lives in this test process's own settings folder (see the test main).
TEST(DefaultPaper, StoresCustomPaperAndForgetsItForThePrinterDefault) {
    // Code 105 clears any stored custom paper, so the test starts empty whatever an earlier run
    // left in the settings folder.
    ASSERT_EQ(host::set_default_paper(105, 0, 0), 1);
    EXPECT_FALSE(host::default_paper());

    // Code 256 with a width and a length stores both.
    EXPECT_EQ(host::set_default_paper(256, 2100, 2970), 1);
    ASSERT_TRUE(host::default_paper());
    EXPECT_EQ(host::default_paper()->width, 2100);
    EXPECT_EQ(host::default_paper()->length, 2970);

    struct Refused {
        int code, width, length;
    };
    // Zero width, negative length, a width of 60000, another code with sizes, and all zeros are
    // each refused with -1 and leave the stored paper unchanged.
    const Refused refused[] = {
        {256, 0, 2970}, {256, 2100, -1}, {256, 60000, 2970}, {9, 2100, 2970}, {0, 0, 0}};
    for (const Refused& r : refused) {
        EXPECT_EQ(host::set_default_paper(r.code, r.width, r.length), -1) << r.code << " " << r.width;
        EXPECT_EQ(host::default_paper()->width, 2100);  // unchanged
    }
    // Ending on 105 leaves no custom paper behind for later runs.
    EXPECT_EQ(host::set_default_paper(105, 0, 0), 1);
    EXPECT_FALSE(host::default_paper());
}

}  // namespace

#include "host_classes_test.moc"
