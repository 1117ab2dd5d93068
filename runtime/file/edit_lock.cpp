#include "runtime/file/edit_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/file/file_detail.h"
#include "runtime/file/replacement.h"
#include "runtime/file/step_faults.h"
#include "runtime/value/strings.h"

namespace rt::file {

namespace {

using detail::Descriptor;

constexpr std::string_view kLockEnding = ".quovane-lock";

// Every descriptor of a lock file the process has open, from its open to its close, and what
// guards the list. A lock taken by flock belongs to the open file, which a child made by fork
// shares through its copies of the descriptors: one of them left open in the child would hold the
// lock whenever the parent holds it on that open file, now or later, until the child closed it or
// ended. So every descriptor a lock could be held or waited for with is on this list, opened and
// closed under its mutex, and the mutex is held across a fork: the child finds each lock file the
// parent had open on the list, and none half opened.
std::mutex lock_files_mutex;
std::vector<int>& lock_files = *new std::vector<int>;

void forget_in_forked_children();

// openat for a lock file, the descriptor put on the list: -1 and errno as openat's.
int open_lock_at(int folder, const std::string& name, int flags, mode_t mode = 0) {
    forget_in_forked_children();
    const std::lock_guard hold(lock_files_mutex);
    const int fd = ::openat(folder, name.c_str(), flags, mode);
    const int error = errno;
    if (fd >= 0) lock_files.push_back(fd);
    errno = error;
    return fd;
}

// Closes a lock file's descriptor, taking it off the list (a number the list does not have, one a
// forked child was left with, is closed all the same).
void close_lock_file(int fd) {
    if (fd < 0) return;
    const std::lock_guard hold(lock_files_mutex);
    const auto on_list = std::find(lock_files.begin(), lock_files.end(), fd);
    if (on_list != lock_files.end()) lock_files.erase(on_list);
    ::close(fd);
}

// A lock file's descriptor, closed through close_lock_file when it goes.
using LockDescriptor = detail::OwnedDescriptor<close_lock_file>;

// A lock file opened, or what refused it: its errno and why in the user's words.
struct LockFile {
    LockDescriptor fd;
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
// a lock file this writer made, or one that is the program's to change (open_lock_file).
void follow_file(int fd, const struct stat* file, unsigned bits) {
    if (file) bits = detail::take_owner(fd, *file) & 0222;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != bits) ::fchmod(fd, bits);
}

// Gives this user's own lock file `name` of the folder, which its bits keep it from opening, the
// bits `bits`, while the name still holds `found`, an empty file of this user's with no other name:
// by the descriptor of the name itself where /proc names it, else by its name (a folder's writer
// could put a symbolic link there in between; the file opened afterwards is checked).
void open_own_lock_file(int folder, const std::string& name, const struct stat& found, unsigned bits) {
    const Descriptor held(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (held.get() < 0 || ::fstat(held.get(), &now) != 0 || !same_file(now, found) || !S_ISREG(now.st_mode) ||
        now.st_nlink != 1 || now.st_size != 0 || now.st_uid != ::geteuid())
        return;
    if (detail::chmod_by_descriptor(held.get(), bits) == ENOENT) ::fchmodat(folder, name.c_str(), bits, 0);
}

// Opens the lock file `name` of the folder for writing, making it when missing. Those who may write
// the file (`file`; nullptr for one not made yet) may open it, and nobody else: it gets the file's
// write bits alone, its group and owner when made, and the file's again where the file's owner or
// the superuser opens one of the file's owner's (for a file not made yet: this user's) whose bits,
// group or owner differ. What else its name may hold is never changed: a name that holds anything
// but a regular file is refused with what it holds, and so is one that holds a file with other
// names (a hard link: the other file is left as it is) or with contents (a file moved there: no
// lock file of the program's has any); an empty file of another user's is locked as it is.
LockFile open_lock_file(int folder, const std::string& name, const struct stat* file) {
    const unsigned bits = (file ? file->st_mode & 0777 : detail::created_mode()) & 0222;
    const std::string named = "锁文件“" + name + "”";
    const uid_t me = ::geteuid();
    const uid_t owner = file ? file->st_uid : me;
    // What the name holds, as a look before the open or the open descriptor tells it: a file that
    // is no lock file refused, saying what it is; 0 for one.
    const auto no_lock_file = [&](const struct stat& st) -> LockFile {
        if (S_ISDIR(st.st_mode)) return lock_refused(EISDIR, named + "是一个文件夹");
        if (S_ISLNK(st.st_mode)) return lock_refused(ELOOP, named + "是一个符号链接");
        if (!S_ISREG(st.st_mode)) return lock_refused(EINVAL, named + "不是普通文件");
        if (st.st_nlink > 1) return lock_refused(EMLINK, named + "是另一个文件的硬链接");
        if (st.st_size > 0) return lock_refused(EEXIST, named + "有内容，不是程序的锁文件");
        return LockFile();
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        LockFile out;
        out.fd = LockDescriptor(
            open_lock_at(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0200));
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
        if (LockFile refused = no_lock_file(found); refused.error != 0) return refused;
        constexpr int kOpen = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        out.fd = LockDescriptor(open_lock_at(folder, name, kOpen));
        // This user's, for a file of this user's, shut to it by bits it was made with or left at:
        // brought to the file's.
        if (out.fd.get() < 0 && errno == EACCES && found.st_uid == me && owner == me &&
            (found.st_mode & 07777) != bits) {
            open_own_lock_file(folder, name, found, bits);
            out.fd = LockDescriptor(open_lock_at(folder, name, kOpen));
        }
        if (out.fd.get() < 0) {
            if (errno == ENOENT) continue;
            // Not open to this user (left so by a user who has not taken it since the file was
            // opened to more): the lock file named.
            if (errno == EACCES) return lock_refused(EACCES, "没有打开" + named + "的权限");
            return lock_refused(errno);
        }
        // What was opened, by its descriptor: a link or contents put there since the look are
        // refused as such; another file put there since is looked at again.
        struct stat opened {};
        if (::fstat(out.fd.get(), &opened) != 0) return lock_refused(errno);
        if (LockFile refused = no_lock_file(opened); refused.error != 0) return refused;
        if (!same_file(opened, found)) continue;
        if (opened.st_uid == owner && (me == owner || me == 0)) follow_file(out.fd.get(), file, bits);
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

// A writer of this process that waits in a lock file's queue.
struct QueuedWriter {
    explicit QueuedWriter(LockDescriptor& own) : fd(&own) {}

    // Its own descriptor of the lock file (empty while lent to the queue); the locked one once
    // answered.
    LockDescriptor* fd;
    std::condition_variable answered_now;
    bool answered = false;
    int error = 0;
};

// The wait of this process in the system's queue of one lock file: one thread, blocked in flock,
// for whichever writers of the process wait for that lock file, first come first answered. A
// writer whose wait runs out leaves; the thread keeps its place for the writers behind it, or, none
// there, for the next writer of the process that comes while it still waits, and with nobody left
// when it gets the lock it lets it go at once and ends. So a holder that keeps a lock file costs
// the process one thread and one descriptor however many of its writers give up.
struct LockQueue {
    dev_t device;
    ino_t inode;
    int fd;  // the descriptor the thread waits with, lent by one of its writers
    std::deque<QueuedWriter*> writers;
};

// Every queue of the process, never destroyed (a queue's thread may still wait as the process
// ends), and what guards them and their writers' answers (held only for moments, never over a
// wait).
std::mutex queues_mutex;
std::list<LockQueue>& queues = *new std::list<LockQueue>;

void answer(QueuedWriter& writer, int error) {
    writer.error = error;
    writer.answered = true;
    writer.answered_now.notify_one();
}

// The queue's thread. The lock it gets goes with the queue's descriptor to the first writer, whose
// own descriptor (or, where it lent its own to the queue, the next writer's) waits for the next
// turn. A file system that keeps no locks lets every writer of the queue go unlocked; any other
// refusal refuses them all.
void wait_in_queue(std::list<LockQueue>::iterator queue) {
    for (;;) {
        int error = 0;
        do {
            error = detail::fault(detail::Step::Queue);
            if (error == 0 && ::flock(queue->fd, LOCK_EX) != 0) error = errno;
        } while (error == EINTR);
        const std::lock_guard hold(queues_mutex);
        if (error != 0) {
            for (QueuedWriter* writer : queue->writers) answer(*writer, keeps_no_locks(error) ? 0 : error);
            queue->writers.clear();
        } else if (!queue->writers.empty()) {
            QueuedWriter& first = *queue->writers.front();
            queue->writers.pop_front();
            const int own = first.fd->release();
            *first.fd = LockDescriptor(std::exchange(queue->fd, own));
            answer(first, 0);
        }
        if (queue->writers.empty()) {
            // Nobody waits any longer: a lock got is let go at once.
            close_lock_file(queue->fd);
            queues.erase(queue);
            return;
        }
        if (queue->fd < 0) queue->fd = queue->writers.front()->fd->release();
    }
}

// Around a fork the queues and the list of lock files are held, so that none is halfway changed
// in the child.
void hold_for_fork() {
    queues_mutex.lock();
    lock_files_mutex.lock();
}

void let_go_after_fork() {
    lock_files_mutex.unlock();
    queues_mutex.unlock();
}

// A child made by fork has none of its parent's locks, and none of the queues' threads: it forgets
// the queues, and each lock file's descriptor it has from its parent, whether the parent held the
// lock with it, waited for it or was about to ask, gives way to one open on no file ("/", for its
// name alone) under the same number. The child's copy of the open lock file is closed, never
// unlocked (that would let the parent's lock go): the lock stays the parent's alone, and whatever
// in the child owns the number (a lock held by the thread that forked) closes the stand-in when it
// goes, never a file the child opened since. Only where not even "/" can be opened are the numbers
// left free.
void forget_in_child() {
    queues.clear();
    if (!lock_files.empty()) {
        // The first closed before the stand-in is opened, so that it finds a number free even in
        // a full table (this very one, then).
        const int first = lock_files.front();
        ::close(first);
        const int stand_in = ::open("/", O_PATH | O_CLOEXEC);
        for (const int fd : lock_files) {
            if (stand_in < 0 && fd != first)
                ::close(fd);
            else if (stand_in >= 0 && fd != stand_in)
                ::dup3(stand_in, fd, O_CLOEXEC);
        }
        if (stand_in >= 0 && stand_in != first) ::close(stand_in);
        lock_files.clear();
    }
    lock_files_mutex.unlock();
    queues_mutex.unlock();
}

// Set up once, before the process opens its first lock file.
void forget_in_forked_children() {
    static const int registered = ::pthread_atfork(hold_for_fork, let_go_after_fork, forget_in_child);
    (void)registered;
}

// Takes the lock of the lock file open as `fd`, waiting until `until` at most: 0 (the lock held by
// `fd`), ETIMEDOUT when other holders kept it all that time, EAGAIN when no thread could be started
// to wait on, or the errno of a lock refused.
int take_turn(LockDescriptor& fd, std::chrono::steady_clock::time_point until) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point back = Clock::time_point(Clock::duration(let_go_at.load())) + kStepAside;
    if (back > Clock::now()) std::this_thread::sleep_until(std::min(back, until));
    struct stat file {};
    if (::fstat(fd.get(), &file) != 0) return errno;
    std::unique_lock hold(queues_mutex);
    auto queue = std::find_if(queues.begin(), queues.end(), [&](const LockQueue& q) {
        return q.device == file.st_dev && q.inode == file.st_ino;
    });
    if (queue == queues.end()) {
        // Nobody of this process waits for it: asked, and where it is held, waited for in a queue
        // of its own.
        int error = 0;
        while ((error = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno) == EINTR) {
        }
        if (error == 0 || keeps_no_locks(error)) return 0;
        if (error != EWOULDBLOCK) return error;
        if (Clock::now() >= until) return ETIMEDOUT;
        queue = queues.insert(queues.end(), LockQueue{file.st_dev, file.st_ino, fd.release(), {}});
        try {
            std::thread(wait_in_queue, queue).detach();
        } catch (const std::system_error&) {
            fd = LockDescriptor(queue->fd);
            queues.erase(queue);
            return EAGAIN;
        }
    }
    QueuedWriter me(fd);
    queue->writers.push_back(&me);
    if (!me.answered_now.wait_until(hold, until, [&] { return me.answered; })) {
        queue->writers.erase(std::find(queue->writers.begin(), queue->writers.end(), &me));
        return ETIMEDOUT;
    }
    return me.error;
}

}  // namespace

std::size_t detail::waiting_writers() {
    const std::lock_guard hold(queues_mutex);
    std::size_t n = 0;
    for (const LockQueue& queue : queues) n += queue.writers.size();
    return n;
}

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
        if (error == ETIMEDOUT)
            refuse(error, "文件正被另一个程序修改，等待 " + seconds_text(wait) + " 秒后仍未完成");
        else if (error == EAGAIN)
            refuse(error, "系统资源不足，无法等待另一个程序修改完文件");
        else
            refuse(error, {});
        return;
    }
    fd_ = lock.fd.release();
}

EditLock::~EditLock() {
    if (fd_ < 0) return;
    close_lock_file(fd_);
    let_go_at.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

void EditLock::refuse(int error, std::string reason) {
    error_ = error != 0 ? error : EIO;
    reason_ = reason.empty() ? file_error_reason(error_) : std::move(reason);
}

}  // namespace rt::file
