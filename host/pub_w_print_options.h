// The host's print options: printer (or a PDF file), number of copies, page range and collation for
// a report. Opened modally with the report's DataWindow control as its object parameter, it shows
// what the report will print (its printer, or the PDF entry for a report printing to a file, its
// copies, range and collation); OK sets the choice on that report, which prints it. It always
// answers in Message.DoubleParm: 1 when the user chose to print, 0 otherwise (Cancel, Esc,
// closing), so an earlier answer never reads as a request to print.
//
// It opens at once: the print server's queues are asked for in the background and join the list
// when the server answers (st_queues says they are being read, or why there are none), between the
// default printer and the PDF entry, which can be chosen meanwhile.
#pragma once

#include <string>

#include "runtime/print/print_server.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

class uo_cb_ok;
class uo_cb_cancel;
namespace rt {
class CheckBox;
class DropDownListBox;
class EditMask;
class SingleLineEdit;
class StaticText;
}  // namespace rt

class pub_w_print_options : public rt::Response {
public:
    static constexpr std::string_view rt_class = "pub_w_print_options";
    std::string_view ClassName() const override { return rt_class; }

    pub_w_print_options();
    long open() override;
    long closequery() override;

    // Checks the choice; closes with 1 when it is sound, else says what is wrong and stays open.
    void wf_print();

    // "" (all pages) or pages and ranges separated by commas: "1-3,5". Answers whether `range` is
    // one of these, with every range ascending and every page at least 1.
    static bool valid_page_range(const std::string& range);

    // The printer list's entry that prints to a PDF file (asked for on OK).
    static constexpr const char* kPdfFile = "PDF 文件";
    // The first entry: the default printer.
    static constexpr const char* kDefaultPrinter = "默认打印机";
    // What st_queues says while the server is asked, and before its reason when it gave no list.
    static constexpr const char* kReadingQueues = "正在读取打印机列表…";
    static constexpr const char* kNoQueues = "无法读取打印机列表：";

    // Puts the queues the server named in the list (the printer chosen stays chosen, also one the
    // server does not name), or says why there are none.
    void fill_queues(const rt::print_server::QueueList& queues);

    // The choice of the last OK, also set on the report.
    std::string printer;   // "" for the default printer
    std::string pdf_file;  // the file chosen for the PDF entry
    int copies = 1;
    std::string page_range;
    bool collate = true;

    rt::StaticText* st_printer;
    rt::DropDownListBox* ddlb_printer;
    rt::StaticText* st_queues;
    rt::StaticText* st_copies;
    rt::EditMask* em_copies;
    rt::StaticText* st_range;
    rt::SingleLineEdit* sle_range;
    rt::CheckBox* cbx_collate;
    uo_cb_ok* cb_ok;
    uo_cb_cancel* cb_cancel;

private:
    // Shows what the report will print.
    void show_report_choice();

    rt::PowerObjectRef report_;
    bool answered_ = false;
};
