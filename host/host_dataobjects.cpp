/*
 * Holds the host's DataWindow definitions as a fixed table of name and source-text pairs, and
 * finds one by name without regard to case. dataobjects_library wraps that lookup in an
 * rt::dw::Library callback, which answers an owned copy of the text or no value. The title block
 * pub_dw_dummy names pub_dddw_sheet_brief and pub_dddw_oper through dddw.name, so those drop-downs
 * are found through the same library. Each definition is a raw string literal, so its quotes and
 * its Chinese labels and font names are kept exactly as written.
 */
#include "host/host_dataobjects.h"

#include "runtime/value/strings.h"

namespace host {
namespace {

// Both views point into string literals, so they stay valid for the whole run, and the table is
// constexpr, so building it costs nothing at run time.
struct Entry {
    std::string_view name;
    std::string_view text;
};

// clang-format off
constexpr Entry kEntries[] = {
    // Title block of a document: the title t_title, the approval flag and two drop-down columns,
    // the sheet's brief (its list retrieved for the report kind) and the operator.
    {"pub_dw_dummy", R"quovane_dw(release 10;
datawindow(units=0 timer_interval=0 color=1073741824 processing=0 print.margin.left=0 print.margin.right=0 print.margin.top=0 print.margin.bottom=0 )
header(height=116 color="536870912" )
summary(height=0 color="536870912" )
footer(height=0 color="536870912" )
detail(height=0 color="536870912" )
table(column=(type=char(1) updatewhereclause=yes name=approve_flag dbname="approve_flag" )
 column=(type=char(10) updatewhereclause=yes name=sheet_brief dbname="sheet_brief" )
 column=(type=char(10) updatewhereclause=yes name=oper_no dbname="oper_no" )
 )
column(band=detail id=2 alignment="0" tabsequence=0 border="0" color="33554432" x="0" y="0" height="0" width="100" format="[general]" html.valueishtml="0" name=sheet_brief visible="0" dddw.name=pub_dddw_sheet_brief dddw.displaycolumn=sheet_brief dddw.datacolumn=sheet_id dddw.percentwidth=0 dddw.lines=0 dddw.limit=0 dddw.allowedit=no dddw.useasborder=no dddw.case=any font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
column(band=detail id=3 alignment="0" tabsequence=0 border="0" color="33554432" x="0" y="0" height="0" width="100" format="[general]" html.valueishtml="0" name=oper_no visible="0" dddw.name=pub_dddw_oper dddw.displaycolumn=oper_name dddw.datacolumn=oper_id dddw.percentwidth=0 dddw.lines=0 dddw.limit=0 dddw.allowedit=no dddw.useasborder=no dddw.case=any font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="2" text="单据标题" border="0" color="33554432" x="0" y="8" height="100" width="3300" html.valueishtml="0" name=t_title visible="1" font.face="隶书" font.height="-18" font.weight="400" font.family="1" font.pitch="1" font.charset="134" background.mode="1" background.color="536870912" )
column(band=detail id=1 alignment="0" tabsequence=0 border="0" color="33554432" x="0" y="0" height="0" width="100" format="[general]" html.valueishtml="0" name=approve_flag visible="0" edit.limit=1 edit.case=any edit.autoselect=yes font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
)quovane_dw"},
    // The host's document types, for a title block's sheet brief; retrieved for a report kind.
    {"pub_dddw_sheet_brief", R"quovane_dw(release 10;
datawindow(units=0 timer_interval=0 color=1073741824 processing=1 )
header(height=0 color="536870912" )
summary(height=0 color="536870912" )
footer(height=0 color="536870912" )
detail(height=64 color="536870912" )
table(column=(type=char(10) updatewhereclause=yes key=yes name=sheet_id dbname="sys_t_sheet_no.sheet_id" )
 column=(type=char(100) updatewhereclause=yes name=sheet_brief dbname="sys_t_sheet_no.parm" )
 retrieve="SELECT sheet_id, parm FROM sys_t_sheet_no WHERE :as_type IS NOT NULL" arguments=(("as_type", string)) )
column(band=detail id=1 alignment="0" tabsequence=0 border="0" color="33554432" x="0" y="0" height="64" width="300" format="[general]" name=sheet_id visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
column(band=detail id=2 alignment="0" tabsequence=0 border="0" color="33554432" x="310" y="0" height="64" width="600" format="[general]" name=sheet_brief visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
)quovane_dw"},
    // The host's operators, for a title block's operator column.
    {"pub_dddw_oper", R"quovane_dw(release 10;
datawindow(units=0 timer_interval=0 color=1073741824 processing=1 )
header(height=0 color="536870912" )
summary(height=0 color="536870912" )
footer(height=0 color="536870912" )
detail(height=64 color="536870912" )
table(column=(type=char(10) updatewhereclause=yes key=yes name=oper_id dbname="sa_t_operator_i.oper_id" )
 column=(type=char(20) updatewhereclause=yes name=oper_name dbname="sa_t_operator_i.oper_name" )
 retrieve="SELECT oper_id, oper_name FROM sa_t_operator_i" )
column(band=detail id=1 alignment="0" tabsequence=0 border="0" color="33554432" x="0" y="0" height="64" width="300" format="[general]" name=oper_id visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
column(band=detail id=2 alignment="0" tabsequence=0 border="0" color="33554432" x="310" y="0" height="64" width="600" format="[general]" name=oper_name visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
)quovane_dw"},
    // Amount line under a document: currency text and amount, one row.
    {"pub_d_sheet_footer", R"quovane_dw(release 10;
datawindow(units=0 timer_interval=0 color=1073741824 processing=0 print.margin.left=0 print.margin.right=0 print.margin.top=0 print.margin.bottom=0 )
header(height=0 color="536870912" )
summary(height=0 color="536870912" )
footer(height=0 color="536870912" )
detail(height=80 color="536870912" )
table(column=(type=char(20) updatewhereclause=yes name=ls_currency dbname="ls_currency" )
 column=(type=decimal(2) updatewhereclause=yes name=ll_amount dbname="ll_amount" )
 )
text(band=detail alignment="0" text="合计金额:" border="0" color="33554432" x="41" y="8" height="64" width="400" html.valueishtml="0" name=t_amount visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
column(band=detail id=1 alignment="0" tabsequence=0 border="0" color="33554432" x="450" y="8" height="64" width="1800" format="[general]" html.valueishtml="0" name=ls_currency visible="1" edit.limit=20 edit.case=any edit.autoselect=yes font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
column(band=detail id=2 alignment="1" tabsequence=0 border="0" color="33554432" x="2300" y="8" height="64" width="700" format="#,##0.00" html.valueishtml="0" name=ll_amount visible="1" edit.limit=0 edit.case=any edit.autoselect=yes font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
)quovane_dw"},
    // Footer lines of a document: t_footer_1 to t_footer_5 in the first row, the memo t_footer_6
    // (hidden until it has a text; its underline is its rule) and t_footer_7 to t_footer_11 below.
    {"pub_dw_footer", R"quovane_dw(release 10;
datawindow(units=0 timer_interval=0 color=1073741824 processing=0 print.margin.left=0 print.margin.right=0 print.margin.top=0 print.margin.bottom=0 )
header(height=196 color="536870912" )
summary(height=0 color="536870912" )
footer(height=0 color="536870912" )
detail(height=0 color="536870912" )
table(column=(type=char(1) updatewhereclause=yes name=dummy dbname="dummy" )
 )
text(band=header alignment="0" text="" border="0" color="33554432" x="41" y="4" height="52" width="640" html.valueishtml="0" name=t_footer_1 visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="" border="0" color="33554432" x="700" y="4" height="52" width="640" html.valueishtml="0" name=t_footer_2 visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="" border="0" color="33554432" x="1360" y="4" height="52" width="640" html.valueishtml="0" name=t_footer_3 visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="" border="0" color="33554432" x="2020" y="4" height="52" width="640" html.valueishtml="0" name=t_footer_4 visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="" border="0" color="33554432" x="2680" y="4" height="52" width="640" html.valueishtml="0" name=t_footer_5 visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="" border="4" color="33554432" x="41" y="60" height="84" width="3280" html.valueishtml="0" name=t_footer_6 visible="0" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="" border="0" color="33554432" x="41" y="152" height="40" width="640" html.valueishtml="0" name=t_footer_7 visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="" border="0" color="33554432" x="700" y="152" height="40" width="640" html.valueishtml="0" name=t_footer_8 visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="" border="0" color="33554432" x="1360" y="152" height="40" width="640" html.valueishtml="0" name=t_footer_9 visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="" border="0" color="33554432" x="2020" y="152" height="40" width="640" html.valueishtml="0" name=t_footer_10 visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="" border="0" color="33554432" x="2680" y="152" height="40" width="640" html.valueishtml="0" name=t_footer_11 visible="1" font.face="宋体" font.height="-9" font.weight="400" font.family="2" font.pitch="2" font.charset="134" background.mode="1" background.color="536870912" )
)quovane_dw"},
};
// clang-format on

}  // namespace

// Scans the table in order and answers the first match, so if a name were listed twice, the later
// entry could never be found; names are compared with rt::ascii_iequal, so "PUB_DW_DUMMY" finds
// pub_dw_dummy.
std::string_view find_dataobject(std::string_view name) {
    for (const Entry& e : kEntries)
        if (rt::ascii_iequal(e.name, name)) return e.text;
    // An unknown name answers an empty view, and because every entry's text is non-empty, an empty
    // answer always means not found.
    return {};
}

// The callback captures nothing, so the library can be copied freely and kept for as long as the
// DataWindow controls need it.
rt::dw::Library dataobjects_library() {
    return rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        const std::string_view text = find_dataobject(name);
        // The empty view from find_dataobject becomes std::nullopt, the library's answer for a
        // name it does not have.
        if (text.empty()) return std::nullopt;
        // The callback answers an owned std::string, so each lookup copies the whole definition
        // text out of the static literal.
        return std::string(text);
    });
}

}  // namespace host
