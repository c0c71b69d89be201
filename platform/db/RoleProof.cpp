/*
 * Computes and checks a challenge-response proof of a password on top of OpenSSL's hash functions.
 * clientProof stretches the password into a client key and masks it with an HMAC keyed by that
 * key's hash; verifyProof, holding just the hash, removes the mask and hashes the result again.
 * Both take the mask from authMessage, so role, nonce, salt and iterations must agree byte for
 * byte. The functions share no mutable state, and malformed text gives an empty result or false
 * rather than an exception.
 */
#include "platform/db/RoleProof.h"

#include "platform/core/Errors.h"

#include <QRegularExpression>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace db::roleproof {

namespace {

// The buffer has room for the longest digest OpenSSL knows; only the bytes reported in length are
// returned, 32 for SHA-256.
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(data.constData()),
              size_t(data.size()), out, &length))
        throw core::Error(QStringLiteral("HMAC-SHA256 falhou."));
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

QByteArray sha256(const QByteArray& data)
{
    unsigned char out[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), out);
    return QByteArray(reinterpret_cast<const char*>(out), SHA256_DIGEST_LENGTH);
}

QByteArray clientKey(const QByteArray& saltedPassword)
{
    return hmacSha256(saltedPassword, QByteArrayLiteral("Client Key"));
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    QByteArray out(length, '\0');
    // An iteration count or length below 1 ends in the same error as a failure inside OpenSSL,
    // which is then not called.
    if (iterations < 1 || length < 1
        || PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                             int(salt.size()), iterations, EVP_sha256(), length, reinterpret_cast<unsigned char*>(out.data()))
            != 1)
        throw core::Error(QStringLiteral("A derivação da chave da senha falhou."));
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw core::Error(QStringLiteral("A fonte de números aleatórios do sistema falhou."));
    return out;
}

QByteArray storedKey(const QByteArray& saltedPassword)
{
    return sha256(clientKey(saltedPassword));
}

QString challengeText(const Challenge& challenge)
{
    return QStringLiteral("n=%1,s=%2,i=%3")
        .arg(challenge.nonce, QString::fromLatin1(challenge.salt.toHex()), QString::number(challenge.iterations));
}

std::optional<Challenge> parseChallenge(const QString& text)
{
    // At most nine digits keep the iterations at 999999999 or less, so toInt cannot overflow, and
    // the first digit rules out zero. Lower-case hex and no leading zeros also let challengeText
    // rebuild the same text for signing.
    static const QRegularExpression form(QStringLiteral("^n=([0-9a-f]{32,128}),s=([0-9a-f]{2,128}),i=([1-9][0-9]{0,8})$"));
    const auto m = form.match(text);
    // The pattern alone would let through a salt such as "abc", whose three digits do not make
    // whole bytes.
    if (!m.hasMatch() || m.captured(2).size() % 2 != 0)
        return std::nullopt;
    Challenge c;
    c.nonce = m.captured(1);
    c.salt = QByteArray::fromHex(m.captured(2).toLatin1());
    c.iterations = m.captured(3).toInt();
    return c;
}

QString clientNonce()
{
    return QString::fromLatin1(randomBytes(12).toHex());
}

bool isNonce(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{16,64}$"));
    return form.match(text).hasMatch();
}

QByteArray authMessage(const QString& role, const Challenge& challenge)
{
    // For role ADM the message starts "r=ADM,n=". Letter case counts, so both sides must spell the
    // role alike.
    return QStringLiteral("r=%1,").arg(role).toUtf8() + challengeText(challenge).toUtf8();
}

QString clientProof(const QByteArray& password, const QString& role, const Challenge& challenge)
{
    QByteArray salted = pbkdf2Sha256(password, challenge.salt, challenge.iterations);
    QByteArray key = clientKey(salted);
    const QByteArray signature = hmacSha256(sha256(key), authMessage(role, challenge));
    QByteArray proof(key.size(), '\0');
    // Both operands are 32-byte SHA-256 results, so the index fits either one.
    for (int i = 0; i < key.size(); ++i)
        proof[i] = char(key[i] ^ signature[i]);
    OPENSSL_cleanse(salted.data(), size_t(salted.size()));
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    return QString::fromLatin1(proof.toHex());
}

bool verifyProof(const QByteArray& stored, const QString& role, const Challenge& challenge, const QString& proofText)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    // 64 digits decode to 32 bytes, the length of the signature, which keeps the loop below in
    // range; the size of stored does the same for the final comparison.
    if (stored.size() != SHA256_DIGEST_LENGTH || !form.match(proofText).hasMatch())
        return false;
    const QByteArray proof = QByteArray::fromHex(proofText.toLatin1());
    const QByteArray signature = hmacSha256(stored, authMessage(role, challenge));
    QByteArray key(proof.size(), '\0');
    // A second XOR with the same signature cancels the first: 5a masked with 3c travels as 66, and
    // 66 with 3c gives 5a again.
    for (int i = 0; i < proof.size(); ++i)
        key[i] = char(proof[i] ^ signature[i]);
    const QByteArray hashed = sha256(key);
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    return CRYPTO_memcmp(hashed.constData(), stored.constData(), size_t(stored.size())) == 0;
}

} // namespace db::roleproof
