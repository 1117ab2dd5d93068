// Writing a file whole or not at all: the one way every writer of the program puts a file under
// its name (Save As of every format, the Excel export, a PDF printed to a file, the INI profile
// writer). The new contents go to a temporary file of this writer's own beside the file, are
// forced to the disk and only then renamed over the name: whatever stops the write (a full disk, a
// kill, a power cut), the name holds the earlier file or the whole new one, never part of either,
// and never another writer's file. Everything is named from a descriptor of the file's folder, so
// any path the system can open saves, however near its length limit.
//
// The temporary file:
// - is created exclusively (O_CREAT | O_EXCL) under a name no other writer uses: a dot, the start
//   of the file's name (cut, so that a name at the file system's length limit still saves), the
//   machine, the process and a random number, and the ending ".quovane-tmp". Two saves to one name,
//   in one process or two, on one machine or two, each write and rename their own file: of two
//   saves that both answer success the later rename stands, whole;
// - is never more open than the earlier file while it is written: it gets the earlier file's
//   permission bits from the start (0600 for a new file), and at the end exactly the earlier
//   file's bits, or for a new file what a plain create under the process's umask gives (read from
//   /proc; where there is none, a chroot or a container, no more than 0600: the umask cannot be
//   read there without setting it for every thread of the process for a moment);
// - is locked (flock) by its writer while the writer lives; so is a scratch folder made for a
//   library that keeps files of its own while it writes (the workbook writer's). A temporary file
//   or scratch folder left by a writer that was killed is removed by the next replacement of a
//   file whose name starts the same way, but only when nobody holds its lock and its writer is
//   gone: its process no longer runs (a file of this machine) or it has not been written for a
//   day (a file of another machine of a shared folder). No other file is ever removed: a user's
//   "report.xlsx.part" stays. One its owner may not open (left with the bits of a file without the
//   owner's read, 0200 or 0000) is opened to try its lock by lending the owner read for that
//   moment, once its name and age say its writer is gone; its bits are given back at once.
//
// "This machine" is the host name together with the id the system draws at each start (the boot
// id): machines imaged from one master share a host name but never a start, so a file of another
// machine is only ever removed by the one-day rule. So is a file this machine left before it was
// started anew: its process numbers mean nothing since, and it goes a day after it was last written.
//
// The replaced file keeps its permission bits and, where the process may set them, its group
// (and, for the superuser, its owner); group bits are dropped when the group cannot be kept. Its
// other hard links and any extended attributes are not carried over (the name gets a new file).
//
// A writer that reads the file before it replaces it (the INI writer, which changes keys of a
// profile) holds an EditLock of the name (edit_lock.h) from before the read until after the rename,
// so that no other such writer puts back a file made from what it read before this one's rename.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace rt::file {

// The reason told for a name that is not a regular file (a pipe, a device, a socket).
inline constexpr const char* kNotRegularFile = "这个名称不是普通文件";

class Replacement {
public:
    // Prepares to write `path`: a symbolic link is followed (the file it names is replaced, the
    // link stays), the folder is cleared of leftovers of dead writers, and the temporary file is
    // made. Refused (see error()) when the name is a folder or not a regular file (a pipe, a
    // device: it is neither replaced by a regular file nor written into), when a file there cannot
    // be written by this process, or when the folder is missing or cannot be written.
    explicit Replacement(const std::string& path);
    // Unless the file took the name: the temporary file is closed and removed.
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Whether every step so far went well.
    bool ok() const { return error_ == 0; }
    // The errno of the first step that failed (EINVAL for a name that is not a regular file); 0
    // while every step went well.
    int error() const { return error_; }
    // Why, in the user's words (the system's reason; a name that is not a regular file said so,
    // kNotRegularFile).
    std::string reason() const;

