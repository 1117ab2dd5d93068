// Operators signing in against sa_t_operator_i.
#include "host/operator_sign_in.h"
#include "host/password.h"
#include "host_fixture.h"

namespace {

TEST(Password, DigestMatchesOnlyItsOwnPassword) {
    const std::string stored = host::hash_password("秘密123");
    EXPECT_EQ(stored.find("秘密123"), std::string::npos);
    EXPECT_TRUE(host::verify_password(stored, "秘密123"));
    EXPECT_FALSE(host::verify_password(stored, "秘密124"));
    EXPECT_FALSE(host::verify_password(stored, ""));
    EXPECT_NE(host::hash_password("秘密123"), stored);  // a fresh salt every time
}

TEST(Password, StoredFormsThatAreNotDigestsMatchNothing) {
    const std::string good = host::hash_password("pw");
    const std::string malformed[] = {
        "pw",  // a clear text is never compared
        "",
        "sha256$20000$zz$" + std::string(64, '0'),           // salt not hex
        "sha256$0$00112233$" + std::string(64, '0'),         // no rounds
        "sha256$99999999$00112233$" + std::string(64, '0'),  // more rounds than allowed
        "md5$1$00$00",
        good.substr(0, good.size() - 2),  // digest cut short
    };
    for (const std::string& s : malformed) {
        EXPECT_FALSE(host::verify_password(s, "pw")) << s;
        EXPECT_FALSE(host::verify_password(s, s)) << s;
    }
}

class SignIn : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        add_operators({
            {"R01", "管理员", "角色", null_text(), null_text()},
            {"R02", "营业员", "角色", null_text(), null_text()},
            {"1001", "张三", "操作员", host::hash_password("zs-pw"), "R01"},
            {"1002", "李四", "操作员", "", "R02"},
            {"1003", "王五", null_text(), "clear-text", "1001"},
        });
    }
};

TEST_F(SignIn, ChecksThePasswordAndTakesTheRoleFromTheFallbackRow) {
    struct Case {
        const char* name;
        const char* oper;
        const char* password;
        host::SignInStatus status;
        const char* opername;
        const char* role;
    };
    using S = host::SignInStatus;
    const Case cases[] = {
        {"right password", "1001", "zs-pw", S::Accepted, "张三", "管理员"},
        {"wrong password", "1001", "zs-PW", S::WrongPassword, "", ""},
        {"empty password for one who has one", "1001", "", S::WrongPassword, "", ""},
        {"no password stored", "1002", "", S::Accepted, "李四", "营业员"},
        {"fallback is an operator, not a role", "1003", "clear-text", S::WrongPassword, "", ""},
        {"a role cannot sign in", "R01", "", S::UnknownOperator, "", ""},
        {"unknown code", "9999", "", S::UnknownOperator, "", ""},
        {"code is a value, never SQL", "1002' or '1'='1", "", S::UnknownOperator, "", ""},
    };
    for (const Case& c : cases) {
        const host::SignInResult r = host::sign_in(sqlca_, c.oper, c.password);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.status == S::Accepted) {
            EXPECT_EQ(r.oper.operid, c.oper) << c.name;
            EXPECT_EQ(r.oper.opername, c.opername) << c.name;
            EXPECT_EQ(r.oper.operrole, c.role) << c.name;
        }
    }
}

TEST_F(SignIn, FindsOperatorsButNotRoles) {
    EXPECT_TRUE(host::has_operators(sqlca_));
    const auto z = host::find_operator(sqlca_, "1001");
    ASSERT_TRUE(z);
    EXPECT_TRUE(z->has_password);
    EXPECT_EQ(z->info.operrole, "管理员");
    const auto l = host::find_operator(sqlca_, "1002");
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->has_password);
    EXPECT_FALSE(host::find_operator(sqlca_, "R02"));
    exec("delete from sa_t_operator_i where oper_type is null or oper_type <> ?", {"角色"});
    EXPECT_FALSE(host::has_operators(sqlca_));
}

}  // namespace
