/*
 * Opens an HTML help file in the desktop's default viewer. Each of the three nvo_winhelp calls
 * picks a host context and passes the file and an optional anchor to one shared routine, which
 * resolves the path, checks it and opens it. n_cst_help keeps its registered windows through
 * QPointer, so a destroyed window leaves a null entry instead of a dangling pointer.
 */
#include "host/nvo_winhelp.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "host/host_context.h"
#include "runtime/dw/render/qt_text.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/window.h"

namespace {

using rt::qs;

int open_help(host::Context& h, const rt::String& helpfile, const rt::String& keyword) {
    QString path = qs(helpfile);
    // A relative name is resolved against gvar.appdir; an absolute one is used as given.
    if (!path.isEmpty() && QFileInfo(path).isRelative())
        path = QDir(qs(h.gvar.appdir)).absoluteFilePath(path);
    // An empty name, a directory or a missing path stops here with the message box.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        h.app.dialogs().MessageBox(h.gvar.apptitle.str(), "找不到帮助文件：" + path.toStdString(),
                                   rt::Icon::Exclamation, rt::Buttons::OK, 1);
        return -1;
    }
    QUrl url = QUrl::fromLocalFile(path);
    // With an empty keyword the URL gets no fragment, so the viewer opens at the top of the file.
    if (!keyword.str().empty()) url.setFragment(qs(keyword));
    return QDesktopServices::openUrl(url) ? 1 : -1;
}

}  // namespace

int nvo_winhelp::helpkey(rt::Window* w, const rt::String& helpfile, const rt::String& keyword) {
    // Without a window, the current context supplies the title, folder and dialogs.
    return open_help(w ? host::Context::of(*w) : host::Context::current(), helpfile, keyword);
}

int nvo_winhelp::helpfinder(const rt::String& helpfile) {
    return open_help(host::Context::current(), helpfile, rt::String(""));
}

int nvo_winhelp::helpcontents(const rt::String& helpfile) {
    return open_help(host::Context::current(), helpfile, rt::String(""));
}

int n_cst_help::of_register(rt::Window* w) {
    if (!w) return -1;
    // A window already in the list is not added again, but the call still answers 1.
    if (!is_registered(w)) windows_.emplace_back(w);
    return 1;
}

bool n_cst_help::is_registered(const rt::Window* w) const {
    for (const QPointer<rt::Window>& p : windows_)
        if (p.data() == w) return true;
    return false;
}