    // Appends `bytes` to the temporary file; false (and error() set) when the write fails or an
    // earlier step failed.
    bool write(std::string_view bytes);
    // The temporary file's descriptor, open for reading and writing; -1 when refused.
    int descriptor() const { return fd_; }
    // A name that opens exactly this temporary file ("/proc/self/fd/N"), for a library that
    // writes by a name of its own: what it writes goes through to the file this writer made.
    std::string descriptor_path() const;
    // The folder the file lies in (links followed), as the path and its links name it.
    const std::string& folder() const { return folder_; }
    // A folder of this writer's own beside the file, for a library that keeps scratch files while
    // it writes (made on the first call, mode 0700, named and locked as the temporary file is),
    // given by a name that opens it ("/proc/self/fd/N"): short however deep the folder lies, so a
    // library can name files in it. Whatever the library leaves there goes with the replacement,
    // or, should the writer be killed, with the next replacement of that name; none of it ever
    // lies loose beside the file. "" (and error() set) when it cannot be made.
    const std::string& scratch_folder();

    // Puts the written file under the name: its permission bits set, forced to the disk, its
    // descriptor closed, the folder's entries synced, renamed over the name and the folder synced
    // once more. 0, or the errno of the step that failed: then the temporary file is gone and the
    // earlier file is as it was. The last sync, after the rename, cannot give the earlier file back:
    // its failure leaves the whole new file under the name and answers 0.
    int commit();

private:
    void fail(int error);
    void remove_temp();
    void remove_scratch();
    // Makes a name of this writer's own beside the file with `make` (answering a descriptor, or -1
    // with errno set), noted among the process's writes under way as its temporary file or its
    // scratch folder; the name, or "" with error() set.
    template <class Make>
    std::string make_own(Make&& make, int& fd, bool scratch);

    std::string path_;  // as the writer named it
    std::string folder_;
    int folder_fd_ = -1;  // the folder every name below is made in
    std::string name_;    // the file's name in the folder, links followed
    std::string writer_;  // the start of this writer's names: ".<name start>.<machine>-<pid>-"
    std::string temp_;
    int fd_ = -1;
    std::string scratch_;
    std::string scratch_path_;  // the name that opens it, through scratch_fd_
    int scratch_fd_ = -1;       // holds the scratch folder's lock
    int error_ = 0;
    bool not_regular_ = false;
    unsigned final_mode_ = 0;  // the permission bits the file gets at the end
    bool committed_ = false;
};

// For the process's exit handler: an exit() that ends the process while writes are under way (the
// window system's library ends a program so when its display goes away, from inside the events a
// long write runs between its steps) leaves their objects where they stand. This removes the
// temporary file and scratch folder of every replacement of this process that has not ended,
// exactly those and nothing of any other writer, at whatever step each writer stands, on this
// thread or another: a writer that goes on fails its next step, and the name keeps its earlier
// file. Answers the paths those writes were to replace, each once; from then on the process
// begins no replacement (ECANCELED).
//
// A write whose file has taken its name (its rename and its leaving the writes under way are one
// step) is done: it is not answered, nothing of the new file is removed, and what is left in its
// scratch folder is removed quietly. The name a scratch folder was given by (scratch_folder())
// opens no folder from the moment the removal begins (where /dev/null can be opened), so a
// library's thread that goes on cannot put names in it that way; a name that comes in all the same
// (by a path of the folder's own) is removed by emptying the folder again. A scratch folder stays only where
// this process may not remove what is in it, where it cannot be opened to be listed, or where names keep
// coming for a hundred passes; once the process has ended, the next replacement of that name removes it.
//
// A child made by fork (without exec), whatever the parent's other threads were doing then,
// begins its own writes and never removes its parent's: the list of writes under way is held
// across the fork, and the child's starts empty.
std::vector<std::string> remove_writes_under_way();

// An output stream over a replacement's temporary file, buffered. Its writes fail (badbit) once
// the replacement's do; the replacement keeps the reason. Flushed by flush() and on destruction.
class ReplacementStream : public std::ostream {
public:
    explicit ReplacementStream(Replacement& file);
    ~ReplacementStream() override;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(Replacement& file);
        int sync() override;

    protected:
        int_type overflow(int_type c) override;

    private:
        Replacement& file_;
        std::vector<char> space_;
    };
    Buffer buffer_;
};

}  // namespace rt::file
