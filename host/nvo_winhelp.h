// Help services: the program's help is an HTML file (gvar.helpfile); a keyword is an anchor in it.
#pragma once

#include <QPointer>
#include <vector>

#include "runtime/value/value.h"

namespace rt {
class Window;
}

// Opens the help in the desktop's viewer. A relative help file is taken in the application folder
// (gvar.appdir). A help file that does not exist is reported in a message box titled
// gvar.apptitle; the calls then answer -1, else 1.
class nvo_winhelp {
public:
    virtual ~nvo_winhelp() = default;
    // The help at `keyword` (the anchor "#keyword"), for the window `w`.
    virtual int helpkey(rt::Window* w, const rt::String& helpfile, const rt::String& keyword);
    // The help's search page; the stand-in's help has none, so this opens the help itself.
    virtual int helpfinder(const rt::String& helpfile);
    // The help's first page.
    virtual int helpcontents(const rt::String& helpfile);
};

// The help service that windows register with. The stand-in only keeps the registered windows;
// their F1 handling opens the help through nvo_winhelp.
class n_cst_help {
public:
    // 1, or -1 for no window.
    int of_register(rt::Window* w);
    bool is_registered(const rt::Window* w) const;

private:
    std::vector<QPointer<rt::Window>> windows_;
};
