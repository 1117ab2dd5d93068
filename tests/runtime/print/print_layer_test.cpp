// The print layer sits below the DataWindow engine and the controls: its files include the program's
// headers only of the layers it links (a header-only piece of a layer above would compile and link
// all the same, so the link line alone does not show it).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <string>

namespace print_layer {

TEST(PrintLayer, IncludesNothingOfTheLayersAboveIt) {
    const QDir folder(QStringLiteral(QUOVANE_FIXTURES "/../../runtime/print"));
    const QStringList files = folder.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty()) << folder.path().toStdString();
    const QRegularExpression include(QStringLiteral("^#include \"(runtime/[^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    const QRegularExpression linked(QStringLiteral("^runtime/(print|file|value)/"));
    for (const QString& name : files) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString header = it.next().captured(1);
            EXPECT_TRUE(linked.match(header).hasMatch())
                << name.toStdString() << " includes " << header.toStdString();
        }
    }
}

}  // namespace print_layer
