#include "import/import_window.h"

#include <QString>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/host_context.h"
#include "import/import_statements.h"
#include "runtime/dw/format/edit_mask.h"
#include "runtime/ini/ini.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/value/strings.h"

namespace import_quov {

namespace {

constexpr long kButtonFace = 67108864;
constexpr long kWindowText = 33554432;
constexpr const char* kNewText = "新资料(只增加在台帐中没有的新信息)";
constexpr const char* kAllText = "所有资料(将会删除原有资料)";
constexpr const char* kDateMask = "yyyy-mm-dd";

void designed_font(rt::Control* c) {
    c->set_font(QStringLiteral("宋体"), -9, 400, rt::kGb2312);
}

// Text controls on the pages: the designed font, window text on button face.
template <class C>
C* labelled(C* c, const char* text, long x, long y, long w, long h) {
    designed_font(c);
    c->set_colors(kWindowText, kButtonFace);
    c->Text = rt::String(text);
    c->place(x, y, w, h);
    return c;
}

rt::CommandButton* import_button(rt::Container* page, const char* name, long x, long y) {
    auto* b = new rt::CommandButton(page, name);
    designed_font(b);
    b->Text = rt::String("导入");
    b->place(x, y, 402, 84);
    return b;
}

rt::TabPage* page(rt::TabControl* tab, const char* name, const char* text) {
    auto* p = new rt::TabPage(tab, name);
    p->Text = rt::String(text);
    p->BackColor = kButtonFace;
    p->TabTextColor = kWindowText;
    p->place(18, 96, 1737, 752);
    return p;
}

rt::EditMask* date_edit(rt::Container* page, const char* name, long x) {
    auto* e = new rt::EditMask(page, name);
    designed_font(e);
    e->set_colors(kWindowText, 16777215);
    e->Mask = rt::String(kDateMask);
    e->place(x, 324, 402, 84);
    return e;
}

// A complete, valid date in the edits' form yyyy-mm-dd.
bool valid_day(const std::string& text) {
    static const std::optional<rt::dw::EditMask> mask =
        rt::dw::EditMask::parse(kDateMask, rt::dw::MaskType::Date);
    if (!mask || text.size() != 10) return false;
    const std::optional<rt::Value> v = mask->value_of(text);
    return v && !v->is_null();
}

// The flag file: pavrix.INI in the current directory.
std::string flag_file() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return (ec ? std::filesystem::path("pavrix.INI") : dir / "pavrix.INI").string();
}

}  // namespace

MultiLineEdit::MultiLineEdit(rt::Container* parent, std::string name)
    : QPlainTextEdit(nullptr), rt::Control(this, parent, std::move(name)) {}

long ClassPicker::constructor() {
    SetTransObject(sqlca(*this));
    Reset();
    if (RowCount() == 0) InsertRow(0);
    return 0;
}

