// quovane launcher: parses the options, prepares the data folder and opens the main window.
//
//   --data-dir DIR   data folder (created when missing); default: the user's application data folder
//   --db DB          sqlite:PATH (default: sqlite:DIR/quovane.db) or odbc:CONNECTION-STRING
//   --ini PATH       the host INI file (default: DIR/quovane.ini)
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quovane"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Food-safety ledger for retail stores"));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Data folder."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Database: sqlite:PATH or odbc:CONNECTION-STRING."),
                                QStringLiteral("DB"));
    const QCommandLineOption ini(QStringLiteral("ini"), QStringLiteral("Host INI file."),
                                 QStringLiteral("PATH"));
    parser.addOptions({dataDir, db, ini});
    parser.process(app);

    QString dir = parser.value(dataDir);
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    dir = QDir(dir).absolutePath();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "quovane: cannot create the data folder %s\n", qPrintable(dir));
        return 1;
    }

    QString database = parser.value(db);
    if (database.isEmpty())
        database = QStringLiteral("sqlite:") + QDir(dir).filePath(QStringLiteral("quovane.db"));
    if (!database.startsWith(QStringLiteral("sqlite:")) && !database.startsWith(QStringLiteral("odbc:"))) {
        std::fprintf(stderr, "quovane: --db must be sqlite:PATH or odbc:CONNECTION-STRING\n");
        return 2;
    }
    QString iniFile = parser.value(ini);
    if (iniFile.isEmpty()) iniFile = QDir(dir).filePath(QStringLiteral("quovane.ini"));

    // Placeholder until the frame window exists. The connection string may hold a password, so
    // only the kind of database is shown.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("quovane"));
    const QString kind = database.startsWith(QStringLiteral("odbc:"))
                             ? QStringLiteral("ODBC")
                             : database.mid(static_cast<int>(sizeof("sqlite:") - 1));
    auto* label =
        new QLabel(QStringLiteral("quovane\n\nDatabase: %1\nINI file: %2").arg(kind, iniFile), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
