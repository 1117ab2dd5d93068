// quovane launcher: parses the options, prepares the data folder and opens the main window.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QStandardPaths>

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
    QDir().mkpath(dir);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("quovane"));
    window.setCentralWidget(new QLabel(QStringLiteral("quovane"), &window));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
