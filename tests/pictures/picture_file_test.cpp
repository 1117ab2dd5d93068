// Picture files at the size limit: a file of exactly 20 MiB is chosen and read whole, one byte more
// is refused by the choice and by the reading before a save.
#include "pictures/picture_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// A small PNG followed by zero bytes up to `size` bytes in all: the image reader stops at the
// picture's end, so the file reads as a picture whatever its size.
std::string padded_picture(const QTemporaryDir& dir, const char* name, qint64 size) {
    QImage image(QSize(8, 8), QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&png, "PNG"));
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(png.data()), png.data().size());
    f.close();
    EXPECT_TRUE(QFile::resize(path, size));
    return path.toStdString();
}

TEST(PictureFileTest, AFileOfExactlyTheLimitIsTakenAndOneByteMoreIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 kTwentyMiB = qint64{20} * 1024 * 1024;
    struct Case {
        const char* name;
        qint64 size;
        bool taken;
    };
    const Case cases[] = {
        {"exactly20MiB.png", kTwentyMiB, true},
        {"oneByteMore.png", kTwentyMiB + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = padded_picture(dir, c.name, c.size);
        const std::optional<std::string> problem = pictures::choice_problem(path);
        const pictures::FileBytes read = pictures::read_picture_file(path);
        if (c.taken) {
            EXPECT_EQ(problem, std::nullopt);
            EXPECT_EQ(read.problem, "");
            ASSERT_TRUE(read.bytes.has_value());
            EXPECT_EQ(static_cast<qint64>(read.bytes->size()), c.size);
        } else {
            const std::string refused = "图片文件不能大于20MB：" + path;
            EXPECT_EQ(problem, refused);
            EXPECT_EQ(read.problem, refused);
            EXPECT_FALSE(read.bytes.has_value());
        }
    }
}

}  // namespace
