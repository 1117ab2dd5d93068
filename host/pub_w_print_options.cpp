/*
 * Builds the print dialog, fills it from the report's print settings, gathers printer queues in
 * the background and turns OK into a Modify text on the report. open keeps the report reference,
 * shows its current choice, then asks the print server for queues; fill_queues later rebuilds the
 * printer list around whatever is chosen. wf_print checks the page range and the copies, asks for
 * a file when the PDF entry is chosen, and stores the choice in the public fields. It then writes
 * the choice to the report and closes with 1.
 */
#include "host/pub_w_print_options.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>
#include <vector>

#include "host/host_context.h"
#include "host/uo_cb.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/dw/layout/print_setup.h"
#include "runtime/print/print_server.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"

pub_w_print_options::pub_w_print_options() {
    Title = rt::String("打印");
    Width = 1500;
    Height = 860;
    Center = true;

    st_printer = new rt::StaticText(this, "st_printer");
    st_printer->Text = rt::String("打印机:");
    st_printer->place(60, 72, 300, 72);
    ddlb_printer = new rt::DropDownListBox(this, "ddlb_printer");
    ddlb_printer->place(380, 64, 1040, 88);
    ddlb_printer->AddItem(rt::String(kDefaultPrinter));
    ddlb_printer->AddItem(rt::String(kPdfFile));
    // Entry 1, the default printer, stays chosen until the report or the queue list says
    // otherwise.
    ddlb_printer->SelectItem(1);
    st_queues = new rt::StaticText(this, "st_queues");
    st_queues->Text = rt::String(kReadingQueues);
    st_queues->place(380, 160, 1040, 120);
    st_queues->setWordWrap(true);

    st_copies = new rt::StaticText(this, "st_copies");
    st_copies->Text = rt::String("份数:");
    st_copies->place(60, 304, 300, 72);
    em_copies = new rt::EditMask(this, "em_copies");
    em_copies->place(380, 296, 300, 88);
    em_copies->Mask = rt::String("###");
    em_copies->Spin = true;
    // The mask and the spin range keep copies within 1..999; wf_print still checks the parsed
    // value.
    em_copies->set_spin_range("1~999");
    em_copies->Text = rt::String("1");

    st_range = new rt::StaticText(this, "st_range");
    st_range->Text = rt::String("页码范围:");
    st_range->place(60, 436, 300, 72);
    sle_range = new rt::SingleLineEdit(this, "sle_range");
    sle_range->place(380, 428, 1040, 88);
    sle_range->setPlaceholderText(QStringLiteral("全部；或如 1-3,5"));

    cbx_collate = new rt::CheckBox(this, "cbx_collate");
    cbx_collate->Text = rt::String("逐份打印");
    cbx_collate->place(380, 520, 600, 72);
    cbx_collate->Checked = true;

    cb_ok = new uo_cb_ok(this, "cb_ok");
    cb_ok->place(840, 600, 265, 96);
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] { wf_print(); });
    cb_cancel = new uo_cb_cancel(this, "cb_cancel");
    cb_cancel->place(1150, 600, 265, 96);
    // Cancel answers 0 without setting answered_.
    cb_cancel->extend_event("clicked", [this] { rt::CloseWithReturn(this, 0.0); });
}

long pub_w_print_options::open() {
    // Kept as a reference and resolved through object<> wherever it is used, each time checked for
    // null.
    report_ = context().message().PowerObjectParm;
    show_report_choice();
    // The answer comes on a thread of the server's; it is handed to this window on the GUI thread,
    // and dropped when the window has closed meanwhile.
    rt::print_server::list_queues_async(
        [self = QPointer<pub_w_print_options>(this)](rt::print_server::QueueList queues) mutable {
            QCoreApplication* app = QCoreApplication::instance();
            // Without an application object there is no GUI thread to post to, so the list is
            // dropped.
            if (!app) return;
            QMetaObject::invokeMethod(
                app,
                [self = std::move(self), queues = std::move(queues)] {
                    if (self) self->fill_queues(queues);
                },
                Qt::QueuedConnection);
        });
    return 0;
}

void pub_w_print_options::show_report_choice() {
    const auto* report = report_.object<rt::DataWindowControl>();
    // A parameter that is no DataWindow control, or a control without a definition, leaves the
    // defaults set in the constructor.
    if (!report || report->definition().empty()) return;
    const rt::dw::PrintJob s = rt::dw::print_job(report->definition());
    const std::string& set = s.printer;
    if (!s.filename.empty()) {
        // A report printing to a file shows the PDF entry and keeps its file name as the starting
        // name of the save dialog.
        ddlb_printer->SelectItem(rt::String(kPdfFile));
        pdf_file = s.filename;
    } else if (!set.empty()) {
        // A printer the list does not hold (yet) is shown as chosen all the same.
        if (ddlb_printer->SelectItem(rt::String(set)) == 0) {
            ddlb_printer->InsertItem(rt::String(set), 2);
            ddlb_printer->SelectItem(2);
        }
    }
    em_copies->Text = rt::String(std::to_string(s.copies));
    sle_range->Text = rt::String(s.range);
    cbx_collate->Checked = s.collate;
}

