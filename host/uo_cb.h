// The host's command-button classes. Each gives its buttons the designed values (text, tag, font
// 宋体 9 points GB2312, height 96 layout units, the mouse pointer) and a click handling of its own.
//
// The class's own handling runs first: a button derived from one of these classes either extends
// the event on its instance (`cb_1->extend_event("clicked", …)`, which runs after the class's
// handler) or overrides clicked() and calls the class's clicked() at its top.
#pragma once

#include "runtime/ui/controls.h"

class uo_cb : public rt::CommandButton {
public:
    static constexpr std::string_view rt_class = "uo_cb";
    uo_cb(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};

class uo_cb_ok : public uo_cb {
public:
    static constexpr std::string_view rt_class = "uo_cb_ok";
    uo_cb_ok(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};

// The window's cancel button: Esc clicks it.
class uo_cb_cancel : public uo_cb {
public:
    static constexpr std::string_view rt_class = "uo_cb_cancel";
    uo_cb_cancel(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};

class uo_cb_apply : public uo_cb {
public:
    static constexpr std::string_view rt_class = "uo_cb_apply";
    uo_cb_apply(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};

class uo_cb_save : public uo_cb {
public:
    static constexpr std::string_view rt_class = "uo_cb_save";
    uo_cb_save(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};

class uo_cb_del : public uo_cb {
public:
    static constexpr std::string_view rt_class = "uo_cb_del";
    uo_cb_del(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};

class uo_cb_setup : public uo_cb {
public:
    static constexpr std::string_view rt_class = "uo_cb_setup";
    uo_cb_setup(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};

class uo_cb_formula : public uo_cb {
public:
    static constexpr std::string_view rt_class = "uo_cb_formula";
    uo_cb_formula(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};

// Opens the program's help at the keyword of the window it is on (the window's Tag; the contents
// when the Tag is empty).
class uo_cb_help : public uo_cb {
public:
    static constexpr std::string_view rt_class = "uo_cb_help";
    uo_cb_help(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    long clicked() override;
};
