// Each kind's result list retrieved on the module's tables with the arguments a refresh builds
// from the condition row: blank and typed patterns, day-wise date ranges, the null replacement of
// the supplier certificate query, the goods-number precedence of the goods query and the limit
// day of the two licence alarms against the pinned server clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "queries/query_kinds.h"
#include "queries_fixture.h"

namespace {

using Labels = std::vector<std::string>;
using queries::QueryConditions;

// Builds a date-only condition value; the time part is value-initialized, as the conditions carry
// whole days.
std::optional<rt::DateTime> on(int y, int m, int d) {
    return rt::DateTime{{y, m, d}, {}};
}

class QueryRetrievalTest : public QueriesTest {
protected:
    // The rows `dataobject` lists for the conditions, as the values of `column`, sorted (the
    // server's order is no part of the result).
    Labels listed(const char* dataobject, const QueryConditions& c, const char* column) {
        // A fresh DataWindow on the module library for each call, bound to the test transaction,
        // so no state carries over between cases.
        rt::dw::DataWindow dw{module_library()};
        EXPECT_EQ(dw.SetDataObject(dataobject), 1);
        dw.SetTransObject(sqlca_);
        // The arguments come from the same function a refresh uses, so these cases check both the
        // argument rules and the statements.
        const auto args = queries::retrieval_arguments(dataobject, c);
        EXPECT_TRUE(args.has_value());
        // A data object without arguments yields a label list no case expects, so the comparison
        // fails visibly instead of retrieving.
        if (!args) return {"no arguments"};
        const long n = dw.Retrieve(*args);
        // Retrieve returns a negative count on failure; the SQL error text is printed with it.
        EXPECT_GE(n, 0) << sqlca_.SQLErrText;
        Labels out = firsts(dw, column);
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Received lines: goods G1, G2, G10 and G3 (without a name); L5's goods has no record.
class ReceivingQueryTest : public QueryRetrievalTest {
protected:
    // L1 is at ten in the morning of the ranges' first day and L2 one minute before midnight on
    // their last day, so day-wise bounds are checked at both ends; L3's goods has no name, L4 no
    // supplier, L5's goods no record and L6 no date.
    void SetUp() override {
        QueryRetrievalTest::SetUp();
        if (HasFatalFailure()) return;
        add_goods("G1", "纯牛奶");
        add_goods("G2", "酸奶");
        add_goods("G10", "面包");
        add_goods("G3", none());
        add_line("L1", "I001", "G1", "S1", day(2009, 3, 1, 10, 0));
        add_line("L2", "I001", "G2", "S2", day(2009, 3, 10, 23, 59));
        add_line("L3", "I002", "G3", "S1", day(2009, 3, 5));
        add_line("L4", "I002", "G1", none(), day(2009, 3, 5));
        add_line("L5", "I003", "GX", "S1", day(2009, 3, 5));
        add_line("L6", "I003", "G10", "S1", no_date());
    }
};

TEST_F(ReceivingQueryTest, ReceivingListFollowsPatternsAndDays) {
    struct Case {
        const char* name;
        QueryConditions c;
        Labels jh;
    };
    QueryConditions blank;
    // Starts from blank conditions and applies the lambda, so each case sets only the fields it
    // tests.
    auto with = [](auto f) {
        QueryConditions c;
        f(c);
        return c;
    };
    // Blank fields go to the statement as "%" (see the argument test below), yet L3, L4 and L5 are
    // still left out for lacking a goods name, a supplier or a goods record. "G1%" reaches G1 and
    // G10 (L1, L6); "G_" reaches two-character numbers, giving L1 and L2 since L3 is left out
    // anyway; " " is sent as typed and matches no number. With one date bound the undated L6 comes
    // back, as no date limit applies.
    const Case cases[] = {
        {"all blank: lines without goods record, goods name or supplier are left out",
         blank,
         {"L1", "L2", "L6"}},
        {"a number without wildcards matches only itself", with([](auto& c) { c.item_no = "G1"; }), {"L1"}},
        {"a typed % widens it", with([](auto& c) { c.item_no = "G1%"; }), {"L1", "L6"}},
        {"a typed _ stands for one character", with([](auto& c) { c.item_no = "G_"; }), {"L1", "L2"}},
        {"blanks only are a pattern too", with([](auto& c) { c.item_no = " "; }), {}},
        {"empty text is blank", with([](auto& c) { c.item_no = ""; }), {"L1", "L2", "L6"}},
        {"goods name", with([](auto& c) { c.item_name = "酸%"; }), {"L2"}},
        {"supplier", with([](auto& c) { c.sup_no = "S2"; }), {"L2"}},
        {"both days count whole, a line without a date fails",
         with([](auto& c) { c.dt_from = on(2009, 3, 1), c.dt_to = on(2009, 3, 10); }),
         {"L1", "L2"}},
        {"the range starts on its first day",
         with([](auto& c) { c.dt_from = on(2009, 3, 2), c.dt_to = on(2009, 3, 10); }),
         {"L2"}},
        {"one bound empty: no date limit at all",
         with([](auto& c) { c.dt_from = on(2009, 3, 2); }),
         {"L1", "L2", "L6"}},
        {"only the end date: no limit either",
         with([](auto& c) { c.dt_to = on(2009, 3, 2); }),
         {"L1", "L2", "L6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case retrieves the same receiving list and compares the sorted batch labels.
        EXPECT_EQ(listed("dw_query_grid_jh", c.c, "batch_no"), c.jh);
    }
}

// For the ticket list the supplier field holds the sheet number pattern; "I00%" reaches all three
// sheets, but L3 (goods without a name) and L5 (no goods record) stay out while L4, without a
// supplier, is listed.
TEST_F(ReceivingQueryTest, TicketListTakesTheSheetNumberFromTheSupplierField) {
    struct Case {
        const char* name;
        const char* sheet;
        const char* item;
        Labels sp;
    };
    const Case cases[] = {
        {"the supplier is no condition: a line without one is listed", "I002", nullptr, {"L4"}},
        {"sheet and goods", "I001", "G2", {"L2"}},
        {"a sheet pattern", "I00%", nullptr, {"L1", "L2", "L4", "L6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryConditions q;
        // The sheet number goes into sup_no, the field this list reads it from.
        q.sup_no = c.sheet;
        q.item_no = c.item;
        EXPECT_EQ(listed("dw_query_detail_sp", q, "batch_no"), c.sp);
    }
}

// A carries one validity date, B none and C two others, one at six in the evening; with both
// bounds a supplier is listed when any of its dates falls within the days, so A (on the last day)
// and C (on the first) match and undated B does not.
TEST_F(QueryRetrievalTest, SupplierCertificateQueryMatchesAnyOfFiveValidityDates) {
    add_supplier({.no = "A", .yyzz_valid = day(2009, 4, 1)});
    add_supplier({.no = "B"});
    add_supplier({.no = "C", .wsxkz_valid = day(2009, 5, 10), .scxkz_valid = day(2009, 3, 1, 18, 0)});
    struct Case {
        const char* name;
        std::optional<rt::DateTime> from, to;
        const char* sup;
        Labels gys;
    };
    const Case cases[] = {
        {"no dates: every supplier whose number matches", {}, {}, nullptr, {"A", "B", "C"}},
        {"one date only: still no limit", on(2009, 3, 1), {}, nullptr, {"A", "B", "C"}},
        {"any certificate within the days; undated suppliers fail",
         on(2009, 3, 1),
         on(2009, 4, 1),
         nullptr,
         {"A", "C"}},
        {"another certificate of C", on(2009, 5, 1), on(2009, 5, 31), nullptr, {"C"}},
        {"supplier number", {}, {}, "A", {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryConditions q;
        q.dt_from = c.from;
        q.dt_to = c.to;
        q.sup_no = c.sup;
        // Sorted supplier codes are compared for the certificate list.
        EXPECT_EQ(listed("dw_query_detail_gys", q, "supc_no"), c.gys);
    }
}

// S1 has a name, contact and two certificates; S2 only a name. Blank conditions become "%" for all
// seven pattern columns and S2 is still listed, so an empty column matches a blank condition; a
// typed pattern such as "W%" does not match it.
TEST_F(QueryRetrievalTest, SupplierQueryReadsEmptyColumnsAsMatchingABlankCondition) {
    add_supplier({.no = "S1", .name = "甲", .man = "张", .wsxkz = "W1", .yyzz = "Y1"});
    add_supplier({.no = "S2", .name = "乙"});
    struct Case {
        const char* name;
        QueryConditions c;
        Labels sz;
    };
    auto with = [](auto f) {
        QueryConditions c;
        f(c);
        return c;
    };
    // All conditions must hold together: S1's number with S2's name lists no one.
    const Case cases[] = {
        {"all blank lists suppliers with empty certificates too", {}, {"S1", "S2"}},
        {"hygiene licence", with([](auto& c) { c.sup_wsxkz = "W1"; }), {"S1"}},
        {"a typed pattern does not match an empty column", with([](auto& c) { c.sup_wsxkz = "W%"; }), {"S1"}},
        {"contact person", with([](auto& c) { c.sup_man = "张"; }), {"S1"}},
        {"business licence", with([](auto& c) { c.sup_yyzz = "Y_"; }), {"S1"}},
        {"name", with([](auto& c) { c.sup_name = "乙"; }), {"S2"}},
        {"number and name together", with([](auto& c) { c.sup_no = "S1", c.sup_name = "乙"; }), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listed("dw_query_detail_sz", c.c, "supc_no"), c.sz);
    }
}

// The goods query passes a single pattern, the typed number or, when the number is null or empty,
// the name, and matches it against both number and name: "G1%" reaches G1 by number and X9 by its
// name starting with G1, while "G1" with a typed name still lists only G1. Only G1 has a date, so
// a full range keeps it alone; one bound sets no limit.
TEST_F(QueryRetrievalTest, GoodsQueryTriesOnePatternOnNumberAndName) {
    add_goods("G1", "纯牛奶", day(2009, 3, 10));
    add_goods("G2", "酸奶");
    add_goods("X9", "G1饼干");
    struct Case {
        const char* name;
        const char* number;
        const char* goods_name;
        std::optional<rt::DateTime> from, to;
        Labels spzj;
    };
    const Case cases[] = {
        {"a number lists its goods though no name matches", "G1", nullptr, {}, {}, {"G1"}},
        {"the pattern meets a name as well", "G1%", nullptr, {}, {}, {"G1", "X9"}},
        {"no number: the name is used", nullptr, "酸奶", {}, {}, {"G2"}},
        {"an empty number: the name is used", "", "酸奶", {}, {}, {"G2"}},
        {"a typed number wins over a typed name", "G1", "酸奶", {}, {}, {"G1"}},
        {"goods without any date fail a full range",
         nullptr,
         nullptr,
         on(2009, 3, 1),
         on(2009, 3, 10),
         {"G1"}},
        {"one bound: no limit", nullptr, nullptr, {}, on(2009, 3, 1), {"G1", "G2", "X9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryConditions q;
        q.item_no = c.number;
        q.item_name = c.goods_name;
        q.dt_from = c.from;
        q.dt_to = c.to;
        EXPECT_EQ(listed("dw_query_grid_spzj", q, "item_no"), c.spzj);
    }
}

// The same five suppliers are built for each alarm with only that alarm's validity column varying;
// a due date, or the server date plus 30 days when none or the second case's value is given, lists
// every supplier dated on or before that day, expired and undated ones included. P1, late on the
// limit day, is due; P2, a day later, is not; P5 is only reached by the later typed due date.
TEST_F(QueryRetrievalTest, AlarmsListLicencesDueByTheLimitDay) {
    // Server date 2009-03-18: without a due date the limit day is 2009-04-17.
    struct Licence {
        const char* no;
        rt::Value valid;
    };
    const Licence licences[] = {
        {"P1", day(2009, 4, 17, 23, 59)},  // the limit day, late in the evening
        {"P2", day(2009, 4, 18)},          // the day after
        {"P3", day(2008, 12, 31)},         // expired
        {"P4", no_date()},                 // undated
        {"P5", day(2009, 6, 30)},
    };
    struct Kind {
        const char* dataobject;
        bool hygiene;
    };
    for (const Kind& k : {Kind{"dw_query_detail_wss", true}, Kind{"dw_query_detail_yyzz", false}}) {
        SCOPED_TRACE(k.dataobject);
        // Clears the previous kind's suppliers so each pass lists only its own five.
        exec("delete from sp_t_supcust_info");
        // The other licence is far off, so that only the alarm's own column decides.
        for (const Licence& l : licences)
            add_supplier({.no = l.no,
                          .wsxkz_valid = k.hygiene ? l.valid : day(2099, 1, 1),
                          .yyzz_valid = k.hygiene ? day(2099, 1, 1) : l.valid});
        struct Case {
            const char* name;
            std::optional<rt::DateTime> due;
            const char* sup;
            Labels listed;
        };
        // With the pattern "P%1" only P1 among the due suppliers matches.
        const Case cases[] = {
            {"no due date: server date plus 30 days", {}, nullptr, {"P1", "P3", "P4"}},
            {"1900-01-01 counts as no due date", on(1900, 1, 1), nullptr, {"P1", "P3", "P4"}},
            {"a typed due date, whatever the server date",
             on(2009, 6, 30),
             nullptr,
             {"P1", "P2", "P3", "P4", "P5"}},
            {"the limit day itself is due", on(2009, 4, 17), nullptr, {"P1", "P3", "P4"}},
            {"the day before it", on(2009, 4, 16), nullptr, {"P3", "P4"}},
            {"a supplier pattern", {}, "P%1", {"P1"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QueryConditions q;
            q.dt_to = c.due;
            q.sup_no = c.sup;
            q.dt_from = on(2000, 1, 1);  // a start date plays no part
            EXPECT_EQ(listed(k.dataobject, q, "supc_no"), c.listed);
        }
    }
}

// One set of conditions runs through every data object: the empty item_no becomes "%", a name goes
// as typed, a sup_no of one blank stays a blank and "%" stays "%". The start date is absent, so it
// goes as a null while the end date is sent; each object takes only its own keys in its declared
// order, e.g. the alarms just the due date and the supplier, the supplier query seven patterns
// after the number.
TEST(RetrievalArguments, BlankRuleAndDeclaredOrderPerKey) {
    QueryConditions c;
    c.item_no = "";
    c.item_name = "奶";
    c.sup_no = " ";
    c.sup_man = "%";
    c.dt_to = on(2009, 1, 2);
    const rt::Value null_date = rt::Value::null(rt::ValueType::DateTime);
    const rt::Value to(*c.dt_to);
    struct Case {
        const char* dataobject;
        std::vector<rt::Value> args;
    };
    // The data object name is matched after trimming blanks, as the last row shows; case and extra
    // characters are not forgiven, as the loop below checks.
    const Case cases[] = {
        {"dw_query_grid_jh", {null_date, to, "%", "奶", " "}},
        {"dw_query_detail_gys", {null_date, to, " "}},
        {"dw_query_detail_sp", {null_date, to, "%", "奶", " "}},
        {"dw_query_grid_spzj", {null_date, to, "奶"}},
        {"dw_query_detail_sz", {" ", "%", "%", "%", "%", "%", "%", "%"}},
        {"dw_query_detail_wss", {to, " "}},
        {" dw_query_detail_yyzz ", {to, " "}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dataobject);
        const auto args = queries::retrieval_arguments(k.dataobject, c);
        ASSERT_TRUE(args.has_value());
        EXPECT_EQ(*args, k.args);
        // A null date goes as a typed null, so that the statement binds a datetime.
        EXPECT_EQ(args->front().type(), k.args.front().type());
    }
    // An empty name, a different case, a prefix and a longer name all give no arguments.
    for (const char* other : {"", "dw_query_grid_JH", "d", "dw_query_grid_jh_x"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(queries::retrieval_arguments(other, c).has_value());
    }
}

}  // namespace