import_window::import_window() {
    Title = rt::String("资料导入");
    Icon = "AppIcon!";
    Width = 1989;
    Height = 1128;
    Center = true;
    BackColor = kButtonFace;

    tab_1 = new rt::TabControl(this, "tab_1");
    designed_font(tab_1);
    tab_1->place(87, 108, 1774, 864);
    mle_1 = new MultiLineEdit(this, "mle_1");
    designed_font(mle_1);
    mle_1->set_colors(kWindowText, 16777215);
    mle_1->place(110, 1100, 1710, 572);

    tabpage_1 = page(tab_1, "tabpage_1", "商品档案导入");
    gb_1 = labelled(new rt::GroupBox(tabpage_1, "gb_1"), "", 55, 48, 1646, 684);
    rb_new_b = labelled(new rt::RadioButton(tabpage_1, "rb_new_b"), kNewText, 320, 148, 1015, 60);
    rb_all_b = labelled(new rt::RadioButton(tabpage_1, "rb_all_b"), kAllText, 320, 236, 795, 60);
    rb_cls_b = labelled(new rt::RadioButton(tabpage_1, "rb_cls_b"), "按类别(将会删除原有类别信息)", 320, 332,
                        850, 60);
    rb_all_b->Checked = true;
    dw_1 = new ClassPicker(tabpage_1, "dw_1");
    dw_1->DataObject = rt::String("dw_cls_tmp");
    dw_1->set_border(5);
    dw_1->LiveScroll = true;
    dw_1->place(594, 416, 690, 100);
    dw_1->Visible = false;
    cb_2 = import_button(tabpage_1, "cb_2", 722, 564);

    tabpage_2 = page(tab_1, "tabpage_2", "供应商档案导入");
    gb_2 = labelled(new rt::GroupBox(tabpage_2, "gb_2"), "", 183, 56, 1353, 560);
    rb_new_s = labelled(new rt::RadioButton(tabpage_2, "rb_new_s"), kNewText, 338, 144, 1015, 60);
    rb_all_s = labelled(new rt::RadioButton(tabpage_2, "rb_all_s"), kAllText, 338, 248, 795, 60);
    rb_all_s->Checked = true;
    cb_3 = import_button(tabpage_2, "cb_3", 649, 384);

    tabpage_3 = page(tab_1, "tabpage_3", "采购入库单导入");
    gb_3 = labelled(new rt::GroupBox(tabpage_3, "gb_3"), "", 110, 48, 1541, 620);
    rb_new_i = labelled(new rt::RadioButton(tabpage_3, "rb_new_i"), kNewText, 238, 128, 1015, 60);
    rb_all_i = labelled(new rt::RadioButton(tabpage_3, "rb_all_i"), kAllText, 238, 228, 795, 60);
    rb_choose_i = labelled(new rt::RadioButton(tabpage_3, "rb_choose_i"), "按时间段", 238, 328, 361, 60);
    rb_all_i->Checked = true;
    em_1 = date_edit(tabpage_3, "em_1", 599);
    st_1 = labelled(new rt::StaticText(tabpage_3, "st_1"), "---", 1024, 336, 96, 52);
    em_2 = date_edit(tabpage_3, "em_2", 1138);
    cb_4 = import_button(tabpage_3, "cb_4", 640, 488);
    tab_1->SelectTab(1);

    // Tab order: the pages and on each its import button (the receipts page: the two dates
    // first), then the message box; radio buttons and labels are passed by.
    tab_1->TabOrder = 10;
    mle_1->TabOrder = 30;
    gb_1->TabOrder = 10;
    dw_1->TabOrder = 40;
    cb_2->TabOrder = 20;
    gb_2->TabOrder = 20;
    cb_3->TabOrder = 20;
    gb_3->TabOrder = 20;
    em_1->TabOrder = 20;
    em_2->TabOrder = 30;
    cb_4->TabOrder = 30;
    for (rt::Control* c : std::initializer_list<rt::Control*>{
             rb_new_b, rb_all_b, rb_cls_b, rb_new_s, rb_all_s, rb_new_i, rb_all_i, rb_choose_i, st_1})
        c->TabOrder = 0;

    // The class picker shows only while "按类别" is chosen; what it holds stays.
    rb_cls_b->extend_event("clicked", [this] { dw_1->Visible = rb_cls_b->Checked(); });
    rb_all_b->extend_event("clicked", [this] { dw_1->Visible = false; });
    rb_new_b->extend_event("clicked", [this] { dw_1->Visible = false; });

    // Each button runs its page's import in the mode of the checked radio button.
    cb_2->extend_event("clicked", [this] {
        rt::String mode = "new";
        if (rb_new_b->Checked()) mode = "new";
        if (rb_all_b->Checked()) mode = "all";
        if (rb_cls_b->Checked()) mode = "cls";
        wf_import_iteminfo(mode, "bi_t_item_info");
    });
    cb_3->extend_event("clicked", [this] {
        rt::String mode = "new";
        if (rb_new_s->Checked()) mode = "new";
        if (rb_all_s->Checked()) mode = "all";
        wf_import_supcustinfo(mode, "bi_t_supcust_info");
    });
    cb_4->extend_event("clicked", [this] {
        rt::String mode = "new";
        if (rb_new_i->Checked()) mode = "new";
        if (rb_all_i->Checked()) mode = "all";
        if (rb_choose_i->Checked()) mode = "choose";
        wf_import_purchase(mode, "ic_t_inout_store_master");
    });
}

