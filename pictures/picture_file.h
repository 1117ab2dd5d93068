// Picture files as the picture windows use them: which files may become a row's picture, what the
// file dialog offers and where it starts, and the reading of a file's bytes for saving.
//
// A file is a picture when Qt's image reader can read it (JPEG, PNG, BMP, GIF and whatever else
// the installed image plug-ins read). Files are read whole, up to kMaxPictureBytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/value/value.h"

namespace pictures {

// The largest picture file a row takes, in bytes.
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t{20} * 1024 * 1024;
// The stored path (save_path) holds at most this many bytes in the database's encoding (GBK).
inline constexpr std::int32_t kMaxPathBytes = 100;

// The open-file dialog's filter: the picture types in both letter cases, then all files.
std::string picture_filter();

// The folder the open-file dialog starts in: that of `last_chosen` when one was chosen, else the
// user's home folder.
std::string start_folder(const rt::String& last_chosen);

// Why the file at `path` cannot become a row's picture, as the message shown; nullopt when it can.
std::optional<std::string> choice_problem(const std::string& path);

// The whole file at `path`, or (bytes empty) the message why it cannot be saved.
struct FileBytes {
    std::optional<rt::Blob> bytes;
    std::string problem;
};
FileBytes read_picture_file(const std::string& path);

}  // namespace pictures
