// The composite report the preview is built on, as it loads before anything is changed.
#include "preview_fixture.h"

namespace {

using TemplateTest = PreviewTest;

TEST_F(TemplateTest, TheCompositeLoadsWithItsBandsObjectsAndStartingState) {
    rt::Response holder;
    // The holder window is passed to the control as its parent; SetDataObject must return 1 for
    // the composite to have loaded, and the test stops here otherwise because every Describe below
    // would read an empty control.
    auto* dw = new rt::DataWindowControl(&holder, "dw_report");
    ASSERT_EQ(dw->SetDataObject("pub_dw_stdrep_quov"), 1);
    struct Property {
        const char* name;
        const char* value;
    };
    // Each value is compared as the exact string Describe returns, so a number must match its
    // written form: "0" would not match "0.0".
    const Property properties[] = {
        {"DataWindow.Processing", "5"},
        {"DataWindow.Header.Height", "188"},
        {"DataWindow.Footer.Height", "144"},
        {"DataWindow.Detail.Height", "132"},
        {"DataWindow.Summary.Height", "440"},
        {"DataWindow.Print.Margin.Left", "0"},
        {"DataWindow.Print.Margin.Right", "0"},
        {"DataWindow.Print.Preview", "yes"},
        {"DataWindow.Print.Preview.Zoom", "100"},
        {"report_name.text", "报表标题"},
        {"report_name.x", "553"},
        {"report_name.width", "2267"},
        {"report_name.font.face", "隶书"},
        {"rep.visible", "0"},
        {"rep.dataobject", "pub_dw_dummy"},
        {"rep_detail.dataobject", "pub_dw_dummy"},
        {"rep_footer.dataobject", "pub_d_sheet_footer"},
        {"rep_footer_1.dataobject", "pub_dw_footer"},
        {"rep_footer_1.y", "172"},
        {"sys_name.text", "Marlevo"},
        {"t_print_man.text", "'打印人：'"},
        {"t_page_number.alignment", "1"},
        {"t_page_number.x", "2889"},
        {"t_comp_address.width", "1289"},
    };
    // Streaming the property name labels each failure, since the loop otherwise reports every
    // mismatch from the same line.
    for (const Property& p : properties) EXPECT_EQ(dw->Describe(p.name), p.value) << p.name;
    // Hidden by an expression until a Modify gives them a plain value.
    EXPECT_THAT(dw->Describe("sys_name.visible"), testing::HasSubstr("~t0"));
    // The footer report carries the same kind of expression-driven visibility as the system name.
    EXPECT_THAT(dw->Describe("rep_footer.visible"), testing::HasSubstr("~t0"));
    // Top and bottom are joined into one string so a single expectation reports both margins
    // together.
    const std::string margins =
        dw->Describe("DataWindow.Print.Margin.Top") + "," + dw->Describe("DataWindow.Print.Margin.Bottom");
    EXPECT_EQ(margins, "20,0");
}

}  // namespace
