// The print layer sits below the DataWindow engine and the controls: its files include the program's
// headers only of the layers it links (a header-only piece of a layer above would compile and link
// all the same, so the link line alone does not show it). Inside it, its rooms (a header and its
// source) include one another one way only, so that each can be read, and changed, from below.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace print_layer {

// The program's headers each file of the layer includes ("runtime/print/printers.h"), by file name.
std::map<QString, std::vector<QString>> included_by_file() {
    std::map<QString, std::vector<QString>> out;
    const QDir folder(QStringLiteral(QUOVANE_FIXTURES "/../../runtime/print"));
    const QRegularExpression include(QStringLiteral("^#include \"(runtime/[^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    for (const QString& name :
         folder.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files)) {
        QFile f(folder.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        std::vector<QString>& headers = out[name];
        for (auto it = include.globalMatch(text); it.hasNext();) headers.push_back(it.next().captured(1));
    }
    EXPECT_FALSE(out.empty()) << folder.path().toStdString();
    return out;
}

TEST(PrintLayer, IncludesNothingOfTheLayersAboveIt) {
    const QRegularExpression linked(QStringLiteral("^runtime/(print|file|value)/"));
    for (const auto& [name, headers] : included_by_file())
        for (const QString& header : headers)
            EXPECT_TRUE(linked.match(header).hasMatch())
                << name.toStdString() << " includes " << header.toStdString();
}

// A room is a file's name without its ending: print_server_lookup.h and print_server_lookup.cpp are
// one. No chain of includes leads from a room back to itself.
TEST(PrintLayer, ItsRoomsIncludeOneAnotherOneWayOnly) {
    const QRegularExpression in_print(QStringLiteral("^runtime/print/(.+)\\.h$"));
    std::map<std::string, std::set<std::string>> includes;
    for (const auto& [name, headers] : included_by_file()) {
        const std::string room = name.section(QLatin1Char('.'), 0, 0).toStdString();
        for (const QString& header : headers) {
            const QRegularExpressionMatch m = in_print.match(header);
            if (!m.hasMatch()) continue;
            const std::string other = m.captured(1).toStdString();
            if (other != room) includes[room].insert(other);
        }
    }
    // Depth first; a room met again while it is still on the path closes a loop.
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& room) {
        state[room] = 1;
        path.push_back(room);
        for (const std::string& other : includes[room]) {
            if (state[other] == 1) {
                std::string loop;
                for (auto it = std::find(path.begin(), path.end(), other); it != path.end(); ++it)
                    loop += *it + " → ";
                ADD_FAILURE() << "includes lead back: " << loop << other;
            } else if (state[other] == 0) {
                visit(other);
            }
        }
        path.pop_back();
        state[room] = 2;
    };
    for (const auto& [room, others] : includes)
        if (state[room] == 0) visit(room);
}

}  // namespace print_layer
