#include "host/password.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

namespace host {
namespace {

constexpr int kRounds = 20000;
constexpr int kMaxRounds = 1000000;  // a stored form asking for more is refused, not run

QByteArray digest(const QByteArray& salt, std::string_view password, int rounds) {
    QByteArray d = salt + QByteArray(password.data(), static_cast<qsizetype>(password.size()));
    for (int i = 0; i < rounds; ++i) d = QCryptographicHash::hash(d + salt, QCryptographicHash::Sha256);
    return d;
}

// Compares without stopping at the first difference, so the time does not tell how much matched.
bool same(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

std::string hash_password(std::string_view password) {
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray d = digest(salt, password, kRounds);
    return "sha256$" + std::to_string(kRounds) + "$" + salt.toHex().toStdString() + "$" +
           d.toHex().toStdString();
}

bool verify_password(std::string_view stored, std::string_view typed) {
    const QList<QByteArray> parts =
        QByteArray(stored.data(), static_cast<qsizetype>(stored.size())).trimmed().split('$');
    if (parts.size() != 4 || parts[0] != "sha256") return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    if (!ok || rounds < 1 || rounds > kMaxRounds) return false;
    const QByteArray salt = QByteArray::fromHex(parts[2]);
    const QByteArray expected = QByteArray::fromHex(parts[3]);
    if (salt.isEmpty() || expected.size() != 32) return false;
    return same(digest(salt, typed, rounds), expected);
}

}  // namespace host
