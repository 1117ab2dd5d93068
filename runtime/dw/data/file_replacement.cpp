#include "runtime/dw/data/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace rt::dw {
namespace {

namespace fs = std::filesystem;

// The file `path` names after following its symbolic links (the file need not exist); an empty
// path with `error` set when the links go round in a loop or cannot be read.
fs::path link_target(fs::path path, int& error) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec)) return path;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            error = ec.value();
            return {};
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = ELOOP;
    return {};
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path) {
    if (path.empty()) {
        error_ = ENOENT;
        return;
    }
    const fs::path target = link_target(path, error_);
    if (error_ != 0) return;
    target_ = target.string();
    temp_ = target_ + ".part";
    folder_ = target.parent_path().string();
    if (folder_.empty()) folder_ = ".";
    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) {
        error_ = ENOENT;
        return;
    }
    // A file that is there must be one this process could write in place: a read-only file stays
    // read-only, as when it is opened for writing.
    struct stat earlier {};
    if (::stat(target_.c_str(), &earlier) == 0) {
        if (S_ISDIR(earlier.st_mode)) {
            error_ = EISDIR;
            return;
        }
        if (::access(target_.c_str(), W_OK) != 0) {
            error_ = errno;
            return;
        }
        mode_ = static_cast<int>(earlier.st_mode & 0777);
    }
    fs::remove(temp_, ec);
    if (ec) error_ = ec.value();
}

FileReplacement::~FileReplacement() {
    if (committed_ || temp_.empty()) return;
    std::error_code ec;
    fs::remove(temp_, ec);
}

int FileReplacement::commit() {
    if (error_ != 0) return error_;
    int error = 0;
    // On the disk, with its permissions, before it takes the name: after a crash the name never
    // holds less than the whole file.
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
    } else {
        if (mode_ >= 0 && ::fchmod(fd, static_cast<mode_t>(mode_)) != 0) error = errno;
        if (error == 0 && ::fsync(fd) != 0) error = errno;
        ::close(fd);
    }
    if (error == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) {
        std::error_code ec;
        fs::remove(temp_, ec);
        return error;
    }
    committed_ = true;
    // Then the folder, so that the new name itself lasts. The file is whole either way, and some
    // folders (on a network share, say) cannot be synced: not a failure.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

}  // namespace rt::dw
