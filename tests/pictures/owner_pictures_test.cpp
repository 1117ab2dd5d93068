// The picture window of all certificates of one supplier or manufacturer.
#include <gmock/gmock.h>

#include "pictures/w_pic_quov_all.h"
#include "pictures_fixture.h"

using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

namespace {

constexpr const char* kOwnerWindow = "w_pic_quov_all";

class OwnerPicturesTest : public PicturesTest {
protected:
    void SetUp() override {
        PicturesTest::SetUp();
        if (HasFatalFailure()) return;
        // Two suppliers share a name; S002's production licence has S001's hygiene licence number.
        supplier("S001", "甲商贸", "Y-1", "W-1", "P-1", "Q-1", "T-1");
        supplier("S002", "甲商贸", "Y-2", "W-2", "W-1", "", "");
        supplier("S003", "丙食品", "Y-3", "W-3", "", "", "");
        exec(
            "INSERT INTO sp_t_factory_info (fac_yyzz, fac_name, fac_wsxkz, fac_scxkz, factory_zlrzzs) VALUES "
            "('FY', '乙厂', 'FW', 'FS', 'FZ')");

        stored("supc_yyzz", "Y-1", 1);  // a business licence: never listed
        stored("supc_wsxkz", "W-1", 1);
        stored("supc_wsxkz", "W-1", 2);
        stored("supc_scxkz", "P-1", 1);
        stored("supc_zlrzzs", "Q-1", 1);
        stored("supc_swdjz", "T-1", 3);
        stored("supc_wsxkz", "W-2", 1);
        stored("supc_wsxkz", "W-3", 1);
        stored("fac_wsxkz", "W-1", 1);  // a manufacturer's kind under a supplier's number
        stored("fac_yyzz", "FY", 1);
        stored("fac_wsxkz", "FW", 2);
        stored("fac_scxkz", "FS", 1);
        stored("factory_zlrzzs", "FZ", 1);
        stored("supc_wsxkz", "FW", 1);  // a supplier's kind under a manufacturer's number
    }

    void supplier(const char* no, const char* name, const char* yyzz, const char* wsxkz, const char* scxkz,
                  const char* zlrzzs, const char* swdjz) {
        exec(
            "INSERT INTO sp_t_supcust_info (supc_no, supc_name, supc_yyzz, supc_wsxkz, supc_scxkz, "
            "supc_zlrzzs, "
            "supc_swdjz) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {rt::Value(no), rt::Value(name), rt::Value(yyzz), rt::Value(wsxkz), rt::Value(scxkz),
             rt::Value(zlrzzs), rt::Value(swdjz)});
    }
};

TEST_F(OwnerPicturesTest, ListsThePicturesOfThePartysCertificatesOnce) {
    struct Case {
        const char* parm;
        std::vector<std::string> rows;
    } cases[] = {
        {"supc_,S001",
         {"supc_wsxkz|W-1|1|", "supc_wsxkz|W-1|2|", "supc_scxkz|P-1|1|", "supc_zlrzzs|Q-1|1|",
          "supc_swdjz|T-1|3|"}},
        // By name: both suppliers of that name; W-1 is a number of both and listed once.
        {"supc_,甲商贸",
         {"supc_wsxkz|W-1|1|", "supc_wsxkz|W-1|2|", "supc_scxkz|P-1|1|", "supc_zlrzzs|Q-1|1|",
          "supc_swdjz|T-1|3|", "supc_wsxkz|W-2|1|"}},
        {"supc_,S003", {"supc_wsxkz|W-3|1|"}},
        // Every kind beginning with "fac" and one more character, "factory_zlrzzs" included.
        {"fac_,乙厂", {"fac_yyzz|FY|1|", "fac_wsxkz|FW|2|", "fac_scxkz|FS|1|", "factory_zlrzzs|FZ|1|"}},
        // A manufacturer is found by its name only.
        {"fac_,FY", {"fac_|FY|1|NULL"}},
        // Nothing found: the first picture offered under the prefix and the owner.
        {"supc_,S009", {"supc_|S009|1|NULL"}},
        {"supc_,", {"supc_||1|NULL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        auto* w = open(kOwnerWindow, rt::String(c.parm));
        ASSERT_NE(w, nullptr);
        EXPECT_THAT(rows_of(w), UnorderedElementsAreArray(c.rows));
        // Browsed by ascending sequence number.
        for (long r = 2; r <= w->dw_1->RowCount(); ++r)
            EXPECT_LE(w->dw_1->GetItemNumber(r - 1, "flow_id"), w->dw_1->GetItemNumber(r, "flow_id"));
        rt::Close(w);
        flush();
    }
    EXPECT_THAT(messages(), testing::IsEmpty());
}

TEST_F(OwnerPicturesTest, AnEmptyOwnerOrNoTextOffersARowThatAsksForItsNumber) {
    auto* w = open(kOwnerWindow, rt::String("supc_,"));
    press(w, "b_save");
    EXPECT_EQ(last_message(), "提示: 请输入正确的图片编号");
    rt::Close(w);
    flush();
    auto* absent = open(kOwnerWindow, rt::String::null());
    EXPECT_THAT(rows_of(absent), ElementsAre("1||1|NULL"));
}

TEST_F(OwnerPicturesTest, NewPicturesTakeTheKindAndNextNumberOfTheCurrentRow) {
    const std::string file = gif_file("licence.gif");
    auto* w = open(kOwnerWindow, rt::String("supc_,S001"));
    // The first rows are the hygiene licence's 1 and 2, in some order among the other 1s.
    const long row = w->dw_1->Find("pic_no = 'W-1' and flow_id = 2", 1, w->dw_1->RowCount());
    ASSERT_GT(row, 0);
    w->dw_1->ScrollToRow(row);
    press(w, "b_new");
    const long added = w->dw_1->GetRow();
    EXPECT_EQ(row_text(w, added), "supc_wsxkz|NULL|3|NULL");
    w->dw_1->SetItem(added, "pic_no", rt::Value("W-1"));
    answer_file(file);
    press(w, "b_path");
    EXPECT_EQ(w->p_1->picture_size(), QSize(64, 48));
    press(w, "b_save");
    EXPECT_EQ(last_message(), "提示: 保存成功");
    EXPECT_EQ(stored_bytes("supc_wsxkz", "W-1", 3), bytes_of(file));

    rt::Close(w);
    flush();
    w = open(kOwnerWindow, rt::String("supc_,S001"));
    EXPECT_GT(w->dw_1->Find("pic_no = 'W-1' and flow_id = 3", 1, w->dw_1->RowCount()), 0);
}

}  // namespace
