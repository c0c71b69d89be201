/*
 * Derives a schema name from the folder path, creates that schema with the cluster's admin login
 * and returns parameters that point at it.
 */
#include "PgScratch.h"

#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/drivers/PgDriver.h"

#include <QCryptographicHash>
#include <QDir>

db::ParamList pgScratchDatabase(const QString& dir)
{
    const QString cluster = qEnvironmentVariable("KORVA_PG_TEST");
    if (cluster.isEmpty())
        throw core::Error(QStringLiteral("KORVA_PG_TEST não indica o servidor PostgreSQL de teste"));
    const core::DeploymentSettings admin = core::DeploymentSettings::load(QDir(cluster).filePath(QStringLiteral("admin.ini")));
    // The same folder gives the same name, so a later call finds its schema again. Sixteen hex
    // digits after the prefix make 25 characters, valid unquoted in the SQL below.
    const QString schema = QStringLiteral("contrato_")
        + QString::fromLatin1(QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    db::ParamList params({QStringLiteral("SERVER NAME=") + admin.server, QStringLiteral("USER NAME=") + admin.user,
                          QStringLiteral("PASSWORD=") + admin.password});
    db::PgDriver::open(params)->exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + schema);
    // Set only after the schema has been created.
    params.setValue(QStringLiteral("SEARCH PATH"), schema);
    return params;
}
