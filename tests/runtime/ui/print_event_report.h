// A report control for print tests: its print events are written into a log ("printstart N",
// "printpage PAGE COPY", "printend N") and run the scripts a test gives them; printpage answers 1,
// leaving the page out, for the page `skip`.
#pragma once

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

}  // namespace rt::test
