// The picture windows opened headless over an in-memory database with the module's tables:
// picture files written into a temporary folder, the file dialog and message boxes answered by
// ScriptedDialogs, the form's buttons pressed with the mouse, and the stored pictures read back.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "pictures/picture_window.h"
#include "pictures/pictures.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/open.h"
#include "support/module_db_fixture.h"

class PicturesTest : public ModuleDbTest {
protected:
    QTemporaryDir dir_;
    std::vector<std::string> log_;  // statements sent to sqlca by the windows, COMMIT and ROLLBACK included

    void SetUp() override {
        ModuleDbTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dir_.isValid());
        pictures::register_classes(registry_);
        add_module_library_to_controls();
        sqlca_.set_statement_log([this](std::string_view s) { log_.emplace_back(s); });
    }

    void TearDown() override {
        sqlca_.set_statement_log({});
        ModuleDbTest::TearDown();
    }

    // Runs a statement and commits it, outside the statement log.
    void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        support::Unlogged hide(log_);
        support::exec(sqlca_, sql, params);
    }

    // A stored picture row, its bytes left null.
    void stored(const char* kind, const char* number, int flow_id, const rt::Value& path = rt::Value("")) {
        exec("INSERT INTO sp_t_pic_info (pic_type, pic_no, flow_id, save_path) VALUES (?, ?, ?, ?)",
             {rt::Value(kind), rt::Value(number), rt::Value(std::int32_t{flow_id}), path});
    }

    // Writes a picture file into the temporary folder and answers its full path. `noise` fills it
    // with random pixels, so that it hardly compresses (a large file).
    std::string picture_file(const char* name, QSize size, Qt::GlobalColor color = Qt::darkGreen,
                             bool noise = false) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        if (noise) {
            QRandomGenerator rng(7);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, rng.generate() | 0xff000000u);
        }
        const QString path = dir_.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(image.save(path)) << name;
        return path.toStdString();
    }

    // A 64 × 48 GIF: Qt reads GIF but does not write it.
    std::string gif_file(const char* name) {
        static const char bytes[] =
            "\x47\x49\x46\x38\x39\x61\x40\x00\x30\x00\xf0\x00\x00\xff\xa5\x00"
            "\x00\x00\x00\x21\xf9\x04\x00\x00\x00\x00\x00\x2c\x00\x00\x00\x00"
            "\x40\x00\x30\x00\x00\x02\x39\x84\x8f\xa9\xcb\xed\x0f\xa3\x9c\xb4"
            "\xda\x8b\xb3\xde\xbc\xfb\x0f\x86\xe2\x48\x96\xe6\x89\xa6\xea\xca"
            "\xb6\xee\x0b\xc7\xf2\x4c\xd7\xf6\x8d\xe7\xfa\xce\xf7\xfe\x0f\x0c"
            "\x0a\x87\xc4\xa2\xf1\x88\x4c\x2a\x97\xcc\xa6\xf3\x09\x8d\x26\x0b"
            "\x00\x3b";
        return plain_file(name, QByteArray(bytes, sizeof bytes - 1));
    }

    // Any file with the given bytes.
    std::string plain_file(const char* name, const QByteArray& bytes) {
        const QString path = dir_.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path.toStdString();
    }

    static rt::Blob bytes_of(const std::string& path) {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray b = f.readAll();
        return rt::Blob(b.begin(), b.end());
    }

    // Opens a picture window class by name with `parm`, as the openers do.
    template <class W = pictures::picture_window>
    W* open(const char* class_name, const rt::String& parm) {
        QPointer<rt::Window> w;
        EXPECT_EQ(rt::OpenWithParm(w, rt::Parm(parm), class_name), 1);
        flush();
        return dynamic_cast<W*>(w.data());
    }

    // The file dialog answers `path` next.
    void answer_file(const std::string& path) {
        dialogs_.file_answers.push_back(
            rt::FileChoice{path, QFileInfo(QString::fromStdString(path)).fileName().toStdString()});
    }

    // Presses one of the form's buttons with the mouse, on the current row.
    static void press(pictures::picture_window* w, const char* button) {
        rt::DataWindowControl* dw = w->dw_1;
        const auto p = dw->object_point(button, dw->GetRow());
        ASSERT_TRUE(p.has_value()) << button;
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(
                type, QPointF(*p), QPointF(dw->viewport()->mapToGlobal(*p)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                Qt::NoModifier);
            QCoreApplication::sendEvent(dw->viewport(), &e);
        }
    }

    // The rows of the form, each "kind|number|序号|path" ("NULL" for null).
    static std::vector<std::string> rows_of(const pictures::picture_window* w) {
        std::vector<std::string> out;
        for (long r = 1; r <= w->dw_1->RowCount(); ++r) out.push_back(row_text(w, r));
        return out;
    }
    static std::string row_text(const pictures::picture_window* w, long r) {
        auto text = [&](const char* c) {
            const rt::String s = w->dw_1->GetItemString(r, c);
            return s.is_null() ? std::string("NULL") : s.str();
        };
        return text("pic_type") + "|" + text("pic_no") + "|" + text("flow_id") + "|" + text("save_path");
    }

    // The stored pictures, each "kind|number|序号|path|bytes" in key order; bytes is the byte
    // count, or NULL.
    std::vector<std::string> stored_rows() {
        std::vector<std::string> out;
        rt::Statement st = sqlca_.prepare(
            "SELECT pic_type, pic_no, flow_id, save_path, pic_info FROM sp_t_pic_info ORDER BY pic_type, "
            "pic_no, "
            "flow_id");
        EXPECT_EQ(st.execute(), 0) << sqlca_.SQLErrText;
        while (st.next()) {
            std::string line;
            for (int c = 0; c < 4; ++c) {
                const rt::Value v = st.get(c, rt::ValueType::String);
                line += (v.is_null() ? std::string("NULL") : v.to_string().str()) + "|";
            }
            const rt::Value b = st.get(4);
            line += b.is_null() ? std::string("NULL") : std::to_string(b.as_blob().size());
            out.push_back(line);
        }
        return out;
    }

    // The stored bytes of one picture (empty when null or missing).
    rt::Blob stored_bytes(const char* kind, const char* number, int flow_id) {
        rt::Statement st = sqlca_.prepare(
            "SELECT pic_info FROM sp_t_pic_info WHERE pic_type = ? AND pic_no = ? AND flow_id = ?");
        EXPECT_EQ(st.execute({rt::Value(kind), rt::Value(number), rt::Value(std::int32_t{flow_id})}), 0);
        if (!st.next()) return {};
        const rt::Value v = st.get(0);
        return v.is_null() ? rt::Blob{} : v.as_blob();
    }

    // How the last save ended on the connection: "COMMIT", "ROLLBACK" or "" when it ended neither.
    std::string transaction_end() const {
        for (auto it = log_.rbegin(); it != log_.rend(); ++it)
            if (*it == "COMMIT" || *it == "ROLLBACK") return *it;
        return "";
    }

    std::string last_message() const {
        const auto m = messages();
        return m.empty() ? std::string() : m.back();
    }
};
