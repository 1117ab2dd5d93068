#include "runtime/file/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "runtime/file/machine.h"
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
constexpr std::string_view kLockEnding = ".quovane-lock";
// How much of the file's name starts the temporary file's, in bytes: enough to tell whose it is,
// short enough that a name at the file system's limit (255 bytes) leaves room for the rest.
constexpr std::size_t kNameStart = 48;
// A temporary file of another machine that has not been written for this long has no writer.
constexpr std::time_t kForeignLeftoverAge = 24 * 60 * 60;

int fault(Step step) {
    const detail::StepFault f = detail::step_fault.load();
    return f ? f(step) : 0;
}

// A descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The name that opens what `fd` is open on, through the process's descriptors.
std::string by_descriptor(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Opens the folder `name` of the folder `at` to make and rename names in; a folder this process may
// search and write but not list is opened for that alone (it cannot be listed or synced then).
int open_folder(int at, const std::string& name) {
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Where a path's file lies once its symbolic links are followed (the file need not exist): its
// folder, open, and its name there. Each link is read and followed from the folder it lies in, so
// no path is ever longer than the one given or a link's own text.
struct Place {
    Descriptor folder;
    std::string folder_name;  // as the path and its links name it
    std::string name;
    int error = 0;
};

Place locate(const std::string& path) {
    Place place;
    if (path.empty()) {
        place.error = ENOENT;
        return place;
    }
    fs::path next(path);
    for (int hops = 0; hops < 40; ++hops) {
        const fs::path parent = next.parent_path();
        place.name = next.filename().string();
        if (place.name.empty() || place.name == "." || place.name == "..") {
            place.error = EISDIR;
            return place;
        }
        if (hops == 0 || next.is_absolute() || !parent.empty()) {
            const bool from_link_folder = hops > 0 && !next.is_absolute();
            const std::string folder = parent.empty() ? "." : parent.string();
            place.folder = Descriptor(open_folder(from_link_folder ? place.folder.get() : AT_FDCWD, folder));
            place.folder_name = from_link_folder ? (fs::path(place.folder_name) / parent).string() : folder;
            if (place.folder.get() < 0) {
                place.error = errno;
                return place;
            }
        }
        struct stat st {};
        if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(st.st_mode))
            return place;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(place.folder.get(), place.name.c_str(), link.data(), link.size());
        if (n < 0) {
            place.error = errno;
            return place;
        }
        link.resize(static_cast<std::size_t>(n));
        next = link;
    }
    place.error = ELOOP;
    return place;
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

// This machine's mark in the names of its temporary files.
const std::string& this_machine() {
    static const std::string tag = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        std::string boot;
        std::ifstream("/proc/sys/kernel/random/boot_id") >> boot;
        return detail::machine_tag(name, boot);
    }();
    return tag;
}

// The writer a temporary file's name tells of, after the start of the file's name: machine and
// process, from "<machine>-<pid>-<random>.quovane-tmp".
struct Writer {
    std::string machine;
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
    w.machine = std::string(rest.substr(0, 8));
    for (char c : pid) w.pid = w.pid * 10 + (c - '0');
    return w;
}

// Whether a leftover's writer is gone by what its name and age tell: its process no longer runs
// (this machine), or the file has not been written for a day (another machine, or this one before
// it was started anew). Its lock tells the rest.
bool writer_gone(const Writer& writer, const struct stat& st) {
    if (writer.machine == this_machine())
        return ::kill(static_cast<pid_t>(writer.pid), 0) != 0 && errno == ESRCH;
    return std::time(nullptr) - st.st_mtime > kForeignLeftoverAge;
}

// Removes the folder `name` of the folder `at` with everything in it, each name from its folder.
void remove_tree(int at, const char* name) {
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* dir = ::fdopendir(fd)) {
            while (const dirent* e = ::readdir(dir)) {
                const std::string_view n = e->d_name;
                if (n != "." && n != ".." && ::unlinkat(fd, e->d_name, 0) != 0 && errno == EISDIR)
                    remove_tree(fd, e->d_name);
            }
            ::closedir(dir);
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(at, name, AT_REMOVEDIR);
}

// Opens a leftover, `st` as it was found, to try its lock. One its owner may not read (a writer
// killed after giving it the bits of a file without the owner's read) is opened after lending the
// owner read; its bits are given back at once, so that a writer that does live ends with the bits
// it chose.
int open_leftover(int folder, const char* name, const struct stat& st) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES || st.st_uid != ::geteuid()) return fd;
    const Descriptor held(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (held.get() < 0 || ::fstat(held.get(), &now) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev)
        return -1;
    const std::string path = by_descriptor(held.get());
    const mode_t bits = now.st_mode & 07777;
    if (::chmod(path.c_str(), bits | S_IRUSR) != 0) return -1;
    const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ::chmod(path.c_str(), bits);
    return opened;
}

