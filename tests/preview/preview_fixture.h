// The report preview opened headless over the embedded database: the module's and the host's
// tables, the window classes registered (the preview replacing the sheets' stand-in), a frame to
// open it in, a PDF file as the default printer, a log of the statements sent to sqlca, and a
// small list of goods with money, number, date and drop-down columns to hand over.
#pragma once

#include <gmock/gmock.h>

#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "host/host_dataobjects.h"
#include "report/preview/pub_m_preview_quov.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/ini/ini.h"
#include "runtime/print/print_server.h"
#include "runtime/print/printers.h"
#include "sheets/sheets.h"
#include "support/handover_standins.h"
#include "support/module_db_fixture.h"
#include "support/page_set_standin.h"
#include "support/preview_menu_standin.h"
#include "support/silent_print_server.h"
#include "support/wait.h"

// A list over the module's goods table: text, decimal with and without tags, a long, a date
// column and a drop-down column over the suppliers.
inline constexpr const char* kGoodsList = R"srd(release 10;
datawindow(units=0 processing=1 color=16777215 )
header(height=72 color="536870912" )
summary(height=40 color="536870912" )
detail(height=72 color="536870912" )
table(column=(type=char(15) name=item_no dbname="item_no" )
 column=(type=char(40) name=item_name dbname="item_name" )
 column=(type=decimal(2) name=price dbname="price" )
 column=(type=decimal(2) name=amount dbname="amount" )
 column=(type=number name=qty dbname="qty" )
 column=(type=long name=cnt dbname="cnt" )
 column=(type=date name=valid_date dbname="valid_date" )
 column=(type=datetime name=oper_date dbname="oper_date" )
 column=(type=char(20) name=supc_no dbname="supc_no" )
 retrieve="SELECT item_no, item_name, 1.5 AS price, 2.5 AS amount, 3 AS qty, 4 AS cnt, '2008-01-02' AS valid_date, '2008-01-02 10:00:00' AS oper_date, '' AS supc_no FROM sp_t_item_info ORDER BY item_no" )
text(band=header text="商品编码" x="9" y="8" height="56" width="300" name=item_no_t )
text(band=header text="商品名称" x="320" y="8" height="56" width="400" name=item_name_t )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=item_no )
column(band=detail id=2 x="320" y="4" height="64" width="400" name=item_name )
column(band=detail id=3 x="730" y="4" height="64" width="200" name=price tag="" )
column(band=detail id=4 x="940" y="4" height="64" width="200" name=amount tag="Money" )
column(band=detail id=5 x="1150" y="4" height="64" width="200" name=qty tag="4n" )
column(band=detail id=6 x="1360" y="4" height="64" width="200" name=cnt )
column(band=detail id=7 x="1570" y="4" height="64" width="200" name=valid_date tag="print" )
column(band=detail id=8 x="1780" y="4" height="64" width="300" name=oper_date )
column(band=detail id=9 x="2090" y="4" height="64" width="300" name=supc_no dddw.name=dw_dddw_sup dddw.displaycolumn=supc_name dddw.datacolumn=supc_no )
)srd";

// A crosstab body with the period as its arguments.
inline constexpr const char* kPeriodCrosstab = R"srd(release 10;
datawindow(units=0 processing=4 color=16777215 )
header(height=72 color="536870912" )
detail(height=72 color="536870912" )
table(column=(type=char(15) name=item_no dbname="item_no" )
 column=(type=datetime name=period_from dbname="period_from" )
 column=(type=datetime name=period_to dbname="period_to" )
 retrieve="SELECT item_no, :adt_from AS period_from, :adt_to AS period_to FROM sp_t_item_info" arguments=(("adt_from", datetime),("adt_to", datetime)) )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=item_no )
)srd";

// A sale sheet's header with its payment flag.
inline constexpr const char* kSaleHeader = R"srd(release 10;
datawindow(units=0 processing=0 color=16777215 )
detail(height=72 color="536870912" )
table(column=(type=char(10) name=sheet_no dbname="sheet_no" )
 column=(type=char(1) name=paid_flag dbname="paid_flag" ) )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=sheet_no )
column(band=detail id=2 x="320" y="4" height="64" width="100" name=paid_flag )
)srd";

inline void add_preview_libraries() {
    rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (name == "preview_goods_list") return std::string(kGoodsList);
        if (name == "preview_period_crosstab") return std::string(kPeriodCrosstab);
        if (name == "preview_sale_header") return std::string(kSaleHeader);
        return std::nullopt;
    }));
    rt::app().add_library(module_library());
    rt::app().add_library(host::dataobjects_library());
}

// Over scripted dialogs (PreviewTest), or another dialog service where a test is about what the
// windows do around the program's own boxes.
template <class DialogService>
class PreviewTestOver : public ModuleDbTestOver<DialogService> {
protected:
    using Base = ModuleDbTestOver<DialogService>;
    using Base::app_;
    using Base::dialogs_;
    using Base::flush;
    using Base::host_;
    using Base::registry_;
    using Base::sqlca_;

