// The find dialog's search against a bare Find with the same expression: the dialog builds the
// expression from its condition rows, scrolls the list a page and selects the match, so its cost
// over a 100,000-row list must stay close to the Find itself. The match is the last row, so both
// sides look at every row. The best of several runs counts. Printed ratio: dialog search against
// bare Find (target: at most 1.5).
#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "dataobjects/dataobjects.h"
#include "framework/framework.h"
#include "framework/pub_w_dw_find_quov.h"
#include "host/host_context.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"

namespace {

// Row 100,000 is the only row whose name matches the search, so both Find and the dialog go
// through the whole list.
constexpr long kRows = 100'000;

// No retrieve clause: the rows are inserted by the program itself, and the sqlite connection made
// below is not queried for them.
constexpr const char* kList = R"dw(release 10;
datawindow(units=0 processing=1 color=16777215 )
header(height=72 color="536870912" )
detail(height=72 color="536870912" )
table(column=(type=char(20) name=item_no dbname="item_no" )
 column=(type=char(40) name=item_name dbname="item_name" )
 column=(type=decimal(2) name=price dbname="price" ) )
text(band=header text="商品编码" x="9" y="8" height="56" width="400" name=item_no_t )
text(band=header text="品名" x="418" y="8" height="56" width="600" name=item_name_t )
text(band=header text="单价" x="1027" y="8" height="56" width="300" name=price_t )
column(band=detail id=1 x="9" y="4" height="64" width="400" name=item_no )
column(band=detail id=2 x="418" y="4" height="64" width="600" name=item_name )
column(band=detail id=3 x="1027" y="4" height="64" width="300" name=price )
)dw";

// A sheet holding one control, "dw", whose data object is bench_list. That name is served by the
// lookup main adds to the library before the window opens.
class bench_list : public rt::Sheet {
public:
    bench_list() {
        Width = 2000;
        Height = 1200;
        dw = new rt::DataWindowControl(this, "dw");
        dw->place(0, 0, 2000, 1100);
        dw->SetDataObject("bench_list");
    }
    rt::DataWindowControl* dw;
};

// Returns the shortest of `runs` timed calls; the 1e9 start is replaced on the first run.
double best_of(int runs, const std::function<void()>& f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // Uses Qt's offscreen platform unless one is already chosen, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rt::dw::Library lib = dataobjects::library();
    // The lookup returns the list text for "bench_list" and nothing for any other name.
    lib.add([](std::string_view name) -> std::optional<std::string> {
        if (name == "bench_list") return std::string(kList);
        return std::nullopt;
    });
    rt::ScriptedDialogs dialogs;
    rt::AppContext context(dialogs);
    context.add_library(std::move(lib));
    rt::Transaction sqlca;
    sqlca.connect("sqlite::memory:");
    host::Context host(sqlca, context);
    framework::register_classes(context.registry());

    auto* owner = new bench_list();
    rt::open_window(owner, nullptr, nullptr, 0);
    rt::DataWindowControl* list = owner->dw;
    // SetItem addresses row r directly, relying on each InsertRow(0) adding its row at the end of
    // the list.
    for (long r = 1; r <= kRows; ++r) {
        list->InsertRow(0);
        list->SetItem(r, "item_no", rt::Value("I" + std::to_string(r)));
        list->SetItem(r, "item_name",
                      rt::Value(r == kRows ? std::string("目标商品") : "商品" + std::to_string(r % 977)));
        // The price is given as text such as "7.5" for the decimal column.
        list->SetItem(r, "price", rt::Value(rt::String(std::to_string(r % 50) + ".5")));
    }

    double dialog_s = 0, bare_s = 0;
    long found_dialog = 0, found_bare = 0;
    std::string expression;
    // Queued before the dialog opens; when it runs, the driver gets the opened window and does all
    // the measuring inside it. The printout after OpenWithParm reads the values this lambda sets.
    dialogs.response_drivers.push_back([&](rt::Window& w) {
        auto& d = dynamic_cast<framework::pub_w_dw_find_quov&>(w);
        // One condition row, with the column name in code, its type and the value to match, is
        // what wf_expression turns into the search expression.
        const long row = d.dw_2->InsertRow(0);
        d.dw_2->SetItem(row, "code", rt::Value("item_name"));
        d.dw_2->SetItem(row, "type", rt::Value("CHAR(40)"));
        d.dw_2->SetItem(row, "values", rt::Value("目标商品"));
        // The expression is kept so that the bare Find below searches with exactly the dialog's
        // condition.
        expression = d.wf_expression();
        // il_currow is set back to 1 before each trigger, so the warm-up and every timed run start
        // from the same state.
        d.il_currow = 1;
        d.TriggerEvent("ue_statistic");  // warm-up
        dialog_s = best_of(5, [&] {
            d.il_currow = 1;
            d.TriggerEvent("ue_statistic");
        });
        // The dialog's result is read from the list's first selected row after the timed runs.
        found_dialog = list->GetSelectedRow(0);
        // The bare Find covers rows 1 through RowCount with the same expression, giving the
        // baseline for the ratio.
        bare_s = best_of(5, [&] { found_bare = list->Find(expression, 1, list->RowCount()); });
    });
    QPointer<rt::Window> var;
    // Passes the list control as the dialog's parameter, with the sheet as its parent window.
    rt::OpenWithParm(var, rt::Parm(rt::PowerObjectRef(static_cast<QObject*>(list))), "pub_w_dw_find_quov",
                     owner);

    std::printf(
        "find over %ld rows (%s): bare Find %.3f ms (row %ld), dialog search %.3f ms (row %ld), ratio %.2f "
        "(target <= 1.5)\n",
        kRows, expression.c_str(), bare_s * 1e3, found_bare, dialog_s * 1e3, found_dialog, dialog_s / bare_s);
    rt::Close(owner);
    return 0;
}
