// The sheet set-up record of the query sheet and the column set-up dialog. Declared by both and
// filled by neither: it carries nothing yet.
#pragma once

#include <QPointer>

#include "runtime/ui/message.h"
#include "runtime/value/value.h"

namespace rt {
class DataWindowControl;
}

struct pub_s_sheet_setup_quov : rt::Structure {
    rt::String sheetname{""};
    rt::String tempname{""};
    QPointer<rt::DataWindowControl> dw_1;
    QPointer<rt::DataWindowControl> dw_2;
    rt::String flag{""};
    rt::String is_type{""};
};
