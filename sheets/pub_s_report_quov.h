// The report record: everything the report preview is told about a report when it opens. The
// maintenance and query sheets fill the fields they know and pass a copy as the preview's object
// parameter; the preview works on its own copy. A field nobody sets keeps the initial value of its
// type: an empty text, false, no object, no entries, the first day of 1900.
#pragma once

#include <QPointer>
#include <vector>

#include "runtime/ui/message.h"
#include "runtime/ui/window.h"
#include "runtime/value/datetime.h"
#include "runtime/value/value.h"

namespace rt {
class DataWindowControl;
}

struct pub_s_report_quov : rt::Structure {
    // "单据" (documents: rows of dw_2 copied, the three Modify texts kept, the host's print-only
    // switch honoured), "报表" (reports: may be retrieved again for the period), else a plain copy.
    rt::String rep_type{""};
    // The report's name: the preview's title is rep_name + "[打印预览]".
    rt::String rep_name{""};
    QPointer<rt::DataWindowControl> dw_1;  // the caller's header DataWindow (its height is read)
    QPointer<rt::DataWindowControl> dw_2;  // the DataWindow to print: its data object and rows
    QPointer<rt::DataWindowControl> dw_3;  // not used
    QPointer<rt::Window> pwin;             // the calling window; its title is read when printing
    rt::String filter_str{""};             // filter of the copied rows
    rt::String is_master_modi_str{""};     // master Modify text, kept for documents
    rt::String is_detail_modi_str{""};     // Modify text applied to the data part after composing
    rt::String is_detail_modi_str1{""};    // a second data-part Modify text, kept for documents
    rt::String sheetname{""};              // main name of the caller's column layout rows
    rt::String tempname{""};               // template name of those rows
    rt::String others{""};                 // further Modify text applied when the preview opens
    rt::Date idt_from;                     // the period for which a report is retrieved again
    rt::Date idt_to;
    bool ib_print_only = false;  // print at once and close without showing the preview
    // Objects the preview adds to or removes from the report, one entry each: "0" a heading text,
    // "1" or "2" a summary computed field, "3" remove the object; its column or object, its
    // expression and its band.
    std::vector<rt::String> is_cre_flag;
    std::vector<rt::String> is_cre_colname;
    std::vector<rt::String> is_cre_exp;
    std::vector<rt::String> is_group_name;
    bool ib_subtotalonly = false;
    rt::String is_create{""};   // Modify text applied before the objects above are added
    rt::String is_destroy{""};  // Modify text applied after them
    rt::String is_sheetno{""};  // document number of a host document
    rt::String is_transno{""};  // document type code of a host document
    bool is_notinsertrow = false;
    bool ib_nomessage = false;  // print-only: no print options asked first
    std::vector<rt::String> is_no;
    rt::String sort_str{""};
    rt::String branch_no{""};
    rt::String d_branch_no{""};
    rt::String is_sql{""};
    rt::String is_syntax{""};
};
