// The host's DataWindow control class. Besides the plain control it keeps the list of its
// DataWindow's object names and offers a small number-entry aid for a column of the current row.
//
// Heirs and instance scripts extend buttonclicked after the class's own handling (which does
// nothing visible here and answers 0).
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"

class uo_dw : public rt::DataWindowControl {
public:
    static constexpr std::string_view rt_class = "uo_dw";
    uo_dw(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }

    // Loads the data object and lists its objects again.
    int SetDataObject(std::string_view name);
    long constructor() override;
    long buttonclicked(long row, long actionreturncode, const rt::DwObject& dwo) override;

    // The object names of the DataWindow in its object order: entries 1 to ii_obj_count of
    // is_objects (is_objects[0] is unused, as the host's arrays count from 1).
    int ii_obj_count = 0;
    std::vector<std::string> is_objects{""};
    // Lists the objects again (after a Modify that created or destroyed objects).
    void uf_list_objects();

    // The number-entry aid: a small dialog that asks for a number and writes it into `column` of
    // the current row. Answers 1 when a number was written, 0 when cancelled, -1 without a
    // current row or column.
    int uf_cal_reponse(const std::string& column);
};

class uo_cb_ok;
class uo_cb_cancel;
namespace rt {
class SingleLineEdit;
}

// The number-entry dialog of uo_dw::uf_cal_reponse.
class w_cal_reponse : public rt::Response {
public:
    static constexpr std::string_view rt_class = "w_cal_reponse";
    std::string_view ClassName() const override { return rt_class; }
    explicit w_cal_reponse(const std::string& start);

    // Takes the typed text when it is a number ("请输入数字" otherwise) and closes.
    void wf_ok();
    // The number taken; empty until OK took one.
    const std::string& answer() const { return answer_; }

    rt::SingleLineEdit* sle_value;
    uo_cb_ok* cb_ok;
    uo_cb_cancel* cb_cancel;

private:
    std::string answer_;
};
