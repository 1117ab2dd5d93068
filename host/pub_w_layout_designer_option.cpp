/*
 * Builds a property dialog of eight label-and-edit rows and copies the designer's selected-object
 * record into it and back. open takes the designer from PowerObjectParm and shows the object name
 * and the eight texts; wf_ok writes the edits back and calls wf_set_property. kLabels, field() and
 * the edit arrays share one index order, so index i labels, shows and stores the same property.
 */
#include "host/pub_w_layout_designer_option.h"

#include <QObject>

#include "host/uo_cb.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/open.h"

namespace {

constexpr const char* kLabels[pub_w_layout_designer_option::kFields] = {
    "边框：", "X：", "Y：", "宽度：", "高度：", "字体：", "字号：", "颜色："};

// Maps index 0..kFields-1 to the record's member in the kLabels order; the array is built on each
// call because it points into the record it is given.
std::string* field(pub_s_dwobject& o, int i) {
    std::string* fields[pub_w_layout_designer_option::kFields] = {
        &o.border, &o.x, &o.y, &o.width, &o.height, &o.fontname, &o.fontsize, &o.color};
    return fields[i];
}

}  // namespace

pub_w_layout_designer_option::pub_w_layout_designer_option() {
    Title = rt::String("属性");
    Width = 1280;
    Height = 1160;
    Center = true;
    st_object = new rt::StaticText(this, "st_object");
    st_object->place(40, 24, 1180, 64);
    st_object->set_font(QStringLiteral("宋体"), -9, 700, rt::kGb2312);
    for (int i = 0; i < kFields; ++i) {
        // Rows are 100 units apart, starting at 104: row 0 is at 104 and row 7 at 804, above the
        // buttons at 930.
        const long y = 104 + i * 100;
        st_labels[i] = new rt::StaticText(this, "st_" + std::to_string(i + 1));
        // The label sits 8 units lower than its edit so it lines up with the edit's text.
        st_labels[i]->place(40, y + 8, 260, 64);
        st_labels[i]->Text = rt::String(kLabels[i]);
        st_labels[i]->set_font(QStringLiteral("宋体"), -9, 400, rt::kGb2312);
        sle_fields[i] = new rt::SingleLineEdit(this, "sle_" + std::to_string(i + 1));
        sle_fields[i]->place(310, y, 900, 80);
        sle_fields[i]->set_font(QStringLiteral("宋体"), -9, 400, rt::kGb2312);
    }
    cb_ok = new uo_cb_ok(this, "cb_ok");
    cb_ok->place(640, 930, 265, 96);
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] { wf_ok(); });
    cb_cancel = new uo_cb_cancel(this, "cb_cancel");
    cb_cancel->place(945, 930, 265, 96);
    cb_cancel->extend_event("clicked", [this] { rt::Close(this); });
}

long pub_w_layout_designer_option::open() {
    // The base open runs before the parameter is read.
    rt::Response::open();
    target_ = rt::message().PowerObjectParm.object<layout_designer_target>();
    // Without a target there is nothing to show or write back, so the window closes at once.
    if (!target_) {
        // Nothing to edit: opened without a designer.
        rt::Close(this);
        return 0;
    }
    pub_s_dwobject& o = target_->option_object();
    st_object->Text = rt::String(o.objectname);
    for (int i = 0; i < kFields; ++i) sle_fields[i]->Text = rt::String(*field(o, i));
    return 0;
}

void pub_w_layout_designer_option::wf_ok() {
    if (target_) {
        pub_s_dwobject& o = target_->option_object();
        for (int i = 0; i < kFields; ++i) {
            const rt::String text = sle_fields[i]->Text();
            *field(o, i) = text.is_null() ? std::string() : text.str();
        }
        // The whole record is written before the designer applies it.
        target_->wf_set_property();
    }
    rt::Close(this);
}