long import_window::open() {
    dw_1->Visible = false;
    return 0;
}

std::string import_window::picked_class() {
    dw_1->AcceptText();
    const long row = dw_1->GetRow();
    if (row < 1) return {};
    const rt::String code = dw_1->GetItemString(row, "as_cls_no");
    return code.is_null() ? std::string() : code.str();
}

// One import: what it imports (for the progress display), its statements and their values, its
// texts and, for "new", the key of its flag.
struct import_window::Run {
    std::string what;
    // What a deleting mode replaces, named in the question before it runs; "" for "new".
    std::string replaced;
    ImportStatements statements;
    std::vector<rt::Value> params;
    std::string success, failure;
    const char* flag_key = nullptr;
    std::string flag_file;
    // Leads the codes that clash in the ledger's key, after a failed INSERT.
    std::string clash_label = {};
};

void import_window::import_goods(const Edition& edition, const rt::String& as_type,
                                 const rt::String& as_table) {
    Run r{"商品档案", {}, {}, {}, "导入商品档案成功", "导入商品档案失败", nullptr, flag_file()};
    const std::optional<Mode> mode = mode_from(as_type.str());
    if (as_type.is_null() || !mode || *mode == Mode::Choose) return;
    if (as_table.is_null() || !is_host_table(as_table.str())) return;
    if (*mode == Mode::Cls) {
        const std::string code = picked_class();
        if (code.empty()) {
            rt::MessageBox("提示", "请选择类别");
            return;
        }
        r.what = "商品" + code + "类档案";
        r.success = "导入商品" + code + "类档案成功";
        r.failure = "导入商品" + code + "类档案失败";
        r.params = {rt::Value(code + "%")};
        r.replaced = "台帐中类别“" + code + "”的全部商品档案(sp_t_item_info)";
    } else if (*mode == Mode::All) {
        r.success = "导入商品档案成功(一品多码商品程序只导入一条记录)";
        r.replaced = "台帐中的全部商品档案(sp_t_item_info)";
    } else {
        r.flag_key = "quov_item";
    }
    r.statements = edition.goods(*mode, as_table.str());
    r.clash_label = "重复的商品编码：";
    run(r);
}

void import_window::import_suppliers(const Edition& edition, const rt::String& as_type,
                                     const rt::String& as_table) {
    Run r{"供应商档案", {}, {}, {}, "导入供应商档案成功", "导入供应商档案失败", nullptr, flag_file()};
    const std::optional<Mode> mode = mode_from(as_type.str());
    if (as_type.is_null() || !mode || (*mode != Mode::New && *mode != Mode::All)) return;
    if (as_table.is_null() || !is_host_table(as_table.str())) return;
    if (*mode == Mode::New) r.flag_key = "quov_in";
    if (*mode == Mode::All) r.replaced = "台帐中的全部供应商档案(sp_t_supcust_info)";
    r.statements = edition.suppliers(*mode, as_table.str());
    run(r);
}

void import_window::import_receipts(const Edition& edition, const rt::String& as_type, const rt::String&) {
    Run r{"商品入库数据", {}, {}, {}, "导入商品入库数据成功", "导入商品入库数据失败", nullptr, flag_file()};
    const std::optional<Mode> mode = mode_from(as_type.str());
    if (as_type.is_null() || !mode || *mode == Mode::Cls) return;
    if (*mode == Mode::Choose) {
        // A range must be two real days in order: an empty or half-typed edit would otherwise
        // widen the range and delete ledger lines nobody meant to replace.
        const std::string first = em_1->Text().str();
        const std::string last = em_2->Text().str();
        if (!valid_day(first) || !valid_day(last) || first > last) {
            rt::MessageBox("提示", "请输入正确的起止日期");
            return;
        }
        r.params = {rt::Value(first), rt::Value(last)};
        r.replaced = "台帐中" + first + "至" + last + "的全部商品入库数据(sp_t_yw_purchase_detail)";
    }
    if (*mode == Mode::All) r.replaced = "台帐中的全部商品入库数据(sp_t_yw_purchase_detail)";
    if (*mode == Mode::New) r.flag_key = "quov_sup";
    r.statements = edition.receipts(*mode);
    run(r);
}

