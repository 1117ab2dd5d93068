// A document's title block as the preview opens it: the title block reads its own row (the
// document's number and date, shown in the host's masks) and an approved document is stamped
// 已审核, any other 未审核. A report's title block reads nothing and gets no stamp.
#include <optional>
#include <string>
#include <string_view>

#include "preview_fixture.h"

using preview::pub_w_report_preview_quov;

namespace {

// The title block of a host that reads the document's head into it (the host's own reads
// nothing): its number, its date and whether it is approved.
constexpr const char* kHeadReadingTitleBlock = R"srd(release 10;
datawindow(units=0 processing=0 color=16777215 )
header(height=116 color="536870912" )
detail(height=80 color="536870912" )
table(column=(type=char(20) name=sheet_no dbname="sheet_no" )
 column=(type=datetime name=oper_date dbname="oper_date" )
 column=(type=char(1) name=approve_flag dbname="approve_flag" )
 retrieve="SELECT sheet_no, oper_date, approve_flag FROM doc_head WHERE :as_type IS NOT NULL" arguments=(("as_type", string)) )
text(band=header alignment="2" text="单据标题" x="0" y="8" height="100" width="3300" name=t_title )
column(band=detail id=1 x="9" y="4" height="64" width="500" name=sheet_no )
column(band=detail id=2 x="520" y="4" height="64" width="500" name=oper_date )
column(band=detail id=3 x="0" y="0" height="0" width="100" name=approve_flag visible="0" )
)srd";

class TitleBlockTest : public PreviewTest {
protected:
    void SetUp() override {
        // Asked before the host's data objects, so the composite nests this title block.
        app_.add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
            if (name == "pub_dw_dummy") return std::string(kHeadReadingTitleBlock);
            return std::nullopt;
        }));
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        exec(
            "CREATE TABLE doc_head (sheet_no varchar(20) null, oper_date datetime null, "
            "approve_flag char(1) null)");
        exec("INSERT INTO sys_t_system (sys_var_id, sys_var_value) VALUES ('markflag', '1')");
        goods(2);
        caller_list();
    }
};

TEST_F(TitleBlockTest, ADocumentsTitleBlockShowsItsHeadAndApprovalAReportsStaysEmpty) {
    struct Case {
        const char* kind;
        const char* approve_flag;  // nullptr: null
        long rows;                 // of the title block
        const char* stamp;         // "!": none
    };
    const Case cases[] = {
        {"单据", "1", 1, "已审核"},
        {"单据", "0", 1, "未审核"},
        {"单据", nullptr, 1, "未审核"},
        {"报表", "1", 0, "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " approve_flag " + (c.approve_flag ? c.approve_flag : "null"));
        exec("DELETE FROM doc_head");
        exec(
            "INSERT INTO doc_head (sheet_no, oper_date, approve_flag) "
            "VALUES ('PI0001', '2026-03-05 08:30:00', ?)",
            {c.approve_flag ? rt::Value(c.approve_flag) : rt::Value::null(rt::ValueType::String)});
        pub_w_report_preview_quov* w = open_preview(record(c.kind, "进货单"));
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->dwc1, nullptr);
        EXPECT_EQ(w->dwc1->Describe("t_title.text"), "进货单");
        EXPECT_EQ(w->dwc1->RowCount(), c.rows);
        if (c.rows > 0 && w->dwc1->RowCount() > 0) {
            EXPECT_EQ(w->dwc1->cell_text(1, 1, true), "PI0001");
            EXPECT_EQ(w->dwc1->cell_text(1, 2, true), "2026-03-05");
        }
        EXPECT_EQ(w->dwc1->Describe("wq_mark.text"), c.stamp);
        rt::Close(w);
        flush();
    }
}

}  // namespace
