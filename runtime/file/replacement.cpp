#include "runtime/file/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#include "runtime/file/step_faults.h"
#include "runtime/value/strings.h"

namespace rt::file {

namespace detail {
namespace {
std::atomic<StepFault> step_fault{nullptr};
}  // namespace

void set_step_fault(StepFault fault) {
    step_fault.store(fault);
}
}  // namespace detail

namespace {

namespace fs = std::filesystem;
using detail::Step;

constexpr std::string_view kEnding = ".quovane-tmp";
// How much of the file's name starts the temporary file's, in bytes: enough to tell whose it is,
// short enough that a name at the file system's limit (255 bytes) leaves room for the rest.
constexpr std::size_t kNameStart = 48;
// A temporary file of another machine that has not been written for this long has no writer.
constexpr std::time_t kForeignLeftoverAge = 24 * 60 * 60;

int fault(Step step) {
    const detail::StepFault f = detail::step_fault.load();
    return f ? f(step) : 0;
}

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

// The first kNameStart bytes of `name`, never cutting a UTF-8 character.
std::string name_start(const std::string& name) {
    if (name.size() <= kNameStart) return name;
    std::size_t cut = kNameStart;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

std::string hex8(std::uint32_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kDigits[v & 0xF];
    return out;
}

// This machine's mark in the names of its temporary files: a hash of its host name.
const std::string& host_tag() {
    static const std::string tag = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        std::uint32_t h = 2166136261u;  // FNV-1a
        for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
        return hex8(h);
    }();
    return tag;
}

// The writer a temporary file's name tells of, after the start of the file's name: machine and
// process, from "<host>-<pid>-<random>.quovane-tmp".
struct Writer {
    std::string host;
    long pid = 0;
};

std::optional<Writer> writer_of(std::string_view rest) {
    if (!rest.ends_with(kEnding)) return std::nullopt;
    rest.remove_suffix(kEnding.size());
    const auto hex = [](std::string_view s) {
        return s.size() == 8 && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    };
    if (rest.size() < 8 + 1 + 1 + 1 + 8 || !hex(rest.substr(0, 8)) || rest[8] != '-' ||
        !hex(rest.substr(rest.size() - 8)) || rest[rest.size() - 9] != '-')
        return std::nullopt;
    const std::string_view pid = rest.substr(9, rest.size() - 18);
    if (pid.empty() || pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    Writer w;
    w.host = std::string(rest.substr(0, 8));
    for (char c : pid) w.pid = w.pid * 10 + (c - '0');
    return w;
}

// Removes from `folder` the temporary files of replacements whose names start with `start` and
// whose writers are gone: nobody holds the file's lock, and its process is no longer running (this
// machine) or it has not been written for a day (another machine). A file it cannot open or judge
// stays.
void remove_leftovers(const std::string& folder, const std::string& start) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (!name.starts_with(start)) continue;
        const std::optional<Writer> writer = writer_of(name.substr(start.size()));
        if (!writer) continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Locked: its writer still writes (whatever its process number means here).
        if (::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const bool gone = writer->host == host_tag()
                                  ? ::kill(static_cast<pid_t>(writer->pid), 0) != 0 && errno == ESRCH
                                  : std::time(nullptr) - st.st_mtime > kForeignLeftoverAge;
            if (gone && S_ISDIR(st.st_mode)) {
                // A scratch folder, with what a library left in it.
                std::error_code ec;
                fs::remove_all(fs::path(folder) / e->d_name, ec);
            } else if (gone) {
                ::unlinkat(dfd, e->d_name, 0);
            }
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// The permission bits the process's umask leaves of a plain create (0666).
unsigned created_mode() {
    unsigned mask = 022;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:")) {
            mask = static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
            break;
        }
    }
    return 0666 & ~mask;
}

// Syncs the folder's entries: 0, or the errno of a folder that failed its sync. A folder this
// process cannot open, or one whose file system cannot sync folders (some network shares), is
// not a failure: its entries are as lasting as that file system makes them.
int sync_folder(const std::string& folder, bool faults) {
    if (const int e = faults ? fault(Step::FolderSync) : 0) return e;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    const int error = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    if (error == EINVAL || error == EBADF || error == ENOTSUP || error == ENOSYS) return 0;
    return error;
}

}  // namespace

Replacement::Replacement(const std::string& path) {
    if (path.empty()) {
        error_ = ENOENT;
        return;
    }
    const fs::path target = link_target(path, error_);
    if (error_ != 0) return;
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        error_ = EISDIR;
        return;
    }
    target_ = target.string();
    folder_ = target.parent_path().string();
    if (folder_.empty()) folder_ = ".";

    // A file that is there must be a regular one that this process could write in place: a
    // read-only file stays read-only, a pipe or a device is not turned into a file.
    struct stat earlier {};
    const bool had_file = ::stat(target_.c_str(), &earlier) == 0;
    if (had_file) {
        if (S_ISDIR(earlier.st_mode)) {
            error_ = EISDIR;
            return;
        }
        if (!S_ISREG(earlier.st_mode)) {
            not_regular_ = true;
            error_ = EINVAL;
            return;
        }
        if (::access(target_.c_str(), W_OK) != 0) {
            error_ = errno;
            return;
        }
    } else if (errno != ENOENT) {
        error_ = errno;
        return;
    }

