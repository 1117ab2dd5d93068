// Windows of the framework opened headless over the host tables: the framework's classes
// registered, the module's data objects and a small sample list in the DataWindow library, and
// the key state set by hand (the framework reads which keys are down, not the key pressed).
#pragma once

#include <QApplication>
#include <optional>
#include <string>
#include <vector>

#include "dataobjects/dataobjects.h"
#include "framework/framework.h"
#include "host/host_fixture.h"
#include "host/nvo_winhelp.h"
#include "runtime/dw/model/definition.h"
#include "runtime/ui/dw_control.h"

// A list of the kind the find dialog searches: text, date, datetime, decimal, number and long
// columns with header texts, one column whose header is hidden with "@", one without a header,
// a computed field and a text that both carry "_t" objects.
inline constexpr const char* kSampleList = R"srd(release 10;
datawindow(units=0 processing=1 color=16777215 )
header(height=72 color="536870912" )
detail(height=76 color="536870912" )
table(column=(type=char(20) name=item_no dbname="item_no" )
 column=(type=char(40) name=item_name dbname="item_name" )
 column=(type=date name=valid_date dbname="valid_date" )
 column=(type=datetime name=oper_date dbname="oper_date" )
 column=(type=decimal(2) name=price dbname="price" )
 column=(type=number name=qty dbname="qty" )
 column=(type=long name=flow_id dbname="flow_id" )
 column=(type=char(10) name=memo dbname="memo" )
 column=(type=char(10) name=other1 dbname="other1" )
 column=(type=char(10) name=supcust_no dbname="supcust_no" )
 column=(type=char(10) name=secret dbname="secret" ) )
text(band=header text="备注@" x="1800" y="8" height="56" width="200" name=memo_t )
text(band=header text="编码" x="9" y="8" height="56" width="200" name=item_no_t )
text(band=header text="品名" x="218" y="8" height="56" width="300" name=item_name_t )
text(band=header text="有效期" x="527" y="8" height="56" width="200" name=valid_date_t )
text(band=header text="操作时间" x="736" y="8" height="56" width="200" name=oper_date_t )
text(band=header text="单价" x="945" y="8" height="56" width="200" name=price_t )
text(band=header text="数量" x="1154" y="8" height="56" width="200" name=qty_t )
text(band=header text="序号" x="1363" y="8" height="56" width="200" name=flow_id_t )
text(band=header text="@隐藏" x="3027" y="8" height="56" width="200" name=secret_t )
text(band=header text="金额" x="2400" y="8" height="56" width="200" name=amount_t )
text(band=header text="标题" x="2609" y="8" height="56" width="200" name=title_t )
text(band=header text="供应商" x="2818" y="8" height="56" width="200" name=supcust_no_t )
column(band=detail id=8 x="1800" y="4" height="64" width="200" name=memo )
column(band=detail id=1 x="9" y="4" height="64" width="200" name=item_no )
column(band=detail id=2 x="218" y="4" height="64" width="300" name=item_name )
column(band=detail id=3 x="527" y="4" height="64" width="200" name=valid_date )
column(band=detail id=4 x="736" y="4" height="64" width="200" name=oper_date )
column(band=detail id=5 x="945" y="4" height="64" width="200" name=price )
column(band=detail id=6 x="1154" y="4" height="64" width="200" name=qty )
column(band=detail id=7 x="1363" y="4" height="64" width="200" name=flow_id )
column(band=detail id=9 x="1572" y="4" height="64" width="200" name=other1 )
compute(band=detail expression="price * qty" x="2400" y="4" height="64" width="200" name=amount )
text(band=detail text="x" x="2609" y="4" height="64" width="200" name=title )
column(band=detail id=10 x="2818" y="4" height="64" width="200" name=supcust_no )
column(band=detail id=11 x="3027" y="4" height="64" width="200" name=secret )
)srd";

inline void add_framework_libraries() {
    rt::dw::Library lib = dataobjects::library();
    lib.add([](std::string_view name) -> std::optional<std::string> {
        if (name == "find_sample_list") return std::string(kSampleList);
        return std::nullopt;
    });
    rt::app().add_library(std::move(lib));
}

// Help calls as the key events make them: "contents", "finder", or "key:" and the keyword.
struct HelpLog {
    std::vector<std::string> calls;
};

class RecordingHelp : public nvo_winhelp {
public:
    explicit RecordingHelp(HelpLog& log) : log_(log) {}
    int helpkey(rt::Window*, const rt::String&, const rt::String& keyword) override {
        log_.calls.push_back("key:" + keyword.str());
        return 1;
    }
    int helpfinder(const rt::String&) override {
        log_.calls.push_back("finder");
        return 1;
    }
    int helpcontents(const rt::String&) override {
        log_.calls.push_back("contents");
        return 1;
    }

private:
    HelpLog& log_;
};

class FrameworkTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        add_framework_libraries();
        framework::register_classes(app_.registry());
        app_.keys().clear();
        host_->gvar.apptitle = "食品安全台账";
        host_->gvar.appname = "食品安全";
    }
    void TearDown() override { app_.keys().clear(); }

    // Texts of the message boxes shown so far.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& c : dialogs_.calls())
            if (c.kind == "messagebox") out.push_back(c.text);
        return out;
    }
    // "title|text" of the message boxes shown so far.
    std::vector<std::string> titled_messages() const {
        std::vector<std::string> out;
        for (const auto& c : dialogs_.calls())
            if (c.kind == "messagebox") out.push_back(c.title + "|" + c.text);
        return out;
    }
    int count_calls(const char* kind) const {
        int n = 0;
        for (const auto& c : dialogs_.calls())
            if (c.kind == kind) ++n;
        return n;
    }
};
