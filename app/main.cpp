// quovane launcher: plays the part of the retail application around the module. It reads the
// options, opens the database (creating the host's tables on the embedded one), fills the host's
// globals, signs the operator in and opens the module's frame w_main_quov.
//
//   --data-dir DIR   data folder (created when missing); default: the user's application data folder
//   --db DB          sqlite:PATH (default: sqlite:DIR/quovane.db) or odbc:CONNECTION-STRING
//   --ini PATH       the host INI file (default: DIR/quovane.ini)
//   --oper ID        the operator; default: the administrator
//
// When it cannot start it says why (on stderr, and in a message box when there is a screen) and
// exits with the code of host/launcher.h. A connection's password never appears in either.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <memory>

#include "dataobjects/dataobjects.h"
#include "framework/framework.h"
#include "host/host_context.h"
#include "host/host_dataobjects.h"
#include "host/launcher.h"
#include "import/import_classes.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "sheets/sheets.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quovane"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Food-safety ledger for retail stores"));
    parser.addHelpOption();
    const QCommandLineOption data_dir(QStringLiteral("data-dir"), QStringLiteral("Data folder."),
                                      QStringLiteral("DIR"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Database: sqlite:PATH or odbc:CONNECTION-STRING."),
                                QStringLiteral("DB"));
    const QCommandLineOption ini(QStringLiteral("ini"), QStringLiteral("Host INI file."),
                                 QStringLiteral("PATH"));
    const QCommandLineOption oper(QStringLiteral("oper"), QStringLiteral("Operator code."),
                                  QStringLiteral("ID"));
    const QCommandLineOption pdf_printer(QStringLiteral("pdf-printer"),
                                         QStringLiteral("PDF file used as the default printer."),
                                         QStringLiteral("PATH"));
    parser.addOptions({data_dir, db, ini, oper, pdf_printer});
    parser.process(app);

    host::LaunchOptions options;
    if (parser.isSet(data_dir)) options.data_dir = QDir(parser.value(data_dir)).absolutePath().toStdString();
    options.db = parser.value(db).toStdString();
    options.ini = parser.value(ini).toStdString();
    options.oper = parser.value(oper).toStdString();
    if (parser.isSet(pdf_printer))
        options.pdf_printer = QDir(parser.value(pdf_printer)).absolutePath().toStdString();
    const std::string default_dir =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absolutePath().toStdString();

    // DataWindow controls find the module's data objects first, then the host's.
    rt::DataWindowControl::add_library(
        rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
            const std::string_view text = dataobjects::find(name);
            if (text.empty()) return std::nullopt;
            return std::string(text);
        }));
    rt::DataWindowControl::add_library(host::dataobjects_library());

    rt::QtDialogs dialogs;
    rt::AppContext context(dialogs);
    // The shell registers the frame and stand-ins for windows still to come; the subsystems
    // registered after it replace their stand-ins.
    shell::register_classes(context.registry());
    framework::register_classes(context.registry());
    sheets::register_classes(context.registry());
    import_quov::register_classes(context.registry());
    preview::register_classes(context.registry());

    const auto fail = [&](const host::LaunchError& e) {
        std::fprintf(stderr, "quovane: %s\n", e.message.c_str());
        const QString platform = QGuiApplication::platformName();
        if (platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal"))
            dialogs.MessageBox("quovane", e.message, rt::Icon::StopSign, rt::Buttons::OK, 1);
        return e.exit_code;
    };
    if (auto e = host::complete_options(options, default_dir)) return fail(*e);

    rt::Transaction sqlca;
    std::unique_ptr<host::Context> host_context;
    rt::Window* frame = nullptr;
    if (auto e = host::launch(options, QCoreApplication::applicationDirPath().toStdString(), sqlca, context,
                              host_context, frame))
        return fail(*e);
    return app.exec();
}
