#include "runtime/file/edit_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "runtime/file/file_detail.h"
#include "runtime/file/replacement.h"
#include "runtime/value/strings.h"

namespace rt::file {

namespace {

using detail::Descriptor;

constexpr std::string_view kLockEnding = ".quovane-lock";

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

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Gives the lock file open as `fd` the bits `bits` and, where the file is there (`file`), its group
// and owner as take_owner does (its group's bits dropped where the group cannot be kept). Only for
// a lock file this writer made, or one that is no other file (open_lock_file).
void follow_file(int fd, const struct stat* file, unsigned bits) {
    if (file) bits = detail::take_owner(fd, *file) & 0222;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != bits) ::fchmod(fd, bits);
}

// Gives this user's own lock file `name` of the folder, which its bits keep it from opening, the
// bits `bits`, while the name still holds `found`, a file with no other name: by the descriptor of
// the name itself where /proc names it, else by its name (a folder's writer could put a symbolic
// link there in between; the file opened afterwards is checked).
void open_own_lock_file(int folder, const std::string& name, const struct stat& found, unsigned bits) {
    const Descriptor held(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (held.get() < 0 || ::fstat(held.get(), &now) != 0 || !same_file(now, found) || !S_ISREG(now.st_mode) ||
        now.st_nlink != 1 || now.st_uid != ::geteuid())
        return;
    if (detail::chmod_by_descriptor(held.get(), bits) == ENOENT) ::fchmodat(folder, name.c_str(), bits, 0);
}

// Opens the lock file `name` of the folder for writing, making it when missing. Those who may write
// the file (`file`; nullptr for one not made yet) may open it, and nobody else: it gets the file's
// write bits alone, its group and owner when made, and the file's again where its owner or the
// superuser opens one whose bits, group or owner differ. A name that holds anything but a regular
// file is refused with what it holds, and so is one that holds a file with other names (a hard
// link: the other file is left as it is).
LockFile open_lock_file(int folder, const std::string& name, const struct stat* file) {
    const unsigned bits = (file ? file->st_mode & 0777 : detail::created_mode()) & 0222;
    const std::string named = "锁文件“" + name + "”";
    const auto linked = [&] { return lock_refused(EMLINK, named + "是另一个文件的硬链接"); };
    const uid_t me = ::geteuid();
    for (int attempt = 0; attempt < 3; ++attempt) {
        LockFile out;
        out.fd = Descriptor(
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0200));
        if (out.fd.get() >= 0) {
            // Made just now by this writer: no other file.
            follow_file(out.fd.get(), file, bits);
            return out;
        }
        if (errno != EEXIST) return lock_refused(errno);
        // There already: what it is, before it is opened (a device is never opened, a pipe never
        // waited on, another file never changed).
        struct stat found {};
        if (::fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // removed in between (by hand): made again
            return lock_refused(errno);
        }
        if (S_ISDIR(found.st_mode)) return lock_refused(EISDIR, named + "是一个文件夹");
        if (S_ISLNK(found.st_mode)) return lock_refused(ELOOP, named + "是一个符号链接");
        if (!S_ISREG(found.st_mode)) return lock_refused(EINVAL, named + "不是普通文件");
        if (found.st_nlink > 1) return linked();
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
        // What was opened, by its descriptor: a link put there since the look is refused as one;
        // another file put there since is looked at again.
        struct stat opened {};
        if (::fstat(out.fd.get(), &opened) != 0) return lock_refused(errno);
        if (!S_ISREG(opened.st_mode)) return lock_refused(EINVAL, named + "不是普通文件");
        if (opened.st_nlink > 1) return linked();
        if (!same_file(opened, found)) continue;
        if (opened.st_uid == me || me == 0) follow_file(out.fd.get(), file, bits);
        return out;
    }
    return lock_refused(EAGAIN, named + "在打开时一再被换成别的文件");
}

// Whether a lock refused with `error` is one the file system does not keep at all: its writers go
// unlocked.
bool keeps_no_locks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// A writer that lets the lock go wakes those who wait in its queue, the first of whom to run takes
// it; the lock is free until then, and this process, coming back for it at once, would
// take it first, again and again on a busy processor. So it asks for a lock no sooner than this
// after it let one go.
constexpr std::chrono::milliseconds kStepAside(2);

// When this process last let a lock go (steady clock ticks).
std::atomic<std::chrono::steady_clock::rep> let_go_at{0};

// A wait in the system's queue of a lock, on a thread of its own, and what the thread and the
// writer who waits for it share.
struct Turn {
    std::mutex mutex;
    std::condition_variable answered;
    int fd = -1;        // the lock file, the thread's while it waits
    bool over = false;  // the thread holds the lock, or was refused it (error)
    int error = 0;
    bool given_up = false;  // the writer stopped waiting at its bound
};

// Takes the lock of the lock file open as `fd`, waiting until `until` at most: 0 (the lock held by
// `fd`), ETIMEDOUT when other holders kept it all that time (`fd` then stays with the thread that
// waited, which lets the lock go the moment it gets it), or the errno of a lock refused.
int take_turn(Descriptor& fd, std::chrono::steady_clock::time_point until) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point back = Clock::time_point(Clock::duration(let_go_at.load())) + kStepAside;
    if (back > Clock::now()) std::this_thread::sleep_until(std::min(back, until));
    int error = 0;
    while ((error = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno) == EINTR) {
    }
    if (error == 0 || keeps_no_locks(error)) return 0;
    if (error != EWOULDBLOCK) return error;
    if (Clock::now() >= until) return ETIMEDOUT;

    const auto turn = std::make_shared<Turn>();
    turn->fd = fd.release();
    try {
        std::thread([turn] {
            int refused = 0;
            while (::flock(turn->fd, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    refused = errno;
                    break;
                }
            }
            const std::lock_guard hold(turn->mutex);
            if (turn->given_up) {
                // Too late for its writer, who was told so: let go at once.
                ::close(std::exchange(turn->fd, -1));
                return;
            }
            turn->error = refused;
            turn->over = true;
            turn->answered.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        fd = Descriptor(std::exchange(turn->fd, -1));
        return EAGAIN;
    }
    std::unique_lock hold(turn->mutex);
    if (!turn->answered.wait_until(hold, until, [&] { return turn->over; })) {
        turn->given_up = true;
        return ETIMEDOUT;
    }
    fd = Descriptor(std::exchange(turn->fd, -1));
    return keeps_no_locks(turn->error) ? 0 : turn->error;
}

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

EditLock::EditLock(const std::string& path, std::chrono::milliseconds wait,
                   std::chrono::steady_clock::time_point since) {
    const detail::Place place = detail::locate(path);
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
        open_lock_file(place.folder.get(), "." + detail::name_start(place.name) + std::string(kLockEnding),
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
    if (const int error = take_turn(lock.fd, since + wait)) {
        refuse(error, error == ETIMEDOUT
                          ? "文件正被另一个程序修改，等待 " + seconds_text(wait) + " 秒后仍未完成"
                          : std::string());
        return;
    }
    fd_ = lock.fd.release();
}

EditLock::~EditLock() {
    if (fd_ < 0) return;
    ::close(fd_);
    let_go_at.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

void EditLock::refuse(int error, std::string reason) {
    error_ = error != 0 ? error : EIO;
    reason_ = reason.empty() ? file_error_reason(error_) : std::move(reason);
}

}  // namespace rt::file
