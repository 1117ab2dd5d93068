// Test main for tests that need a QApplication: one instance, offscreen unless told otherwise.
// Each test process keeps its user settings (QSettings) in a folder of its own, so tests that run
// side by side never see each other's settings, nor the settings of the person running them.
//
// No test reaches the machine's printers, whatever print server the machine has: the print system
// is pointed at a server socket in that folder, where none listens, and reads no configuration that
// could name a printer (no printer variable; an empty folder stands for the machine's print
// configuration and for the home folder, whose options may name a default printer; caches and data
// stay where they were). A test that prints to a queue starts a print server of its own
// (support::PrintServer); the others print to PDF files.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    const QString own = config.isValid() ? config.path() : QStringLiteral("/nonexistent");
    if (config.isValid()) qputenv("XDG_CONFIG_HOME", own.toLocal8Bit());
    const QByteArray home = qgetenv("HOME");
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME")) qputenv("XDG_CACHE_HOME", home + "/.cache");
    if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME")) qputenv("XDG_DATA_HOME", home + "/.local/share");
    for (const char* folder : {"home", "print-config"}) QDir(own).mkpath(QString::fromLatin1(folder));
    qputenv("HOME", (own + QStringLiteral("/home")).toLocal8Bit());
    qputenv("CUPS_SERVERROOT", (own + QStringLiteral("/print-config")).toLocal8Bit());
    qputenv("CUPS_SERVER", (own + QStringLiteral("/no-print-server.sock")).toLocal8Bit());
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