// Removes from the folder the temporary files of replacements whose names start with `start` and
// whose writers are gone (writer_gone) and hold no lock. A file it cannot open or judge stays.
void remove_leftovers(int folder, const std::string& start) {
    // A description of its own to list it by (a folder this process may not list is not swept).
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (!name.starts_with(start)) continue;
        const std::optional<Writer> writer = writer_of(name.substr(start.size()));
        struct stat st {};
        if (!writer || ::fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || !writer_gone(*writer, st))
            continue;
        const Descriptor fd(open_leftover(folder, e->d_name, st));
        struct stat now {};
        // Locked: its writer still writes (whatever its name and age say).
        if (fd.get() < 0 || ::fstat(fd.get(), &now) != 0 || now.st_ino != st.st_ino ||
            !writer_gone(*writer, now) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (S_ISDIR(now.st_mode)) {
            // A scratch folder, with what a library left in it.
            ::fchmod(fd.get(), S_IRWXU);
            remove_tree(folder, e->d_name);
        } else {
            ::unlinkat(folder, e->d_name, 0);
        }
    }
    ::closedir(dir);
}

// The permission bits the process's umask leaves of a plain create (0666). The umask is read from
// /proc; without it (a chroot, a container) it could only be learnt by setting another for a
// moment, which every thread of the process would create its files under, so a new file is then
// made no more open than 0600.
unsigned created_mode() {
    unsigned mask = 077;
    if (fault(Step::Umask) == 0) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Umask:")) {
                mask = static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
                break;
            }
        }
    }
    return 0666 & ~mask;
}

// Gives the file open as `fd` the group of `earlier` (and, for the superuser, its owner) where the
// process may set it; the permission bits it may then have: the earlier file's, without the
// group's when the group could not be kept.
unsigned take_owner(int fd, const struct stat& earlier) {
    unsigned bits = earlier.st_mode & 0777;
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_gid != earlier.st_gid || made.st_uid != earlier.st_uid)) {
        const uid_t owner = ::geteuid() == 0 ? earlier.st_uid : static_cast<uid_t>(-1);
        if (::fchown(fd, owner, earlier.st_gid) != 0 || ::fstat(fd, &made) != 0 ||
            made.st_gid != earlier.st_gid)
            bits &= ~static_cast<unsigned>(070);
    }
    return bits;
}

// A lock file opened, or what refused it: its errno and why in the user's words.
struct LockFile {
    Descriptor fd;
    int error = 0;
    std::string reason;
};

LockFile lock_refused(int error, std::string reason = {}) {
    LockFile out;
    out.error = error != 0 ? error : EIO;
    out.reason = reason.empty() ? file_error_reason(out.error) : std::move(reason);
    return out;
}

// Gives the lock file open as `fd` the bits `bits` and, where the file is there (`file`), its group
// and owner as take_owner does (its group's bits dropped where the group cannot be kept).
void follow_file(int fd, const struct stat* file, unsigned bits) {
    if (file) bits = take_owner(fd, *file) & 0222;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != bits) ::fchmod(fd, bits);
}

