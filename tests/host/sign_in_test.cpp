// Operators signing in against sa_t_operator_i.
#include <sodium.h>

#include <cstring>

#include "host/operator_sign_in.h"
#include "host/password.h"
#include "host_fixture.h"

namespace {

// A password stored by earlier versions: SHA-256 iterated 20,000 times over salt and "旧密码-1",
// computed independently of this program.
const char* const kLegacyForm =
    "sha256$20000$00112233445566778899aabbccddeeff$"
    "8b61ea9c926c56c27f24aedc8c816cafc6ca3bc4b84d8e268ad7d05047591256";

// An Argon2 string of `password` made by the library directly, with the given limits and algorithm.
std::string argon2_form(const char* password, unsigned long long ops, std::size_t mem, int alg) {
    // sodium_init answers 0 on first success and 1 when the library is already set up, so checking
    // for at least zero accepts both and fails only on -1.
    EXPECT_GE(sodium_init(), 0);
    // crypto_pwhash_STRBYTES is the size the library's string functions need for the encoded hash
    // and its terminating NUL.
    char out[crypto_pwhash_STRBYTES];
    // Only crypto_pwhash_ALG_ARGON2I13 selects Argon2i; any other value of `alg` falls through to
    // Argon2id.
    const int rc = alg == crypto_pwhash_ALG_ARGON2I13
                       ? crypto_pwhash_argon2i_str(out, password, std::strlen(password), ops, mem)
                       : crypto_pwhash_argon2id_str(out, password, std::strlen(password), ops, mem);
    // A return of 0 means `out` holds a NUL-terminated string; the return below copies it into a
    // std::string up to that NUL.
    EXPECT_EQ(rc, 0);
    return out;
}

// `form` with its "m=...,t=...,p=..." field replaced.
std::string with_limits(const std::string& form, const std::string& limits) {
    // `m` is the '$' before "m=", and `end` is the next '$' after it, so
    // "$argon2id$v=19$m=65536,t=2,p=1$salt$hash" with "m=1,t=1,p=1" becomes
    // "$argon2id$v=19$m=1,t=1,p=1$salt$hash"; `form` must contain "$m=".
    const std::size_t m = form.find("$m=");
    const std::size_t end = form.find('$', m + 1);
    return form.substr(0, m + 1) + limits + form.substr(end);
}

// A freshly made hash must hide the password, accept only that exact password, differ on each
// call, start with the Argon2id version 19 prefix and need no rehash.
TEST(Password, DigestMatchesOnlyItsOwnPassword) {
    const std::string stored = host::hash_password("秘密123");
    EXPECT_EQ(stored.find("秘密123"), std::string::npos);
    EXPECT_TRUE(host::verify_password(stored, "秘密123"));
    EXPECT_FALSE(host::verify_password(stored, "秘密124"));
    EXPECT_FALSE(host::verify_password(stored, ""));
    EXPECT_NE(host::hash_password("秘密123"), stored);  // a fresh salt every time
    // rfind with a start position of 0 can only find the prefix at the very beginning, so
    // comparing its result to 0 is a starts-with test.
    EXPECT_EQ(stored.rfind("$argon2id$v=19$", 0), 0u) << stored;
    EXPECT_FALSE(host::check_password(stored, "秘密123").needs_rehash);
}

TEST(Password, ChecksEveryStoredFormItKnowsAndRefusesTheRest) {
    using M = host::PasswordMatch;
    const std::string current = host::hash_password("pw");
    // One pass over 8192 * 1024 bytes of memory: weaker limits than hash_password's own, so the
    // table expects a correct password to match and ask for a rehash.
    const std::string weak = argon2_form("pw", 1, 8192 * 1024, crypto_pwhash_ALG_ARGON2ID13);
    // The same memory with three passes, but using Argon2i instead of Argon2id, so a match asks
    // for a rehash because of the algorithm.
    const std::string older_alg = argon2_form("pw", 3, 8192 * 1024, crypto_pwhash_ALG_ARGON2I13);
    struct Case {
        const char* name;
        std::string stored;
        const char* typed;
        M match;
        bool rehash;
    };
    // Only a Match ever expects needs_rehash; a Mismatch or Unusable form always expects false, so
    // a wrong password never triggers a write. The stored value loses its trailing blanks but the
    // typed one is compared as given, and a value without a complete known digest layout counts as
    // clear text, while a cut-short sha256 digest is Unusable.
    const Case cases[] = {
        {"current form", current, "pw", M::Match, false},
        {"current form, wrong password", current, "pW", M::Mismatch, false},
        {"current form padded by a char column", current + "   ", "pw", M::Match, false},
        {"weaker limits", weak, "pw", M::Match, true},
        {"weaker limits, wrong password", weak, "px", M::Mismatch, false},
        {"older algorithm", older_alg, "pw", M::Match, true},
        {"earlier digest", kLegacyForm, "旧密码-1", M::Match, true},
        {"earlier digest, wrong password", kLegacyForm, "旧密码-2", M::Mismatch, false},
        // A clear password an administrator wrote: compared once, then to be replaced by its hash.
        {"clear text", "pw", "pw", M::Match, true},
        {"clear text, wrong password", "pw", "pW", M::Mismatch, false},
        {"clear text padded by a char column", "1234      ", "1234", M::Match, true},
        {"clear text, typed with the padding", "1234      ", "1234 ", M::Mismatch, false},
        {"clear text, nothing typed", "1234", "", M::Mismatch, false},
        {"clear text that looks like a prefix", "sha256", "sha256", M::Match, true},
        {"clear text of another scheme", "md5$1$00$00", "md5$1$00$00", M::Match, true},
        {"earlier digest cut short", std::string(kLegacyForm).substr(0, 60), "旧密码-1", M::Unusable, false},
        // Limits nobody would set: refused before the library is asked to run them (a pass count
        // of four billion would never end).
        {"absurd passes", with_limits(current, "m=65536,t=4294967295,p=1"), "pw", M::Unusable, false},
        {"absurd memory", with_limits(current, "m=4294967295,t=2,p=1"), "pw", M::Unusable, false},
        {"several lanes", with_limits(current, "m=65536,t=2,p=64"), "pw", M::Unusable, false},
        {"limits not numbers", with_limits(current, "m=6e4,t=2,p=1"), "pw", M::Unusable, false},
        {"limits overflowing", with_limits(current, "m=65536,t=99999999999999999999999,p=1"), "pw",
         M::Unusable, false},
        {"other version", "$argon2id$v=16" + current.substr(current.find("$m=")), "pw", M::Unusable, false},
    };
    // Each case checks both fields and tags any failure with the case name, so one bad row does
    // not hide the rest.
    for (const Case& c : cases) {
        const host::PasswordCheck r = host::check_password(c.stored, c.typed);
        EXPECT_EQ(r.match, c.match) << c.name;
        EXPECT_EQ(r.needs_rehash, c.rehash) << c.name;
    }
}

// A value that starts like a digest is only ever checked as one: typing the broken digest itself
// (or anything else) does not sign in.
TEST(Password, BrokenDigestsMatchNothing) {
    // Each malformed value must refuse both "pw" and its own text. A value shaped like a digest
    // must never fall back to a clear-text comparison, and an empty stored value is refused even
    // against an empty typed password.
    const std::string good = host::hash_password("pw");
    const std::string malformed[] = {
        "",
        "sha256$20000$zz$" + std::string(64, '0'),           // salt not hex
        "sha256$0$00112233$" + std::string(64, '0'),         // no rounds
        "sha256$99999999$00112233$" + std::string(64, '0'),  // more rounds than allowed
        good.substr(0, good.size() - 2),                     // digest cut short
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
        // Rows are in the insert's column order (id, name, type, password, other1). R01 and R02
        // are role rows with null passwords. other1 points each operator at a fallback row, and
        // 1003 has a null type, a clear password and an operator as its fallback. 1005 holds a
        // digest cut to 60 characters.
        add_operators({
            {"R01", "管理员", "角色", null_text(), null_text()},
            {"R02", "营业员", "角色", null_text(), null_text()},
            {"1001", "张三", "操作员", host::hash_password("zs-pw"), "R01"},
            {"1002", "李四", "操作员", "", "R02"},
            {"1003", "王五", null_text(), "clear-text", "1001"},
            {"1004", "赵六", "操作员", kLegacyForm, "R02"},
            {"1005", "钱七", "操作员", std::string(kLegacyForm).substr(0, 60), "R02"},
        });
    }
};

// The role is the name of the row other1 points to, and it comes back only when that row is a
// role: 1001 gets the name of R01, while 1003, whose fallback is operator 1001, gets an empty
// role.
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
    // The expected name and role are checked only for Accepted rows. An Unusable stored form
    // surfaces as PasswordMustBeReset, and role codes and unknown codes both answer
    // UnknownOperator.
    const Case cases[] = {
        {"right password", "1001", "zs-pw", S::Accepted, "张三", "管理员"},
        {"wrong password", "1001", "zs-PW", S::WrongPassword, "", ""},
        {"empty password for one who has one", "1001", "", S::WrongPassword, "", ""},
        {"no password stored", "1002", "", S::Accepted, "李四", "营业员"},
        {"stored in clear, typed wrong", "1003", "other", S::WrongPassword, "", ""},
        {"fallback is an operator, not a role", "1003", "clear-text", S::Accepted, "王五", ""},
        {"a broken digest", "1005", "旧密码-1", S::PasswordMustBeReset, "", ""},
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

// Reads the column back after each step to show when sign_in rewrites the stored value.
TEST_F(SignIn, AnEarlierDigestIsReplacedByTheCurrentFormAfterASignIn) {
    auto stored = [this] {
        rt::String pw;
        EXPECT_EQ(sqlca_.select_into("select oper_pw from sa_t_operator_i where oper_id = ?", {"1004"}, {pw}),
                  0);
        return pw.str();
    };
    EXPECT_EQ(host::sign_in(sqlca_, "1004", "旧密码-2").status, host::SignInStatus::WrongPassword);
    EXPECT_EQ(stored(), kLegacyForm);  // a failed attempt changes nothing

    EXPECT_EQ(host::sign_in(sqlca_, "1004", "旧密码-1").status, host::SignInStatus::Accepted);
    const std::string upgraded = stored();
    EXPECT_EQ(upgraded.rfind("$argon2id$", 0), 0u) << upgraded;
    EXPECT_TRUE(host::verify_password(upgraded, "旧密码-1"));
    // Rolling back after the upgrade and still reading the new hash shows that sign_in committed
    // its own update.
    EXPECT_EQ(sqlca_.rollback(), 0);
    EXPECT_EQ(stored(), upgraded);  // committed, not left pending

    // The stored value is now Argon2id at the current limits, so a second sign-in needs no rehash
    // and writes nothing.
    const host::SignInResult again = host::sign_in(sqlca_, "1004", "旧密码-1");
    EXPECT_EQ(again.status, host::SignInStatus::Accepted);
    EXPECT_EQ(again.oper.operrole, "营业员");
    EXPECT_EQ(stored(), upgraded);  // nothing to upgrade the second time
}

// A store manager writes "1234" into the password column: a wrong password is refused and changes
// nothing; the right one signs in once against the clear value, which is then replaced by its
// hash, so that from then on the hash is checked (and typing the old column text is no password).
TEST_F(SignIn, AClearPasswordFromTheAdministratorIsHashedAtTheFirstSignIn) {
    // A clear password written straight into the table, as an administrator would.
    exec(
        "insert into sa_t_operator_i (oper_id, oper_name, oper_type, oper_pw, other1) values (?, ?, ?, ?, ?)",
        {"2001", "孙八", "操作员", "1234", "R02"});
    auto stored = [this] {
        rt::String pw;
        EXPECT_EQ(sqlca_.select_into("select oper_pw from sa_t_operator_i where oper_id = ?", {"2001"}, {pw}),
                  0);
        return pw.str();
    };
    EXPECT_EQ(host::sign_in(sqlca_, "2001", "1243").status, host::SignInStatus::WrongPassword);
    EXPECT_EQ(stored(), "1234");

    const host::SignInResult first = host::sign_in(sqlca_, "2001", "1234");
    EXPECT_EQ(first.status, host::SignInStatus::Accepted);
    EXPECT_EQ(first.oper.operrole, "营业员");
    const std::string hashed = stored();
    EXPECT_EQ(hashed.rfind("$argon2id$", 0), 0u) << hashed;
    EXPECT_EQ(hashed.find("1234"), std::string::npos);
    EXPECT_EQ(sqlca_.rollback(), 0);
    EXPECT_EQ(stored(), hashed);  // committed

    EXPECT_EQ(host::sign_in(sqlca_, "2001", "1234").status, host::SignInStatus::Accepted);
    EXPECT_EQ(stored(), hashed);
    // Once hashed, the column text is only ever checked as a hash, so typing the hash itself is a
    // wrong password.
    EXPECT_EQ(host::sign_in(sqlca_, "2001", hashed).status, host::SignInStatus::WrongPassword);
}

// What --set-password stores: the hash of the new password, for operators only.
TEST_F(SignIn, SettingAPasswordStoresItsHash) {
    // `why` is an out-parameter for the reason text, and this test does not inspect it.
    std::string why;
    EXPECT_EQ(host::set_password(sqlca_, "1002", "新密码9", why), host::SetPasswordStatus::Done);
    // Before the change 1002 signed in with an empty password; once a hash is stored, the empty
    // password is refused.
    EXPECT_EQ(host::sign_in(sqlca_, "1002", "").status, host::SignInStatus::WrongPassword);
    EXPECT_EQ(host::sign_in(sqlca_, "1002", "新密码9").status, host::SignInStatus::Accepted);
    rt::String pw;
    ASSERT_EQ(sqlca_.select_into("select oper_pw from sa_t_operator_i where oper_id = ?", {"1002"}, {pw}), 0);
    EXPECT_EQ(pw.str().rfind("$argon2id$", 0), 0u);

    // Role rows and unknown codes are both refused with the same status, so --set-password never
    // writes a role row.
    EXPECT_EQ(host::set_password(sqlca_, "R01", "x", why), host::SetPasswordStatus::UnknownOperator);
    EXPECT_EQ(host::set_password(sqlca_, "9999", "x", why), host::SetPasswordStatus::UnknownOperator);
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
    // `<>` is never true for a null oper_type, so the `is null` clause is needed to also delete
    // 1003. Only role rows remain, and has_operators must then answer false.
    exec("delete from sa_t_operator_i where oper_type is null or oper_type <> ?", {"角色"});
    EXPECT_FALSE(host::has_operators(sqlca_));
}

}  // namespace
