#pragma once

// Enabling the role without sending its password: a challenge and response
// as SCRAM-SHA-256 does for log-ins. The server keeps a salted verifier
// (salt, iterations and the stored key SHA-256(HMAC(PBKDF2(password),
// "Client Key")), or the PBKDF2 key it is made from); for each enabling it
// hands out a fresh nonce, and the client answers with
// client key XOR HMAC(stored key, auth message). The server recovers the
// client key from the proof and checks its hash against the stored key. What
// crosses the wire (nonces, salt, iterations, proof) enables nothing again: a
// proof is bound to a nonce the server gives out once, to one session.
//
// Also the one PBKDF2 of the programs (OpenSSL's libcrypto), which the
// embedded server's log-in uses too.

#include "platform/core/Export.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace db::roleproof {

// PBKDF2-HMAC-SHA256.
KORVA_EXPORT QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length = 32);
// From the system's random source.
KORVA_EXPORT QByteArray randomBytes(int count);
// SHA-256(HMAC(saltedPassword, "Client Key")): what the server keeps.
KORVA_EXPORT QByteArray storedKey(const QByteArray& saltedPassword);

// The server's challenge: the whole nonce (the client's, then the server's,
// in lower-case hexadecimal), the salt and the iterations of the verifier.
struct Challenge {
    QString nonce;
    QByteArray salt;
    int iterations = 0;
};
// "n=NONCE,s=SALT-IN-HEX,i=ITERATIONS", as the server sends it.
KORVA_EXPORT QString challengeText(const Challenge& challenge);
// Null for a text that is not a well-formed challenge.
KORVA_EXPORT std::optional<Challenge> parseChallenge(const QString& text);
// A client nonce: 24 hexadecimal digits. A nonce of either side is 16 to 64 of them.
KORVA_EXPORT QString clientNonce();
KORVA_EXPORT bool isNonce(const QString& text);

// What both sides sign: the role, the whole nonce, the salt and the iterations.
KORVA_EXPORT QByteArray authMessage(const QString& role, const Challenge& challenge);
// The client's answer (64 hexadecimal digits) for the password.
KORVA_EXPORT QString clientProof(const QByteArray& password, const QString& role, const Challenge& challenge);
// The server's check, in constant time over the key.
KORVA_EXPORT bool verifyProof(const QByteArray& storedKey, const QString& role, const Challenge& challenge, const QString& proof);

} // namespace db::roleproof