// Gives this user's own lock file `name` of the folder, which its bits keep it from opening, the
// bits `bits`: by the descriptor of the name itself where /proc names it, else by its name (a
// folder's writer could put a link there in between; the file opened afterwards is checked).
void open_own_lock_file(int folder, const std::string& name, const struct stat& found, unsigned bits) {
    const Descriptor held(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (held.get() < 0 || ::fstat(held.get(), &now) != 0 || now.st_ino != found.st_ino ||
        now.st_dev != found.st_dev || !S_ISREG(now.st_mode))
        return;
    if (::chmod(by_descriptor(held.get()).c_str(), bits) != 0 && errno == ENOENT)
        ::fchmodat(folder, name.c_str(), bits, 0);
}

// Opens the lock file `name` of the folder for writing, making it when missing. Those who may write
// the file (`file`; nullptr for one not made yet) may open it, and nobody else: it gets the file's
// write bits alone, its group and owner when made, and the file's again where its owner or the
// superuser opens one whose bits, group or owner differ. A name that holds anything but a regular
// file is refused with what it holds.
LockFile open_lock_file(int folder, const std::string& name, const struct stat* file) {
    const unsigned bits = (file ? file->st_mode & 0777 : created_mode()) & 0222;
    const std::string named = "锁文件“" + name + "”";
    const uid_t me = ::geteuid();
    for (int attempt = 0; attempt < 3; ++attempt) {
        LockFile out;
        out.fd = Descriptor(
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0200));
        if (out.fd.get() >= 0) {
            follow_file(out.fd.get(), file, bits);
            return out;
        }
        if (errno != EEXIST) return lock_refused(errno);
        // There already: what it is, before it is opened (a device is never opened, a pipe never
        // waited on).
        struct stat found {};
        if (::fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // removed in between (by hand): made again
            return lock_refused(errno);
        }
        if (S_ISDIR(found.st_mode)) return lock_refused(EISDIR, named + "是一个文件夹");
        if (S_ISLNK(found.st_mode)) return lock_refused(ELOOP, named + "是一个符号链接");
        if (!S_ISREG(found.st_mode)) return lock_refused(EINVAL, named + "不是普通文件");
        constexpr int kOpen = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        out.fd = Descriptor(::openat(folder, name.c_str(), kOpen));
        // Its owner's, shut to it by bits it was made with or left at: brought to the file's.
        if (out.fd.get() < 0 && errno == EACCES && found.st_uid == me && (found.st_mode & 07777) != bits) {
            open_own_lock_file(folder, name, found, bits);
            out.fd = Descriptor(::openat(folder, name.c_str(), kOpen));
        }
        if (out.fd.get() < 0) {
            if (errno == ENOENT) continue;
            // Not open to this user (left so by a user who has not taken it since the file was
            // opened to more): the lock file named.
            if (errno == EACCES) return lock_refused(EACCES, "没有打开" + named + "的权限");
            return lock_refused(errno);
        }
        struct stat opened {};
        if (::fstat(out.fd.get(), &opened) != 0) return lock_refused(errno);
        if (!S_ISREG(opened.st_mode)) return lock_refused(EINVAL, named + "不是普通文件");
        if (opened.st_uid == me || me == 0) follow_file(out.fd.get(), file, bits);
        return out;
    }
    return lock_refused(ENOENT);
}

// Takes the lock of the file open as `fd`, waiting `wait` at most: 0, ETIMEDOUT when another
// holder kept it all that time, or the errno of a lock refused. A file system that keeps no locks
// lets its writers go unlocked.
int take_lock(int fd, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return 0;
        if (error != EWOULDBLOCK) return error;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return ETIMEDOUT;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, until - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(2));
    }
    return 0;
}

// Syncs the folder's entries: 0, or the errno of a folder that failed its sync. A folder this
// process could not open for reading, or one whose file system cannot sync folders (some network
// shares), is not a failure: its entries are as lasting as that file system makes them.
int sync_folder(int folder, bool faults) {
    if (const int e = faults ? fault(Step::FolderSync) : 0) return e;
    const int error = ::fsync(folder) == 0 ? 0 : errno;
    if (error == EINVAL || error == EBADF || error == ENOTSUP || error == ENOSYS) return 0;
    return error;
}

}  // namespace

namespace detail {

std::string machine_tag(std::string_view host_name, std::string_view boot_id) {
    std::uint32_t h = 2166136261u;  // FNV-1a, over the host name, a zero byte and the boot id
    const auto add = [&](std::string_view s) {
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    };
    add(host_name);
    add(std::string_view("\0", 1));
    add(boot_id);
    return hex8(h);
}

}  // namespace detail

