// The role's challenge and proof, and the one PBKDF2 of the programs.

#include "platform/db/RoleProof.h"

#include <QMessageAuthenticationCode>
#include <gtest/gtest.h>

using namespace db::roleproof;

namespace {

// PBKDF2-HMAC-SHA256 as the programs derived it before: the definition's
// loop over Qt's HMAC. Keys stored by it must still match.
QByteArray pbkdf2ByDefinition(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    // Builds the key from 32-byte blocks until there are enough bytes, then cuts the excess. A
    // length of 48 takes two blocks, 64 bytes, and drops the last 16.
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    for (quint32 block = 1; out.size() < length; ++block) {
        // The block number goes in as four bytes, highest first, and counts from 1: the first
        // block uses 00 00 00 01.
        const char counter[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        // reset() clears the message but keeps the key, so the password is set only once.
        mac.reset();
        mac.addData(salt);
        mac.addData(counter, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        // Starts at 1 because the first round was computed above. With one iteration the loop does
        // not run and the block is that first result.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int k = 0; k < t.size(); ++k)
                t[k] = char(t[k] ^ u[k]);
        }
        out += t;
    }
    return out.left(length);
}

Challenge challenge()
{
    Challenge c;
    // The nonce differs from call to call while salt and iterations are fixed, so a key stored for
    // one challenge also fits another.
    c.nonce = clientNonce() + clientNonce();
    c.salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    c.iterations = 4096;
    return c;
}

} // namespace

TEST(RoleProof, Pbkdf2GivesTheKeysStoredBefore)
{
    struct Caso {
        QByteArray password, salt;
        int iterations, length;
    };
    // The lengths cover one block of 32 bytes, two full blocks, and a second block cut in half at
    // 48. The iterations go from 1, where nothing is folded in, to 100000.
    const Caso casos[] = {
        {"passwd", "salt", 1, 64},
        {"Password", "NaCl", 80000, 32},
        {"", QByteArray(16, '\0'), 3, 32},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012", QByteArray::fromHex("5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a"), 100000, 32},
        {"ç\xc3\xa3o", "s", 2, 48},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(pbkdf2Sha256(c.password, c.salt, c.iterations, c.length).toHex(),
                  pbkdf2ByDefinition(c.password, c.salt, c.iterations, c.length).toHex())
            << c.password.toStdString() << " " << c.iterations;
    // The published vector (PBKDF2-HMAC-SHA256, "passwd", "salt", 1 iteration).
    EXPECT_EQ(pbkdf2Sha256("passwd", "salt", 1, 16).toHex(), QByteArray("554dd37fe6a9693b2cee02541a3cf978"));
}

TEST(RoleProof, OnlyTheProofOfThePasswordForThatChallengeAndRoleHolds)
{
    const QByteArray password = "SENHADOPAPEL29";
    const Challenge c = challenge();
    // The checking side holds only this value, made from the derived key, while the client starts
    // from the password itself.
    const QByteArray stored = storedKey(pbkdf2Sha256(password, c.salt, c.iterations));
    const QString good = clientProof(password, QStringLiteral("KORVA_USER"), c);
    ASSERT_EQ(good.size(), 64);
    EXPECT_TRUE(verifyProof(stored, QStringLiteral("KORVA_USER"), c, good));

    Challenge otherNonce = c;
    // Salt and iterations stay the same, so the stored key still fits and only the nonce can cause
    // the refusal.
    otherNonce.nonce = clientNonce() + clientNonce();
    QString flipped = good;
    // A '0' becomes '1' and anything else becomes '0', so the digit is sure to change.
    flipped[10] = flipped[10] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    struct Caso {
        const char* what;
        QString role;
        Challenge challenge;
        QString proof;
    };
    // Each row departs from the accepted proof in one respect. The upper-case row needs a
    // fallback: a proof made of digits alone would not change in upper case and would rightly
    // hold, so a digit is added instead.
    const Caso refused[] = {
        {"another password", QStringLiteral("KORVA_USER"), c, clientProof("SENHADOPAPEL28", QStringLiteral("KORVA_USER"), c)},
        {"another nonce", QStringLiteral("KORVA_USER"), otherNonce, good},
        {"another role", QStringLiteral("OUTRO"), c, good},
        {"a changed digit", QStringLiteral("KORVA_USER"), c, flipped},
        {"too short", QStringLiteral("KORVA_USER"), c, good.left(62)},
        {"upper-case", QStringLiteral("KORVA_USER"), c, good.toUpper() == good ? good + QStringLiteral("0") : good.toUpper()},
        {"empty", QStringLiteral("KORVA_USER"), c, QString()},
    };
    for (const Caso& r : refused)
        EXPECT_FALSE(verifyProof(stored, r.role, r.challenge, r.proof)) << r.what;
    // The proof is fresh for every challenge, and holds nothing of the password.
    EXPECT_NE(clientProof(password, QStringLiteral("KORVA_USER"), otherNonce), good);
    // The proof is written in hex, so the password is looked for in its hex form too.
    EXPECT_FALSE(good.contains(QString::fromLatin1(password.toHex())));
}

TEST(RoleProof, ChallengesAreReadBackAsWrittenAndMalformedOnesRefused)
{
    const Challenge c = challenge();
    const auto back = parseChallenge(challengeText(c));
    // Stops the test here on failure, because the lines below read through the optional.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->nonce, c.nonce);
    EXPECT_EQ(back->salt, c.salt);
    EXPECT_EQ(back->iterations, c.iterations);
    // Each text is refused by an empty result, not by an exception. The last one begins like a
    // valid challenge, so the whole text must match and reading just the leading digits of i would
    // not do.
    const char* malformed[] = {
        "",
        "n=abc,s=00,i=1",                                                     // nonce too short
        "n=0123456789abcdef0123456789abcdef,s=0,i=1",                          // odd salt
        "n=0123456789abcdef0123456789abcdef,s=00,i=0",                         // no iterations
        "n=0123456789ABCDEF0123456789ABCDEF,s=00,i=1",                         // not lower case
        "n=0123456789abcdef0123456789abcdef,s=00,i=1,x=1",                     // more than asked
        "n=0123456789abcdef0123456789abcdef,s=00,i=1' OR 1=1 --",              // anything else
    };
    for (const char* text : malformed)
        EXPECT_FALSE(parseChallenge(QString::fromLatin1(text)).has_value()) << text;
    EXPECT_TRUE(isNonce(clientNonce()));
    EXPECT_NE(clientNonce(), clientNonce());
}
