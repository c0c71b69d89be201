/*
 * Manages PostgreSQL login roles over an already open admin connection and opens sessions under a
 * given user. Role statements are built as text, since CREATE ROLE and ALTER ROLE take no bind
 * parameters, so names and values pass through the two quoting helpers first. Passwords are turned
 * into SCRAM verifiers on the client before they reach a statement.
 */
#include "platform/server/PgAdmin.h"

#include "platform/core/Errors.h"
#include "platform/db/Params.h"

#include <libpq-fe.h>

namespace server::pg {

namespace {

// A login role's password as the SCRAM verifier the server keeps: the clear
// password never travels in a statement.
QString verifier(db::PgDriver& admin, const QString& user, const QString& password)
{
    QByteArray pw = password.toUtf8();
    char* v = PQencryptPasswordConn(admin.handle(), pw.constData(), user.toUtf8().constData(), "scram-sha-256");
    // Wiped before the null check, so the failure path clears this buffer too.
    pw.fill('\0');
    if (!v)
        throw core::Error(QStringLiteral("Não foi possível cifrar a senha de %1: %2").arg(user, QString::fromUtf8(PQerrorMessage(admin.handle())).trimmed()));
    const QString out = QString::fromLatin1(v);
    // libpq allocated the string, so libpq must free it, after the copy is taken.
    PQfreemem(v);
    return out;
}

} // namespace

// Doubles inner quotes: O'Neil becomes 'O''Neil'.
QString sqlLiteral(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Quoting keeps case, so Ana and ANA name two different roles.
QString sqlIdent(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

std::unique_ptr<db::PgDriver> connectAs(const QString& uri, const QString& user, const QString& password)
{
    db::ParamList params;
    params.setValue(QStringLiteral("SERVER NAME"), uri);
    // An empty user or password leaves its key unset instead of passing an empty value.
    if (!user.isEmpty())
        params.setValue(QStringLiteral("USER NAME"), user);
    if (!password.isEmpty())
        params.setValue(QStringLiteral("PASSWORD"), password);
    return db::PgDriver::open(params);
}

void addLoginUser(db::PgDriver& admin, const QString& user, const QString& password, const QList<qint64>& companies)
{
    admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2 IN ROLE %3")
                   .arg(sqlIdent(user), sqlLiteral(verifier(admin, user, password)), QString::fromLatin1(usersRole)));
    // Needs the role to exist already, and takes effect at that role's next login.
    admin.exec(QStringLiteral("ALTER ROLE %1 SET search_path = korva_rt").arg(sqlIdent(user)));
    for (qint64 c : companies)
        admin.exec(QStringLiteral("INSERT INTO \"KORVA\".\"USUARIO_EMPRESA\" (\"USUARIO\", \"CODIGO_EMPRESA\") VALUES (%1, %2)")
                       .arg(sqlLiteral(user), QString::number(c)));
}

void setLoginPassword(db::PgDriver& admin, const QString& user, const QString& password)
{
    admin.exec(QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(sqlIdent(user), sqlLiteral(verifier(admin, user, password))));
}

} // namespace server::pg
