#include "host/password.h"

#include <sodium.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <charconv>
#include <stdexcept>
#include <vector>

#include "runtime/value/strings.h"

namespace host {
namespace {

// New passwords: Argon2id at the library's interactive limits, a fraction of a second at sign-in.
const unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// A stored Argon2 string asking for more than this is refused before anything is run: a row edited
// to ask for gigabytes or hours must not stall the sign-in.
constexpr unsigned long long kMaxMemoryKiB = crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE / 1024;
constexpr unsigned long long kMaxPasses = crypto_pwhash_argon2i_OPSLIMIT_SENSITIVE;

constexpr int kMaxLegacyRounds = 1000000;

void ensure_sodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// "<key>=<digits>" with a value that fits; false for anything else.
bool read_param(std::string_view item, char key, unsigned long long& value) {
    if (item.size() < 3 || item.size() > 22 || item[0] != key || item[1] != '=') return false;
    const char* begin = item.data() + 2;
    const char* end = item.data() + item.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        parts.push_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

// Whether an Argon2 string is well formed and its limits are within reason, read before the
// library is given it: "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>".
bool sane_argon2(std::string_view s) {
    const std::vector<std::string_view> parts = split(s, '$');
    if (parts.size() != 6 || !parts[0].empty() || (parts[1] != "argon2id" && parts[1] != "argon2i"))
        return false;
    if (parts[2] != "v=19") return false;
    const std::vector<std::string_view> params = split(parts[3], ',');
    unsigned long long m = 0, t = 0, p = 0;
    if (params.size() != 3 || !read_param(params[0], 'm', m) || !read_param(params[1], 't', t) ||
        !read_param(params[2], 'p', p))
        return false;
    return m >= 8 && m <= kMaxMemoryKiB && t >= 1 && t <= kMaxPasses && p == 1 && !parts[4].empty() &&
           !parts[5].empty();
}

PasswordCheck check_argon2(std::string_view stored, std::string_view typed) {
    if (!sane_argon2(stored)) return {};
    ensure_sodium();
    const std::string str(stored);  // the library reads a terminated string
    if (crypto_pwhash_str_verify(str.c_str(), typed.data(), typed.size()) != 0)
        return {PasswordMatch::Mismatch, false};
    const bool older_algorithm = !starts_with(stored, crypto_pwhash_argon2id_STRPREFIX);
    const bool other_limits = crypto_pwhash_str_needs_rehash(str.c_str(), kOpsLimit, kMemLimit) != 0;
    return {PasswordMatch::Match, older_algorithm || other_limits};
}

// The form written before Argon2: SHA-256 iterated over salt and password.
QByteArray legacy_digest(const QByteArray& salt, std::string_view password, int rounds) {
    QByteArray d = salt + QByteArray(password.data(), static_cast<qsizetype>(password.size()));
    for (int i = 0; i < rounds; ++i) d = QCryptographicHash::hash(d + salt, QCryptographicHash::Sha256);
    return d;
}

PasswordCheck check_legacy(std::string_view stored, std::string_view typed) {
    const QList<QByteArray> parts =
        QByteArray(stored.data(), static_cast<qsizetype>(stored.size())).split('$');
    if (parts.size() != 4 || parts[0] != "sha256") return {};
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    if (!ok || rounds < 1 || rounds > kMaxLegacyRounds) return {};
    const QByteArray salt = QByteArray::fromHex(parts[2]);
    const QByteArray expected = QByteArray::fromHex(parts[3]);
    if (salt.isEmpty() || salt.toHex() != parts[2].toLower() || expected.size() != 32) return {};
    ensure_sodium();
    const QByteArray got = legacy_digest(salt, typed, rounds);
    const bool same = sodium_memcmp(got.constData(), expected.constData(), 32) == 0;
    return {same ? PasswordMatch::Match : PasswordMatch::Mismatch, same};
}

// A clear password written into the column by an administrator. Both sides are reduced to
// fixed-size digests first, so that the comparison takes the same time whatever they hold.
PasswordCheck check_clear(std::string_view stored, std::string_view typed) {
    ensure_sodium();
    unsigned char a[crypto_generichash_BYTES];
    unsigned char b[crypto_generichash_BYTES];
    crypto_generichash(a, sizeof a, reinterpret_cast<const unsigned char*>(stored.data()), stored.size(),
                       nullptr, 0);
    crypto_generichash(b, sizeof b, reinterpret_cast<const unsigned char*>(typed.data()), typed.size(),
                       nullptr, 0);
    const bool same = sodium_memcmp(a, b, sizeof a) == 0;
    return {same ? PasswordMatch::Match : PasswordMatch::Mismatch, same};
}

}  // namespace

std::string hash_password(std::string_view password) {
    ensure_sodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0)
        throw std::runtime_error("out of memory while storing a password");
    return std::string(out);
}

PasswordCheck check_password(std::string_view stored, std::string_view typed) {
    stored = rt::trim(stored);
    if (starts_with(stored, "$argon2")) return check_argon2(stored, typed);
    if (starts_with(stored, "sha256$")) return check_legacy(stored, typed);
    if (stored.empty()) return {};
    return check_clear(stored, typed);
}

bool verify_password(std::string_view stored, std::string_view typed) {
    return check_password(stored, typed).match == PasswordMatch::Match;
}

}  // namespace host
