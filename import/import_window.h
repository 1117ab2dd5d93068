// The import window's design and scripts, shared by the window classes w_interface_quov (with its
// edition heirs) and w_interface_quov_std_1: three tab pages (goods, suppliers, purchase
// receipts), each with its radio buttons of import modes and a button "导入" that calls the
// page's import function of the actual class with the checked mode and the page's host table.
//
// What an import does (import_window.cpp): it checks the mode and the user's input, shows the
// host's progress display and a busy pointer with the window disabled while its statements run,
// runs the edition's DELETE and INSERT … SELECT in one transaction on sqlca, commits or rolls
// back, writes the "new" flag to pavrix.INI in the current directory, and only then tells the
// outcome in a message box titled "提示" ("提示1" after a failed DELETE), followed by one that says
// why when the flag could not be written.
#pragma once

#include <QPlainTextEdit>
#include <string>
#include <string_view>

#include "runtime/ui/controls.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "runtime/value/value.h"

namespace rt {
class Transaction;
}

namespace import_quov {

class Edition;

// A multi-line text edit control.
class MultiLineEdit : public QPlainTextEdit, public rt::Control {
public:
    static constexpr std::string_view rt_class = "multilineedit";
    MultiLineEdit(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};

// The goods class picker: one row whose as_cls_no is chosen from the host's classes by name.
class ClassPicker : public rt::DataWindowControl {
public:
    using rt::DataWindowControl::DataWindowControl;
    // Bound to sqlca, emptied and given its one empty row.
    long constructor() override;
};

class import_window : public rt::Window {
public:
    import_window();

    // The import functions, replaced by each edition's class. as_type is the mode, as_table the
    // host table the page's button names.
    virtual void wf_import_iteminfo(const rt::String& as_type, const rt::String& as_table) = 0;
    virtual void wf_import_supcustinfo(const rt::String& as_type, const rt::String& as_table) = 0;
    virtual void wf_import_purchase(const rt::String& as_type, const rt::String& as_table) = 0;

    // Controls in creation order; owned by the window.
    rt::TabControl* tab_1;
    MultiLineEdit* mle_1;
    // Goods page.
    rt::TabPage* tabpage_1;
    rt::GroupBox* gb_1;
    rt::RadioButton* rb_new_b;
    rt::RadioButton* rb_all_b;
    rt::RadioButton* rb_cls_b;
    ClassPicker* dw_1;
    rt::CommandButton* cb_2;
    // Suppliers page.
    rt::TabPage* tabpage_2;
    rt::GroupBox* gb_2;
    rt::RadioButton* rb_new_s;
    rt::RadioButton* rb_all_s;
    rt::CommandButton* cb_3;
    // Purchase receipts page.
    rt::TabPage* tabpage_3;
    rt::GroupBox* gb_3;
    rt::RadioButton* rb_new_i;
    rt::RadioButton* rb_all_i;
    rt::RadioButton* rb_choose_i;
    rt::EditMask* em_1;  // first day of the range
    rt::StaticText* st_1;
    rt::EditMask* em_2;  // last day of the range
    rt::CommandButton* cb_4;

protected:
    long open() override;

    // The three imports with one edition's statements.
    void import_goods(const Edition& edition, const rt::String& as_type, const rt::String& as_table);
    void import_suppliers(const Edition& edition, const rt::String& as_type, const rt::String& as_table);
    void import_receipts(const Edition& edition, const rt::String& as_type, const rt::String& as_table);

private:
    struct Run;
    void run(const Run& r);
    // "\n" and the run's clash label with the codes the failed INSERT would write twice (a few,
    // then "等"); "" when none is found.
    static std::string clashing_codes(rt::Transaction& t, const Run& r);
    // The class code the picker holds (its pending edit accepted); "" when none is picked.
    std::string picked_class();
};

}  // namespace import_quov
