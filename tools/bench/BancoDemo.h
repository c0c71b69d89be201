#pragma once

// The benchmarks' way into a demo database made by korva-server create: a
// session of its demo user with the role enabled and the national settings
// set, as the host leaves it for the module.

#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/server/Server.h"

#include <QDir>
#include <QString>
#include <cstdio>

namespace bench {

inline void line(const QString& name, const QString& value)
{
    std::printf("%s: %s\n", name.toUtf8().constData(), value.toUtf8().constData());
    std::fflush(stdout);
}

inline void exec(db::Database& database, const QString& text)
{
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(text);
    q.execSQL();
}

// Opens "Data_Base" on the demo database in dir.
inline void abreBancoDemo(const QString& dir, db::Session& session, db::Database& database)
{
    const core::DeploymentSettings settings =
        core::DeploymentSettings::load(QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName)));
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.adopt(session.addConnection(server::connect(dir, settings.user, settings.password)));
    if (settings.rolePassword.contains(QLatin1Char('"')))
        throw core::Error(QStringLiteral("A senha do papel nas configurações é inválida."));
    exec(database, QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(settings.rolePassword));
    exec(database, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
}

} // namespace bench
