// The toolbar's dispatcher and public functions, driven by code on a spy parent: which command
// code reaches which event of the parent in each variant, the rights asked before the guarded
// commands, and the functions that switch and relabel buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/uo_report_toolbar_quov.h"
#include "commands/uo_sheet_toolbar_quov.h"
#include "commands_fixture.h"
#include "host/uo_cb.h"
#include "runtime/value/strings.h"

namespace {

using Events = std::vector<std::string>;

// One row of the dispatch table: a command code handed to uf_triggerevent and the events it must
// leave on the parent's log in each toolbar variant.
struct CodeCase {
    // Held as optional so that a null rt::String can be tested apart from the empty string further
    // down.
    std::optional<const char*> code;  // nullopt: a null code
    // An empty list means the code must reach no event of the parent at all.
    Events sheet;                     // events on the parent of uo_sheet_toolbar_quov
    // The two lists differ only for CONFIRM, which reaches ue_approve on this variant's parent
    // instead of ue_confirm.
    Events report;                    // … of uo_report_toolbar_quov
};

// Matching is case-insensitive but not trimmed: "sAvE" reaches ue_save while " SAVE" and "SAVE "
// reach nothing. Some events answer only to their own name ("UE_DETAIL", "ue_refresh") and not to
// the bare word ("DETAIL", "REFRESH"). "SETUP" reaches ue_option while "OPTION" does not, and
// "APPROVE" reaches nothing even on the report variant, whose parent gets ue_approve from CONFIRM.
const std::vector<CodeCase> kCodeCases = {
    {"NEW", {"ue_new"}, {"ue_new"}},
    {"new", {"ue_new"}, {"ue_new"}},
    {"DELSHEET", {"ue_delsheet"}, {"ue_delsheet"}},
    {"SAVE", {"ue_save"}, {"ue_save"}},
    {"save", {"ue_save"}, {"ue_save"}},
    {"sAvE", {"ue_save"}, {"ue_save"}},
    {" SAVE", {}, {}},
    {"SAVE ", {}, {}},
    {"EXIT", {"ue_close"}, {"ue_close"}},
    {"PREVIEW", {"ue_print"}, {"ue_print"}},
    {"PRINT", {"ue_print_only"}, {"ue_print_only"}},
    {"CONFIRM", {"ue_confirm"}, {"ue_approve"}},
    {"confirm", {"ue_confirm"}, {"ue_approve"}},
    {"BROWSE", {"ue_other1"}, {"ue_other1"}},
    {"SELECT", {"ue_other2"}, {"ue_other2"}},
    {"SHEET", {"ue_sheet"}, {"ue_sheet"}},
    {"FORMULA", {"ue_formula"}, {"ue_formula"}},
    {"ADDCOLUMN", {"ue_addcolumn"}, {"ue_addcolumn"}},
    {"UE_DETAIL", {"ue_detail"}, {"ue_detail"}},
    {"DETAIL", {}, {}},
    {"ue_refresh", {"ue_refresh"}, {"ue_refresh"}},
    {"REFRESH", {}, {}},
    {"setup", {"ue_option"}, {"ue_option"}},
    {"SETUP", {"ue_option"}, {"ue_option"}},
    {"OPTION", {}, {}},
    {"APPROVE", {}, {}},
    {"", {}, {}},
    {std::nullopt, {}, {}},
};

// The toolbar's own events and what each reaches on the parent.
struct OwnEventCase {
    // Name of an event the toolbar itself declares; the test fires it with TriggerEvent.
    const char* event;
    Events sheet;
    Events report;
};

// ue_other1, ue_other2, ue_other3 and ue_designer reach nothing, while ue_browse and ue_select
// reach the parent's ue_other1 and ue_other2. So an own event's name need not match the parent
// event it reaches.
const std::vector<OwnEventCase> kOwnEventCases = {
    {"ue_new", {"ue_new"}, {"ue_new"}},
    {"ue_save", {"ue_save"}, {"ue_save"}},
    {"ue_exit", {"ue_close"}, {"ue_close"}},
    {"ue_preview", {"ue_print"}, {"ue_print"}},
    {"ue_confirm", {"ue_confirm"}, {"ue_approve"}},
    {"ue_other1", {}, {}},
    {"ue_other2", {}, {}},
    {"ue_other3", {}, {}},
    {"ue_designer", {}, {}},
    {"ue_browse", {"ue_other1"}, {"ue_other1"}},
    {"ue_select", {"ue_other2"}, {"ue_other2"}},
    {"ue_sheet", {"ue_sheet"}, {"ue_sheet"}},
    {"ue_formula", {"ue_formula"}, {"ue_formula"}},
    {"ue_print", {"ue_print_only"}, {"ue_print_only"}},
    {"ue_addcolumn", {"ue_addcolumn"}, {"ue_addcolumn"}},
    {"ue_detail", {"ue_detail"}, {"ue_detail"}},
    {"ue_delsheet", {"ue_delsheet"}, {"ue_delsheet"}},
    {"ue_refresh", {"ue_refresh"}, {"ue_refresh"}},
    {"ue_setup", {"ue_option"}, {"ue_option"}},
};

class ToolbarDispatchTest : public CommandsTest {};

// Both windows stay open across all cases; the logs are cleared before each code so that only that
// code's events are compared.
TEST_F(ToolbarDispatchTest, CodesReachTheParentsEventsPerVariant) {
    spy_sheet* sheet = open_spy(toolbar_of<uo_sheet_toolbar_quov>());
    // The report window gets a title that has a grant row in the rights test; here the fixture's
    // role is the one that passes without a lookup.
    spy_sheet* report = open_spy(toolbar_of<uo_report_toolbar_quov>(), "进货验收查询");
    for (const CodeCase& c : kCodeCases) {
        // A null code is built as rt::String::null(), so it is not the same case as the empty
        // string "" two rows above.
        const rt::String code = c.code ? rt::String(*c.code) : rt::String::null();
        SCOPED_TRACE(c.code ? std::string("\"") + *c.code + "\"" : std::string("null"));
        sheet->log.clear();
        report->log.clear();
        sheet->uo_1->uf_triggerevent(code);
        report->uo_1->uf_triggerevent(code);
        EXPECT_EQ(sheet->log, c.sheet);
        EXPECT_EQ(report->log, c.report);
    }
    // Under the fixture's default role even the guarded codes raise no dialog.
    EXPECT_TRUE(dialogs_.calls().empty());
}

TEST_F(ToolbarDispatchTest, OwnEventsHandTheirCodesOn) {
    spy_sheet* sheet = open_spy(toolbar_of<uo_sheet_toolbar_quov>());
    spy_sheet* report = open_spy(toolbar_of<uo_report_toolbar_quov>(), "进货验收查询");
    for (const OwnEventCase& c : kOwnEventCases) {
        SCOPED_TRACE(c.event);
        sheet->log.clear();
        report->log.clear();
        // Checked on the sheet variant only; the report variant is assumed to declare the same
        // events.
        EXPECT_TRUE(sheet->uo_1->declares_event(c.event));
        sheet->uo_1->TriggerEvent(c.event);
        report->uo_1->TriggerEvent(c.event);
        EXPECT_EQ(sheet->log, c.sheet);
        EXPECT_EQ(report->log, c.report);
    }
}

// Covers both ways a strip can lack a parent: it was never placed on a window, or its window has
// closed. Neither may trigger anything or show a dialog.
TEST_F(ToolbarDispatchTest, ATriggerWithoutAnOpenWindowDoesNothing) {
    // A strip that is on no window has no parent to trigger on.
    uo_sheet_toolbar_quov strip(nullptr, "uo_1");
    strip.uf_triggerevent(rt::String("EXIT"));
    strip.uf_triggerevent(rt::String("NEW"));
    // A strip whose window has closed (a script still holding the strip).
    spy_sheet* w = open_spy(toolbar_of<uo_sheet_toolbar_quov>());
    // rt::Close gives 1 when the window closed; the strip is still reached through w afterwards.
    ASSERT_EQ(rt::Close(w), 1);
    w->uo_1->uf_triggerevent(rt::String("EXIT"));
    // The own-event path is checked as well as the code path, since both hand on to the parent.
    w->uo_1->TriggerEvent("ue_new");
    EXPECT_TRUE(w->log.empty());
    EXPECT_TRUE(dialogs_.calls().empty());
}

// Rights from a grant table: the sheet "商品档案" grants new (2), modify (4) and print (8) to the
// operator, refuses delete (3) and approve (5).
struct RightCase {
    const char* code;
    Events reached;
    const char* message;  // the denial, or nullptr for none
};

TEST_F(ToolbarDispatchTest, GuardedCommandsAskTheOperatorRights) {
    // Any role other than the administrator's makes the guarded commands look up sa_t_oper_grant.
    host_->gvar.operinfo.operrole = "店员";
    exec(
        "insert into sa_t_oper_grant (oper_id, func_id, grant_string) values ('1001', '商品档案', "
        "'11010001')");
    // The report's grant row lets its unguarded commands through but refuses print (8) and approve
    // (5), as the report cases below expect.
    exec("insert into sa_t_oper_grant (oper_id, func_id, grant_string) values ('1001', '进货验收查询', '1')");
    // Another sheet's grant that would let everything through if the title were not the key.
    exec(
        "insert into sa_t_oper_grant (oper_id, func_id, grant_string) values ('1001', '供应商档案', "
        "'1111111111')");

    // Only DELSHEET and CONFIRM are refused; each message names the window title and the refused
    // right.
    const std::vector<RightCase> sheet_cases = {
        {"NEW", {"ue_new"}, nullptr},       {"DELSHEET", {}, "对不起，你没有[商品档案]删除的权限!"},
        {"SAVE", {"ue_save"}, nullptr},     {"CONFIRM", {}, "对不起，你没有[商品档案]审核的权限!"},
        {"PREVIEW", {"ue_print"}, nullptr}, {"PRINT", {"ue_print_only"}, nullptr},
        {"EXIT", {"ue_close"}, nullptr},    {"SETUP", {"ue_option"}, nullptr},
    };
    // "ue_refresh" is passed as the raw event name; it is unguarded, so no dialog and no grant
    // query.
    const std::vector<RightCase> report_cases = {
        {"ue_refresh", {"ue_refresh"}, nullptr},
        {"PREVIEW", {}, "对不起，你没有[进货验收查询]打印的权限!"},
        {"CONFIRM", {}, "对不起，你没有[进货验收查询]审核的权限!"},
        {"SETUP", {"ue_option"}, nullptr},
        {"EXIT", {"ue_close"}, nullptr},
    };

    std::vector<std::string> statements;
    // Every statement run on sqlca_ is recorded, so the test can tell whether a code queried the
    // grant table.
    sqlca_.set_statement_log([&](std::string_view s) { statements.emplace_back(s); });
    // Each case starts from an empty event log, no dialogs and no recorded statements, so every
    // check sees that one code only.
    auto run = [&](spy_sheet* w, const std::vector<RightCase>& cases) {
        for (const RightCase& c : cases) {
            SCOPED_TRACE(c.code);
            w->log.clear();
            dialogs_.clear();
            statements.clear();
            w->uo_1->uf_triggerevent(rt::String(c.code));
            EXPECT_EQ(w->log, c.reached);
            if (c.message) {
                ASSERT_EQ(dialogs_.calls().size(), 1u);
                EXPECT_EQ(dialogs_.calls()[0].title, "食品安全台账");
                EXPECT_EQ(dialogs_.calls()[0].text, c.message);
            } else {
                // The streamed text is only evaluated when the expectation fails, that is when a
                // call exists, so the [0] index is not reached on an empty list.
                EXPECT_TRUE(dialogs_.calls().empty()) << dialogs_.calls()[0].text;
            }
            // The commands without a right are never asked about.
            const bool asked = std::any_of(statements.begin(), statements.end(), [](const std::string& s) {
                return s.find("sa_t_oper_grant") != std::string::npos;
            });
            // Upper-cased because codes match case-insensitively; "ue_refresh" becomes
            // "UE_REFRESH" and counts as unguarded.
            const std::string key = rt::fn::Upper(rt::String(c.code)).str();
            const bool guarded = key == "NEW" || key == "DELSHEET" || key == "SAVE" || key == "CONFIRM" ||
                                 key == "PREVIEW" || key == "PRINT";
            // EXIT, SETUP and ue_refresh must not query the grant table, and each of the six
            // guarded codes must, whether or not it is refused.
            EXPECT_EQ(asked, guarded);
        }
    };
    run(open_spy(toolbar_of<uo_sheet_toolbar_quov>(), "商品档案"), sheet_cases);
    run(open_spy(toolbar_of<uo_report_toolbar_quov>(), "进货验收查询"), report_cases);
    // The logging lambda captures the local vector by reference, so it is removed before that
    // vector goes out of scope.
    sqlca_.set_statement_log({});
}

// No role is set, so the fixture's default role is used; all six guarded codes pass without
// touching sa_t_oper_grant.
TEST_F(ToolbarDispatchTest, TheAdministratorPassesWithoutALookup) {
    std::vector<std::string> statements;
    spy_sheet* w = open_spy(toolbar_of<uo_sheet_toolbar_quov>());
    sqlca_.set_statement_log([&](std::string_view s) { statements.emplace_back(s); });
    // Order matters: the expected log below follows this order, with PREVIEW reaching ue_print and
    // PRINT ue_print_only.
    for (const char* code : {"NEW", "DELSHEET", "SAVE", "CONFIRM", "PREVIEW", "PRINT"})
        w->uo_1->uf_triggerevent(rt::String(code));
    sqlca_.set_statement_log({});
    EXPECT_EQ(w->log,
              (Events{"ue_new", "ue_delsheet", "ue_save", "ue_confirm", "ue_print", "ue_print_only"}));
    for (const std::string& s : statements) EXPECT_EQ(s.find("sa_t_oper_grant"), std::string::npos) << s;
    EXPECT_TRUE(dialogs_.calls().empty());
}

// The host flag "transferdb_flag" at "OLD" limits the host's windows only: on the module's toolbar
// the administrator still passes and an operator keeps the grants of the table.
TEST_F(ToolbarDispatchTest, TheHostsOldTransferFlagLeavesTheToolbarsRightsAlone) {
    // The flag row sits in sys_t_system; the cases below expect the same outcome as without it.
    exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('transferdb_flag', 'OLD')");
    exec(
        "insert into sa_t_oper_grant (oper_id, func_id, grant_string) values ('1001', '商品档案', "
        "'11010001')");
    struct Case {
        const char* role;
        Events reached;
        std::vector<std::string> messages;
    };
    // The administrator reaches all four events with no message; the operator role "店员" loses
    // DELSHEET and CONFIRM to the grant row, one message each in order.
    const Case cases[] = {
        {"管理员", {"ue_new", "ue_delsheet", "ue_save", "ue_confirm"}, {}},
        {"店员",
         {"ue_new", "ue_save"},
         {"对不起，你没有[商品档案]删除的权限!", "对不起，你没有[商品档案]审核的权限!"}},
    };
    spy_sheet* w = open_spy(toolbar_of<uo_sheet_toolbar_quov>(), "商品档案");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        // The role is switched on the same open window between cases, so the rights are taken from
        // the current role at each command and not when the window opened.
        host_->gvar.operinfo.operrole = c.role;
        w->log.clear();
        dialogs_.clear();
        for (const char* code : {"NEW", "DELSHEET", "SAVE", "CONFIRM"})
            w->uo_1->uf_triggerevent(rt::String(code));
        EXPECT_EQ(w->log, c.reached);
        std::vector<std::string> texts;
        for (const auto& call : dialogs_.calls()) texts.push_back(call.text);
        EXPECT_EQ(texts, c.messages);
    }
}

