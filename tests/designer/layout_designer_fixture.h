// What the layout designer tests stand on: the column set-up fixture (database file, host
// context, statement log, scripted dialogs), two small report definitions of the designer's
// kinds (a free-form title block and a grid body with its row numbers and a summary total), the
// host INI file, and a way to open the designer with every Modify of both panes logged from the
// first step of its opening on.
#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "designer_fixture.h"
#include "host/u_st_hpanel.h"
#include "host/uo_cb.h"
#include "host/uo_dw_panes.h"
#include "report/designer/pub_w_layout_designer_quov.h"
#include "runtime/dw/model/definition.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dw_control.h"

// The title block: two titles in the header, two captioned columns in the detail band, one of
// the three columns whose heading is never applied, a hidden column and a line.
inline constexpr const char* kHeadDefinition = R"srd(release 10;
datawindow(units=0 processing=0 color=16777215 )
header(height=200 color="536870912" )
detail(height=200 color="536870912" )
summary(height=40 color="536870912" )
table(column=(type=char(20) name=sheet_no dbname="sheet_no" )
 column=(type=char(20) name=supcust_no dbname="supcust_no" )
 column=(type=char(20) name=t_branch_t dbname="t_branch_t" )
 column=(type=char(20) name=memo dbname="memo" ) )
text(band=header text="标题" x="800" y="20" height="80" width="900" name=t_title font.face="宋体" font.height="-16" color="0" )
text(band=header text="副标题" x="800" y="110" height="60" width="900" name=t_title2 font.face="宋体" font.height="-10" color="0" )
text(band=detail text="单号：" x="20" y="10" height="56" width="200" name=sheet_no_t font.face="宋体" font.height="-9" color="0" )
column(band=detail id=1 x="230" y="10" height="56" width="300" name=sheet_no font.face="宋体" font.height="-9" )
text(band=detail text="供应商!" x="600" y="10" height="56" width="200" name=supcust_no_t font.face="宋体" font.height="-9" color="0" )
column(band=detail id=2 x="810" y="10" height="56" width="300" name=supcust_no font.face="宋体" font.height="-9" )
column(band=detail id=3 x="20" y="100" height="56" width="300" name=t_branch_t font.face="宋体" font.height="-9" )
column(band=detail id=4 x="400" y="100" height="56" width="300" name=memo visible="0" font.face="宋体" font.height="-9" )
line(band=detail x1="0" y1="190" x2="1200" y2="190" name=l_1 )
)srd";

// The body: a grid with captions, the row-number column, two columns and a summary total.
inline constexpr const char* kBodyDefinition = R"srd(release 10;
datawindow(units=0 processing=1 color=16777215 )
header(height=72 color="536870912" )
detail(height=76 color="536870912" )
summary(height=80 color="536870912" )
table(column=(type=char(20) name=item_no dbname="item_no" )
 column=(type=number name=qty dbname="qty" ) )
text(band=header text="编码" x="180" y="8" height="56" width="200" name=item_no_t font.face="宋体" font.height="-9" )
text(band=header text="数量" x="390" y="8" height="56" width="200" name=qty_t font.face="宋体" font.height="-9" )
compute(band=detail expression="getrow()" x="9" y="4" height="64" width="160" name=zelmo_no font.face="宋体" font.height="-9" )
column(band=detail id=1 x="180" y="4" height="64" width="200" name=item_no font.face="宋体" font.height="-9" )
column(band=detail id=2 x="390" y="4" height="64" width="200" name=qty font.face="宋体" font.height="-9" )
compute(band=summary expression="sum(qty for all)" x="390" y="8" height="64" width="200" name=c_total_qty font.face="黑体" font.height="-10" )
)srd";

inline void add_layout_designer_library() {
    rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (name == "lay_head") return std::string(kHeadDefinition);
        if (name == "lay_body") return std::string(kBodyDefinition);
        if (name == "lay_body_free") {
            std::string free(kBodyDefinition);
            free.replace(free.find("processing=1"), 12, "processing=0");
            return free;
        }
        return std::nullopt;
    }));
}

// One Modify of a pane: "modify" or "layout", its text, and whether the pane was painting.
struct PaneCall {
    std::string kind;
    std::string text;
    bool redraw = true;
};
using PaneLog = std::vector<PaneCall>;

class LayoutDesignerTest : public DesignerTest {
protected:
    using Designer = designer::pub_w_layout_designer_quov;
    static constexpr const char* kSheet = "进货单";
    PaneLog upper_, lower_;
    std::string ini_;

    void SetUp() override {
        DesignerTest::SetUp();
        if (HasFatalFailure()) return;
        add_layout_designer_library();
        ini_ = dir_.filePath(QStringLiteral("host.ini")).toStdString();
        host_->gvar.initfile = rt::String(ini_);
        host_->gvar.customerlogo = "";
        host_->gvar.gridline = true;
    }

