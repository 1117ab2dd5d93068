// The classes the program registers at start: every name it opens windows by is registered, each
// with its ancestor, and each makes the real window of that name, never a test double standing in
// for it. The preview's menu made by name is the real one too.
#include "app/program_classes.h"

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "dataobjects/dataobjects.h"
#include "framework/pub_w_dw_find_quov.h"
#include "framework/w_master_qv.h"
#include "framework/w_response_qv.h"
#include "framework/w_sheet_qv.h"
#include "host/host_dataobjects.h"
#include "host/launcher.h"
#include "host/sys_w_main_frame.h"
#include "import/w_interface_quov.h"
#include "import/w_interface_quov_std_1.h"
#include "pictures/w_pic_quov.h"
#include "pictures/w_pic_quov_all.h"
#include "queries/w_master_query_quov.h"
#include "report/designer/pub_w_layout_designer_quov.h"
#include "report/designer/w_page_setup_quov.h"
#include "report/pagesetup/pub_m_preview_quov.h"
#include "report/pagesetup/pub_w_report_page_set_quov.h"
#include "report/preview/pub_m_preview_quov.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"
#include "sheets/w_base_browse_quov.h"
#include "sheets/w_master_quov.h"
#include "shell/w_main_quov.h"
#include "support/module_db_fixture.h"

namespace {

struct Registered {
    std::string name;
    std::string ancestor;
    std::type_index type;
    bool operator==(const Registered&) const = default;
};

void PrintTo(const Registered& r, std::ostream* os) {
    *os << r.name << " : " << r.ancestor << " (" << r.type.name() << ")";
}

// A class as the program should hold it: W under its own name, derived from Base's name.
template <class W, class Base>
Registered real() {
    return {rt::ascii_lower(W::rt_class), rt::ascii_lower(Base::rt_class), std::type_index(typeid(W))};
}

class ProgramClassesTest : public ModuleDbTest {};

TEST_F(ProgramClassesTest, TheRegistryHoldsTheRealWindowOfEveryName) {
    app::register_program_classes(registry_);

    // Each definition as registered, its type the dynamic type of the window it makes.
    std::vector<Registered> listed;
    for (const rt::ClassDefinition& def : registry_.definitions()) {
        ASSERT_TRUE(def.create_window) << def.name;
        std::unique_ptr<rt::Window> w(def.create_window());
        ASSERT_NE(w, nullptr) << def.name;
        EXPECT_EQ(rt::ascii_lower(w->ClassName()), def.name);
        listed.push_back({def.name, def.ancestor, std::type_index(typeid(*w))});
    }

    EXPECT_THAT(
        listed,
        testing::UnorderedElementsAre(
            real<w_master, rt::Sheet>(), real<w_main_quov, rt::Window>(),
            real<framework::w_master_qv, rt::Window>(),
            real<framework::w_response_qv, framework::w_master_qv>(),
            real<framework::w_sheet_qv, framework::w_master_qv>(),
            real<framework::pub_w_dw_find_quov, framework::w_response_qv>(),
            real<sheets::w_master_quov, rt::Window>(),
            real<sheets::w_base_browse_quov, sheets::w_master_quov>(), real<w_interface_quov, rt::Window>(),
            real<w_interface_quov_adv, w_interface_quov>(), real<w_interface_quov_std, w_interface_quov>(),
            real<w_interface_quov_std_1, rt::Window>(), real<pictures::w_pic_quov, rt::Window>(),
            real<pictures::w_pic_quov_all, rt::Window>(), real<queries::w_master_query_quov, rt::Window>(),
            real<designer::w_page_setup_quov, rt::Window>(),
            real<designer::pub_w_layout_designer_quov, rt::Window>(),
            real<preview::pub_w_report_preview_quov, framework::w_sheet_qv>(),
            real<pagesetup::pub_w_report_page_set_quov, framework::w_response_qv>()));

    const std::unique_ptr<preview::pub_m_preview_quov> menu = preview::create_menu("pub_m_preview_quov");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(std::type_index(typeid(*menu)), std::type_index(typeid(pagesetup::pub_m_preview_quov)));
}

}  // namespace

// The program's own frame, opened as the program starts it: its title bar reads the title it was
// designed with, whatever the INI file names as the title of the message boxes.
TEST(ProgramStart, TheTitleBarReadsTheFramesOwnTitleNotTheMessageBoxTitle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    rt::ScriptedDialogs dialogs;
    rt::ClassRegistry registry;
    app::register_program_classes(registry);
    rt::AppContext context(dialogs, registry);
    context.add_library(dataobjects::library());
    context.add_library(host::dataobjects_library());
    host::LaunchOptions options;
    ASSERT_FALSE(host::complete_options(options, dir.filePath(QStringLiteral("data")).toStdString()));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(options.data_dir)));
    QFile ini(QString::fromStdString(options.ini));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[app_env]\napptitle=城东超市台账\n");
    ini.close();
    rt::Transaction sqlca;
    std::unique_ptr<host::Context> host;
    rt::Window* frame = nullptr;
    ASSERT_FALSE(host::launch(options, dir.path().toStdString(), sqlca, context, host, frame));
    ASSERT_NE(dynamic_cast<w_main_quov*>(frame), nullptr);
    EXPECT_EQ(frame->windowTitle().toStdString(), "Selbrin");
    EXPECT_EQ(host->gvar.apptitle.str(), "城东超市台账");
    // The frame's end ends the program (QCoreApplication::exit): here it would end every event loop
    // the later tests of this program start, a message box's among them, the moment it starts.
    QObject::disconnect(frame, &QObject::destroyed, QCoreApplication::instance(), nullptr);
    for (rt::Window* w : context.open_windows()) rt::Close(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
