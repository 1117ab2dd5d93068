#include "pictures/picture_store.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "pictures/picture_file.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/transaction.h"
#include "runtime/value/strings.h"

namespace pictures {
namespace {

using rt::dw::Buffer;

constexpr const char* kFailed = "保存失败";

struct ChosenRow {
    Buffer buffer;
    long row;
    rt::Blob bytes;
};

SaveOutcome fail(rt::Transaction& sqlca, std::string message) {
    sqlca.rollback();
    return {false, std::move(message)};
}

// A statement of the save the database refused: "保存失败" followed by the database's own reason.
SaveOutcome refused(rt::Transaction& sqlca) {
    const std::string why = sqlca.SQLErrText;
    return fail(sqlca, rt::with_reason(kFailed, why));
}

// Texts as the database compares them: trailing blanks do not count.
bool same_text(const rt::String& a, const rt::String& b) {
    if (a.is_null() || b.is_null()) return a.is_null() && b.is_null();
    return rt::fn::RightTrim(a).str() == rt::fn::RightTrim(b).str();
}

}  // namespace

SaveOutcome save_pictures(rt::dw::DataWindow& dw, rt::Transaction& sqlca, const ChosenFiles& chosen) {
    // Every chosen file is read before anything is written.
    std::vector<ChosenRow> rows;
    for (const auto& [id, path] : chosen) {
        for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
            const long row = dw.GetRowFromRowId(id, b);
            if (row <= 0) continue;
            FileBytes file = read_picture_file(path);
            if (!file.bytes) return {false, file.problem};
            rows.push_back({b, row, std::move(*file.bytes)});
        }
    }

    // A row the database refuses has been told by the DataWindow's own database-error box.
    const int rc = dw.Update(true, false);
    if (rc < 0 || sqlca.SQLCode < 0) return fail(sqlca, kFailed);

    for (const ChosenRow& c : rows) {
        const rt::Value kind = dw.GetItem(c.row, "pic_type", c.buffer);
        const rt::Value number = dw.GetItem(c.row, "pic_no", c.buffer);
        const rt::Value flow_id = dw.GetItem(c.row, "flow_id", c.buffer);
        rt::String count;
        if (sqlca.select_into(
                "SELECT count(*) FROM sp_t_pic_info WHERE pic_type = ? AND pic_no = ? AND flow_id = ?",
                {kind, number, flow_id}, {count}) < 0)
            return refused(sqlca);
        if (count.is_null() || count.str() == "0") return fail(sqlca, "更新失败，请输入正确的图片信息");
        if (sqlca.update_blob("sp_t_pic_info", "pic_info", c.bytes,
                              "pic_type = ? AND pic_no = ? AND flow_id = ?", {kind, number, flow_id}) < 0)
            return refused(sqlca);
    }

    if (sqlca.commit() != 0) return refused(sqlca);
    dw.ResetUpdate();
    return {true, "保存成功"};
}

long next_flow_id(const rt::dw::DataWindow& dw, rt::Transaction& sqlca, const rt::String& kind,
                  const rt::String& number) {
    long largest = 0;
    if (!kind.is_null() && !number.is_null()) {
        rt::String stored;
        // A failed read counts as nothing stored: a number that is taken after all is refused by
        // the table's key at the save, and nothing is lost.
        if (sqlca.select_into("SELECT max(flow_id) FROM sp_t_pic_info WHERE pic_type = ? AND pic_no = ?",
                              {rt::Value(kind), rt::Value(number)}, {stored}) == 0 &&
            !stored.is_null()) {
            if (const std::optional<std::int32_t> n = rt::fn::Long(stored)) largest = *n;
        }
    }
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        for (long r = 1; r <= dw.RowCount(b); ++r) {
            if (!same_text(dw.GetItemString(r, "pic_type", b), kind)) continue;
            if (!same_text(dw.GetItemString(r, "pic_no", b), number)) continue;
            if (const std::optional<double> n = dw.GetItemNumber(r, "flow_id", b))
                largest = std::max(largest, static_cast<long>(*n));
        }
    }
    return largest + 1;
}

}  // namespace pictures
