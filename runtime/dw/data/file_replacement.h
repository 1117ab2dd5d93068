// Writing a file whole or not at all, for the writers of Save As and the export. The new contents
// go to "<name>.part" in the file's own folder, are forced to the disk and only then renamed over
// the name: whatever stops the write (a full disk, a kill, a power cut), the name holds the earlier
// file or the whole new one, never part of either.
//
// The replaced file keeps its permission bits; its owner, its other hard links and any extended
// attributes are not carried over (the name gets a new file). A new file gets the permissions a
// plain create gives.
#pragma once

#include <string>

namespace rt::dw {

class FileReplacement {
public:
    // Prepares to write `path`. A symbolic link is followed: the file it names is replaced and the
    // link stays. A ".part" beside that file can only be the remains of a write that never ended
    // (killed, say): it is removed.
    explicit FileReplacement(const std::string& path);
    // Removes the temporary file unless it took the name.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Why the file cannot be written, as an errno value (its folder missing, the file read-only, a
    // stale ".part" that cannot be removed); 0 when it can.
    int error() const { return error_; }
    // Where the new contents are to be written, and its folder (the file's own).
    const std::string& temp_path() const { return temp_; }
    const std::string& folder() const { return folder_; }

    // Puts the written temporary file under the name: forced to the disk with the earlier file's
    // permissions, renamed, and the folder's entries synced. 0, or the errno of the step that
    // failed: then the temporary file is gone and the earlier file is as it was.
    int commit();

private:
    std::string target_;  // the file itself, links followed
    std::string temp_;
    std::string folder_;
    int error_ = 0;
    int mode_ = -1;  // the earlier file's permission bits; -1 when there was none
    bool committed_ = false;
};

}  // namespace rt::dw