    QTemporaryDir dir_;
    std::string pdf_;
    rt::Frame* frame_ = nullptr;
    rt::Sheet* caller_ = nullptr;
    rt::DataWindowControl* list_ = nullptr;
    std::vector<std::string> log_;

    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        add_preview_libraries();
        framework::register_classes(registry_);
        sheets::register_classes(registry_);
        preview::register_classes(registry_);
        // The menu, the page set-up and the column set-up dialogs sit above this layer.
        support::register_preview_menu_standin();
        support::register_page_set_standin(registry_);
        support::register_handover_standins(registry_);
        pdf_ = dir_.filePath(QStringLiteral("printer.pdf")).toStdString();
        rt::set_pdf_default_printer(pdf_);
        host_->gvar.initfile = rt::String(dir_.filePath(QStringLiteral("host.ini")).toStdString());
        host_->gvar.moneymask = rt::String("#,##0.00");
        host_->gvar.numbermask = rt::String("0.000");
        host_->gvar.datemask = rt::String("yyyy-mm-dd");
        frame_ = new rt::Frame();
        ASSERT_EQ(rt::open_window(frame_, nullptr, nullptr, 0), 1);
        sqlca_.set_statement_log([this](std::string_view s) { log_.emplace_back(s); });
    }

    void TearDown() override {
        sqlca_.set_statement_log({});
        Base::TearDown();
        rt::set_pdf_default_printer("");
    }

    void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        support::exec(sqlca_, sql, params);
    }

    void goods(int count) {
        for (int i = 1; i <= count; ++i) {
            char no[16];
            std::snprintf(no, sizeof no, "6900%04d", i);
            exec("INSERT INTO sp_t_item_info (item_no, item_name) VALUES (?, ?)",
                 {rt::Value(std::string(no)), rt::Value("商品" + std::to_string(i))});
        }
    }

    // A caller sheet in the frame holding a retrieved list of `object`.
    rt::DataWindowControl* caller_list(const char* object = "preview_goods_list") {
        caller_ = new rt::Sheet();
        caller_->Title = rt::String("商品档案");
        list_ = new rt::DataWindowControl(caller_, "dw_grid");
        EXPECT_EQ(list_->SetDataObject(object), 1);
        list_->SetTransObject(sqlca_);
        EXPECT_EQ(rt::open_window(caller_, frame_, frame_, 0), 1);
        list_->Retrieve();
        return list_;
    }

    // A maximised caller sheet in the frame listing `object` over a goods table of just `rows`
    // goods (numbered 00000001 on, made in one statement), retrieved.
    void maximised_list(const char* object, long rows) {
        exec("DELETE FROM sp_t_item_info");
        exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO sp_t_item_info (item_no, item_name) SELECT printf('%08d', i), 'x' FROM n",
            {rt::Value(static_cast<std::int32_t>(rows))});
        caller_ = new rt::Sheet();
        caller_->Title = rt::String("商品档案");
        caller_->WindowState = rt::WindowState::Maximized;
        list_ = new rt::DataWindowControl(caller_, "dw_grid");
        ASSERT_EQ(list_->SetDataObject(object), 1);
        list_->SetTransObject(sqlca_);
        ASSERT_EQ(rt::open_window(caller_, frame_, frame_, 0), 1);
        ASSERT_EQ(list_->Retrieve(), rows);
    }

    pub_s_report_quov record(const char* type = "报表", const char* name = "商品档案") {
        pub_s_report_quov r;
        r.rep_type = rt::String(type);
        r.rep_name = rt::String(name);
        r.dw_2 = list_;
        return r;
    }

    // Opens the preview with `r`; the open preview, or nullptr when it closed while opening.
    preview::pub_w_report_preview_quov* open_preview(const pub_s_report_quov& r) {
        QPointer<rt::Window> w;
        rt::OpenSheetWithParm(w, rt::PowerObjectRef(std::make_shared<pub_s_report_quov>(r)),
                              "pub_w_report_preview_quov", frame_, 0, 1);
        flush();
        return rt::IsValid(w) ? dynamic_cast<preview::pub_w_report_preview_quov*>(w.data()) : nullptr;
    }

    std::vector<std::string> statements_with(std::string_view what) const {
        std::vector<std::string> out;
        for (const auto& s : log_)
            if (s.find(what) != std::string::npos) out.push_back(s);
        return out;
    }
    // Asks the print server this thread uses for its default queue (as the program does as it
    // starts) and waits until its answer is known, support::kLongestPrintWait at most. True when it
    // is.
    static bool wait_for_known_default() {
        rt::print_server::learn_default();
        return support::eventually(
            [] {
                return rt::print_server::known_default().state !=
                       rt::print_server::KnownDefault::State::Unknown;
            },
            support::kLongestPrintWait);
    }
    void set_ini(const char* section, const char* key, const char* value) {
        rt::SetProfileString(host_->gvar.initfile, rt::String(section), rt::String(key), rt::String(value));
    }
};

using PreviewTest = PreviewTestOver<rt::ScriptedDialogs>;