Replacement::Replacement(const std::string& path) {
    Place place = locate(path);
    folder_ = std::move(place.folder_name);
    folder_fd_ = place.folder.release();
    if (place.error != 0) {
        error_ = place.error;
        return;
    }
    name_ = std::move(place.name);

    // A file that is there must be a regular one that this process could write in place: a
    // read-only file stays read-only, a pipe or a device is not turned into a file.
    struct stat earlier {};
    const bool had_file = ::fstatat(folder_fd_, name_.c_str(), &earlier, 0) == 0;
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
        if (::faccessat(folder_fd_, name_.c_str(), W_OK, 0) != 0) {
            error_ = errno;
            return;
        }
    } else if (errno != ENOENT) {
        error_ = errno;
        return;
    }

    const std::string start = "." + name_start(name_) + ".";
    remove_leftovers(folder_fd_, start);

    writer_ = start + this_machine() + "-" + std::to_string(::getpid()) + "-";
    temp_ = make_own(
        [this](const std::string& own) {
            return ::openat(folder_fd_, own.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        },
        fd_);
    if (temp_.empty()) return;

    unsigned writing = 0600;
    if (had_file) {
        final_mode_ = take_owner(fd_, earlier);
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
    if (folder_fd_ >= 0) ::close(folder_fd_);
}

template <class Make>
std::string Replacement::make_own(Make&& make, int& fd) {
    std::random_device random;
    std::string name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = writer_ + hex8(random()) + std::string(kEnding);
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
    if (!scratch_.empty() || error_ != 0) return scratch_path_;
    scratch_ = make_own(
        [this](const std::string& name) {
            if (::mkdirat(folder_fd_, name.c_str(), 0700) != 0) return -1;
            const int fd =
                ::openat(folder_fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                ::unlinkat(folder_fd_, name.c_str(), AT_REMOVEDIR);
                errno = error;
            }
            return fd;
        },
        scratch_fd_);
    if (scratch_.empty())
        remove_temp();
    else
        scratch_path_ = by_descriptor(scratch_fd_);
    return scratch_path_;
}

void Replacement::remove_scratch() {
    // Removed while its lock is held, then closed.
    if (!scratch_.empty()) remove_tree(folder_fd_, scratch_.c_str());
    scratch_.clear();
    scratch_path_.clear();
    if (scratch_fd_ >= 0) ::close(scratch_fd_);
    scratch_fd_ = -1;
}

std::string Replacement::reason() const {
    if (not_regular_) return kNotRegularFile;
    return file_error_reason(error_);
}

std::string Replacement::descriptor_path() const {
    return fd_ < 0 ? std::string() : by_descriptor(fd_);
}

void Replacement::fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    remove_temp();
}

void Replacement::remove_temp() {
    // Removed while its lock is held, then closed.
    if (!temp_.empty()) ::unlinkat(folder_fd_, temp_.c_str(), 0);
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
    if (const int e = sync_folder(folder_fd_, true)) {
        fail(e);
        return error_;
    }
    if (const int e = step(
            Step::Rename, [&] { return ::renameat(folder_fd_, temp_.c_str(), folder_fd_, name_.c_str()); })) {
        fail(e);
        return error_;
    }
    committed_ = true;
    temp_.clear();
    // The new name itself made lasting. The whole file is under the name by now, and the earlier
    // one gone: a failure here cannot be undone and is not answered.
    sync_folder(folder_fd_, false);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return 0;
}

namespace {

// A wait in seconds as the user reads it: "5", "0.3".
std::string seconds_text(std::chrono::milliseconds wait) {
    const long long ms = wait.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text;
}

}  // namespace

EditLock::EditLock(const std::string& path, std::chrono::milliseconds wait) {
    const Place place = locate(path);
    if (place.error != 0) {
        refuse(place.error, {});
        return;
    }
    struct stat file {};
    const bool had_file = ::fstatat(place.folder.get(), place.name.c_str(), &file, 0) == 0;
    if (had_file && !S_ISREG(file.st_mode)) {
        // Not replaced either.
        if (S_ISDIR(file.st_mode))
            refuse(EISDIR, {});
        else
            refuse(EINVAL, kNotRegularFile);
        return;
    }
    LockFile lock =
        open_lock_file(place.folder.get(), "." + name_start(place.name) + std::string(kLockEnding),
                       had_file ? &file : nullptr);
    if (lock.error != 0) {
        // The lock file is the file's as much as the file is: a file this user may not write
        // either is refused for that.
        if (lock.error == EACCES && had_file &&
            ::faccessat(place.folder.get(), place.name.c_str(), W_OK, AT_EACCESS) != 0)
            lock.reason.clear();
        refuse(lock.error, std::move(lock.reason));
        return;
    }
    if (const int error = take_lock(lock.fd.get(), wait)) {
        refuse(error, error == ETIMEDOUT
                          ? "文件正被另一个程序修改，等待 " + seconds_text(wait) + " 秒后仍未完成"
                          : std::string());
        return;
    }
    fd_ = lock.fd.release();
}

EditLock::~EditLock() {
    if (fd_ >= 0) ::close(fd_);
}

void EditLock::refuse(int error, std::string reason) {
    error_ = error != 0 ? error : EIO;
    reason_ = reason.empty() ? file_error_reason(error_) : std::move(reason);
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
