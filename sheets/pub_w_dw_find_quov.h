// Stand-in for the condition find dialog until the window framework provides it: an empty
// response window that keeps the list it was opened for and does nothing to it. A class
// registered under the same name by the framework takes its place.
#pragma once

#include <QPointer>

#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"

namespace sheets {

class pub_w_dw_find_quov : public rt::Response {
public:
    static constexpr std::string_view rt_class = "pub_w_dw_find_quov";
    pub_w_dw_find_quov();
    std::string_view ClassName() const override { return rt_class; }
    long open() override;

    // The list taken from Message.PowerObjectParm when the window opened.
    QPointer<rt::DataWindowControl> target;
};

}  // namespace sheets