namespace {

// At most this many clashing codes are named; more are hinted at.
constexpr std::size_t kShownClashes = 5;

}  // namespace

std::string import_window::clashing_codes(rt::Transaction& t, const Run& r) {
    if (r.statements.clash_sql.empty()) return {};
    rt::Cursor cursor(t, r.statements.clash_sql);
    if (cursor.open(r.params) != 0) return {};
    std::string codes;
    rt::String code;
    std::size_t found = 0;
    while (found <= kShownClashes && cursor.fetch_into({code}) == 0) {
        if (++found > kShownClashes) {
            codes += "等";
            break;
        }
        if (!codes.empty()) codes += "、";
        codes += code.is_null() ? std::string() : code.str();
    }
    cursor.close();
    return found == 0 ? std::string() : "\n" + r.clash_label + codes;
}

void import_window::run(const Run& r) {
    // Ledger rows typed by hand (certificate numbers, dates, receiving lines) go with a deleting
    // import, so it runs only on an explicit yes; the safe answer is the default.
    if (!r.statements.delete_sql.empty() &&
        rt::MessageBox("提示",
                       "导入将先删除" + r.replaced + "，再重新导入，手工录入的内容将会丢失。\n是否继续？",
                       rt::Icon::Question, rt::Buttons::YesNo, 2) != 1)
        return;
    rt::Transaction& t = sqlca(*this);
    pub_u_func& f = gfunc(*this);
    // No input until the transaction has ended; the progress display shows meanwhile. The busy
    // pointer is held through the dialog service itself: the progress display lets events run, and
    // a pointer meant to last until the running event returns would end there.
    rt::Dialogs& dialogs = context().dialogs();
    dialogs.set_busy(true);
    Enabled = false;
    f.pub_f_process_init(rt::String("正在导入" + r.what + "，请稍候..."));

    const char* title = "提示";
    bool done = false;
    std::string why;  // the database's own reason of a failure
    if (!r.statements.delete_sql.empty() && t.execute(r.statements.delete_sql, r.params) != 0) {
        title = "提示1";
        why = t.SQLErrText;
        t.rollback();
    } else {
        if (!r.statements.delete_sql.empty())
            f.pub_f_process(rt::String("原有资料已删除，正在导入" + r.what + "..."),
                            rt::Decimal::from_double(0.5));
        // A COMMIT the database refuses is a failed import too.
        const bool inserted = t.execute(r.statements.insert_sql, r.params) == 0;
        done = inserted && t.commit() == 0;
        if (!done) {
            why = t.SQLErrText;
            // Which codes clash, asked while the DELETE still stands: the database's reason names
            // the key column but not the value a person could look up in the retail system.
            if (!inserted) why += clashing_codes(t, r);
            t.rollback();
        }
    }
    // The flag only follows a committed "new" import.
    rt::ProfileSaved flag;
    if (done && r.flag_key) flag = rt::SetProfileStrings(r.flag_file, {{"app_env", r.flag_key, "1"}});

    f.pub_f_process_stop();
    Enabled = true;
    dialogs.set_busy(false);
    rt::MessageBox(title, done ? r.success : rt::with_reason(r.failure, why));
    // The import stands; the user hears that its flag is missing, and why.
    if (!flag.ok())
        dialogs.MessageBox("提示",
                           rt::with_reason("导入标记没有保存到文件“" + r.flag_file + "”", flag.reason),
                           rt::Icon::Exclamation, rt::Buttons::OK);
}

}  // namespace import_quov
