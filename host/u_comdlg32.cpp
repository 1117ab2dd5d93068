#include "host/u_comdlg32.h"

#include <QPrinter>

#include "host/host_context.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"

long u_comdlg32::of_bitor(std::initializer_list<long> values) {
    long r = 0;
    for (long v : values) r |= v;
    return r;
}

bool u_comdlg32::printdialog() {
    QPrinter printer;
    printer.setCopyCount(copies > 0 ? copies : 1);
    if (frompage > 0 && topage >= frompage && !(frompage == minpage && topage == maxpage)) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(frompage, topage);
    }
    if (!host::Context::current().app.dialogs().PrintDialog(printer)) return false;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        frompage = printer.fromPage();
        topage = printer.toPage();
    } else {
        frompage = minpage;
        topage = maxpage;
    }
    copies = printer.copyCount();
    return true;
}
