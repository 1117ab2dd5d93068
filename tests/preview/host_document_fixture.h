// A harness that plays one of the host's documents, the sale audit sheet: a sheet holding its
// header form (sm_dw_saleaudit_head) and its item list (sm_dw_saleaudit_detail), both host
// DataWindow controls (uo_dw) over host tables, opens the preview with the report record filled
// as the host's documents fill it, and then calls the preview's public operations itself.
//
// The two data objects are test files under tests/fixtures/preview; the program ships neither.
#pragma once

#include <QImage>
#include <fstream>
#include <sstream>

#include "host/uo_dw.h"
#include "preview_fixture.h"

inline rt::dw::Library host_document_library() {
    return rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (name != "sm_dw_saleaudit_head" && name != "sm_dw_saleaudit_detail") return std::nullopt;
        std::ifstream in(std::string(QUOVANE_FIXTURES) + "/preview/" + std::string(name) + ".srd",
                         std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    });
}

inline void add_host_document_library() {
    rt::app().add_library(host_document_library());
}

class HostDocumentTest : public PreviewTest {
protected:
    rt::Sheet* document_ = nullptr;
    uo_dw* head_ = nullptr;    // dw_1 of the record
    uo_dw* detail_ = nullptr;  // dw_2 of the record
    preview::pub_w_report_preview_quov* w_ = nullptr;
    std::string logo_;  // a small picture file, the customer's logo

    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        add_host_document_library();
        for (const char* name : {"sm_dw_saleaudit_head", "sm_dw_saleaudit_detail"}) {
            const rt::dw::LoadResult loaded = rt::dw::Definition::load(name, host_document_library());
            ASSERT_TRUE(loaded.ok()) << name << ": " << loaded.error->text();
        }
        host_->gvar.operinfo.opername = rt::String("张三");
        host_->gvar.operinfo.operid = rt::String("1001");
        host_->gvar.customername = rt::String("城东超市");
        logo_ = dir_.filePath(QStringLiteral("logo.png")).toStdString();
        QImage logo(40, 30, QImage::Format_RGB32);
        logo.fill(QColor(200, 40, 40));
        ASSERT_TRUE(logo.save(QString::fromStdString(logo_)));
        host_->gvar.customerlogo = rt::String(logo_);
    }

    void items(int count) {
        for (int i = 1; i <= count; ++i) {
            char no[16];
            std::snprintf(no, sizeof no, "6901%04d", i);
            exec(
                "INSERT INTO bi_t_item_info (item_no, item_name, unit_no, sup_no) VALUES (?, ?, '个', 'S01')",
                {rt::Value(std::string(no)), rt::Value("商品" + std::to_string(i))});
        }
    }

    void customer(const char* address, const rt::Value& zip, const char* tel) {
        exec("INSERT INTO sys_t_customer_i (name, address, zip, tel) VALUES (?, ?, ?, ?)",
             {rt::Value(host_->gvar.customername), rt::Value(address), zip, rt::Value(tel)});
    }

    // One stored template row of the sheet "销售单", template "默认".
    void template_row(const char* code, const char* flag, const char* title_text = "",
                      const char* other_property = "") {
        exec(
            "INSERT INTO sys_t_sheet_master_info (main_name, template_name, title_code, print_flag, "
            "title_text, "
            "other_property) VALUES ('销售单', '默认', ?, ?, ?, ?)",
            {rt::Value(code), rt::Value(flag), rt::Value(title_text), rt::Value(other_property)});
    }

    // The document sheet with its header row and its retrieved items.
    void open_document() {
        document_ = new rt::Sheet();
        document_->Title = rt::String("销售单");
        head_ = new uo_dw(document_, "dw_1");
        head_->Height = 400;
        ASSERT_EQ(head_->SetDataObject("sm_dw_saleaudit_head"), 1);
        detail_ = new uo_dw(document_, "dw_2");
        ASSERT_EQ(detail_->SetDataObject("sm_dw_saleaudit_detail"), 1);
        detail_->SetTransObject(sqlca_);
        ASSERT_EQ(rt::open_window(document_, frame_, frame_, 0), 1);
        const long r = head_->InsertRow(0);
        head_->SetItem(r, "sheet_no", rt::Value("SO2612010001"));
        head_->SetItem(r, "customer_no", rt::Value("C01"));
        head_->SetItem(r, "oper_id", rt::Value("1001"));
        head_->SetItem(r, "pay_way", rt::Value("1"));
        detail_->Retrieve();
        list_ = detail_;
    }

    // The record as the sale audit sheet fills it.
    pub_s_report_quov document_record(const char* type = "单据", const char* name = "销售单") {
        pub_s_report_quov r;
        r.rep_type = rt::String(type);
        r.rep_name = rt::String(name);
        r.dw_1 = head_;
        r.dw_2 = detail_;
        r.is_sheetno = rt::String("SO2612010001");
        r.is_transno = rt::String("SS");
        r.sheetname = rt::String("销售单");
        r.tempname = rt::String("默认");
        r.others = rt::String("人民币/12.50");
        r.ib_nomessage = true;
        return r;
    }

    preview::pub_w_report_preview_quov* open(const pub_s_report_quov& r) {
        w_ = open_preview(r);
        return w_;
    }

    void close() {
        if (w_) rt::Close(w_);
        w_ = nullptr;
        flush();
    }

    // How many objects of that name the object list holds.
    static int count_objects(const rt::dw::DataWindow& dw, const std::string& name) {
        const std::string list = dw.Describe("DataWindow.Objects") + "\t";
        int n = 0;
        std::size_t at = 0, tab;
        while ((tab = list.find('\t', at)) != std::string::npos) {
            n += list.substr(at, tab - at) == name ? 1 : 0;
            at = tab + 1;
        }
        return n;
    }
};
// A host document with three goods lines, its preview open: where the layout and header tests start.
class OpenDocumentTest : public HostDocumentTest {
protected:
    void SetUp() override {
        HostDocumentTest::SetUp();
        if (HasFatalFailure()) return;
        items(3);
        open_document();
    }
    std::string composite(const std::string& property) const { return w_->dw_report->Describe(property); }
};