void pub_w_print_options::fill_queues(const rt::print_server::QueueList& queues) {
    // Read before Reset so the choice survives the rebuild of the list.
    const std::string chosen = ddlb_printer->Text().str();
    std::vector<std::string> names = queues.names;
    // Example: with "P1" chosen and the server naming only "P2", the list becomes default, P2, P1,
    // PDF, and P1 stays selected.
    if (chosen != kDefaultPrinter && chosen != kPdfFile && !chosen.empty() &&
        std::find(names.begin(), names.end(), chosen) == names.end())
        names.push_back(chosen);
    ddlb_printer->Reset();
    ddlb_printer->AddItem(rt::String(kDefaultPrinter));
    for (const std::string& name : names) ddlb_printer->AddItem(rt::String(name));
    ddlb_printer->AddItem(rt::String(kPdfFile));
    // An empty choice, or one no entry holds, falls back to entry 1, the default printer.
    if (ddlb_printer->SelectItem(rt::String(chosen)) == 0) ddlb_printer->SelectItem(1);
    // On success the waiting text is cleared; otherwise it reads kNoQueues followed by the
    // server's failure text.
    st_queues->Text = rt::String(queues.fault == rt::print_server::Fault::None ? std::string()
                                                                               : kNoQueues + queues.failure);
}

long pub_w_print_options::closequery() {
    if (!answered_) context().message().DoubleParm = 0;
    return 0;
}

bool pub_w_print_options::valid_page_range(const std::string& range) {
    size_t i = 0;
    auto skip_blanks = [&] {
        while (i < range.size() && range[i] == ' ') ++i;
    };
    auto number = [&](long& n) {
        skip_blanks();
        const size_t start = i;
        n = 0;
        // At most six digits are read per number; a seventh digit is left unread, the next check
        // finds no comma there, and the range fails.
        while (i < range.size() && std::isdigit(static_cast<unsigned char>(range[i])) && i - start < 6)
            n = n * 10 + (range[i++] - '0');
        skip_blanks();
        // A number needs at least one digit and must be 1 or more, so "0" fails.
        return i > start && n >= 1;
    };
    skip_blanks();
    // Empty or blank text means all pages.
    if (i == range.size()) return true;
    // Trace of "1-3, 5": 1, then '-', then 3; the blank after the comma is skipped inside number;
    // 5 ends the text, so the answer is true. "3-1" fails on to < from, and "1," fails because no
    // number follows the comma.
    for (;;) {
        long from = 0, to = 0;
        if (!number(from)) return false;
        if (i < range.size() && range[i] == '-') {
            ++i;
            if (!number(to) || to < from) return false;
        }
        if (i == range.size()) return true;
        if (range[i] != ',') return false;
        ++i;
    }
}

void pub_w_print_options::wf_print() {
    host::Context& h = host::Context::of(*this);
    const std::string range = sle_range->Text().str();
    if (!valid_page_range(range)) {
        h.app.dialogs().MessageBox(h.gvar.apptitle.str(), "页码范围不正确，请输入如 1-3,5 的页码！",
                                   rt::Icon::Exclamation, rt::Buttons::OK, 1);
        return;
    }
    // atoi gives 0 for empty or non-numeric text, which the check below refuses.
    const int n = std::atoi(em_copies->Text().str().c_str());
    if (n < 1) {
        h.app.dialogs().MessageBox(h.gvar.apptitle.str(), "打印份数至少为 1！", rt::Icon::Exclamation,
                                   rt::Buttons::OK, 1);
        return;
    }
    const std::string chosen = ddlb_printer->Text().str();
    std::string file;
    if (chosen == kPdfFile) {
        const auto choice = h.app.dialogs().GetFileSaveName("打印到 PDF 文件", "PDF 文件 (*.pdf),*.pdf",
                                                            pdf_file.empty() ? "report.pdf" : pdf_file);
        if (!choice) return;  // no file chosen: the window stays open
        file = choice->path;
    }
    copies = n;
    page_range = range;
    collate = cbx_collate->Checked();
    // The default printer and the PDF entry both set no printer name; the PDF entry is told apart
    // by its file name instead.
    printer = chosen == kDefaultPrinter || chosen == kPdfFile ? std::string() : chosen;
    // For every entry but PDF this empties the file, so the report no longer prints to a file
    // chosen earlier.
    pdf_file = file;
    // The report prints what was chosen here: values go into the Modify text escaped.
    if (auto* report = report_.object<rt::DataWindowControl>()) {
        // The default printer is asked for by no name, so that a printer chosen in an earlier
        // print does not stay.
        std::string modify = "DataWindow.Printer='" + rt::dw::escape_text(printer) + "' ";
        modify += "DataWindow.Print.Filename='" + rt::dw::escape_text(pdf_file) + "' ";
        // Copies and collation are written unquoted: a number and yes/no need no escaping.
        modify += "DataWindow.Print.Copies=" + std::to_string(copies) + " ";
        modify += "DataWindow.Print.Page.Range='" + rt::dw::escape_text(page_range) + "' ";
        modify += std::string("DataWindow.Print.Collate=") + (collate ? "yes" : "no");
        report->Modify(modify);
    }
    // Set before closing so closequery leaves DoubleParm at the 1 given here.
    answered_ = true;
    rt::CloseWithReturn(this, 1.0);
}
