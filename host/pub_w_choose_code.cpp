#include "host/pub_w_choose_code.h"

#include <QHeaderView>
#include <QTableWidget>

#include "host/host_context.h"
#include "host/uo_cb.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/value/units.h"

namespace {

QPointer<pub_w_choose_code> g_open;

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

pub_w_choose_code::pub_w_choose_code(ChooseCodeArgs args) : args_(std::move(args)) {
    Title = rt::String(args_.title);
    Width = 2400;
    Height = 1500;
    Center = true;
    Resizable = true;

    dw_1 = new QTableWidget(client_area());
    dw_1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dw_1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dw_1->setSelectionMode(QAbstractItemView::SingleSelection);
    dw_1->verticalHeader()->setVisible(false);
    dw_1->setGeometry(rt::Units().px_x_round(18), rt::Units().px_y_round(16), rt::Units().px_x_round(2340),
                      rt::Units().px_y_round(1220));
    QObject::connect(dw_1, &QTableWidget::cellDoubleClicked, [this](int row, int) { wf_pick(row + 1); });

    cb_ok = new uo_cb_ok(this, "cb_ok");
    cb_ok->place(1500, 1270, 265, 96);
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] { wf_pick(dw_1->currentRow() + 1); });

    cb_cancel = new uo_cb_cancel(this, "cb_cancel");
    cb_cancel->place(1820, 1270, 265, 96);
    cb_cancel->extend_event("clicked", [this] { rt::CloseWithReturn(this, rt::String("")); });
}

pub_w_choose_code::~pub_w_choose_code() = default;

pub_w_choose_code* pub_w_choose_code::instance() {
    return g_open && g_open->is_open() ? g_open.data() : nullptr;
}

long pub_w_choose_code::open() {
    g_open = this;
    host::Context& h = host::Context::current();
    if (list_.load(h.sqlca, args_.select) != 0) {
        const std::string why = h.sqlca.SQLErrText;
        h.sqlca.rollback();
        h.app.dialogs().MessageBox(h.gvar.apptitle.str(), "无法列出可选的内容：\n" + why, rt::Icon::StopSign,
                                   rt::Buttons::OK, 1);
    }
    list_.apply_filter(args_.filter);
    list_.apply_modify(args_.modify);
    fill_grid();
    return 0;
}

long pub_w_choose_code::closequery() {
    // Every way of closing answers: a close without a pick leaves the empty answer.
    if (!answered_) context().message().StringParm = rt::String("");
    return 0;
}

void pub_w_choose_code::wf_pick(long r) {
    if (r < 1 || r > list_.row_count()) return;
    answered_ = true;
    rt::CloseWithReturn(this, rt::String(list_.answer(r, args_.code_column, args_.name_column)));
}

void pub_w_choose_code::fill_grid() {
    const auto& heads = list_.headings();
    dw_1->setColumnCount(static_cast<int>(heads.size()));
    QStringList labels;
    for (const std::string& h : heads) labels << qs(h);
    dw_1->setHorizontalHeaderLabels(labels);
    dw_1->setRowCount(static_cast<int>(list_.row_count()));
    for (long r = 1; r <= list_.row_count(); ++r)
        for (int c = 0; c < static_cast<int>(heads.size()); ++c)
            dw_1->setItem(static_cast<int>(r - 1), c, new QTableWidgetItem(qs(list_.item_text(r, c))));
    dw_1->resizeColumnsToContents();
    if (list_.row_count() > 0) dw_1->setCurrentCell(0, 0);
}
