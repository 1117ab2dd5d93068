/*
 * Decides which files may become a row's picture and reads their bytes for saving. The choice and
 * the read check the size separately, because a file can change between being chosen and being
 * saved. Every failure comes back as the message text to show, with the path appended.
 */
#include "pictures/picture_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "runtime/dw/render/qt_text.h"
#include "runtime/value/gbk.h"

namespace pictures {
namespace {

// Integer division gives whole megabytes, e.g. 20 * 1024 * 1024 / (1024 * 1024) = 20, which gives
// "20MB".
std::string limit_text() {
    return std::to_string(kMaxPictureBytes / (1024 * 1024)) + "MB";
}

std::string too_large(const std::string& path) {
    return "图片文件不能大于" + limit_text() + "：" + path;
}

}  // namespace

std::string picture_filter() {
    return "图片文件,*.gif;*.GIF;*.jpg;*.JPG;*.jpeg;*.JPEG;*.png;*.PNG;*.bmp;*.BMP,All File(*.*),*.*";
}

// The null check comes before str(), so an absent value and an empty one both fall back to the
// home folder.
std::string start_folder(const rt::String& last_chosen) {
    if (!last_chosen.is_null() && !last_chosen.str().empty())
        return QFileInfo(rt::qs(last_chosen)).absolutePath().toStdString();
    return QDir::homePath().toStdString();
}

std::optional<std::string> choice_problem(const std::string& path) {
    const QString file = rt::qs(path);
    const QFileInfo info(file);
    if (!info.isFile()) return "不能读取图片文件：" + path;
    // The size is checked before the image is decoded, so an oversized file is refused without
    // reading it.
    if (info.size() > kMaxPictureBytes) return too_large(path);
    // When LenA gives no length, the path is not refused for its length.
    const std::optional<std::int32_t> bytes = rt::fn::LenA(rt::String(path));
    if (bytes && *bytes > kMaxPathBytes)
        return "图片文件的路径超过" + std::to_string(kMaxPathBytes) + "个字节，请放到较短的路径下：" + path;
    QImageReader reader(file);
    // Decoding comes last: a readable file of the right size that Qt cannot decode is still
    // refused.
    if (reader.read().isNull()) return "不能读取图片文件：" + path;
    return std::nullopt;
}

FileBytes read_picture_file(const std::string& path) {
    QFile file(rt::qs(path));
    if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, "不能读取图片文件，没有保存：" + path};
    const qint64 size = file.size();
    // The size is checked again here because the file may have grown since it was chosen.
    if (size > kMaxPictureBytes) return {std::nullopt, too_large(path)};
    rt::Blob bytes(static_cast<std::size_t>(size));
    qint64 got = 0;
    // read may return fewer bytes than asked, so the loop reads until it has the whole size; a
    // return of 0 or below ends it early.
    while (got < size) {
        const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + got, size - got);
        if (n <= 0) break;
        got += n;
    }
    // A file that changed size while it was read is not taken half.
    if (got != size || !file.atEnd()) return {std::nullopt, "不能读取图片文件，没有保存：" + path};
    return {std::move(bytes), {}};
}

}  // namespace pictures