// An heir whose hook refuses print: both print commands are suppressed, the others go through.
class no_print_toolbar : public uo_sheet_toolbar_quov {
public:
    using uo_sheet_toolbar_quov::uo_sheet_toolbar_quov;
    std::vector<int> asked;
    // The override records each right number asked and grants every one except 8.
    bool uf_oper_grant(int ai_grant) override {
        asked.push_back(ai_grant);
        // 8 is the right that both print commands ask for, as the asked list below shows.
        return ai_grant != 8;
    }
};

TEST_F(ToolbarDispatchTest, AnHeirsRightsHookDecides) {
    spy_sheet* w = open_spy(toolbar_of<no_print_toolbar>());
    auto* strip = static_cast<no_print_toolbar*>(w->uo_1);
    for (const char* code :
         {"PREVIEW", "PRINT", "EXIT", "SETUP", "NEW", "DELSHEET", "SAVE", "CONFIRM", "BROWSE"})
        strip->uf_triggerevent(rt::String(code));
    // PREVIEW and PRINT are dropped. EXIT, SETUP and BROWSE pass without calling the hook, as does
    // every granted command.
    EXPECT_EQ(w->log, (Events{"ue_close", "ue_option", "ue_new", "ue_delsheet", "ue_save", "ue_confirm",
                              "ue_other1"}));
    // The hook is called once per guarded code: 8 for PREVIEW and PRINT, then 2 for NEW, 3 for
    // DELSHEET, 4 for SAVE and 5 for CONFIRM.
    EXPECT_EQ(strip->asked, (std::vector<int>{8, 8, 2, 3, 4, 5}));
}

