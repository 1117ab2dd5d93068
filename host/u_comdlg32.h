// The host's common-dialog object: the print dialog over a page range and a number of copies.
#pragma once

#include <initializer_list>

class QWidget;

class u_comdlg32 {
public:
    QWidget* hwndparent = nullptr;  // the dialog's owner (not owned)
    int minpage = 1;
    int maxpage = 1;
    int frompage = 1;  // set before, read after the dialog: the first page chosen
    int topage = 1;    // set before, read after the dialog: the last page chosen
    int copies = 1;    // read after the dialog
    long flags = 0;    // print-dialog flags; kDisablePrintToFile keeps the print-to-file box off

    static constexpr long kAllPages = 0;
    static constexpr long kDisablePrintToFile = 524288;

    static long of_bitor(std::initializer_list<long> values);

    // Shows the dialog through the dialog service; true when the user confirms, with frompage,
    // topage and copies holding the choice ("all pages" reads as minpage to maxpage).
    bool printdialog();
};
