#include "platform/server/Auth.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace server::auth {

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    for (quint32 block = 1; out.size() < length; ++block) {
        QByteArray counter(4, '\0');
        counter[0] = char(block >> 24);
        counter[1] = char(block >> 16);
        counter[2] = char(block >> 8);
        counter[3] = char(block);
        mac.reset();
        mac.addData(salt);
        mac.addData(counter);
        QByteArray u = mac.result();
        QByteArray t = u;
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

PasswordHash hashPassword(const QString& password, int iterations)
{
    PasswordHash h;
    h.salt.resize(16);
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
