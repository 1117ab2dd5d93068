// The record of one report object a layout editor works on: the object's look as Describe
// answered it (kept as text, written back the same way), its name and the pane that holds it.
#pragma once

#include <QPointer>
#include <string>

#include "runtime/ui/dw_control.h"

struct pub_s_dwobject {
    std::string border;
    std::string x;
    std::string y;
    std::string width;
    std::string height;
    std::string fontname;
    std::string fontsize;
    std::string color;
    std::string objectname;
    // Not owned; empty until an object is recorded, and again once the pane is gone.
    QPointer<rt::DataWindowControl> dw_control;
};
