#include "platform/db/RoleStatement.h"

#include "platform/core/Errors.h"
#include "platform/core/Secrets.h"
#include "platform/db/Query.h"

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

} // namespace

bool isPlainRolePassword(const QString& password)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$#]+$"));
    return plain.match(password).hasMatch();
}

void setRole(Database& database, const QString& role, const QString& password)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    if (!plainName.match(role).hasMatch() || !isPlainRolePassword(password))
        throw core::Error(QStringLiteral("A senha do papel %1 está vazia ou não é uma palavra simples.").arg(role));
    QString statement = QStringLiteral("SET ROLE ") + role + QStringLiteral(" IDENTIFIED BY ") + password;
    Query q;
    q.setName(QStringLiteral("Q_Papel"));
    q.setDatabase(&database);
    // The query lets its copy go first, so the wipe reaches the one buffer
    // left holding the text.
    struct Wipe {
        Query& q;
        QString& statement;
        ~Wipe()
        {
            q.clearSql();
            core::wipe(statement);
        }
    } wipe{q, statement};
    q.setSql({statement});
    try {
        q.execSQL();
    } catch (const core::DatabaseError& e) {
        throw core::DatabaseError(e.code(), roleFailure(e.code(), role));
    } catch (const core::Error&) {
        throw core::DatabaseError(QString(), roleFailure(QString(), role));
    }
}

} // namespace db
