// The host's print options: printer (or a PDF file), number of copies, page range and collation for
// a report. Opened modally with the report's DataWindow control as its object parameter; OK sets
// the choice on that report, which prints it. It always answers in
// Message.DoubleParm: 1 when the user chose to print, 0 otherwise (Cancel, Esc, closing), so an
// earlier answer never reads as a request to print.
#pragma once

#include <string>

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

    // The choice of the last OK, also set on the report.
    std::string printer;   // "" for the default printer
    std::string pdf_file;  // the file chosen for the PDF entry
    int copies = 1;
    std::string page_range;
    bool collate = true;

    rt::StaticText* st_printer;
    rt::DropDownListBox* ddlb_printer;
    rt::StaticText* st_copies;
    rt::EditMask* em_copies;
    rt::StaticText* st_range;
    rt::SingleLineEdit* sle_range;
    rt::CheckBox* cbx_collate;
    uo_cb_ok* cb_ok;
    uo_cb_cancel* cb_cancel;

private:
    rt::PowerObjectRef report_;
    bool answered_ = false;
};