// ---- switching and relabelling buttons ----

// The Enabled or Visible state of every control of the strip, by name.
std::map<std::string, bool> states(uo_toolbar_quov& t, bool visible) {
    std::map<std::string, bool> out;
    // Keyed by control name, so two snapshots compare equal only if every control has the same
    // state.
    for (rt::Control* c : t.controls()) out[c->name()] = visible ? bool(c->Visible) : bool(c->Enabled);
    return out;
}

struct SwitchCase {
    long number;
    bool flag;
    const char* changed;  // the control whose state changes, or nullptr for none
    bool result;          // its state afterwards
};

TEST_F(ToolbarDispatchTest, CbEnabledSwitchesOneButtonByNumber) {
    // Each case starts from a strip with every control enabled except cb_help.
    const std::vector<SwitchCase> cases = {
        {1, false, "cb_add", false},     {2, false, "cb_save", false},     {3, false, "cb_confirm", false},
        {4, false, "cb_exit", false},    {5, false, "cb_preview", false},  {6, false, "cb_setup", false},
        {7, false, "cb_browse", false},  {8, false, "cb_select", false},   {9, false, "cb_sheet", false},
        {10, false, "cb_help", true},    {11, false, "cb_formula", false}, {12, false, "cb_other2", false},
        {13, false, "cb_other3", false}, {0, false, nullptr, false},       {14, false, nullptr, false},
        {-1, false, nullptr, false},
    };
    spy_sheet* w = open_spy(toolbar_of<uo_sheet_toolbar_quov>());
    uo_toolbar_quov& t = *w->uo_1;
    // Controls are reset before each case, so a case does not inherit the last one's change;
    // out-of-range numbers (0, 14, -1) change nothing and still return 1.
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.number);
        for (rt::Control* ctl : t.controls()) ctl->Enabled = ctl->name() != "cb_help";
        auto expected = states(t, false);
        if (c.changed) expected[c.changed] = c.result;
        EXPECT_EQ(t.uf_cb_enabled(c.number, c.flag), 1);
        EXPECT_EQ(states(t, false), expected);
    }
    // From all disabled, switching on 1 to 13 must reach exactly the thirteen named buttons.
    for (rt::Control* ctl : t.controls()) ctl->Enabled = false;
    for (long n = 1; n <= 13; ++n) t.uf_cb_enabled(n, true);
    const auto on = states(t, false);
    for (const char* name :
         {"cb_add", "cb_save", "cb_confirm", "cb_exit", "cb_preview", "cb_setup", "cb_browse", "cb_select",
          "cb_sheet", "cb_help", "cb_formula", "cb_other2", "cb_other3"})
        EXPECT_TRUE(on.at(name)) << name;
    // No number reaches these five, so they stay disabled.
    for (const char* name : {"pb_refresh", "cb_delete", "cb_detail", "cb_first", "cb_addcolumn"})
        EXPECT_FALSE(on.at(name)) << name;
}

