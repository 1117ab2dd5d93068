/*
 * A layout designer dialog that opens on a slash-separated parameter naming the upper and lower
 * DataWindows, the sheet, the template and the kind. wf_init loads the DataWindows, applies the
 * stored template through wf_refresh, makes visible objects movable with wf_design_mode and then
 * inserts sample rows. A click selects an object with wf_change, which records its properties in
 * ist_object and ist_last_object for undo and the property dialog. A save builds layout_writes
 * from what the panes show now and writes only the entries that differ from the baseline, all in
 * one transaction. Switching or deleting a template runs wf_refresh, wf_design_mode and
 * take_baseline again, in that order.
 */
#include "report/designer/pub_w_layout_designer_quov.h"

#include <cstdint>
#include <string_view>

#include "framework/report_settings_line.h"
#include "host/host_context.h"
#include "host/u_st_hpanel.h"
#include "host/uo_cb.h"
#include "host/uo_dw_panes.h"
#include "report/designer/template_repository.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"
#include "sheets/column_layout.h"

namespace designer {

namespace {

// Compared with is_type, the fifth part of the opening parameter; a kind that matches none of
// these gets a zero-height title block in wf_init.
constexpr std::string_view kBill = "单据";     // documents: header 600, footers, row height
constexpr std::string_view kReport = "报表";   // reports: header 350, second title
constexpr std::string_view kArchive = "档案";  // the lower pane's rows carry "1" after the name

// The three upper-pane objects whose heading and fragment are never applied nor stored.
bool is_unheaded(const std::string& name) {
    // The names are compared case-sensitively and in full: wf_refresh skips their heading
    // assignments, and layout_writes stores an empty fragment for them.
    return name == "t_supcust_t" || name == "t_branch_t" || name == "t_d_branch_t";
}

// Wraps a literal as a non-null rt::String so it can join the + chains that build Modify texts
// from stored fields.
rt::String S(std::string_view s) {
    return rt::String(std::string(s));
}

// Between single quotes in a Modify text; null stays null so the whole text drops.
rt::String esc(const rt::String& s) {
    // A null value comes back unescaped, so the text it joins becomes null and callers skip the
    // ModifyLayout.
    if (s.is_null()) return s;
    return rt::String(rt::dw::escape_text(s.str()));
}

bool is_blank(const rt::String& s) {
    // A null text and a whitespace-only text both count as blank.
    return s.is_null() || rt::fn::Trim(s).str().empty();
}

// The pane a record names, with its Modify log when it is one of the designer's panes.
std::string modify_on(rt::DataWindowControl* dw, const std::string& text) {
    // A null control gets an empty result and no call; the dynamic_cast sends designer panes to
    // uo_dw_pane::Modify and any other control to the base Modify.
    if (!dw) return {};
    if (auto* pane = dynamic_cast<uo_dw_pane*>(dw)) return pane->Modify(text);
    return dw->Modify(text);
}

// The row height of the report's settings line: item 23 taken by position, its value after the
// name; `fallback` when the line has no such item or the value is empty.
rt::String settings_row_height(const rt::Window& designer, const rt::String& sheetname,
                               const char* fallback) {
    // The key is the sheet name followed by the preview tag, read from the host's init file.
    const framework::ReportSettingsLine::Stored stored =
        framework::ReportSettingsLine::read(gvar(designer).initfile, sheetname + rt::String("[打印预览]"));
    const auto item = framework::ReportSettingsLine::entry_at(stored.raw, 23);
    // A missing item, a null value and an empty value each give the fallback; a value that is
    // present comes back unescaped, and callers escape it.
    if (!item || item->value.is_null() || item->value.str().empty()) return rt::String(fallback);
    return item->value;
}

// The eight property assignments of a record, in the order undo and the property dialog apply
// them, each with its escaped value.
void apply_record(const pub_s_dwobject& o) {
    // Pointers into the record, so the loop reads the record's current fields.
    const std::pair<const char*, const std::string*> props[] = {
        {".Border = '", &o.border},
        {".X = '", &o.x},
        {".Y = '", &o.y},
        {".Width = '", &o.width},
        {".Height = '", &o.height},
        {".color = '", &o.color},
        {".font.face = '", &o.fontname},
        {".font.height = '", &o.fontsize},
    };
    // One Modify per property, so every assignment is sent even if an earlier one fails; each
    // property name brings its leading dot after objectname.
    for (const auto& [prop, value] : props)
        modify_on(o.dw_control, o.objectname + prop + rt::dw::escape_text(*value) + "'");
}

}  // namespace

// Builds the controls at fixed places in layout units; most buttons and the template list start
// hidden, and undo and property stay disabled until wf_change selects an object.
pub_w_layout_designer_quov::pub_w_layout_designer_quov() {
    Title = rt::String("布局设计");
    Tag = rt::String("布局设计");
    X = 27;
    Y = 4;
    Width = 3383;
    Height = 1916;
    BackColor = 12632256;  // RGB(192, 192, 192)

    // Applied only to the label and the template list; the buttons and panes keep their class
    // fonts.
    auto font = [](rt::Control& c) { c.set_font(QStringLiteral("宋体"), -9, 400, rt::kGb2312); };

    // The upper pane starts hidden and 44 high; wf_init sets its height by the kind.
    dw_1 = new uo_dw_view_ff(this, "dw_1");
    dw_1->place(73, 44, 2706, 44);
    dw_1->Visible = false;
    st_2 = new rt::StaticText(this, "st_2");
    st_2->place(37, 28, 251, 76);
    st_2->Text = rt::String("模板：");
    st_2->Visible = false;
    st_2->Enabled = false;
    font(*st_2);
    cb_1 = new uo_cb_save(this, "cb_1");
    cb_1->place(2967, 104, 265, 96);
    // As with the panes' host-first events below, the class's own clicked script runs first and
    // cb_1_clicked after it.
    cb_1->extend_event("clicked", [this] { cb_1_clicked(); });
    cb_2 = new uo_cb_ok(this, "cb_2");
    cb_2->place(2967, 228, 265, 96);
    cb_2->extend_event("clicked", [this] { cb_2_clicked(); });
    cb_3 = new uo_cb_cancel(this, "cb_3");
    cb_3->place(2967, 352, 265, 96);
    cb_3->extend_event("clicked", [this] { cb_3_clicked(); });
    cb_4 = new uo_cb_del(this, "cb_4");
    cb_4->place(1010, 12, 265, 96);
    cb_4->Visible = false;
    cb_4->extend_event("clicked", [this] { cb_4_clicked(); });
    ddplb_tempname = new rt::DropDownPictureListBox(this, "ddplb_tempname");
    ddplb_tempname->place(192, 12, 539, 276);
    ddplb_tempname->Visible = false;
    // Sorted, so index 1 after wf_ddlb_init is the first name in sort order, which wf_del_temp
    // falls back to.
    ddplb_tempname->Sorted = true;
    // Every AddItem in wf_ddlb_init passes 1, the index of this picture.
    ddplb_tempname->AddPicture(rt::String("Custom039!"));
    font(*ddplb_tempname);
    ddplb_tempname->extend_event("selectionchanged", [this] { ddplb_tempname_selectionchanged(); });
    cb_reset = new uo_cb(this, "cb_reset");
    cb_reset->place(2971, 1048, 265, 96);
    cb_reset->Text = rt::String("恢复(&R)");
    cb_reset->Visible = false;
    cb_reset->extend_event("clicked", [this] { cb_reset_clicked(); });
    dw_2 = new uo_dw_input_gr(this, "dw_2");
    dw_2->place(78, 120, 2702, 1684);
    dw_2->HScrollBar = true;
    cb_undo = new uo_cb(this, "cb_undo");
    cb_undo->place(2971, 1172, 265, 96);
    cb_undo->Text = rt::String("撤消(&U)");
    cb_undo->Visible = false;
    cb_undo->Enabled = false;
    cb_undo->extend_event("clicked", [this] { wf_undo(); });
    cb_option = new uo_cb(this, "cb_option");
    cb_option->place(1801, 12, 265, 96);
    cb_option->Text = rt::String("属性(&T)");
    cb_option->Visible = false;
    cb_option->Enabled = false;
    cb_option->extend_event("clicked", [this] { wf_option(); });
    cb_help = new uo_cb_help(this, "cb_help");
    cb_help->place(2967, 576, 265, 96);
    uo_hpanel = new u_st_hpanel(this, "uo_hpanel");
    uo_hpanel->place(64, 528, 407, 84);
    uo_hpanel->set_colors(0, 65535);  // yellow
    // Runs when create() triggers it after the base creation, so Visible is settled before wf_init
    // and wf_refresh check it.
    uo_hpanel->extend_event("constructor", [this] {
        // The splitter shows unless the INI file switches it off.
        const rt::String on = rt::ProfileString(gvar(*this).initfile, rt::String("app_env"),
                                                rt::String("scrollpanel"), rt::String("1"));
        // Only the exact text 1 shows the splitter. A missing key defaults to 1, while 0, a blank
        // or any other value hides it.
        uo_hpanel->Visible = !on.is_null() && on.str() == "1";
    });
    st_back = new rt::StaticText(this, "st_back");
    st_back->place(23, 24, 869, 108);
    st_back->set_colors(0, 15780518);  // RGB(166, 202, 240)
    st_back->Visible = false;
    st_back->Enabled = false;
    p_1 = new rt::Picture(this, "p_1");
    p_1->place(3013, 1364, 165, 144);
    p_1->PictureName = rt::String("bitmap\\layout.bmp");
    // Tab order: the panes, then the buttons; labels, the splitter and the picture are passed by.
    dw_1->TabOrder = 10;
    st_2->TabOrder = 0;
    cb_1->TabOrder = 60;
    cb_2->TabOrder = 90;
    cb_3->TabOrder = 80;
    cb_4->TabOrder = 70;
    ddplb_tempname->TabOrder = 100;
    cb_reset->TabOrder = 50;
    dw_2->TabOrder = 40;
    cb_undo->TabOrder = 30;
    cb_option->TabOrder = 110;
    cb_help->TabOrder = 20;
    uo_hpanel->TabOrder = 0;
    st_back->TabOrder = 0;
    p_1->TabOrder = 0;

    // The panes' events: "replaced" handlers take the class's place (declare_event), "host first"
    // ones run after it (extend_event).
    dw_1->declare_event("clicked", [this] {
        wf_change(*dw_1);
        return 0L;
    });
    // wf_option does nothing until a click has selected an object.
    dw_1->declare_event("doubleclicked", [this] {
        wf_option();
        return 0L;
    });
    dw_1->declare_event("buttonclicked", [] { return 1L; });
    // The arrow keys move the last selected upper object by 5 units each; see dw_1_ue_dwkey.
    dw_1->declare_event("ue_dwkey", [this] { return dw_1_ue_dwkey(); });
    // The lower pane's constructor only lists its objects, in place of the class's constructor.
    dw_2->declare_event("constructor", [this] {
        dw_2->uf_getobjects();
        return 0L;
    });
    dw_2->extend_event("clicked", [this] {
        wf_change(*dw_2);
        return 0L;
    });
    dw_2->extend_event("doubleclicked", [this] {
        // A double-click where the row is 0 or less, such as the header, opens properties; on a
        // sample row only the class's script acts.
        if (dw_2->event_args().row <= 0) wf_option();
        return 1L;
    });
    dw_2->extend_event("buttonclicked", [] { return 1L; });
    // Keys and Enter-to-Tab are swallowed in the lower pane, so arrow moves work only in the upper
    // one.
    dw_2->declare_event("ue_dwkey", [] { return 1L; });
    dw_2->declare_event("ue_enter_tab", [] { return 1L; });
    // The two panes scroll together horizontally.
    dw_2->extend_event("scrollhorizontal", [this] { return dw_2_scrollhorizontal(); });
}

long pub_w_layout_designer_quov::create() {
    // The splitter's constructor event is triggered only after the base create has run.
    w_response_qv::create();
    uo_hpanel->TriggerEvent("constructor");
    return 0;
}

long pub_w_layout_designer_quov::open() {
    // wf_init runs after the base opening, so its size and centring are the last ones applied.
    w_response_qv::open();
    wf_init();
    return 0;
}

// This override does nothing and returns 0, so the base class's resize handling is not called.
long pub_w_layout_designer_quov::resize(unsigned long, long, long) {
    return 0;
}

// ---- opening ------------------------------------------------------------------------------------

void pub_w_layout_designer_quov::wf_init() {
    // The parameter, by position.
    const rt::String parm = rt::message().StringParm;
    // A null part becomes empty, so later concatenations on these members never turn null; for
    // example, a/b/c leaves the template and the kind empty.
    auto part = [this, &parm](int n) {
        const rt::String p = gfunc(*this).pub_f_xsubs(parm, rt::String("/"), n);
        return p.is_null() ? rt::String("") : p;
    };
    dw_1->DataObject = part(1);
    dw_2->DataObject = part(2);
    is_sheetname = part(3);
    is_tempname = part(4);
    is_type = part(5);
    // The template the dialog opened with; wf_del_temp refuses to delete it.
    is_old_tempname = is_tempname;
    const std::string type = is_type.str();

    // Nothing is painted until the sample rows are in.
    dw_1->SetRedraw(false);
    dw_2->SetRedraw(false);

    // Size and limits. The window stands centred in the frame's client area at its working
    // size, as the dialog's own opening places it, not over the frame's title and menu.
    Width = 3400;
    Height = 2320;
    wf_move_center();
    il_maxw = 3380;
    il_maxh = 2320;
    il_minw = 2500;
    il_minh = 1500;

    // Height of the title block.
    dw_1->Height = type == kBill ? 600 : type == kReport ? 350 : 0;

    // The sheet name as the title until a stored one replaces it.
    dw_1->Modify("t_title.text = '" + rt::dw::escape_text(is_sheetname.str()) + "' ");
    Title = rt::String("布局设计：") + is_sheetname;

    // The repository runs on the host's transaction; nothing in the opening commits.
    TemplateRepository repository(sqlca(*this));
    // Titles.
    auto apply_title = [&](std::string_view code) {
        MasterLayoutRow row;
        // Any nonzero result from the read leaves this title as it was set above.
        if (repository.read_master_row(is_sheetname, is_tempname, code, row) != 0) return;
        if (is_blank(row.title_text)) return;
        // If any stored field is null the whole text is null and nothing is applied; the display
        // flag goes in quotes and other_property is appended as stored.
        const rt::String text = S(code) + S(".text='") + esc(row.title_text) + S("' ") + S(code) +
                                S(".Visible = '") + esc(row.display_flag) + S("' ") + row.other_property;
        if (!text.is_null()) dw_1->ModifyLayout(text.str());
    };
    apply_title("t_title");
    // Only reports carry a second title.
    if (type == kReport) apply_title("t_title2");
    // Footers of documents.
    if (type == kBill) {
        for (const char* code : {"rep_footer1", "rep_footer2", "rep_footer3", "rep_footer4"}) {
            MasterLayoutRow row;
            if (repository.read_master_row(is_sheetname, is_tempname, code, row) != 0) continue;
            // Each footer row holds a ready fragment for the lower pane in other_property; blank
            // ones are skipped.
            if (!is_blank(row.other_property)) dw_2->ModifyLayout(row.other_property.str());
        }
    }
    // The logo, in the background layer of the title block.
    MasterLayoutRow logo;
    const int logo_rc = repository.read_master_row(is_sheetname, is_tempname, "t_logo", logo);
    // Destroyed first, so t_logo exists only when the stored flag is 1 and the host has a customer
    // logo.
    dw_1->Modify("destroy t_logo");
    if (logo_rc == 0 && !logo.print_flag.is_null() && logo.print_flag.str() == "1" &&
        !is_blank(gvar(*this).customerlogo)) {
        // Created at a fixed default place; wf_refresh then applies the stored t_logo fragment,
        // which can move and size it.
        dw_1->Modify(
            "create bitmap(band=Background pointer='bitmap\\hand.cur' x='70' y='50' height='150' width='200' "
            "filename='" +
            rt::dw::escape_text(gvar(*this).customerlogo.str()) + "' invert='0' name=t_logo tag=' ')");
    }
    // Both object lists name the objects just loaded.
    dw_1->constructor();
    dw_2->uf_getobjects();
    // Design mode and the panes' colours, once both object lists are known.
    wf_refresh();
    // wf_refresh may change Visible, and design mode only frees visible objects, so it comes
    // after.
    wf_design_mode();
    wf_dwcolor();
    // Sample rows, nothing retrieved.
    dw_1->SetTransObject(sqlca(*this));
    dw_2->SetTransObject(sqlca(*this));
    // One row in the title block and three in the body, so the body shows its detail band three
    // times.
    dw_1->InsertRow(0);
    for (int i = 0; i < 3; ++i) dw_2->InsertRow(0);
    // Painted again only now that the sample rows are in; neither pane takes typing.
    dw_1->SetRedraw(true);
    dw_2->SetRedraw(true);
    dw_1->Modify("datawindow.readonly=yes");
    dw_2->Modify("datawindow.readonly=yes");
    // Row height of documents from the report's settings line.
    if (type == kBill) {
        // For example, a settings line whose item 23 is 80 sets 80 on zelmo_no, the detail band
        // and the summary band; a line without it gives 68.
        const std::string height = rt::dw::escape_text(settings_row_height(*this, is_sheetname, "68").str());
        dw_2->ModifyLayout("zelmo_no.Height='" + height + "'");
        dw_2->ModifyLayout("datawindow.Detail.Height='" + height + "'");
        dw_2->ModifyLayout("datawindow.Summary.Height='" + height + "'");
    }
    // Template list.
    // Searched from the first item, so the template is selected wherever it sorts.
    wf_ddlb_init(is_sheetname);
    ddplb_tempname->SelectItem(is_tempname, 0);
    // Splitter.
    if (uo_hpanel->Visible) {
        uo_hpanel->uf_register(this, dw_1, dw_2, 5, 0);
        // raise keeps the splitter above the panes it overlaps.
        uo_hpanel->raise();
    } else {
        // A hidden splitter takes no height, and wf_refresh then leaves dw_1's height as wf_init
        // chose it.
        uo_hpanel->Height = 0;
    }
    // What the save compares the panes with.
    take_baseline();
}

// ---- applying a template --------------------------------------------------------------------------

void pub_w_layout_designer_quov::wf_refresh() {
    // Painting comes back as it was: on for a template switch, still off inside the opening,
    // which paints once at its end.
    const bool upper_painting = dw_1->redraw();
    const bool lower_painting = dw_2->redraw();
    dw_1->SetRedraw(false);
    dw_2->SetRedraw(false);
    // The ls_ texts collect the assignments that are applied after the loop, one ModifyLayout per
    // pane.
    rt::String ls_master_modi_str(""), ls_detail_modi_str("");
    is_master_modi_str = rt::String("");
    is_detail_modi_str = rt::String("");

    TemplateRepository repository(sqlca(*this));
    for (const sheets::ColumnLayoutRow& r : repository.read_host_column_rows(is_sheetname, is_tempname)) {
        const rt::String& code = r.column_code;
        const rt::String& head = r.head_code;
        // Flag 0 marks an upper-pane row and 1 a lower-pane row; a null flag or any other flag
        // skips the row.
        if (!r.masterdetail_flag.is_null() && r.masterdetail_flag.str() == "0") {
            const std::string kind = rt::fn::Upper(rt::String(dw_1->Describe(code.str() + ".Type"))).str();
            // Only COLUMN and COMPUTE objects also get border 4 and no dropdown border; other
            // objects get the background mode alone.
            const rt::String style = kind == "COLUMN" || kind == "COMPUTE"
                                         ? code + S(".Background.Mode='1' ") + code + S(".Border='4' ") +
                                               code + S(".DDDW.UseAsBorder=No ")
                                         : code + S(".Background.Mode='1' ");
            // Values go in unquoted: for code c with x 100 the text gets c.X = 100. A null field
            // makes the whole text null, and that pane is left as it was.
            ls_master_modi_str = ls_master_modi_str + code + S(".Visible = ") + r.display_flag + S(" ") +
                                 code + S(".X = ") + r.x + S(" ") + code + S(".Y = ") + r.y + S(" ") + code +
                                 S(".Width = ") + r.width + S(" ") + code + S(".Height = ") + r.height +
                                 S(" ") + code + S(".font.face = ") + r.font + S(" ") + code +
                                 S(".font.height = ") + r.fontsize + S(" ");
            // A null code still gets its heading, while the three unheaded objects get none.
            if (code.is_null() || !is_unheaded(code.str()))
                ls_master_modi_str = ls_master_modi_str + head + S(".Visible = ") + r.display_flag + S(" ") +
                                     head + S(".Text = '") + esc(r.head_name) + S("' ") + r.other_property +
                                     S(" ");
            is_master_modi_str = is_master_modi_str + ls_master_modi_str + style;
        } else if (!r.masterdetail_flag.is_null() && r.masterdetail_flag.str() == "1") {
            // In the lower pane the font goes to the heading, not to the column itself.
            ls_detail_modi_str =
                ls_detail_modi_str + code + S(".Visible = ") + r.display_flag + S(" ") + code + S(".X = ") +
                r.x + S(" ") + code + S(".Y = ") + r.y + S(" ") + code + S(".Width = ") + r.width + S(" ") +
                code + S(".Height = ") + r.height + S(" ") + head + S(".font.face = ") + r.font + S(" ") +
                head + S(".font.height = ") + r.fontsize + S(" ") + head + S(".Visible = ") + r.display_flag +
                S(" ") + head + S(".Text = '") + esc(r.head_name) + S("' ") + r.other_property + S(" ");
            is_detail_modi_str = is_detail_modi_str + ls_detail_modi_str + code + S(".Background.Mode='1' ") +
                                 code + S(".Border='0' ") + head + S(".Background.Mode='1' ") + head +
                                 S(".Border='0' ");
        }
    }
    // One text per pane; a null piece anywhere leaves that pane as it was.
    if (!ls_master_modi_str.is_null()) dw_1->ModifyLayout(ls_master_modi_str.str());
    if (!ls_detail_modi_str.is_null()) dw_2->ModifyLayout(ls_detail_modi_str.str());

    // Then what the report's sheet shows of the same template: the headings, widths and hidden
    // columns kept by the column set-up, each row on the pane of its DataWindow.
    std::string upper_shown, lower_shown;
    // These rows come from the report's own column set-up and may name other DataWindows; only
    // rows naming one of the two panes apply.
    for (const sheets::ColumnLayoutRow& r : repository.read_module_column_rows(is_sheetname, is_tempname)) {
        const std::string assignments = sheets::layout_assignments_by_object(r, r.display_flag);
        if (r.dw_name.is_null()) continue;
        if (r.dw_name.str() == dw_1->DataObject().str()) upper_shown += assignments;
        // The lower pane matches lower_dw_name: for an archive showing d_x, rows named d_x1 apply
        // and rows named d_x do not. If both panes show the same name, a row goes to both.
        if (r.dw_name.str() == lower_dw_name().str()) lower_shown += assignments;
    }
    if (!upper_shown.empty()) dw_1->ModifyLayout(upper_shown);
    if (!lower_shown.empty()) dw_2->ModifyLayout(lower_shown);

    // Title and logo.
    ls_master_modi_str = rt::String("");
    MasterLayoutRow title, logo;
    // Without a t_title row the title text stays as wf_init set it.
    if (repository.read_master_row(is_sheetname, is_tempname, "t_title", title) == 0)
        ls_master_modi_str = S("t_title.text = '") + esc(title.title_text) + S("' ") + title.other_property;
    if (repository.read_master_row(is_sheetname, is_tempname, "t_logo", logo) == 0)
        ls_master_modi_str = ls_master_modi_str + logo.other_property;
    // If either stored part is null the whole text is null, and neither the title nor the logo
    // fragment is applied.
    if (!ls_master_modi_str.is_null()) dw_1->ModifyLayout(ls_master_modi_str.str());

    // Header height, only while the splitter shows.
    if (uo_hpanel->Visible) {
        MasterLayoutRow header;
        if (repository.read_master_row(is_sheetname, is_tempname, "header_height", header) == 0)
            dw_1->Height = rt::fn::Long(header.title_text).value_or(0);
    }

    // Documents get line numbers with the default argument; other kinds pass true.
    if (is_type.str() == kBill)
        dw_2->uf_lineno(gvar(*this).gridline);
    else
        dw_2->uf_lineno(gvar(*this).gridline, true);
    dw_1->SetRedraw(upper_painting);
    dw_2->SetRedraw(lower_painting);
    // Drops the selection, which wf_option and the save prompt of a template switch both check.
    ist_object.objectname.clear();
    cb_undo->Enabled = false;
    cb_option->Enabled = false;
}

// ---- design mode and selection ------------------------------------------------------------------------

void pub_w_layout_designer_quov::wf_design_mode() {
    // An object made movable gets the select cursor and can be dragged and resized in the pane.
    auto movable = [](const std::string& name) {
        return name + ".Moveable=1 " + name + ".Pointer='bitmap\\select.cur' " + name + ".Resizeable='1' ";
    };
    std::string text;
    for (int i = 1; i <= dw_1->ii_obj_count; ++i) {
        const std::string& name = dw_1->is_objects[static_cast<std::size_t>(i)];
        // Hidden objects are left as they are, so nothing hidden can be grabbed.
        if (dw_1->Describe(name + ".Visible") == "1") text += movable(name);
    }
    dw_1->Modify(text);
    text.clear();
    for (int i = 1; i <= dw_2->ii_obj_count; ++i) {
        const std::string& name = dw_2->is_objects[static_cast<std::size_t>(i)];
        if (dw_2->Describe(name + ".Visible") != "1") continue;
        // Read once for each visible object. Only a Processing value of 0 or 2 lets lower objects
        // move; any other value pins them and gives the hand cursor.
        const std::string processing = dw_2->Describe("DataWindow.Processing");
        if (processing == "0" || processing == "2")
            text += movable(name);
        else
            text += name + ".Moveable=0 " + name + ".Pointer='bitmap\\hand.cur' ";
    }
    // All the assignments go in one Modify per pane.
    dw_2->Modify(text);
}

void pub_w_layout_designer_quov::wf_dwcolor() {
    // Documents get one background and every other kind another, and both panes share it.
    const std::string back = is_type.str() == kBill ? "15793151" : "16777215";
    dw_1->Modify("DataWindow.color = '" + back + "'");
    dw_1->Modify("DataWindow.Summary.Color= '12632256'");
    dw_2->Modify("DataWindow.color = '" + back + "'");
    // The upper detail band is fixed at 1200 layout units whatever the kind.
    dw_1->Modify("datawindow.detail.height = '1200'");
}

void pub_w_layout_designer_quov::wf_change(uo_dw_pane& ad_dw) {
    // The answer is the name, a tab, then the row; only the name is kept, so t_title followed by a
    // tab and 1 gives t_title, and an answer without a tab is kept whole.
    const std::string at = ad_dw.GetObjectAtPointer();
    const std::string name = at.substr(0, at.find('\t'));
    // A click on empty space changes nothing, not even the buttons' enabled state.
    if (rt::fn::Trim(rt::String(name)).str().empty()) return;
    cb_option->Enabled = true;
    // A second click on the selected object keeps its records and only redraws border 3.
    if (name == ist_last_object.objectname) {
        ad_dw.Modify(name + ".Border = '3'");
        cb_undo->Enabled = true;
        return;
    }
    // The previous object's border comes back from its record before the new one is marked, so
    // only one object at a time carries border 3.
    if (!ist_last_object.objectname.empty())
        modify_on(ist_last_object.dw_control, ist_last_object.objectname + ".Border = '" +
                                                  rt::dw::escape_text(ist_last_object.border) + "'");
    ist_object.dw_control = &ad_dw;
    ist_object.objectname = name;
    // The record is taken before the border changes, so undo restores the object's own border and
    // its geometry at selection time.
    ist_object.border = ad_dw.Describe(name + ".Border");
    ist_object.x = ad_dw.Describe(name + ".x");
    ist_object.y = ad_dw.Describe(name + ".y");
    ist_object.width = ad_dw.Describe(name + ".width");
    ist_object.height = ad_dw.Describe(name + ".height");
    ist_object.color = ad_dw.Describe(name + ".color");
    ist_object.fontname = ad_dw.Describe(name + ".font.face");
    ist_object.fontsize = ad_dw.Describe(name + ".font.height");
    ad_dw.Modify(name + ".Border = '3'");
    // Both records now hold the same state; dragging or resizing changes the pane but not the
    // records, so wf_undo can put the object back.
    ist_last_object = ist_object;
    cb_undo->Enabled = true;
}

long pub_w_layout_designer_quov::dw_1_ue_dwkey() {
    struct Arrow {
        rt::KeyCode key;
        const char* property;
        int step;
    };
    static constexpr Arrow arrows[] = {{rt::KeyCode::DownArrow, "Y", 5},
                                       {rt::KeyCode::UpArrow, "Y", -5},
                                       {rt::KeyCode::LeftArrow, "X", -5},
                                       {rt::KeyCode::RightArrow, "X", 5}};
    const std::string& name = ist_last_object.objectname;
    for (const Arrow& a : arrows) {
        // Each held arrow key applies, so Down and Right together move the object 5 down and 5
        // right.
        if (!rt::KeyDown(a.key)) continue;
        // A position that does not parse counts as 0. For example, Y 100 with Down becomes 105,
        // and the sum is kept in 16 bits.
        const std::int16_t now =
            rt::fn::Integer(rt::String(dw_1->Describe(name + "." + a.property))).value_or(0);
        const auto moved = static_cast<std::int16_t>(now + a.step);
        dw_1->Modify(name + "." + a.property + "= '" + std::to_string(moved) + "'");
    }
    // Returns 1 in every case, whether or not an arrow key was held.
    return 1;
}

void pub_w_layout_designer_quov::wf_undo() {
    // Needs a last selection; after an undo the button stays disabled until the next click, while
    // the record itself is kept.
    if (rt::fn::Trim(rt::String(ist_last_object.objectname)).str().empty()) return;
    apply_record(ist_last_object);
    cb_undo->Enabled = false;
}

void pub_w_layout_designer_quov::wf_option() {
    if (rt::fn::Trim(rt::String(ist_object.objectname)).str().empty()) return;
    QPointer<pub_w_layout_designer_option> w;
    // The property dialog gets this window as its parameter; nothing is done here with its result.
    rt::OpenWithParm(w, rt::PowerObjectRef(static_cast<QObject*>(this)), this);
}

void pub_w_layout_designer_quov::wf_set_property() {
    // Applies ist_object with the same eight assignments as undo, so whatever is written into
    // ist_object's fields first takes effect here.
    apply_record(ist_object);
}

long pub_w_layout_designer_quov::dw_2_scrollhorizontal() {
    // Both panes take the lower pane's new position, so their columns stay aligned.
    const long position = dw_2->event_args().scrollpos;
    dw_1->HorizontalScrollPosition = position;
    dw_2->HorizontalScrollPosition = position;
    return 0;
}

// ---- saving ---------------------------------------------------------------------------------------------

rt::String pub_w_layout_designer_quov::lower_dw_name() const {
    // For example, an archive whose DataObject is d_item gives d_item1, and other kinds keep the
    // plain name; lower-pane rows are read and saved under this name.
    return dw_2->DataObject() + rt::String(is_type.str() == kArchive ? "1" : "");
}

std::vector<pub_w_layout_designer_quov::Write> pub_w_layout_designer_quov::layout_writes() {
    // Every row a save could write, from what the panes show now: eligible columns, then titles,
    // footers, the logo and the header height. The baseline and the save both call this, so their
    // keys line up.
    std::vector<Write> writes;
    // Describe's answer, escaped to stand between quotes in a stored fragment.
    auto d = [](uo_dw_pane& dw, const std::string& path) { return rt::dw::escape_text(dw.Describe(path)); };
    // Only columns and computed fields in the header or detail band qualify, plus the summary band
    // in the lower pane; names containing ZELMO_NO or SPACE_NAME, in any case, are left out.
    auto visited = [](uo_dw_pane& dw, const std::string& name, bool summary_too) {
        const std::string kind = rt::fn::Upper(rt::String(dw.Describe(name + ".Type"))).str();
        const std::string band = rt::fn::Upper(rt::String(dw.Describe(name + ".Band"))).str();
        const std::string upper_name = rt::fn::Upper(rt::String(name)).str();
        if (kind != "COLUMN" && kind != "COMPUTE") return false;
        if (band != "HEADER" && band != "DETAIL" && !(summary_too && band == "SUMMARY")) return false;
        return !rt::contains(upper_name, "ZELMO_NO") && !rt::contains(upper_name, "SPACE_NAME");
    };
    // The part of a saved row both panes fill alike: names and the object's own geometry.
    auto placed = [this](uo_dw_pane& dw, const rt::String& dw_name, const std::string& o) {
        Write w;
        w.column = true;
        // Keyed by pane: a report shown in both panes has the same DataWindow name in each, and
        // each pane's row is compared with what that pane showed.
        w.key = std::string(&dw == dw_1 ? "upper/" : "lower/") + dw_name.str() + "/" + o;
        DesignerColumnSave& s = w.save;
        s.main_name = is_sheetname;
        s.template_name = is_tempname;
        s.dw_name = dw_name;
        s.column_code = rt::String(o);
        // Geometry is stored as Describe answered it, unescaped and unquoted.
        s.x = rt::String(dw.Describe(o + ".X"));
        s.y = rt::String(dw.Describe(o + ".Y"));
        s.width = rt::String(dw.Describe(o + ".Width"));
        s.height = rt::String(dw.Describe(o + ".Height"));
        return w;
    };

    // Upper pane.
    const rt::String upper_dw = dw_1->DataObject();
    for (int i = 1; i <= dw_1->ii_obj_count; ++i) {
        const std::string o = dw_1->is_objects[static_cast<std::size_t>(i)];
        if (!visited(*dw_1, o, false)) continue;
        const std::string h = o + "_t";
        Write w = placed(*dw_1, upper_dw, o);
        DesignerColumnSave& s = w.save;
        // The face is stored in quotes, since wf_refresh appends a row's font unquoted after
        // font.face =.
        s.font = rt::String("'" + d(*dw_1, o + ".Font.Face") + "'");
        s.fontsize = rt::String(dw_1->Describe(o + ".Font.height"));
        const std::string heading = dw_1->Describe(h + ".text");
        // When Describe cannot find the heading it answers !, and the heading is stored empty.
        s.head_name = rt::String(heading == "!" ? std::string() : heading);
        // The heading is the column's name plus _t; its fragment holds the heading's geometry,
        // font and colour, and is empty for the three unheaded objects.
        s.other_property = rt::String(
            is_unheaded(o)
                ? std::string()
                : h + ".X ='" + d(*dw_1, h + ".X") + "' " + h + ".Y='" + d(*dw_1, h + ".Y") + "' " + h +
                      ".Width='" + d(*dw_1, h + ".Width") + "' " + h + ".Font.Face='" +
                      d(*dw_1, h + ".Font.Face") + "' " + h + ".Font.height='" +
                      d(*dw_1, h + ".Font.Height") + "' " + h + ".Height='" + d(*dw_1, h + ".Height") + "' " +
                      h + ".color='" + d(*dw_1, h + ".color") + "' ");
        writes.push_back(std::move(w));
    }
    // Lower pane.
    const rt::String lower_dw = lower_dw_name();
    for (int i = 1; i <= dw_2->ii_obj_count; ++i) {
        const std::string o = dw_2->is_objects[static_cast<std::size_t>(i)];
        if (!visited(*dw_2, o, true)) continue;
        const bool summary = rt::fn::Upper(rt::String(dw_2->Describe(o + ".Band"))).str() == "SUMMARY";
        // A summary object has no heading of its own, so its font and fragment come from the
        // object itself.
        const std::string h = summary ? o : o + "_t";
        Write w = placed(*dw_2, lower_dw, o);
        DesignerColumnSave& s = w.save;
        // Unlike the upper pane, the font comes from the heading, as wf_refresh applies a lower
        // row's font to its heading.
        s.font = rt::String("'" + d(*dw_2, h + ".Font.Face") + "'");
        s.fontsize = rt::String(dw_2->Describe(h + ".Font.Height"));
        // The lower fragment carries no font or colour, and no heading text is stored for lower
        // rows.
        s.other_property = rt::String(h + ".X ='" + d(*dw_2, h + ".X") + "' " + h + ".Y='" +
                                      d(*dw_2, h + ".Y") + "' " + h + ".Width ='" + d(*dw_2, h + ".Width") +
                                      "' " + h + ".Height ='" + d(*dw_2, h + ".Height") + "' ");
        writes.push_back(std::move(w));
    }

    // title_text is true only for the header height, whose value wf_refresh reads from the row's
    // title text; the other values are fragments read from other_property.
    auto master = [&](std::string_view code, bool title_text, const std::string& value) {
        Write w;
        w.key = "master/" + std::string(code);
        w.code = std::string(code);
        w.title_text = title_text;
        w.value = value;
        writes.push_back(std::move(w));
    };
    auto title_fragment = [&](const std::string& t) {
        const std::string text = t + ".X='" + d(*dw_1, t + ".X") + "' " + t + ".Y='" + d(*dw_1, t + ".Y") +
                                 "' " + t + ".Width='" + d(*dw_1, t + ".Width") + "' " + t + ".Height='" +
                                 d(*dw_1, t + ".Height") + "' " + t + ".color='" + d(*dw_1, t + ".color") +
                                 "' " + t + ".Font.Height='" + d(*dw_1, t + ".Font.Height") + "' " + t +
                                 ".Font.Face='" + d(*dw_1, t + ".Font.Face") + "' ";
        // Any ! means some property was not found, for example when t_title2 does not exist, and
        // the fragment is then stored empty.
        return rt::contains(text, "!") ? std::string() : text;
    };
    // Titles.
    master("t_title", false, title_fragment("t_title"));
    if (is_type.str() == kReport) master("t_title2", false, title_fragment("t_title2"));
    // Footers of documents.
    if (is_type.str() == kBill) {
        // Footer objects take the settings line's row height, or 60 when the line has none.
        const std::string height = rt::dw::escape_text(settings_row_height(*this, is_sheetname, "60").str());
        // A footer object missing from the lower DataWindow is left out of its fragment, and a
        // footer with neither object stores an empty fragment.
        const std::string objects = dw_2->Describe("datawindow.objects");
        const std::pair<const char*, const char*> footers[] = {{"c_total_qty", "c_total_amount"},
                                                               {"c_total_amount1", "c_total_tax"},
                                                               {"c_amt_notax", "c_sale_amount"},
                                                               {"c_total_iobalamt", "total_amount_t"}};
        const char* codes[] = {"rep_footer1", "rep_footer2", "rep_footer3", "rep_footer4"};
        for (int i = 0; i < 4; ++i) {
            std::string fragment;
            // Each footer row covers one pair; rep_footer1, for example, covers c_total_qty and
            // c_total_amount.
            for (const std::string f : {footers[i].first, footers[i].second}) {
                if (!rt::contains(objects, f)) continue;
                fragment += " " + f + ".Height='" + height + "' " + " " + f + ".Font.Height='" +
                            d(*dw_2, f + ".Font.Height") + "' " + " " + f + ".Font.Face='" +
                            d(*dw_2, f + ".Font.Face") + "' ";
            }
            master(codes[i], false, fragment);
        }
    }
    // Logo.
    std::string logo = "t_logo.X='" + d(*dw_1, "t_logo.X") + "' t_logo.Y='" + d(*dw_1, "t_logo.Y") +
                       "' t_logo.Width='" + d(*dw_1, "t_logo.Width") + "' t_logo.Height='" +
                       d(*dw_1, "t_logo.Height") + "' ";
    // Without a t_logo object Describe answers !, so the logo row stores an empty fragment.
    if (rt::contains(logo, "!")) logo.clear();
    master("t_logo", false, logo);
    // Header height.
    master("header_height", true, std::to_string(dw_1->Height()));
    return writes;
}

void pub_w_layout_designer_quov::take_baseline() {
    // Keys are per pane, DataWindow and object, or per master code; if a key repeats, emplace
    // keeps the first entry.
    baseline_.clear();
    for (Write& w : layout_writes()) baseline_.emplace(w.key, std::move(w));
}

bool pub_w_layout_designer_quov::wf_save_curr_temp() {
    save_failure_ = SaveFailure::None;
    TemplateRepository repository(sqlca(*this));
    long matched = 0;
    bool refused = false;
    bool column_written = false;
    // Only what differs from what the panes showed when the template was applied (or last
    // saved) is written: a heading renamed in the column set-up, or a width the sheet keeps,
    // stays as stored unless it was changed here.
    for (Write& w : layout_writes()) {
        // After the first refused statement nothing more is sent.
        if (refused) break;
        const auto before = baseline_.find(w.key);
        long changed = 0;
        if (w.column) {
            DesignerColumnSave& s = w.save;
            // A row without a baseline entry is written in full.
            if (before != baseline_.end()) {
                const DesignerColumnSave& b = before->second.save;
                if (s.x == b.x && s.y == b.y && s.width == b.width && s.height == b.height &&
                    s.font == b.font && s.fontsize == b.fontsize && s.other_property == b.other_property &&
                    s.head_name == b.head_name)
                    continue;
                // The heading is written only when it was changed here.
                if (s.head_name == b.head_name) s.head_name = rt::String::null();
            }
            column_written = true;
            if (repository.update_column_rows(s, changed) != 0) refused = true;
            // changed counts the rows each update matched; their sum decides the no-rows case
            // below.
            matched += changed;
        } else {
            // Master rows are compared by value only.
            if (before != baseline_.end() && before->second.value == w.value) continue;
            if (repository.update_master_row(is_sheetname, is_tempname, w.code, w.title_text,
                                             rt::String(w.value), changed) != 0)
                refused = true;
        }
    }

    // One transaction: all of it, or nothing when a statement was refused or the report has no
    // column rows to update.
    const bool no_rows =
        column_written ? matched == 0 : repository.count_rows(is_sheetname, is_tempname) == 0;
    if (!refused && no_rows) save_failure_ = SaveFailure::NoColumnRows;
    // Refused overrides no rows.
    if (refused) save_failure_ = SaveFailure::Refused;
    // A failed commit counts as refused, and the rollback below follows.
    if (save_failure_ == SaveFailure::None && sqlca(*this).commit() != 0)
        save_failure_ = SaveFailure::Refused;
    if (save_failure_ != SaveFailure::None) {
        sqlca(*this).rollback();
        return false;
    }
    // The new baseline means the next save writes only what changes from now on.
    take_baseline();
    return true;
}

namespace {

// Success shows a plain message; a failure adds a hint only in the no-rows case.
void save_message(const rt::Window& designer, bool saved, pub_w_layout_designer_quov::SaveFailure failure) {
    if (saved) {
        rt::MessageBox(gvar(designer).apptitle.str(), "当前布局保存成功！");
        return;
    }
    std::string text = "当前布局保存失败！";
    if (failure == pub_w_layout_designer_quov::SaveFailure::NoColumnRows)
        text += "\n这张报表还没有列布局，请先用“列设置”生成后再保存。";
    rt::MessageBox(gvar(designer).apptitle.str(), text, rt::Icon::Exclamation);
}

}  // namespace

void pub_w_layout_designer_quov::cb_1_clicked() {
    const bool saved = wf_save_curr_temp();
    save_message(*this, saved, save_failure_);
}

void pub_w_layout_designer_quov::cb_2_clicked() {
    // A failed save keeps the dialog open with the failure message; a successful one closes it
    // with 1 as the return.
    if (!wf_save_curr_temp()) {
        save_message(*this, false, save_failure_);
        return;
    }
    rt::CloseWithReturn(this, rt::String("1"));
}

void pub_w_layout_designer_quov::cb_3_clicked() {
    // Closes without saving.
    rt::Close(this);
}

// ---- templates -------------------------------------------------------------------------------------------

void pub_w_layout_designer_quov::wf_ddlb_init(const rt::String& as_sheetname) {
    // The list is rebuilt from the repository, skipping null names.
    ddplb_tempname->Reset();
    TemplateRepository repository(sqlca(*this));
    for (const rt::String& name : repository.list_template_names(as_sheetname))
        if (!name.is_null()) ddplb_tempname->AddItem(name, 1);
    // With no stored templates the current name is added, so the list has at least one item.
    if (ddplb_tempname->TotalItems() < 1) ddplb_tempname->AddItem(is_tempname, 1);
    ddplb_tempname->SelectItem(is_tempname, 0);
}

void pub_w_layout_designer_quov::ddplb_tempname_selectionchanged() {
    const rt::String chosen = ddplb_tempname->Text();
    // Choosing the template that is already open does nothing; if either name is null, the switch
    // goes ahead.
    if (!is_tempname.is_null() && !chosen.is_null() && is_tempname.str() == chosen.str()) return;
    // The prompt appears whenever an object is selected. Answering No leaves the edits unsaved,
    // and the refresh below shows the stored template instead.
    if (!ist_object.objectname.empty()) {
        const int answer = rt::MessageBox(gvar(*this).apptitle.str(),
                                          "当前模板《" + is_tempname.str() + "》已经被修改过，是否保存？",
                                          rt::Icon::Question, rt::Buttons::YesNo, 1);
        // The answer 1 is Yes, which saves the current template before the switch.
        if (answer == 1) wf_save_curr_temp();
    }
    // The name is set before the refresh so wf_refresh reads the chosen template's rows, and the
    // baseline comes after design mode so a save compares against the new template.
    is_tempname = chosen;
    wf_refresh();
    wf_design_mode();
    take_baseline();
}

void pub_w_layout_designer_quov::cb_4_clicked() {
    wf_del_temp();
}

void pub_w_layout_designer_quov::wf_del_temp() {
    const std::string ls_oldtemp = is_tempname.str();
    const std::string title = gvar(*this).apptitle.str();
    // The template the dialog opened with cannot be deleted: opened on A and switched to B, only B
    // can go.
    if (is_tempname == is_old_tempname) {
        rt::MessageBox(title, "模板《" + ls_oldtemp + "》正在被使用，不能被删除!");
        return;
    }
    // The system template is refused as well.
    if (is_tempname.str() == kSystemTemplate) {
        rt::MessageBox(title, "不能删除系统的《缺省》模板!");
        return;
    }
    if (rt::MessageBox(title, "是否确认删除《" + ls_oldtemp + "》的模板!", rt::Icon::Question,
                       rt::Buttons::YesNo, 1) != 1)
        return;
    TemplateRepository repository(sqlca(*this));
    // Both deletions and the commit, or none of them.
    if (repository.delete_master_rows(is_sheetname, is_tempname) != 0 ||
        repository.delete_host_column_rows(is_sheetname, is_tempname) != 0 || sqlca(*this).commit() != 0) {
        sqlca(*this).rollback();
        rt::MessageBox(title, "模板《" + ls_oldtemp + "》删除失败!", rt::Icon::StopSign);
        return;
    }
    wf_ddlb_init(is_sheetname);
    // After a deletion the first template in sort order becomes current.
    ddplb_tempname->SelectItem(1);
    // The name is read back from the list so that is_tempname matches what is shown.
    is_tempname = ddplb_tempname->Text();
    wf_refresh();
    wf_design_mode();
    take_baseline();
    rt::MessageBox(
        title, "模板《" + ls_oldtemp + "》已经被删除，现在正在使用系统《" + is_tempname.str() + "》模板!");
}

void pub_w_layout_designer_quov::cb_reset_clicked() {
    const std::string title = gvar(*this).apptitle.str();
    if (rt::MessageBox(title, "确认恢复系统默认的布局设计吗？", rt::Icon::Question, rt::Buttons::YesNo, 1) !=
        1)
        return;
    // Reset only reloads the DataWindow definitions; nothing in the store changes until a save.
    if (wf_reset()) {
        // Clearing the last record makes wf_undo return at once, so undo cannot put an object back
        // to its state before the reset.
        ist_last_object.objectname.clear();
        rt::MessageBox(title, "系统默认的布局设计恢复成功！");
    } else {
        rt::MessageBox(title, "系统默认的布局设计恢复失败！");
    }
}

bool pub_w_layout_designer_quov::wf_reset() {
    // The title block comes back as it was shown: a pane that shows the body's own object again
    // stays hidden (see u_st_hpanel).
    const bool upper_shown = dw_1->Visible;
    dw_1->Visible = false;
    dw_2->Visible = false;
    dw_1->SetRedraw(false);
    dw_2->SetRedraw(false);
    // Assigning the same DataObject reloads its definition, which drops every Modify since the
    // opening, including the stored template and the logo.
    dw_1->DataObject = rt::String(dw_1->DataObject());
    dw_2->DataObject = rt::String(dw_2->DataObject());
    dw_2->uf_getobjects();
    if (is_type.str() == kBill)
        dw_2->uf_lineno(gvar(*this).gridline);
    else
        dw_2->uf_lineno(gvar(*this).gridline, true);
    // The lower pane takes uf_dwcolor_sheet's colours rather than wf_dwcolor's.
    dw_2->uf_dwcolor_sheet();
    dw_1->InsertRow(0);
    for (int i = 0; i < 3; ++i) dw_2->InsertRow(0);
    wf_design_mode();
    // The title goes back to the sheet name, as in wf_init.
    dw_1->Modify("t_title.text = '" + rt::dw::escape_text(is_sheetname.str()) + "' ");
    dw_1->SetRedraw(true);
    dw_2->SetRedraw(true);
    dw_1->Visible = upper_shown;
    dw_2->Visible = true;
    dw_1->Modify("datawindow.readonly=yes");
    dw_2->Modify("datawindow.readonly=yes");
    // Reports success in every case.
    return true;
}

}  // namespace designer
