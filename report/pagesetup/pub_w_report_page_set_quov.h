// The preview's page set-up dialog, where the user tunes how the shown report prints: page edges,
// paper and its direction, the title, what the header and footer carry, print columns, lines and
// frame, row numbering, zoom and line spacing. It opens with the preview window as its object parameter,
// loads the report's settings line (or, without one, the report's own state) into three tab pages, and on OK
// applies every choice to the preview and stores the line again. Two "设为缺省" buttons keep user-wide
// defaults in [app_env] at once.
//
// Every button that writes the settings file writes what it keeps in one go (rt::SetProfileStrings:
// one wait at most for another program that holds the file, however many keys) and, when the file
// does not take it, tells the user over the dialog what was not saved, to which file and why.
//
// The second and third pages are built when first shown. Loading fills their controls before that,
// and the header page's own set-up (the footer switches from the user's defaults, for a report
// without a line) runs when the page first shows, after the loading.
//
// OK builds the settings line from the controls and hands it to the preview, which applies it as it
// applies a stored line when it opens (see pub_w_report_preview_quov::apply_settings_line), and
// then stores it: what OK shows is what the next opening shows.
#pragma once

#include <QPointer>
#include <string>
#include <string_view>
#include <vector>

#include "framework/w_response_qv.h"
#include "host/uo_cb.h"
#include "report/pagesetup/uo_outlookbar.h"
#include "runtime/ui/controls.h"

namespace rt {
class DataWindowControl;
}
namespace preview {
class pub_w_report_preview_quov;
}

namespace pagesetup {

class pub_w_report_page_set_quov;
class tabpage_page_t;
class tabpage_header_t;

// The 43 papers of the paper list, in list order, by their Chinese names; each begins with its code
// in three characters.
const std::vector<std::string>& paper_items();
inline constexpr const char* kDefaultPaperItem = "0   系统默认";
inline constexpr const char* kA4PaperItem = "9   A4 210 x 297 毫米";
inline constexpr const char* kCustomPaperItem = "256 自定义大小纸张";
inline constexpr const char* kPaperFailure = "在当前默认的打印机上设置纸张大小时失败!";

class tabpage_general_t : public rt::TabPage {
public:
    explicit tabpage_general_t(rt::TabControl* tab);
    rt::GroupBox* gb_3;
    rt::StaticText* st_15;
    rt::DropDownListBox* ddlb_grid;
    rt::StaticText* st_17;
    rt::DropDownPictureListBox* ddplb_border;
    rt::StaticText* st_11;
    rt::EditMask* em_rowsize;
    rt::StaticText* st_12;
    rt::StaticText* st_16;
    rt::EditMask* em_zoom;
    rt::StaticText* st_18;
    rt::EditMask* em_columns;
    rt::CheckBox* cbx_1;
    rt::CheckBox* cbx_title;
};

// The paper list: a person's pick shows the paper's size and enables the custom size boxes only
// for the custom paper; a text set by code selects the item that begins with it and fires nothing.
class ddlb_page_zise_t : public rt::DropDownListBox {
public:
    ddlb_page_zise_t(rt::Container* parent, tabpage_page_t* page);
    long selectionchanged(int index) override;

private:
    tabpage_page_t* page_;
};

// "设为缺省" of the paper page: keeps the paper in [app_env] and sets the default printer's paper
// from what is kept (a paper the file did not take is told and sets nothing).
class cb_setup_t : public rt::CommandButton {
public:
    cb_setup_t(rt::Container* parent, tabpage_page_t* page);
    long clicked() override;

private:
    tabpage_page_t* page_;
};

class tabpage_page_t : public rt::TabPage {
public:
    explicit tabpage_page_t(rt::TabControl* tab);
    rt::GroupBox* gb_1;
    rt::GroupBox* gb_2;
    rt::StaticText* st_1;
    rt::StaticText* st_4;
    rt::StaticText* st_5;
    rt::StaticText* st_2;
    rt::StaticText* st_6;
    rt::EditMask* em_t;
    rt::EditMask* em_b;
    rt::EditMask* em_l;
    rt::EditMask* em_r;
    rt::StaticText* st_10;
    rt::StaticText* st_14;
    rt::RadioButton* rb_i;
    rt::RadioButton* rb_c;
    rt::StaticText* st_9;
    rt::StaticText* st_3;
    rt::StaticText* st_7;
    rt::StaticText* st_8;
    rt::StaticText* st_size;
    ddlb_page_zise_t* ddlb_page_zise;
    cb_setup_t* cb_setup;
    rt::EditMask* em_long;
    rt::StaticText* st_13;
    rt::StaticText* st_20;
    rt::EditMask* em_width;
    rt::StaticText* st_21;
    rt::StaticText* st_22;
};

// "设为缺省" of the header page: keeps the six switches in [app_env], all of them or none.
class cb_printoption_t : public rt::CommandButton {
public:
    cb_printoption_t(rt::Container* parent, tabpage_header_t* page);
    long clicked() override;

private:
    tabpage_header_t* page_;
};

class tabpage_header_t : public rt::TabPage {
public:
    tabpage_header_t(rt::TabControl* tab, pub_w_report_page_set_quov* dialog);
    // The set-up step, on the page's first showing: for a report without a stored line the five
    // footer switches take the user's defaults.
    long constructor() override;
    rt::StaticText* st_19;
    rt::SingleLineEdit* sle_title;
    rt::GroupBox* gb_4;
    rt::CheckBox* cbx_logo;
    rt::CheckBox* cbx_comp_name;
    rt::CheckBox* cbx_comp_address;
    rt::CheckBox* cbx_print_date;
    rt::CheckBox* cbx_print_man;
    rt::CheckBox* cbx_page_number;
    rt::GroupBox* gb_5;
    cb_printoption_t* cb_printoption;

private:
    pub_w_report_page_set_quov* dialog_;
};

class pub_w_report_page_set_quov : public framework::w_response_qv {
public:
    static constexpr std::string_view rt_class = "pub_w_report_page_set_quov";
    std::string_view ClassName() const override { return rt_class; }
    pub_w_report_page_set_quov();

    long open() override;

    // Binds the dialog to the preview of the open parameter and loads the controls from the
    // report's line, or from the report itself when it has none; posts ue_postopen.
    void wf_init();
    // Applies every choice to the preview's report and stores the report's line.
    void wf_save();
    // Selects grid and border from the report as it now is and fills the outlook bar.
    void ue_postopen();

    // The key of the report's line: the preview's title ("" once the preview is gone).
    rt::String line_key() const;

    QPointer<preview::pub_w_report_preview_quov> iw_rep_win;
    QPointer<rt::DataWindowControl> idw;
    rt::String is_type{""};

    rt::TabControl* tab_1;
    tabpage_general_t* tabpage_general;
    tabpage_page_t* tabpage_page;
    tabpage_header_t* tabpage_header;
    uo_cb_ok* cb_1;
    uo_cb_cancel* cb_2;
    uo_cb_apply* cb_3;
    uo_cb_help* cb_help;
    uo_outlookbar* dw_3;
    uo_cb_ok* cb_4;

private:
    void load_line(const rt::String& line);
    void load_report();
};

// Opens the page set-up for `preview` as a response window; used by the menu's "页面设置..." and
// the preview's own page set-up.
void open_page_set_dialog(preview::pub_w_report_preview_quov* preview);

}  // namespace pagesetup