TEST_F(ToolbarDispatchTest, CbVisibleSwitchesOneButtonByNumber) {
    // Each case starts from a strip with every control shown except cb_help.
    const std::vector<SwitchCase> cases = {
        {1, false, "cb_add", false},     {2, false, "cb_save", false},     {3, false, "cb_confirm", false},
        {4, false, "cb_exit", false},    {5, false, "cb_preview", false},  {6, false, "cb_setup", false},
        {7, false, "cb_help", true},     {8, false, nullptr, false},       {9, false, nullptr, false},
        {10, false, nullptr, false},     {11, false, "cb_formula", false}, {12, false, "cb_other2", false},
        {13, false, "cb_other3", false}, {0, false, nullptr, false},       {14, false, nullptr, false},
    };
    // The report variant; here 7 reaches cb_help, and 8 to 10 reach no control.
    spy_sheet* w = open_spy(toolbar_of<uo_report_toolbar_quov>());
    uo_toolbar_quov& t = *w->uo_1;
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.number);
        for (rt::Control* ctl : t.controls()) ctl->Visible = ctl->name() != "cb_help";
        auto expected = states(t, true);
        if (c.changed) expected[c.changed] = c.result;
        // The number is cast to int because uf_cb_visible takes an int where uf_cb_enabled takes a
        // long.
        EXPECT_EQ(t.uf_cb_visible(static_cast<int>(c.number), c.flag), 1);
        EXPECT_EQ(states(t, true), expected);
    }
    // Showing: 8 to 10 change nothing (cb_select, cb_sheet and cb_help stay hidden).
    for (rt::Control* ctl : t.controls()) ctl->Visible = false;
    // Each call still returns 1 although it shows nothing.
    for (int n = 8; n <= 10; ++n) EXPECT_EQ(t.uf_cb_visible(n, true), 1);
    for (const auto& [name, shown] : states(t, true)) EXPECT_FALSE(shown) << name;
}

