#pragma once

// What the administration of a PostgreSQL deployment shares: SQL quoting of
// names and values the administrator's own statements carry, its log-ins,
// and the making of a login role the clear password of which never travels.

#include "platform/db/drivers/PgDriver.h"

#include <QList>
#include <QString>
#include <memory>

namespace server::pg {

inline constexpr const char* ownerRole = "korva_owner";
inline constexpr const char* usersRole = "korva_users";

QString sqlLiteral(const QString& text);
QString sqlIdent(const QString& name);

// Logs in with uri; an empty user or password is left to libpq (its
// password file or environment).
std::unique_ptr<db::PgDriver> connectAs(const QString& uri, const QString& user, const QString& password);

// A suite user: a login role of the users' group whose password reaches the
// server only as its SCRAM verifier, and its rows of KORVA.USUARIO_EMPRESA.
void addLoginUser(db::PgDriver& admin, const QString& user, const QString& password, const QList<qint64>& companies);
// Gives user a new password (as its verifier).
void setLoginPassword(db::PgDriver& admin, const QString& user, const QString& password);

} // namespace server::pg
