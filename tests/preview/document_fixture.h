// A host document played over the embedded database: the document lines in a table of their own,
// the host's document data objects (read from tests/fixtures/preview_documents, test-only), and a
// document window whose list is handed to the preview as documents hand it: kind "单据", the
// document number and type code, the layout's sheet and template names.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "preview_fixture.h"

inline void add_document_library() {
    rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        std::ifstream in(std::string(QUOVANE_FIXTURES) + "/preview_documents/" + std::string(name) + ".srd",
                         std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }));
}

class DocumentTest : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        add_document_library();
        exec(
            "CREATE TABLE doc_line (sheet_no varchar(20) not null, line_no int not null, item_name "
            "varchar(40) null, amt numeric(16,2) null, oper_id varchar(10) null, primary key (sheet_no, "
            "line_no))");
    }

    // `count` lines of document `sheet_no`, line n of amount n, all by operator 1002.
    void lines(const char* sheet_no, int count) {
        for (int i = 1; i <= count; ++i)
            exec(
                "INSERT INTO doc_line (sheet_no, line_no, item_name, amt, oper_id) VALUES (?, ?, ?, ?, "
                "'1002')",
                {rt::Value(sheet_no), rt::Value(static_cast<std::int32_t>(i)),
                 rt::Value("商品" + std::to_string(i)), rt::Value(rt::Decimal(i))});
    }

    // The document window's list of data object `object`; the supplier check sheet's list holds
    // every line, as the preview copies it instead of retrieving.
    rt::DataWindowControl* document_list(const char* object) {
        caller_ = new rt::Sheet();
        caller_->Title = rt::String("单据");
        list_ = new rt::DataWindowControl(caller_, "dw_2");
        EXPECT_EQ(list_->SetDataObject(object), 1) << object;
        list_->SetTransObject(sqlca_);
        EXPECT_EQ(rt::open_window(caller_, frame_, frame_, 0), 1);
        if (std::string(object) == "rp_d_check_supsheet_query") list_->Retrieve();
        return list_;
    }

    // The record a document fills before it opens the preview.
    pub_s_report_quov document(const char* name = "采购订单", const char* sheet_no = "PI0001",
                               const char* transno = "PI") {
        pub_s_report_quov r = record("单据", name);
        r.is_sheetno = rt::String(sheet_no);
        r.is_transno = rt::String(transno);
        r.sheetname = rt::String("采购订单");
        r.tempname = rt::String("默认");
        return r;
    }

    // The current text of `object` in the body.
    static std::string body_text(preview::pub_w_report_preview_quov* w, const std::string& object) {
        return w->dwc2->Describe(object + ".text");
    }
};
