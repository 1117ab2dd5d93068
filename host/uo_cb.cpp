/*
 * Gives each command-button class its designed text, tag, font, height and pointer in its
 * constructor; the help button's click opens help through nvo_winhelp.
 */
#include "host/uo_cb.h"

#include "host/host_context.h"
#include "host/nvo_winhelp.h"

namespace {

// Sets only text and tag; font, height and pointer stay as uo_cb's constructor left them.
void design(uo_cb& b, const char* text, const char* tag) {
    b.Text = rt::String(text);
    b.Tag = rt::String(tag);
}

}  // namespace

uo_cb::uo_cb(rt::Container* parent, std::string name) : rt::CommandButton(parent, std::move(name)) {
    Height = 96;
    set_font(QStringLiteral("宋体"), -9, 400, rt::kGb2312);
    set_pointer("bitmap\\ok.ani");
}

uo_cb_ok::uo_cb_ok(rt::Container* parent, std::string name) : uo_cb(parent, std::move(name)) {
    design(*this, "确定(&O)", "确认当前的修改并返回");
}

uo_cb_cancel::uo_cb_cancel(rt::Container* parent, std::string name) : uo_cb(parent, std::move(name)) {
    design(*this, "取消(&C)", "取消当前的修改或输入");
    Cancel = true;
}

uo_cb_apply::uo_cb_apply(rt::Container* parent, std::string name) : uo_cb(parent, std::move(name)) {
    design(*this, "应用(&A)", "使当前的修改有效");
}

uo_cb_save::uo_cb_save(rt::Container* parent, std::string name) : uo_cb(parent, std::move(name)) {
    design(*this, "保存(&S)", "保存当前的修改");
}

uo_cb_del::uo_cb_del(rt::Container* parent, std::string name) : uo_cb(parent, std::move(name)) {
    design(*this, "删除(&D)", "删除当前选择的一条或多条信息");
}

uo_cb_setup::uo_cb_setup(rt::Container* parent, std::string name) : uo_cb(parent, std::move(name)) {
    design(*this, "设置(&T)", "设置和调整当前界面的有关信息");
}

uo_cb_formula::uo_cb_formula(rt::Container* parent, std::string name) : uo_cb(parent, std::move(name)) {
    design(*this, "公式(&F)", "编辑当前界面的有关信息");
}

uo_cb_help::uo_cb_help(rt::Container* parent, std::string name) : uo_cb(parent, std::move(name)) {
    design(*this, "帮助(&H)", "显示当前界面的帮助信息");
    // Replaces the pointer uo_cb's constructor set.
    set_pointer("bitmap\\help.ani");
}

long uo_cb_help::clicked() {
    rt::Window* w = parent_window();
    nvo_winhelp help;
    // A button outside a window reads as an empty keyword and so opens the contents.
    const rt::String keyword = w ? w->Tag : rt::String("");
    // The help file comes from the global variables reached through the button.
    if (keyword.str().empty())
        help.helpcontents(gvar(*this).helpfile);
    else
        help.helpkey(w, gvar(*this).helpfile, keyword);
    // Answers 0 whichever help was opened.
    return 0;
}