    // Opens the designer with `parm`, logs both panes from the first step of the opening, runs
    // `body` while it is open and answers what the opener reads afterwards (Message.StringParm).
    std::string run(const std::string& parm, const std::function<void(Designer&)>& body = {}) {
        upper_.clear();
        lower_.clear();
        auto* w = new Designer();
        auto logger = [](PaneLog& log, uo_dw_pane* pane) {
            return [&log, pane](std::string_view kind, std::string_view text) {
                log.push_back({std::string(kind), std::string(text), pane->redraw()});
            };
        };
        w->dw_1->set_modify_log(logger(upper_, w->dw_1));
        w->dw_2->set_modify_log(logger(lower_, w->dw_2));
        QPointer<Designer> guard(w);
        dialogs_.response_drivers.push_back([&body, guard](rt::Window&) {
            if (body && guard) body(*guard);
        });
        rt::message().StringParm = rt::String(parm);
        rt::open_window(w, nullptr, nullptr, 0);
        return rt::message().StringParm.is_null() ? std::string() : rt::message().StringParm.str();
    }

    static std::string parm(const char* upper = "lay_head", const char* lower = "lay_body",
                            const char* tmpl = "默认", const char* type = "单据") {
        return std::string(upper) + "/" + lower + "/" + kSheet + "/" + tmpl + "/" + type;
    }

    // The texts of one kind of call, in order.
    static std::vector<std::string> texts(const PaneLog& log, const std::string& kind) {
        std::vector<std::string> out;
        for (const PaneCall& c : log)
            if (c.kind == kind) out.push_back(c.text);
        return out;
    }
    static bool has(const PaneLog& log, const std::string& text) {
        for (const PaneCall& c : log)
            if (c.text == text) return true;
        return false;
    }
    static long index_of(const PaneLog& log, const std::string& text) {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].text == text) return static_cast<long>(i);
        return -1;
    }

    // A column row of the host table, the one the designer applies.
    void host_row(const char* tmpl, const char* column, const rt::Value& head, const char* flag,
                  const char* md, const char* x, const char* y, const char* width, const char* height,
                  const char* font, const char* fontsize, const rt::Value& other) {
        exec(
            "INSERT INTO sys_t_sheet_detail_info (main_name, template_name, dw_name, title_label, "
            "column_code, "
            "head_name, head_code, print_flag, display_flag, order_no, masterdetail_flag, modify_flag, "
            "type_flag, "
            "x, y, width, height, font, fontsize, other_property, oper_id) VALUES (?, ?, 'lay', 'l', ?, ?, "
            "?, "
            "'1', ?, 1, ?, '1', '2', ?, ?, ?, ?, ?, ?, ?, '1001')",
            {kSheet, tmpl, column, head, std::string(column) + "_t", flag, md, x, y, width, height, font,
             fontsize, other});
    }
    // A master row (title, footer, logo, header height) of the host table.
    void master_row(const char* tmpl, const char* code, const rt::Value& title_text, const rt::Value& other,
                    const char* display = "1", const char* print = "1") {
        exec(
            "INSERT INTO sys_t_sheet_master_info (main_name, template_name, title_code, title_text, "
            "other_property, display_flag, print_flag) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {kSheet, tmpl, code, title_text, other, display, print});
    }
    // A column row of the module table, the one the save updates.
    void module_row(const char* tmpl, const char* dw, const char* column) {
        stored_row(kSheet, tmpl, dw, column, "旧", "11", "1", "1");
    }
    void settings_line_row_height(const char* height) {
        std::string line;
        for (int i = 1; i < 23; ++i) line += "item" + std::to_string(i) + "=x^";
        line += std::string("em_rowsize=") + height + "^";
        rt::SetProfileString(rt::String(ini_), rt::String("print_set"),
                             rt::String(std::string(kSheet) + "[打印预览]"), rt::String(line));
    }

    // One mouse event on a pane's viewport at `p` (pixels); moves carry the left button held.
    static void mouse(rt::DataWindowControl& dw, QEvent::Type type, QPoint p) {
        QWidget* vp = dw.viewport();
        QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
    }
    // A press at `from`, moves in five steps and the release at `to`.
    static void drag(rt::DataWindowControl& dw, QPoint from, QPoint to) {
        mouse(dw, QEvent::MouseButtonPress, from);
        for (int i = 1; i <= 5; ++i) mouse(dw, QEvent::MouseMove, from + (to - from) * i / 5);
        mouse(dw, QEvent::MouseButtonRelease, to);
    }

    // Puts the mouse pointer on an object of a pane; false when the platform cannot place it.
    static bool point_at(rt::DataWindowControl& dw, const char* object, long row) {
        const std::optional<QPoint> p = dw.object_point(object, row);
        if (!p) return false;
        QCursor::setPos(dw.viewport()->mapToGlobal(*p));
        return dw.viewport()->mapFromGlobal(QCursor::pos()) == *p;
    }
};
