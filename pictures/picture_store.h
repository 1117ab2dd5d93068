// What the picture windows write: the rows of their DataWindow and the bytes of the files chosen
// for them, in one transaction on the shared connection, and the sequence number of a new picture.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "runtime/value/value.h"

namespace rt {
class Transaction;
}
namespace rt::dw {
class DataWindow;
}

namespace pictures {

// The files chosen for rows and not yet saved: row id (DataWindow::GetRowIdFromRow) → full path.
using ChosenFiles = std::map<std::uint64_t, std::string>;

struct SaveOutcome {
    bool saved = false;
    // What the window tells: "保存成功", "保存失败" (followed by the database's reason when a statement
    // of the save was refused) or why nothing was written.
    std::string message;
};

// Saves the pending rows of `dw` (a DataWindow over sp_t_pic_info) and, for every row that has a
// chosen file, the file's bytes into that row's pic_info. Every chosen file is read first: one
// that cannot be read (or has grown past the size limit) stops the save before anything is
// written. Then the rows are written, each chosen row is checked to be stored under its key and
// given its bytes, and the whole is committed. Any failure rolls the transaction back and leaves
// the rows pending in `dw`, so a later save writes them again; after the commit their flags are
// cleared. Rows without a chosen file keep the bytes they had.
SaveOutcome save_pictures(rt::dw::DataWindow& dw, rt::Transaction& sqlca, const ChosenFiles& chosen);

// The sequence number (flow_id) for a new picture of `kind` and `number`: one more than the
// largest among the stored pictures and the rows of `dw` (those not saved included) of that kind
// and number, 1 when there is none. An absent kind or number matches no stored picture.
long next_flow_id(const rt::dw::DataWindow& dw, rt::Transaction& sqlca, const rt::String& kind,
                  const rt::String& number);

}  // namespace pictures
