/*
 * Fills a print choice from the page fields, shows it through the host's dialog service and copies
 * the user's choice back into frompage, topage and copies.
 */
#include "host/u_comdlg32.h"

#include "host/host_context.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"

long u_comdlg32::of_bitor(std::initializer_list<long> values) {
    long r = 0;
    for (long v : values) r |= v;
    return r;
}

bool u_comdlg32::printdialog() {
    rt::PrintChoice choice;
    choice.min_page = minpage;
    choice.max_page = maxpage;
    choice.copies = copies > 0 ? copies : 1;
    // A range is offered only when it is valid and narrower than the whole document: frompage 2 to
    // topage 5 of pages 1 to 9 is a range, while 1 to 9 reads as all pages.
    choice.page_range = frompage > 0 && topage >= frompage && !(frompage == minpage && topage == maxpage);
    choice.from_page = choice.page_range ? frompage : minpage;
    choice.to_page = choice.page_range ? topage : maxpage;
    if (!host::Context::current().app.dialogs().PrintDialog(choice)) return false;
    if (choice.page_range && choice.from_page > 0) {
        frompage = choice.from_page;
        topage = choice.to_page;
    } else {
        frompage = minpage;
        topage = maxpage;
    }
    copies = choice.copies;
    return true;
}
