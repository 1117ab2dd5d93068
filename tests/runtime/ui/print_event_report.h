// A report control for print tests: its print events are written into a log ("printstart N",
// "printpage PAGE COPY", "printend N") and run the scripts a test gives them; printpage answers 1,
// leaving the page out, for the page `skip`. And the composite report most print tests print.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "runtime/ui/dw_control.h"
#include "ui_fixture.h"

namespace rt::test {

class PrintEventReport : public DataWindowControl {
public:
    explicit PrintEventReport(Container* parent, Log* log = nullptr)
        : DataWindowControl(parent, "dw_report"), log_(log) {}

    long skip = 0;
    std::function<void()> at_printstart;
    std::function<void(long page)> at_printpage;
    std::function<void()> at_printend;

    long printstart(long pagesmax) override {
        note("printstart " + std::to_string(pagesmax));
        if (at_printstart) at_printstart();
        return 0;
    }
    long printpage(long pagenumber, long copy) override {
        note("printpage " + std::to_string(pagenumber) + " " + std::to_string(copy));
        if (at_printpage) at_printpage(pagenumber);
        return pagenumber == skip ? 1 : 0;
    }
    long printend(long pagesprinted) override {
        note("printend " + std::to_string(pagesprinted));
        if (at_printend) at_printend();
        return 0;
    }

private:
    void note(std::string line) {
        if (log_) log_->push_back(std::move(line));
    }

    Log* log_;
};

// Makes `report` the composite print report (ctl_print_report) on `holder`, its nested report
// (`body`) holding 120 goods, whose rows flow over three pages.
inline void make_three_page_report(Container* holder, Log* log, PrintEventReport*& report,
                                   dw::DataWindow*& body) {
    report = new PrintEventReport(holder, log);
    ASSERT_EQ(report->SetDataObject("ctl_print_report"), 1);
    ASSERT_EQ(report->GetChild("rep_detail", body), 1);
    for (int i = 1; i <= 120; ++i) {
        const long r = body->InsertRow(0);
        body->SetItem(r, "item_no", Value("item-" + std::to_string(1000 + i)));
        body->SetItem(r, "item_name", Value("商品" + std::to_string(i)));
    }
    ASSERT_EQ(report->print_document().page_count(), 3);
}

}  // namespace rt::test
