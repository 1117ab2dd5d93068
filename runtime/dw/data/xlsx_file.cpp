#include "runtime/dw/data/xlsx_file.h"

#include <unistd.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/file/replacement.h"
#include "runtime/value/strings.h"

namespace rt::dw {
namespace {

// The reason for a failure whose errno was `error`, or the library's own text when the system
// gave none.
std::string reason_of(int error, lxw_error library = LXW_NO_ERROR) {
    if (error != 0) return file_error_reason(error);
    if (library != LXW_NO_ERROR) return lxw_strerror(library);
    return file_error_reason(EIO);
}

// In constant-memory mode the library writes each finished row to a temporary file and never
// looks at the outcome: a full disk would leave rows out of the sheet unseen. The file's error
// flag tells; errno still holds the cause right after the write that failed.
int temp_rows_error(lxw_worksheet* ws) {
    // Only this thread writes the file: its flag is read without taking the stream's lock.
    if (!ws->optimize_tmpfile || !ferror_unlocked(ws->optimize_tmpfile)) return 0;
    return errno != 0 ? errno : EIO;
}

std::uint32_t little_endian(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// Whether the sheet `member` of the zip file `path` came out whole: it unpacks without a fault to
// at least `rows_size` bytes and ends as a sheet ends. Found through the zip's central directory.
bool sheet_is_whole(const std::string& path, std::string_view member, long long rows_size) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    // The end record is the last 22 bytes but for a comment of up to 64 KiB.
    const std::streamoff tail_size = std::min<std::streamoff>(size, 22 + 65535);
    std::string tail(static_cast<std::size_t>(tail_size), '\0');
    in.seekg(size - tail_size);
    if (!in.read(tail.data(), tail_size)) return false;
    const std::size_t end = tail.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > tail.size()) return false;
    const std::uint32_t entries = little_endian(tail, end + 10, 2);
    const std::uint32_t dir_size = little_endian(tail, end + 12, 4);
    const std::uint32_t dir_at = little_endian(tail, end + 16, 4);
    if (static_cast<std::streamoff>(dir_at) + dir_size > size) return false;
    std::string dir(dir_size, '\0');
    in.seekg(dir_at);
    if (!in.read(dir.data(), dir_size)) return false;
    std::size_t at = 0;
    std::uint32_t method = 0, packed = 0, local = 0;
    bool found = false;
    for (std::uint32_t e = 0; !found && e < entries && at + 46 <= dir.size(); ++e) {
        if (little_endian(dir, at, 4) != 0x02014b50) return false;
        const std::uint32_t name_size = little_endian(dir, at + 28, 2);
        found = std::string_view(dir).substr(at + 46, name_size) == member;
        method = little_endian(dir, at + 10, 2);
        packed = little_endian(dir, at + 20, 4);
        local = little_endian(dir, at + 42, 4);
        at += 46 + name_size + little_endian(dir, at + 30, 2) + little_endian(dir, at + 32, 2);
    }
    if (!found || method != Z_DEFLATED) return false;
    std::string header(30, '\0');
    in.seekg(local);
    if (!in.read(header.data(), 30) || little_endian(header, 0, 4) != 0x04034b50) return false;
    in.seekg(static_cast<std::streamoff>(local) + 30 + little_endian(header, 26, 2) +
             little_endian(header, 28, 2));

    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    std::vector<char> packed_chunk(1 << 16), chunk(1 << 16);
    std::string last;  // the unpacked end
    long long unpacked = 0;
    int rc = Z_OK;
    for (std::uint32_t left = packed; rc == Z_OK && left > 0;) {
        const std::uint32_t n =
            std::min<std::uint32_t>(left, static_cast<std::uint32_t>(packed_chunk.size()));
        if (!in.read(packed_chunk.data(), n)) break;
        left -= n;
        z.next_in = reinterpret_cast<Bytef*>(packed_chunk.data());
        z.avail_in = n;
        while (rc == Z_OK && z.avail_in > 0) {
            z.next_out = reinterpret_cast<Bytef*>(chunk.data());
            z.avail_out = static_cast<uInt>(chunk.size());
            rc = inflate(&z, Z_NO_FLUSH);
            const std::size_t got = chunk.size() - z.avail_out;
            unpacked += static_cast<long long>(got);
            last.append(chunk.data(), got);
            if (last.size() > 64) last.erase(0, last.size() - 64);
        }
    }
    inflateEnd(&z);
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
    return rc == Z_STREAM_END && unpacked > rows_size && last.ends_with("</worksheet>");
}

// The rows' temporary file outlives the workbook when the library gives up: freeing a workbook that
// was not closed leaves it open, and so does a close that fails before the sheet is packed (a disk
// full to its last few hundred bytes). The file, already unlinked, would keep its disk space until
// the program ends.
//
// After a close the workbook is gone, and with it any sign whether the library closed the file. So
// the library is handed a stream of ours over the file's descriptor, which notes when it is
// closed: whatever the library did, the file is closed exactly once, and as early as before.
class RowsFile {
public:
    // Takes the place of the worksheet's rows file; where it cannot, the library keeps its own.
    explicit RowsFile(lxw_worksheet* ws) : ws_(ws), file_(ws->optimize_tmpfile) {
        if (!file_ || std::fflush(file_) != 0) return;
        fd_ = ::fileno(file_);
        stream_ =
            fopencookie(this, "w+", {&RowsFile::read, &RowsFile::write, &RowsFile::seek, &RowsFile::close});
        if (!stream_) return;
        // The rows are written through `file` and read back through `optimize_tmpfile`: both
        // name the one file until the sheet is packed.
        ws_->optimize_tmpfile = stream_;
        if (ws_->file == file_) ws_->file = stream_;
    }
    RowsFile(const RowsFile&) = delete;
    RowsFile& operator=(const RowsFile&) = delete;
    // Only once the workbook is freed or closed.
    ~RowsFile() {
        if (stream_ && !closed_) std::fclose(stream_);
    }
    // Closes the file of a workbook about to be freed without being closed.
    void close_before_free() {
        if (FILE* open = stream_ ? stream_ : file_; open && !closed_) std::fclose(open);
        closed_ = true;
        if (ws_->file == ws_->optimize_tmpfile) ws_->file = nullptr;
        ws_->optimize_tmpfile = nullptr;
    }

private:
    static ssize_t read(void* self, char* buf, std::size_t size) {
        ssize_t n;
        do n = ::read(static_cast<RowsFile*>(self)->fd_, buf, size);
        while (n < 0 && errno == EINTR);
        return n;
    }
    // Short of `size` when a write fails: the stream's error flag is set and errno tells why.
    static ssize_t write(void* self, const char* buf, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(static_cast<RowsFile*>(self)->fd_, buf + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(done);
    }
    static int seek(void* self, off64_t* at, int whence) {
        const off64_t to = ::lseek64(static_cast<RowsFile*>(self)->fd_, *at, whence);
        if (to < 0) return -1;
        *at = to;
        return 0;
    }
    static int close(void* self) {
        auto* rows = static_cast<RowsFile*>(self);
        rows->closed_ = true;
        return std::fclose(rows->file_);
    }

    lxw_worksheet* ws_;
    FILE* file_;              // the library's own stream of the file
    FILE* stream_ = nullptr;  // ours over it
    int fd_ = -1;
    bool closed_ = false;
};

}  // namespace

WorkbookResult write_workbook(const DataWindow& dw, const std::string& path, const WorkbookOptions& options) {
    WorkbookResult out;
    if (path.empty()) return out;
    file::Replacement file(path);
    // The library's scratch files (the rows, each part before it is packed) lie on the disk of the
    // workbook, in a folder of the replacement's own: a write killed on the way leaves none of them
    // loose beside the file. The folder's short name holds however deep the workbook lies (a name
    // the library cannot make sends its files to the system's temporary folder instead).
    std::string temp = file.scratch_folder();
    if (!file.ok()) {
        out.reason = file.reason();
        return out;
    }
    lxw_workbook_options wo{};
    wo.constant_memory = LXW_TRUE;
    wo.tmpdir = temp.data();
    // The library opens the workbook by a name of its own: the name of the replacement's
    // descriptor, so that it writes the file this writer made and nobody else's.
    const std::string workbook_path = file.descriptor_path();
    errno = 0;
    lxw_workbook* wb = workbook_new_opt(workbook_path.c_str(), &wo);
    if (!wb) {
        out.reason = reason_of(errno);
        return out;
    }
    errno = 0;
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);  // makes the rows' temporary file
    if (!ws) {
        lxw_workbook_free(wb);
        out.reason = reason_of(errno);
        return out;
    }
    RowsFile rows_file(ws);
    // Nothing of the workbook is on the disk until it is closed: dropping it leaves no file.
    const auto fail = [&](std::string reason) {
        rows_file.close_before_free();
        lxw_workbook_free(wb);
        out.reason = std::move(reason);
        return out;
    };
    lxw_format* heading_format = nullptr;
    if (options.bold_headings) {
        heading_format = workbook_add_format(wb);
        format_set_bold(heading_format);
    }
    XlsxCells cells(wb);
    const auto& cols = options.columns;
    lxw_row_t out_row = 0;
    lxw_error written = LXW_NO_ERROR;
    if (options.headings) {
        for (std::size_t i = 0; written == LXW_NO_ERROR && i < cols.size(); ++i)
            written = cells.write_text(ws, out_row, static_cast<lxw_col_t>(i), dw.heading(cols[i].column),
                                       heading_format);
        ++out_row;
    }
    const long rows = dw.RowCount();
    const long step = std::max(1L, options.progress_step);
    int temp_error = 0;
    for (long r = 1; written == LXW_NO_ERROR && temp_error == 0 && r <= rows; ++r, ++out_row) {
        if (options.progress && r > 1 && (r - 1) % step == 0 && !options.progress(r - 1, rows)) {
            WorkbookResult cancelled = fail({});
            cancelled.rc = 0;
            return cancelled;
        }
        for (std::size_t i = 0; written == LXW_NO_ERROR && temp_error == 0 && i < cols.size(); ++i) {
            const auto col = static_cast<lxw_col_t>(i);
            const SheetOut& c = cols[i];
            if (c.cell.kind == SheetColumn::Kind::Text)
                written = cells.write_text(ws, out_row, col, dw.cell_text(r, c.column, options.formatted));
            else
                written = cells.write(ws, out_row, col, dw.GetItem(r, c.column), c.cell);
            temp_error = temp_rows_error(ws);  // at once, while errno is the failed write's
        }
    }
    if (written != LXW_NO_ERROR) return fail(reason_of(0, written));
    // The last row is still in memory: out to the temporary file, and the file's buffer flushed,
    // before the workbook is packed from it.
    if (temp_error == 0) {
        lxw_worksheet_write_single_row(ws);
        if (ws->optimize_tmpfile && std::fflush(ws->optimize_tmpfile) != 0) temp_error = errno ? errno : EIO;
        if (temp_error == 0) temp_error = temp_rows_error(ws);
    }
    if (temp_error != 0) return fail(reason_of(temp_error));
    const long long rows_size = ws->optimize_tmpfile ? ftello(ws->optimize_tmpfile) : 0;

    errno = 0;
    const lxw_error closed = workbook_close(wb);  // frees the workbook, whatever the outcome
    const int close_error = errno;
    if (closed != LXW_NO_ERROR) {
        out.reason = reason_of(close_error, closed);
        return out;
    }
    // Packing copies the rows once more into a temporary file, again without looking at the
    // outcome, and frees the first copy before it zips the second: a disk with room for the rows
    // once but not twice gives a sheet cut short that zips without an error. So the packed sheet
    // is read back: it must hold every byte of the rows and end as a sheet ends.
    if (!sheet_is_whole(workbook_path, "xl/worksheets/sheet1.xml", rows_size)) {
        out.reason = close_error != 0 ? file_error_reason(close_error) : "工作表没有写全，磁盘可能已满";
        return out;
    }
    if (file.commit() != 0) {
        out.reason = file.reason();
        return out;
    }
    for (lxw_col_t col : cells.cut_columns())
        if (col < cols.size()) out.cut_columns.push_back(cols[col].column);
    out.rc = 1;
    return out;
}

}  // namespace rt::dw
