/*
 * Turns passwords into salted keys and checks them again. hashPassword() draws a fresh salt and
 * returns it with the key and the iteration count, all of which verifyPassword() needs to derive
 * the same key. randomSecret() makes new passwords from the system's random source.
 */
#include "platform/server/Auth.h"

#include "platform/db/RoleProof.h"

#include <QRandomGenerator>

namespace server::auth {

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    // OpenSSL's: the same keys as the definition's loop, several times faster.
    return db::roleproof::pbkdf2Sha256(password, salt, iterations, length);
}

PasswordHash hashPassword(const QString& password, int iterations)
{
    PasswordHash h;
    h.salt.resize(16);
    // The 16 salt bytes are filled as four 32-bit words, so the size must stay a multiple of four.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(h.salt.data()),
                                         reinterpret_cast<quint32*>(h.salt.data() + h.salt.size()));
    h.iterations = iterations < 1 ? 1 : iterations;
    h.key = pbkdf2Sha256(password.toUtf8(), h.salt, h.iterations);
    return h;
}

bool verifyPassword(const QString& password, const PasswordHash& stored)
{
    if (stored.iterations < 1 || stored.key.isEmpty())
        return false;
    // Deriving as many bytes as are stored keeps both keys equally long for the loop, which looks
    // at every byte before answering.
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), stored.salt, stored.iterations, int(stored.key.size()));
    unsigned char diff = 0;
    for (int i = 0; i < key.size(); ++i)
        diff |= static_cast<unsigned char>(key[i] ^ stored.key[i]);
    return diff == 0;
}

QString randomSecret(int length)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    auto* rng = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(i == 0 ? letters[rng->bounded(26)] : alphabet[rng->bounded(36)]);
    return s;
}

} // namespace server::auth