    const std::string start = "." + name_start(name) + ".";
    remove_leftovers(folder_, start);

    writer_ = start + host_tag() + "-" + std::to_string(::getpid()) + "-";
    temp_ = make_own(
        [](const std::string& own) {
            return ::open(own.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        },
        fd_);
    if (temp_.empty()) return;

    unsigned writing = 0600;
    if (had_file) {
        final_mode_ = earlier.st_mode & 0777;
        // The earlier file's group (and, for the superuser, its owner) where the process may set
        // it; a group it cannot keep gets no rights.
        struct stat made {};
        if (::fstat(fd_, &made) == 0 && (made.st_gid != earlier.st_gid || made.st_uid != earlier.st_uid)) {
            const uid_t owner = ::geteuid() == 0 ? earlier.st_uid : static_cast<uid_t>(-1);
            if (::fchown(fd_, owner, earlier.st_gid) != 0 || ::fstat(fd_, &made) != 0 ||
                made.st_gid != earlier.st_gid)
                final_mode_ &= ~static_cast<unsigned>(070);
        }
        writing = final_mode_ | 0600;
    } else {
        final_mode_ = created_mode();
    }
    if (::fchmod(fd_, writing) != 0) fail(errno);
}

Replacement::~Replacement() {
    if (!committed_) remove_temp();
    if (fd_ >= 0) ::close(fd_);
    remove_scratch();
}

template <class Make>
std::string Replacement::make_own(Make&& make, int& fd) {
    std::random_device random;
    std::string name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = (fs::path(folder_) / (writer_ + hex8(random()) + std::string(kEnding))).string();
        fd = make(name);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        error_ = errno;
        return {};
    }
    // Nobody else has it open yet: the lock is ours at once, and tells a cleaner of another process
    // that this has a writer.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return name;
}

const std::string& Replacement::scratch_folder() {
    if (!scratch_.empty() || error_ != 0) return scratch_;
    scratch_ = make_own(
        [](const std::string& name) {
            if (::mkdir(name.c_str(), 0700) != 0) return -1;
            const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                ::rmdir(name.c_str());
                errno = error;
            }
            return fd;
        },
        scratch_fd_);
    if (scratch_.empty()) remove_temp();
    return scratch_;
}

void Replacement::remove_scratch() {
    // Removed while its lock is held, then closed.
    if (!scratch_.empty()) {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
    scratch_.clear();
    if (scratch_fd_ >= 0) ::close(scratch_fd_);
    scratch_fd_ = -1;
}

std::string Replacement::reason() const {
    if (not_regular_) return "这个名称不是普通文件";
    return file_error_reason(error_);
}

std::string Replacement::descriptor_path() const {
    return fd_ < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd_);
}

void Replacement::fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    remove_temp();
}

void Replacement::remove_temp() {
    // Removed while its lock is held, then closed.
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Replacement::write(std::string_view bytes) {
    if (error_ != 0) return false;
    if (const int e = fault(Step::Write)) {
        fail(e);
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int Replacement::commit() {
    if (committed_) return 0;
    if (error_ != 0) return error_;
    const auto step = [](Step s, auto&& real) {
        if (const int e = fault(s)) return e;
        return real() == 0 ? 0 : errno;
    };
    // Its permissions, then on the disk, before it takes the name: after a crash the name never
    // holds less than the whole file.
    if (const int e = step(Step::Mode, [&] { return ::fchmod(fd_, final_mode_); })) {
        fail(e);
        return error_;
    }
    if (const int e = step(Step::Sync, [&] { return ::fsync(fd_); })) {
        fail(e);
        return error_;
    }
    // The descriptor written through is closed and its answer heard (a network share reports a
    // lost write there); a second one keeps the lock until the file has its name.
    const int held = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    int closed = ::close(fd_) == 0 || errno == EINTR ? 0 : errno;
    fd_ = held;
    if (const int e = fault(Step::Close)) closed = e;
    if (closed != 0) {
        fail(closed);
        return error_;
    }
    if (const int e = sync_folder(folder_, true)) {
        fail(e);
        return error_;
    }
    if (const int e = step(Step::Rename, [&] { return ::rename(temp_.c_str(), target_.c_str()); })) {
        fail(e);
        return error_;
    }
    committed_ = true;
    temp_.clear();
    // The new name itself made lasting. The whole file is under the name by now, and the earlier
    // one gone: a failure here cannot be undone and is not answered.
    sync_folder(folder_, false);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return 0;
}

ReplacementStream::Buffer::Buffer(Replacement& file) : file_(file), space_(64 * 1024) {
    setp(space_.data(), space_.data() + space_.size());
}

int ReplacementStream::Buffer::sync() {
    const auto n = static_cast<std::size_t>(pptr() - pbase());
    setp(space_.data(), space_.data() + space_.size());
    return n == 0 || file_.write(std::string_view(space_.data(), n)) ? 0 : -1;
}

ReplacementStream::Buffer::int_type ReplacementStream::Buffer::overflow(int_type c) {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

ReplacementStream::ReplacementStream(Replacement& file) : std::ostream(nullptr), buffer_(file) {
    rdbuf(&buffer_);
}

ReplacementStream::~ReplacementStream() {
    buffer_.pubsync();
}

}  // namespace rt::file
