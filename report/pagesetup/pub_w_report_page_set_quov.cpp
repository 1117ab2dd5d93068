/*
 * Builds and runs the report page set-up dialog: three tab pages (general, page and paper, header
 * and footer) whose controls are filled either from the report's settings line stored in the
 * host's INI file or, when no line is stored, from the preview's report itself.
 * open_page_set_dialog opens the dialog with the preview as its parameter; open then wf_init picks
 * up that preview, loads the controls and posts ue_postopen, which selects the grid and border
 * entries from the report and fills the hidden page bar. OK and Apply rebuild the whole line from
 * the controls; the preview applies it and the file stores it under the preview's title, so each
 * titled report keeps its own set-up. The two "设为缺省" buttons write [app_env] defaults instead: the
 * paper one also sets the page size at once, and the header one stores footer and logo switches.
 */
#include "report/pagesetup/pub_w_report_page_set_quov.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "framework/report_settings_line.h"
#include "host/host_context.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/dw/expr/modify_values.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"

namespace pagesetup {
namespace {

using framework::ReportSettingsLine;
using Item = ReportSettingsLine::Item;

// Shifting by 16 puts 255 in the third byte, the blue part of the colour number.
constexpr long kBlue = 255L << 16;  // red 0, green 0, blue 255 as a colour number

// A null string reads as a reference to one static empty string, so callers can hold the result
// without a temporary going away.
const std::string& str_of(const rt::String& s) {
    static const std::string empty;
    return s.is_null() ? empty : s.str();
}

// A whole number written in decimal digits (a sign allowed), after the blanks around it; nullopt
// for an empty text or any other character, so that nothing but a number reaches a Modify.
std::optional<long> whole(const std::string& s) {
    // Blanks on both sides are dropped before the check, so " 12 " gives 12.
    const std::string t(rt::trim(s, " "));
    // The check on nine characters keeps std::stol inside the range of long, which it would
    // otherwise throw on: "123456789" passes, "1234567890" gives nullopt.
    if (!rt::dw::is_whole_number(rt::String(t)) || t.size() > 9) return std::nullopt;
    return std::stol(t);
}

// A number with an optional fraction ("297", "297.5"); nullopt for anything else.
std::optional<double> decimal(const std::string& s) {
    // Unlike whole, no sign is accepted: "-3" gives nullopt here, as does ".".
    const std::string t(rt::trim(s, " "));
    // More than 15 characters is refused before any parsing.
    if (t.empty() || t.size() > 15) return std::nullopt;
    bool digit = false, point = false;
    for (char c : t) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    // A lone "." sets point but not digit and is refused here.
    if (!digit) return std::nullopt;
    return std::stod(t);
}

// The text form of a number for the INI file: no trailing zeros after the point.
std::string number_text(double v) {
    // std::to_string always writes six decimals, so the zeros are cut afterwards: 297.5 gives
    // "297.500000", then "297.5"; 297.0 gives "297.000000", then "297.", then "297".
    std::string s = std::to_string(v);
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        // The point itself goes only when nothing follows it, leaving a whole number without a
        // trailing point.
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// Every control made in this file gets the same font, size and character set through this call.
void use_font(rt::Control* c) {
    c->set_font(QStringLiteral("宋体"), -9, 400, rt::kGb2312);
}

// Each control is created on its parent under the given name, placed at x, y with width w and
// height h, and given the shared font.
template <class C>
C* make(rt::Container* parent, const char* name, long x, long y, long w, long h) {
    auto* c = new C(parent, name);
    c->place(x, y, w, h);
    use_font(c);
    return c;
}

rt::StaticText* label(rt::Container* parent, const char* name, const char* caption, long x, long y, long w,
                      long h) {
    auto* t = make<rt::StaticText>(parent, name, x, y, w, h);
    t->Text = caption;
    return t;
}

// The text of every edit mask is centred.
rt::EditMask* edit_mask(rt::Container* parent, const char* name, const char* mask, long x, long y, long w,
                        long h) {
    auto* em = make<rt::EditMask>(parent, name, x, y, w, h);
    em->Mask = mask;
    em->setAlignment(Qt::AlignCenter);
    return em;
}

// The range is the text form "low~high" that the spin box accepts, for example "10~400" with a
// step of 10 for the zoom.
void spin(rt::EditMask* em, const char* range, double step) {
    em->Spin = true;
    em->set_spin_range(range);
    em->SpinIncrement = step;
}

// All three pages share the same picture, blue tab text and the same place inside the tab control.
void page_look(rt::TabPage* p, const char* caption) {
    p->Text = caption;
    p->PictureName = "ArrangeTables!";
    p->TabTextColor = kBlue;
    p->place(18, 112, 1815, 840);
}

// Controls that are neither a check box nor a radio button count as unchecked.
bool checked(const rt::Control* c) {
    if (auto* cb = dynamic_cast<const rt::CheckBox*>(c)) return cb->Checked();
    if (auto* rb = dynamic_cast<const rt::RadioButton*>(c)) return rb->Checked();
    return false;
}

// Flags are written in lower case; is_true reads them back in any case.
rt::String flag(bool b) {
    return rt::String(b ? "true" : "false");
}

// Flags on the line compare without regard to case: TRUE and True check the box.
bool is_true(const rt::String& v) {
    return rt::ascii_iequal(str_of(v), "true");
}

// The settings file of the host context of a window, or of the window a control is on.
template <class OnWindow>
rt::String ini_file(const OnWindow& window_or_control) {
    return gvar(window_or_control).initfile;
}

// Tells the user over the dialog that `what` is not in the settings file, and why (another program
// that held the file past the wait, a file that cannot be written): a setting lost without a word
// would only be missed at the next print.
void tell_not_saved(rt::Window& dialog, const std::string& what, const rt::ProfileSaved& saved) {
    // The message carries the dialog's application title and adds the reason the save reported.
    dialog.context().dialogs().MessageBox(
        str_of(gvar(dialog).apptitle),
        rt::with_reason(what + "没有保存到文件“" + str_of(ini_file(dialog)) + "”", saved.reason),
        rt::Icon::Exclamation, rt::Buttons::OK);
}

}  // namespace

// Each entry begins with its paper code, then blanks, then the description; the code is what
// wf_save stores (its first three characters) and load_line gets back. Entry 256 is the custom
// size that enables the length and width boxes. The list is built once and shared.
const std::vector<std::string>& paper_items() {
    static const std::vector<std::string> items = {
        "0   系统默认",
        "1   窄行打印纸 (8 1/2 x 11 英寸)",
        "2   小号信纸 8 1/2 x 11 英寸",
        "3   小报 11 x 17 英寸",
        "4   分类账 17 x 11 英寸",
        "5   宽行打印纸 (8 1/2 x 14 英寸)",
        "6   结算单 5 1/2 x 8 1/2 英寸",
        "7   行政文书纸 7 1/4 x 10 1/2 英寸",
        "8   A3 297 x 420 毫米",
        "9   A4 210 x 297 毫米",
        "10  A4 小号 210 x 297 毫米",
        "11  A5 148 x 210 毫米",
        "12  B4 250 x 354 毫米",
        "13  B5 182 x 257 毫米",
        "14  对开纸 8 1/2 x 13 英寸",
        "15  四开纸 215 x 275 毫米",
        "16  10 x 14 英寸",
        "17  11 x 17 英寸",
        "18  便笺 8 1/2 x 11 英寸",
        "19  9 号信封 3 7/8 x 8 7/8 英寸",
        "20  10 号信封 4 1/8 x 9 1/2 英寸",
        "21  11 号信封 4 1/2 x 10 3/8 英寸",
        "22  12 号信封 4 3/4 x 11 英寸",
        "23  14 号信封 5 x 11 1/2 英寸",
        "24  C 型纸",
        "25  D 型纸",
        "26  E 型纸",
        "27  DL 信封 110 x 220 毫米",
        "28  C5 信封 162 x 229 毫米",
        "29  C3 信封 324 x 458 毫米",
        "30  C4 信封 229 x 324 毫米",
        "31  C6 信封 114 x 162 毫米",
        "32  C65 信封 114 x 229 毫米",
        "33  B4 信封 250 x 353 毫米",
        "34  B5 信封 176 x 250 毫米",
        "35  B6 信封 176 x 125 毫米",
        "36  信封 110 x 230 毫米",
        "37  君主信封 3 7/8 x 7 1/2 英寸",
        "38  6 3/4 信封 3 5/8 x 6 1/2 英寸",
        "39  美国标准复写纸 14 7/8 x 11 英寸",
        "40  德国标准复写纸 8 1/2 x 12 英寸",
        "41  德国法律复写纸 8 1/2 x 13 英寸",
        "256 自定义大小纸张",
    };
    return items;
}

// ---- general page -------------------------------------------------------------------------------

tabpage_general_t::tabpage_general_t(rt::TabControl* tab) : rt::TabPage(tab, "tabpage_general") {
    // The grid list holds four entries in this order; a grid code n picks entry n+1, as load_line
    // and ue_postopen do.
    page_look(this, "一般设置");
    gb_3 = make<rt::GroupBox>(this, "gb_3", 55, 28, 1115, 720);
    gb_3->Text = "页面";
    st_15 = label(this, "st_15", "网格：", 96, 108, 169, 76);
    ddlb_grid = make<rt::DropDownListBox>(this, "ddlb_grid", 288, 108, 562, 76);
    for (const char* t : {"显示和打印都有", "显示和打印都没有", "只有显示有", "只有打印有"})
        ddlb_grid->AddItem(t);
    st_17 = label(this, "st_17", "边框：", 96, 212, 178, 76);
    ddplb_border = make<rt::DropDownPictureListBox>(this, "ddplb_border", 288, 204, 562, 76);
    // Each pair is a caption and its picture name; pictures are added first so the n-th item can
    // name picture n.
    const char* borders[][2] = {{"无边框", "BorderNone!"},      {"阴影", "BorderShadowBox!"},
                                {"边框", "BorderBox!"},         {"可变大小", "BorderResize!"},
                                {"下划线", "BorderUnderline!"}, {"下凹", "Border3DLowered!"},
                                {"上凸", "Border3DRaised!"}};
    int picture = 0;
    for (const auto& b : borders) ddplb_border->AddPicture(b[1]);
    // ++picture numbers the pictures from 1, in the same order they were added.
    for (const auto& b : borders) ddplb_border->AddItem(b[0], ++picture);
    st_11 = label(this, "st_11", "行间距:", 96, 332, 233, 76);
    em_rowsize = edit_mask(this, "em_rowsize", "#####", 288, 316, 311, 76);
    // Row height is kept between 68 and 168 in system units, one unit per spin.
    spin(em_rowsize, "68~168", 1);
    st_12 = label(this, "st_12", "系统单位", 622, 332, 238, 76);
    st_16 = label(this, "st_16", "显示比例：         %", 96, 436, 581, 76);
    em_zoom = edit_mask(this, "em_zoom", "###", 370, 428, 233, 76);
    spin(em_zoom, "10~400", 10);
    em_zoom->AutoSkip = true;
    st_18 = label(this, "st_18", "打印栏数：", 96, 528, 288, 76);
    // A one-digit mask with a range of 1 to 4, starting at 1.
    em_columns = edit_mask(this, "em_columns", "#", 370, 524, 233, 76);
    spin(em_columns, "1~4", 1);
    em_columns->AutoSkip = true;
    em_columns->Text = "1";
    cbx_1 = make<rt::CheckBox>(this, "cbx_1", 96, 620, 306, 76);
    cbx_1->Text = "显示行号";
    cbx_title = make<rt::CheckBox>(this, "cbx_title", 677, 624, 453, 76);
    cbx_title->Text = "不用打标题(&T)";
    // Tab runs grid, columns, zoom, border, row height; labels and check boxes are passed by.
    gb_3->TabOrder = 20;
    ddlb_grid->TabOrder = 30;
    ddplb_border->TabOrder = 50;
    em_rowsize->TabOrder = 60;
    em_zoom->TabOrder = 40;
    em_columns->TabOrder = 30;
    // A TabOrder of 0 takes the control out of the Tab sequence.
    for (rt::Control* c :
         std::initializer_list<rt::Control*>{st_15, st_17, st_11, st_12, st_16, st_18, cbx_1, cbx_title})
        c->TabOrder = 0;
}

// ---- page and paper -----------------------------------------------------------------------------

ddlb_page_zise_t::ddlb_page_zise_t(rt::Container* parent, tabpage_page_t* page)
    : rt::DropDownListBox(parent, "ddlb_page_zise"), page_(page) {
    // Lets the list find its entry from the start of a text, as when a stored paper code such as
    // "9" is put in.
    select_by_prefix = true;
}

long ddlb_page_zise_t::selectionchanged(int) {
    // Text is the entry now shown, with its code in front.
    const rt::String shown = Text();
    const std::string t = str_of(shown);
    // A null text or the "0" entry (system default) shows no size.
    if (shown.is_null() || t.starts_with("0")) {
        page_->st_size->Text = "";
    } else if (const auto open = t.find('('); open != std::string::npos && t.size() > open + 1) {
        // The size between the brackets: after the first "(", before the closing last character.
        page_->st_size->Text = rt::String(t.substr(open + 1, t.size() - open - 2));
    } else if (t.size() > 4) {
        // Without brackets, the first four characters (code and blanks) are dropped: "9   A4 210 x
        // 297 毫米" shows "A4 210 x 297 毫米".
        page_->st_size->Text =
            rt::String(std::string(rt::trim(t.substr(4), " ")));  // the description after the code
    }
    // Only the custom entry enables the length and width boxes; every other choice disables them,
    // whatever they hold.
    const bool custom = !shown.is_null() && rt::trim(t, " ") == kCustomPaperItem;
    page_->em_long->Enabled = custom;
    page_->em_width->Enabled = custom;
    return 0;
}

cb_setup_t::cb_setup_t(rt::Container* parent, tabpage_page_t* page)
    : rt::CommandButton(parent, "cb_setup"), page_(page) {}

long cb_setup_t::clicked() {
    // The choice is written to the file first and read back from it, so the size set below is the
    // one the file keeps.
    const rt::String file = ini_file(*this);
    // The size boxes hold millimetres; an empty or unreadable box counts as 0.
    const double width = decimal(str_of(page_->em_width->Text())).value_or(0);
    const double length = decimal(str_of(page_->em_long->Text())).value_or(0);
    // All three keys go in one write, so a failure leaves no half-written default.
    const rt::ProfileSaved saved =
        rt::SetProfileStrings(file, {
                                        {"app_env", "print_type", page_->ddlb_page_zise->Text()},
                                        {"app_env", "page_long", rt::String(number_text(length))},
                                        {"app_env", "page_width", rt::String(number_text(width))},
                                    });
    if (!saved.ok()) {
        // The paper is set from what the file keeps: from none, not at all.
        tell_not_saved(*parent_window(), "缺省纸张", saved);
        return 0;
    }

    // Reading print_type again rather than using the list's text means the page size is set only
    // from what the file now holds.
    const std::string chosen =
        std::string(rt::trim(str_of(rt::ProfileString(file, "app_env", "print_type", "")), " "));
    // The value is rounded to a whole number after scaling: "297.5" millimetres with a scale of 10
    // gives 2975.
    auto tenths = [](const rt::String& v, double scale) {
        return static_cast<int>(std::lround(decimal(str_of(v)).value_or(0) * scale));
    };
    int result = 0;
    // The custom entry uses the two values just stored, 256 being the custom code in the paper
    // list; keys not found fall back to "14" and "22".
    if (chosen == kCustomPaperItem) {
        const rt::String l = rt::ProfileString(file, "app_env", "page_long", "14");
        const rt::String w = rt::ProfileString(file, "app_env", "page_width", "22");
        // Millimetres in the boxes and keys; the paper function takes tenths of a millimetre.
        result = gfunc(*this).pub_f_set_pagesize(256, tenths(w, 10), tenths(l, 10));
    } else if (chosen == kDefaultPaperItem) {
        // The default entry sets the size with no length or width.
        result = gfunc(*this).pub_f_set_pagesize(105, 0, 0);
    } else if (chosen == kA4PaperItem) {
        // The A4 size comes from its own keys, which default to 2970 and 2100.
        const rt::String l = rt::ProfileString(file, "app_env", "page_a4long", "2970");
        const rt::String w = rt::ProfileString(file, "app_env", "page_a4width", "2100");
        result = gfunc(*this).pub_f_set_pagesize(256, tenths(w, 1), tenths(l, 1));  // already in tenths
    } else {
        // Any other paper is saved as the default but sets no page size now.
        return 0;
    }
    // A result of zero or below is reported as a paper failure; a positive result is silent.
    if (result <= 0)
        rt::MessageBox(str_of(gvar(*this).apptitle), kPaperFailure, rt::Icon::Information, rt::Buttons::OK);
    return 0;
}

tabpage_page_t::tabpage_page_t(rt::TabControl* tab) : rt::TabPage(tab, "tabpage_page") {
    page_look(this, "页面和纸张");
    PowerTipText = "页面和纸张";
    gb_1 = make<rt::GroupBox>(this, "gb_1", 37, 32, 805, 744);
    gb_1->Text = "页边距(&M)";
    gb_2 = make<rt::GroupBox>(this, "gb_2", 878, 32, 901, 744);
    gb_2->Text = "纸张大小(&Z)";
    st_1 = label(this, "st_1", "上(&T)：", 87, 140, 183, 76);
    st_4 = label(this, "st_4", "下(&B)：", 87, 284, 183, 76);
    st_5 = label(this, "st_5", "左(&L)：", 87, 428, 183, 76);
    st_2 = label(this, "st_2", "右(&R)：", 87, 572, 183, 76);
    st_6 = label(this, "st_6", "系统单位", 558, 284, 238, 76);
    // The four margins share the "##0.00" mask and a spin range of 96 to 1000; only the bottom
    // margin does not skip on when full.
    auto margin = [this](const char* name, long y, bool autoskip) {
        rt::EditMask* em = edit_mask(this, name, "##0.00", 279, y, 261, 84);
        spin(em, "96~1000", 1);
        em->AutoSkip = autoskip;
        return em;
    };
    em_t = margin("em_t", 128, true);
    em_b = margin("em_b", 272, false);
    em_l = margin("em_l", 416, true);
    em_r = margin("em_r", 560, true);
    st_10 = label(this, "st_10", "纸张大小:", 919, 280, 261, 76);
    st_14 = label(this, "st_14", "方向：", 919, 656, 183, 76);
    rb_i = make<rt::RadioButton>(this, "rb_i", 1120, 652, 279, 76);
    rb_i->Text = "纵向(&I)";
    rb_c = make<rt::RadioButton>(this, "rb_c", 1408, 652, 279, 76);
    rb_c->Text = "横向(&C)";
    // The page starts in portrait until a stored line or the report says otherwise.
    rb_i->Checked = true;
    st_9 = label(this, "st_9", "纸张(&G)：", 919, 104, 261, 76);
    st_3 = label(this, "st_3", "系统单位", 558, 140, 238, 76);
    st_7 = label(this, "st_7", "系统单位", 558, 428, 238, 76);
    st_8 = label(this, "st_8", "系统单位", 558, 572, 238, 76);
    st_size = label(this, "st_size", "size", 919, 376, 558, 76);
    // The page passes itself so the list can write the size label and enable the size boxes when
    // the choice changes.
    ddlb_page_zise = new ddlb_page_zise_t(this, this);
    ddlb_page_zise->place(919, 184, 823, 84);
    use_font(ddlb_page_zise);
    // The entries are the paper list exactly, in code order.
    for (const std::string& p : paper_items()) ddlb_page_zise->AddItem(rt::String(p));
    // The button reads the list and the two size boxes of this page when clicked.
    cb_setup = new cb_setup_t(this, this);
    cb_setup->place(1408, 272, 302, 88);
    use_font(cb_setup);
    cb_setup->Text = "设为缺省";
    // Length and width take up to six digits and one decimal, in millimetres as the labels beside
    // them say.
    em_long = edit_mask(this, "em_long", "######.0", 1010, 500, 200, 84);
    st_13 = label(this, "st_13", "长:", 919, 512, 88, 76);
    st_20 = label(this, "st_20", "宽:", 1315, 512, 80, 76);
    em_width = edit_mask(this, "em_width", "######.0", 1395, 500, 200, 84);
    st_21 = label(this, "st_21", "mm", 1215, 512, 95, 76);
    st_22 = label(this, "st_22", "mm", 1600, 512, 95, 76);
    // Labels are created disabled: they take no part in the Tab order and show as captions only.
    for (rt::StaticText* t : {st_1, st_4, st_5, st_2, st_6, st_10, st_14, st_9, st_3, st_7, st_8, st_size,
                              st_13, st_20, st_21, st_22}) {
        t->Enabled = false;
        t->TabOrder = 0;
    }
    // Tab runs the margins, the paper list, the default button and the custom size; the radio
    // buttons are passed by.
    gb_1->TabOrder = 30;
    gb_2->TabOrder = 20;
    em_t->TabOrder = 40;
    em_b->TabOrder = 50;
    em_l->TabOrder = 60;
    em_r->TabOrder = 70;
    ddlb_page_zise->TabOrder = 60;
    cb_setup->TabOrder = 70;
    em_long->TabOrder = 70;
    em_width->TabOrder = 80;
    rb_i->TabOrder = 0;
    rb_c->TabOrder = 0;
}

// ---- header and footer --------------------------------------------------------------------------

namespace {

// The footer switches with the [app_env] keys of their defaults, in the order they are read and
// written; the logo's key follows them when the defaults are written.
struct Switch {
    // A pointer to a member, so one table serves both reading the defaults into a page and writing
    // them from it.
    rt::CheckBox* tabpage_header_t::*box;
    const char* key;
};
// Five switches; the logo is kept apart because the header page's constructor reads only these
// five.
constexpr Switch kFooterSwitches[] = {
    {&tabpage_header_t::cbx_comp_name, "print_company"},
    {&tabpage_header_t::cbx_comp_address, "page_comaddr"},
    {&tabpage_header_t::cbx_print_date, "page_prtdate"},
    {&tabpage_header_t::cbx_print_man, "page_prtman"},
    {&tabpage_header_t::cbx_page_number, "page_pageno"},
};
constexpr const char* kLogoKey = "pring_wqlogo";

}  // namespace

cb_printoption_t::cb_printoption_t(rt::Container* parent, tabpage_header_t* page)
    : rt::CommandButton(parent, "cb_printoption"), page_(page) {}

// One write holds the five footer flags and then the logo flag, all taken from the boxes as they
// now stand.
long cb_printoption_t::clicked() {
    std::vector<rt::ProfileSetting> settings;
    for (const Switch& s : kFooterSwitches)
        settings.push_back({"app_env", s.key, flag((page_->*s.box)->Checked())});
    settings.push_back({"app_env", kLogoKey, flag(page_->cbx_logo->Checked())});
    // Only a failed write is reported; success closes nothing and says nothing.
    if (const rt::ProfileSaved saved = rt::SetProfileStrings(ini_file(*this), settings); !saved.ok())
        tell_not_saved(*parent_window(), "缺省的表头和页脚设置", saved);
    return 0;
}

// The dialog is kept so the constructor can find the report's line key.
tabpage_header_t::tabpage_header_t(rt::TabControl* tab, pub_w_report_page_set_quov* dialog)
    : rt::TabPage(tab, "tabpage_header"), dialog_(dialog) {
    page_look(this, "表头和页脚");
    PowerTipText = "";
    st_19 = label(this, "st_19", "报表标题:", 114, 176, 283, 76);
    sle_title = make<rt::SingleLineEdit>(this, "sle_title", 393, 160, 1307, 80);
    sle_title->AutoHScroll = false;
    gb_4 = make<rt::GroupBox>(this, "gb_4", 64, 444, 1673, 308);
    gb_4->Text = "页脚";
    // Every switch starts checked, so a report with nothing stored and no defaults prints all of
    // them.
    auto box = [this](const char* name, const char* caption, long x, long y, long w) {
        auto* c = make<rt::CheckBox>(this, name, x, y, w, 76);
        c->Text = caption;
        c->Checked = true;
        return c;
    };
    cbx_logo = box("cbx_logo", "打印公司徽标", 114, 268, 416);
    cbx_comp_name = box("cbx_comp_name", "打印公司名称", 105, 524, 416);
    cbx_comp_address = box("cbx_comp_address", "打印公司地址", 105, 612, 416);
    cbx_print_date = box("cbx_print_date", "打印日期", 690, 524, 306);
    cbx_print_man = box("cbx_print_man", "打印人", 690, 612, 306);
    cbx_page_number = box("cbx_page_number", "打印页数", 1161, 524, 306);
    gb_5 = make<rt::GroupBox>(this, "gb_5", 64, 76, 1673, 304);
    gb_5->Text = "表头";
    // The button writes this page's switches, not the dialog's line.
    cb_printoption = new cb_printoption_t(this, this);
    cb_printoption->place(1157, 612, 315, 88);
    use_font(cb_printoption);
    cb_printoption->Text = "设为缺省";
    // The group boxes were created after the controls they frame; keep them behind.
    gb_4->lower();
    gb_5->lower();
    // Tab moves between the title and the button only.
    st_19->TabOrder = 0;
    sle_title->TabOrder = 40;
    gb_4->TabOrder = 60;
    gb_5->TabOrder = 20;
    cb_printoption->TabOrder = 80;
    for (rt::CheckBox* c :
         {cbx_logo, cbx_comp_name, cbx_comp_address, cbx_print_date, cbx_print_man, cbx_page_number})
        c->TabOrder = 0;
}

// Runs for a report with no stored line, and sets only the five footer switches from [app_env],
// each reading true when its key is missing; load_report or load_line may still set them
// afterwards.
long tabpage_header_t::constructor() {
    // Only a report with no line stored at all (not one emptied by "缺省") takes the defaults.
    const auto stored = ReportSettingsLine::read(ini_file(*this), dialog_->line_key());
    // An emptied line (state other than Missing) returns here, leaving the boxes as built.
    if (stored.state != ReportSettingsLine::KeyState::Missing) return 0;
    // The comparison here is exact: only "true" checks a box, unlike is_true on the line.
    for (const Switch& s : kFooterSwitches)
        (this->*s.box)->Checked =
            str_of(rt::ProfileString(ini_file(*this), "app_env", s.key, "true")) == "true";
    return 0;
}

// ---- the dialog ---------------------------------------------------------------------------------

pub_w_report_page_set_quov::pub_w_report_page_set_quov() {
    Title = "报表打印页面设置";
    Tag = "报表打印页面设置";
    Width = 2277;
    Height = 1088;
    // ue_postopen is declared so that wf_init can post it, to run once opening has finished.
    declare_event("ue_postopen", [this] { ue_postopen(); });

    tab_1 = new rt::TabControl(this, "tab_1");
    tab_1->place(32, 4, 1851, 968);
    // Pages are created only when shown, which is why the header page's constructor event runs on
    // its own.
    tab_1->CreateOnDemand = true;
    use_font(tab_1);
    tabpage_general = new tabpage_general_t(tab_1);
    tabpage_page = new tabpage_page_t(tab_1);
    tabpage_header = new tabpage_header_t(tab_1, this);

    cb_1 = new uo_cb_ok(this, "cb_1");
    cb_1->place(1938, 76, 265, 96);
    // OK saves only while the Apply button is enabled, then closes through ue_close; Cancel closes
    // without saving.
    cb_1->extend_event("clicked", [this] {
        if (cb_3->Enabled()) wf_save();
        TriggerEvent("ue_close");
    });
    cb_2 = new uo_cb_cancel(this, "cb_2");
    cb_2->place(1938, 216, 265, 96);
    cb_2->extend_event("clicked", [this] { rt::Close(this); });
    cb_3 = new uo_cb_apply(this, "cb_3");
    cb_3->place(1938, 420, 265, 96);
    // Apply is hidden but its click still saves without closing.
    cb_3->Visible = false;
    cb_3->extend_event("clicked", [this] { wf_save(); });
    cb_help = new uo_cb_help(this, "cb_help");
    cb_help->place(1938, 428, 265, 96);
    // The page bar is hidden; clicking one of its items selects the tab whose number ue_postopen
    // gave as its icon id.
    dw_3 = new uo_outlookbar(this, "dw_3");
    dw_3->place(14, 48, 443, 924);
    dw_3->Visible = false;
    dw_3->extend_event("ue_itemclicked",
                       [this] { tab_1->SelectTab(static_cast<int>(dw_3->last_click().iconid)); });
    cb_4 = new uo_cb_ok(this, "cb_4");
    cb_4->place(1938, 872, 265, 96);
    cb_4->Text = "缺省";
    cb_4->Tag = "设置缺省打印设置";
    // 缺省 clears the report's stored line and closes; at the next opening the line is not found, so
    // load_report reads the report instead.
    cb_4->extend_event("clicked", [this] {
        if (const rt::ProfileSaved saved = ReportSettingsLine::clear(ini_file(*this), line_key());
            !saved.ok())
            tell_not_saved(*this, "缺省打印设置", saved);
        TriggerEvent("ue_close");
    });
    // Tab runs the pages, then 缺省, OK, Cancel, Apply and Help.
    tab_1->TabOrder = 10;
    cb_4->TabOrder = 20;
    dw_3->TabOrder = 20;
    cb_1->TabOrder = 30;
    cb_2->TabOrder = 40;
    cb_3->TabOrder = 50;
    cb_help->TabOrder = 60;
}

long pub_w_report_page_set_quov::open() {
    // The base open runs first, then the controls are filled.
    framework::w_response_qv::open();
    wf_init();
    return 0;
}

// The preview's window title is the key of its line in the settings file; with no preview the key
// is empty.
rt::String pub_w_report_page_set_quov::line_key() const {
    return iw_rep_win ? iw_rep_win->Title() : rt::String("");
}

void pub_w_report_page_set_quov::wf_init() {
    // The preview comes from the open message's parameter, as open_page_set_dialog passes it.
    iw_rep_win = rt::message().PowerObjectParm.object<preview::pub_w_report_preview_quov>();
    // Closing is posted, not done, since the window is still opening here.
    if (!iw_rep_win || !iw_rep_win->dw_report) {
        // Opened without a preview to set up: there is nothing to show or change.
        PostEvent("ue_close");
        return;
    }
    // The report type decides later where load_report takes the title from.
    is_type = iw_rep_win->is_type;
    idw = iw_rep_win->dw_report;
    // Only a stored line in the Line state is loaded; a missing or emptied one means reading the
    // report itself.
    const auto stored = ReportSettingsLine::read(ini_file(*this), line_key());
    if (stored.state == ReportSettingsLine::KeyState::Line)
        load_line(stored.raw);
    else
        load_report();
    PostEvent("ue_postopen");
}

void pub_w_report_page_set_quov::load_line(const rt::String& line) {
    tabpage_general_t& g = *tabpage_general;
    tabpage_page_t& p = *tabpage_page;
    tabpage_header_t& h = *tabpage_header;
    // A stored code n selects list position n+1: "2" picks the third grid entry, and a text that
    // is not a whole number picks the first.
    auto select = [](rt::DropDownListBox* list, const rt::String& v) {
        const long n = whole(str_of(v)).value_or(0);
        list->SelectItem(static_cast<int>(n + 1));
    };
    // Names that item_named does not know are skipped, so an unknown entry in a stored line is
    // passed over.
    for (const ReportSettingsLine::Entry& e : ReportSettingsLine::entries(line)) {
        const auto item = ReportSettingsLine::item_named(e.name);
        if (!item) continue;
        const rt::String& v = e.value;
        switch (*item) {
            case Item::em_t: p.em_t->Text = v; break;
            case Item::em_b: p.em_b->Text = v; break;
            case Item::em_r: p.em_r->Text = v; break;
            case Item::em_l: p.em_l->Text = v; break;
            case Item::page_size: p.ddlb_page_zise->Text = v; break;
            // The two radio buttons are always set as a pair; if the line holds both items, the
            // one read last decides.
            case Item::rb_c:
                p.rb_c->Checked = is_true(v);
                p.rb_i->Checked = !is_true(v);
                break;
            case Item::rb_i:
                p.rb_i->Checked = is_true(v);
                p.rb_c->Checked = !is_true(v);
                break;
            case Item::em_long: p.em_long->Text = v; break;
            case Item::em_width: p.em_width->Text = v; break;
            case Item::sle_title: h.sle_title->Text = v; break;
            case Item::cbx_logo: h.cbx_logo->Checked = is_true(v); break;
            case Item::comp_name: h.cbx_comp_name->Checked = is_true(v); break;
            case Item::comp_address: h.cbx_comp_address->Checked = is_true(v); break;
            case Item::print_date: h.cbx_print_date->Checked = is_true(v); break;
            case Item::print_man: h.cbx_print_man->Checked = is_true(v); break;
            case Item::page_number: h.cbx_page_number->Checked = is_true(v); break;
            case Item::em_columns: g.em_columns->Text = v; break;
            case Item::cbx_title: g.cbx_title->Checked = is_true(v); break;
            case Item::ddlb_grid: select(g.ddlb_grid, v); break;
            case Item::ddplb_border: select(g.ddplb_border, v); break;
            case Item::cbx_1: g.cbx_1->Checked = is_true(v); break;
            case Item::em_zoom: g.em_zoom->Text = v; break;
            case Item::em_rowsize: g.em_rowsize->Text = v; break;
        }
    }
}

void pub_w_report_page_set_quov::load_report() {
    tabpage_general_t& g = *tabpage_general;
    tabpage_page_t& p = *tabpage_page;
    tabpage_header_t& h = *tabpage_header;
    rt::DataWindowControl& dw = *idw;
    // Each property is read as text straight from the report control.
    auto prop = [&dw](const char* path) { return rt::String(dw.Describe(path)); };
    g.em_zoom->Text = prop("DataWindow.Print.Preview.Zoom");
    g.em_columns->Text = prop("DataWindow.Print.Columns");
    // Row height and the row-number switch come from the preview's detail report, dwc2; without it
    // the height is empty and the box unchecked.
    rt::dw::DataWindow* detail = iw_rep_win->dwc2;
    g.em_rowsize->Text = rt::String(detail ? detail->Describe("datawindow.Detail.Height") : std::string());
    g.cbx_1->Checked = detail && detail->Describe(iw_rep_win->row_number_column() + ".Visible") == "1";
    p.em_t->Text = prop("DataWindow.Print.Margin.Top");
    p.em_b->Text = prop("DataWindow.Print.Margin.Bottom");
    p.em_r->Text = prop("DataWindow.Print.Margin.Right");
    p.em_l->Text = prop("DataWindow.Print.Margin.Left");
    p.ddlb_page_zise->Text = prop("DataWindow.Print.Paper.Size");
    // Orientation "1" counts as landscape; any other value gives portrait.
    const bool landscape = dw.Describe("DataWindow.Print.Orientation") == "1";
    p.rb_c->Checked = landscape;
    p.rb_i->Checked = !landscape;
    p.st_size->Text = "";
    // The two report types take their title from the title report dwc1, every other type from the
    // report_name object.
    if (is_type == rt::String("报表") || is_type == rt::String("单据")) {
        rt::dw::DataWindow* title = iw_rep_win->dwc1;
        h.sle_title->Text = rt::String(title ? title->Describe("t_title.text") : std::string());
    } else {
        h.sle_title->Text = prop("report_name.text");
    }
    // A footer box is checked only when its object's Visible property is "1".
    auto shown = [&dw](const char* object) { return dw.Describe(std::string(object) + ".Visible") == "1"; };
    h.cbx_comp_name->Checked = shown("t_comp_name");
    h.cbx_comp_address->Checked = shown("t_comp_address");
    h.cbx_print_date->Checked = shown("t_print_date");
    h.cbx_print_man->Checked = shown("t_print_man");
    h.cbx_page_number->Checked = shown("t_page_number");
    // The logo is not a report property, so its box comes from the [app_env] default, true when
    // the key is missing.
    h.cbx_logo->Checked = str_of(rt::ProfileString(ini_file(*this), "app_env", kLogoKey, "true")) == "true";
}

void pub_w_report_page_set_quov::ue_postopen() {
    // Returns at once when wf_init found no preview, since the posted close may still let this
    // event run.
    if (!iw_rep_win || !idw) return;
    const std::string grid = iw_rep_win->dwc2 ? iw_rep_win->dwc2->Describe("Datawindow.Grid.Lines") : "";
    // The grid and border are read from the report as codes and selected as code n at position
    // n+1, as in load_line.
    tabpage_general->ddlb_grid->SelectItem(static_cast<int>(whole(grid).value_or(0) + 1));
    const std::string border = idw->Describe("rep.Border");
    tabpage_general->ddplb_border->SelectItem(static_cast<int>(whole(border).value_or(0) + 1));
    // Each page gets an item with its caption, a bitmap numbered from 1 and that same number as
    // its id, which the bar's click uses to select the page.
    for (size_t i = 0; i < tab_1->pages().size(); ++i) {
        const long n = static_cast<long>(i + 1);
        dw_3->of_additem("页面设置", tab_1->pages()[i]->Text(),
                         rt::String("bitmap\\" + std::to_string(n) + ".bmp"), n);
    }
    dw_3->of_paint();
}

void pub_w_report_page_set_quov::wf_save() {
    if (!iw_rep_win || !idw) return;
    tabpage_general_t& g = *tabpage_general;
    tabpage_page_t& p = *tabpage_page;
    tabpage_header_t& h = *tabpage_header;

    // The grid and border codes: the position of the entry the list shows, counted from 0.
    auto code = [](rt::DropDownListBox* list) {
        // SelectItem with the shown text gives its 1-based position, so the third entry is stored
        // as "2", the inverse of load_line.
        const int position = list->SelectItem(list->Text());
        return rt::String(std::to_string(position - 1));
    };
    const std::string paper = str_of(p.ddlb_page_zise->Text());

    // The line, every item read again from the controls; the preview applies it exactly as it
    // applies a stored line when it opens, and then it is stored.
    ReportSettingsLine line;
    line.set(Item::em_t, p.em_t->Text());
    line.set(Item::em_b, p.em_b->Text());
    line.set(Item::em_r, p.em_r->Text());
    line.set(Item::em_l, p.em_l->Text());
    // Only the first three characters are stored: "256 自定义大小纸张" gives "256", "9   A4 …" gives "9
    // ", and select_by_prefix finds the entry again from these.
    line.set(Item::page_size, rt::String(paper.substr(0, std::min<size_t>(3, paper.size()))));
    // Both radio flags are written so either one alone restores the orientation.
    line.set(Item::rb_c, flag(checked(p.rb_c)));
    line.set(Item::rb_i, flag(checked(p.rb_i)));
    line.set(Item::em_long, p.em_long->Text());
    line.set(Item::em_width, p.em_width->Text());
    line.set(Item::sle_title, h.sle_title->Text());
    line.set(Item::cbx_logo, flag(h.cbx_logo->Checked()));
    line.set(Item::comp_name, flag(h.cbx_comp_name->Checked()));
    line.set(Item::comp_address, flag(h.cbx_comp_address->Checked()));
    line.set(Item::print_date, flag(h.cbx_print_date->Checked()));
    line.set(Item::print_man, flag(h.cbx_print_man->Checked()));
    line.set(Item::page_number, flag(h.cbx_page_number->Checked()));
    line.set(Item::em_columns, g.em_columns->Text());
    line.set(Item::cbx_title, flag(g.cbx_title->Checked()));
    line.set(Item::ddlb_grid, code(g.ddlb_grid));
    line.set(Item::ddplb_border, code(g.ddplb_border));
    line.set(Item::cbx_1, flag(g.cbx_1->Checked()));
    line.set(Item::em_zoom, g.em_zoom->Text());
    line.set(Item::em_rowsize, g.em_rowsize->Text());
    const rt::String built = line.build();
    // The preview gets the line before the file does, so a failed write still leaves the change on
    // screen.
    iw_rep_win->apply_settings_line(built);
    // Every title has a key; what is left to fail is the file itself, and the user hears of it
    // rather than finding the set-up gone next time.
    if (const rt::ProfileSaved saved = ReportSettingsLine::store(ini_file(*this), line_key(), built);
        !saved.ok())
        tell_not_saved(*this, "页面设置", saved);
}

// The preview goes both as the open parameter, read by wf_init, and as the parent of the dialog.
void open_page_set_dialog(preview::pub_w_report_preview_quov* preview) {
    QPointer<framework::w_response_qv> dialog;
    rt::OpenWithParm(dialog, rt::PowerObjectRef(preview), pub_w_report_page_set_quov::rt_class, preview);
}

}  // namespace pagesetup
