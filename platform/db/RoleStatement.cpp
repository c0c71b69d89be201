/*
 * Reads SET ROLE statements and enables a role by proving knowledge of its password, which is not
 * put in any statement sent. setRole checks the name and password, has askChallenge fetch a
 * challenge with a nonce chosen here, then sends the proof computed from it in a second statement
 * on the same database. Failures of the exchange are raised again with a message made from the
 * error code and role alone. parseRoleStatement only splits the text and leaves enabling to its
 * caller.
 */
#include "platform/db/RoleStatement.h"

#include "platform/core/Errors.h"
#include "platform/core/Secrets.h"
#include "platform/db/Query.h"
#include "platform/db/RoleProof.h"

#include <QRegularExpression>

namespace db {

namespace {

// Oracle's own words for the failures of the statement, built from the code
// and the role alone; any other failure keeps only its code.
QString roleFailure(const QString& code, const QString& role)
{
    if (code == QLatin1String("ORA-01979"))
        return QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role);
    if (code == QLatin1String("ORA-01919"))
        return QStringLiteral("ORA-01919: role '%1' does not exist").arg(role);
    if (code == QLatin1String("ORA-01924"))
        return QStringLiteral("ORA-01924: role '%1' not granted or does not exist").arg(role);
    return QStringLiteral("%1: o papel %2 não pôde ser habilitado").arg(code.isEmpty() ? QStringLiteral("ORA-01979") : code, role);
}

// The server's challenge for role, with the client's nonce at its start.
roleproof::Challenge askChallenge(Database& database, const QString& role)
{
    const QString nonce = roleproof::clientNonce();
    Query q;
    q.setName(QStringLiteral("Q_PapelDesafio"));
    q.setDatabase(&database);
    // Setting the text rebuilds the parameter list, so the values have to be bound after it.
    q.setSqlText(QStringLiteral("SELECT KORVA.PAPEL_DESAFIO(:PAPEL, :NONCE) DESAFIO FROM DUAL"));
    q.paramByName(QStringLiteral("PAPEL")).setAsString(role);
    q.paramByName(QStringLiteral("NONCE")).setAsString(nonce);
    q.open();
    const QString text = q.fieldByName(QStringLiteral("DESAFIO")).value().toText();
    q.close();
    const auto challenge = roleproof::parseChallenge(text);
    // A server that does not add a nonce of its own could replay an old one.
    if (!challenge || !challenge->nonce.startsWith(nonce) || !roleproof::isNonce(challenge->nonce.mid(nonce.size())))
        throw core::DatabaseError(QStringLiteral("ORA-01979"), roleFailure(QStringLiteral("ORA-01979"), role));
    return *challenge;
}

} // namespace

bool isPlainRolePassword(const QString& password)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$#]+$"));
    return plain.match(password).hasMatch();
}

bool parseRoleStatement(const QString& text, QString& role, QString& password)
{
    // Quoted passwords may hold anything but a double quote, spaces included; bare ones are
    // limited to letters, digits, _, $ and #. A trailing semicolon does not match, and without a
    // match role and password stay untouched.
    static const QRegularExpression form(
        QStringLiteral("^\\s*SET\\s+ROLE\\s+([A-Za-z][A-Za-z0-9_$#]*)\\s+IDENTIFIED\\s+BY\\s+(?:\"([^\"]*)\"|([A-Za-z0-9_$#]+))\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(text);
    if (!m.hasMatch())
        return false;
    role = m.captured(1).toUpper();
    // For a bare word the quoted group took no part and has length 0, so the other group is used.
    // An empty pair of quotes leaves both empty: the result is still true, with an empty password
    // that setRole refuses.
    password = m.capturedLength(2) > 0 ? m.captured(2) : m.captured(3);
    return true;
}

void setRole(Database& database, const QString& roleName, const QString& password)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    // This runs before the try block, so its message reaches the caller as written and nothing has
    // been sent yet.
    if (!plainName.match(roleName).hasMatch() || !isPlainRolePassword(password))
        throw core::Error(QStringLiteral("A senha do papel %1 está vazia ou não é uma palavra simples.").arg(roleName));
    // The role is part of the signed message, so the same upper-case spelling goes into both
    // statements and the proof.
    const QString role = roleName.toUpper();
    QByteArray secret = password.toUtf8();
    // The destructor clears the UTF-8 copy on return and on a throw alike. Being declared after
    // secret, it is destroyed first, while its reference is still valid.
    struct Wipe {
        QByteArray& secret;
        ~Wipe() { core::wipe(secret); }
    } wipe{secret};
    try {
        const roleproof::Challenge challenge = askChallenge(database, role);
        Query q;
        q.setName(QStringLiteral("Q_PapelProva"));
        q.setDatabase(&database);
        q.setSqlText(QStringLiteral("BEGIN KORVA.PAPEL_PROVA(:PAPEL, :NONCE, :PROVA); END;"));
        q.paramByName(QStringLiteral("PAPEL")).setAsString(role);
        q.paramByName(QStringLiteral("NONCE")).setAsString(challenge.nonce);
        q.paramByName(QStringLiteral("PROVA")).setAsString(roleproof::clientProof(secret, role, challenge));
        q.execSQL();
    } catch (const core::DatabaseError& e) {
        throw core::DatabaseError(e.code(), roleFailure(e.code(), role));
    } catch (const core::Error&) {
        // Errors without a database code, such as a failed key derivation in clientProof, leave
        // with an empty code, while roleFailure puts ORA-01979 in the text.
        throw core::DatabaseError(QString(), roleFailure(QString(), role));
    }
}

} // namespace db
