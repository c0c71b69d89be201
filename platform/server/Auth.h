#pragma once

// Passwords of users and of the role: stored as a salted PBKDF2-HMAC-SHA256
// key, never in clear (OpenSSL's PBKDF2, see platform/db/RoleProof.h).

#include <QByteArray>
#include <QString>

namespace server::auth {

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length = 32);

struct PasswordHash {
    QByteArray salt;
    QByteArray key;
    int iterations = 0;
};

PasswordHash hashPassword(const QString& password, int iterations);
// Compares in constant time.
bool verifyPassword(const QString& password, const PasswordHash& stored);

// length characters of A-Z and 0-9 from the system's random source, the first
// one a letter (the server takes an unquoted password only when it starts with one).
QString randomSecret(int length);

} // namespace server::auth
