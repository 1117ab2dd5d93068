// Host global settings (gvar): filled once by the launcher, read only for the module.
#pragma once

#include "host/pub_s_operinfo.h"
#include "runtime/value/value.h"

struct pub_u_global {
    rt::String apptitle;      // title of the host's message boxes
    rt::String appname;       // the application's name, title of some message boxes
    pub_s_operinfo operinfo;  // the signed-in operator
    rt::String initfile;      // full path of the host INI file (sections "app_env", "print_set")
    rt::String appdir;        // the application folder; made current again after an export
    rt::String helpfile;      // the program's help file (an HTML file or folder)
    rt::String customername;  // the customer company printed on reports
    rt::String customerlogo;  // path of the customer's logo picture
    rt::String datemask;      // display format of dates on reports
    rt::String numbermask;    // display format of quantities
    rt::String moneymask;     // display format of amounts
    bool gridline = true;     // lists show grid lines
    bool fullscreen = false;  // sheets take the full-screen form
};