TEST_F(ToolbarDispatchTest, ButtomLabelRelabelsTheSpareHostButtons) {
    struct LabelCase {
        std::optional<int> number;
        const char* label;
        const char* other2;
        const char* other3;
    };
    // Only 2 and 3 relabel, cb_other2 and cb_other3 respectively; 1, 4, 0 and a null number leave
    // the default labels "BB(&2)" and "CC(&3)".
    const std::vector<LabelCase> cases = {
        {1, "打印(&P)", "BB(&2)", "CC(&3)"},   {2, "确认(&Q)", "确认(&Q)", "CC(&3)"},
        {3, "汇总(&Z)", "BB(&2)", "汇总(&Z)"}, {4, "其他", "BB(&2)", "CC(&3)"},
        {0, "其他", "BB(&2)", "CC(&3)"},       {std::nullopt, "其他", "BB(&2)", "CC(&3)"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh window per case, so an earlier relabel cannot show through in a later case.
        spy_sheet* w = open_spy(toolbar_of<uo_sheet_toolbar_quov>());
        EXPECT_EQ(w->uo_1->uf_buttom_label(c.number, rt::String(c.label)), 1);
        EXPECT_EQ(w->uo_1->cb_other2->Text().str(), c.other2);
        EXPECT_EQ(w->uo_1->cb_other3->Text().str(), c.other3);
        rt::Close(w);
    }
}

TEST_F(ToolbarDispatchTest, IsEnabledSwitchesAddSaveAndSelect) {
    spy_sheet* w = open_spy(toolbar_of<uo_sheet_toolbar_quov>());
    uo_toolbar_quov& t = *w->uo_1;
    // The first argument sets cb_add, the second cb_save; cb_select keeps its designed disabled
    // state.
    t.uf_isenabled(false, true);
    EXPECT_FALSE(t.cb_add->Enabled);
    EXPECT_TRUE(t.cb_save->Enabled);
    EXPECT_FALSE(t.cb_select->Enabled);  // hidden and disabled as designed, untouched
    // The three-argument form also sets cb_select, here to enabled.
    t.uf_isenabled1(true, false, true);
    EXPECT_TRUE(t.cb_add->Enabled);
    EXPECT_FALSE(t.cb_save->Enabled);
    EXPECT_TRUE(t.cb_select->Enabled);
    // The two-argument form does not touch cb_select, so the enable from the line above stays.
    t.uf_isenabled(false, false);
    EXPECT_TRUE(t.cb_select->Enabled);
}

}  // namespace
