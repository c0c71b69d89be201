/*
 * Connects tests to a PostgreSQL server found through an environment variable, and builds the
 * embedded database they compare it with. Log-ins start from an ini file in the server's folder:
 * its settings are loaded, then handed to the driver as server, user and password. Statements go
 * through one prepare, bind, step and read loop, which the error check reuses. A separate class
 * owns a temporary folder for as long as the object lives.
 */
#include "PgTestCluster.h"

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/server/Server.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace pgtest {

QString clusterDir()
{
    // Unset and empty are refused alike: an empty path would make QDir resolve the ini files
    // against the current directory.
    const QString dir = qEnvironmentVariable("KORVA_PG_TEST");
    if (dir.isEmpty())
        throw core::Error(QStringLiteral("KORVA_PG_TEST não indica o servidor PostgreSQL de teste"));
    return dir;
}

core::DeploymentSettings createEmbeddedTwin(const QString& dir, quint64 seed, int invoices)
{
    server::CreateOptions options;
    options.seed = seed;
    options.invoices = invoices;
    options.kdfIterations = 1;
    return server::createDatabase(dir, options);
}

core::DeploymentSettings settings(const QString& file)
{
    return core::DeploymentSettings::load(QDir(clusterDir()).filePath(file));
}

std::unique_ptr<db::PgDriver> admin()
{
    const core::DeploymentSettings s = settings(QStringLiteral("admin.ini"));
    db::ParamList params;
    params.setValue(QStringLiteral("SERVER NAME"), s.server);
    params.setValue(QStringLiteral("USER NAME"), s.user);
    params.setValue(QStringLiteral("PASSWORD"), s.password);
    return db::PgDriver::open(params);
}

// Logs in only: the role is still off, so a test that reads schema tables must enable it first.
server::pg::PgSession session(const QString& file)
{
    const core::DeploymentSettings s = settings(file);
    return server::pg::connectSession(s.server, s.user, s.password);
}

std::vector<Row> rows(db::Driver& driver, const QString& sql, const std::function<void(db::DriverStatement&)>& bind)
{
    auto st = driver.prepare(sql);
    // Values are bound before the first step, which runs the statement.
    if (bind)
        bind(*st);
    std::vector<Row> out;
    while (st->step()) {
        std::vector<db::FieldType> types;
        for (int i = 0; i < st->columnCount(); ++i)
            types.push_back(st->columnType(i));
        Row row;
        st->readRow(row, types);
        out.push_back(row);
    }
    return out;
}

// Reads the result to its end, so an error raised on a later row is reported too. An empty string
// means success; exceptions other than DatabaseError pass through.
QString errorCode(db::Driver& driver, const QString& sql)
{
    try {
        rows(driver, sql);
        return QString();
    } catch (const core::DatabaseError& e) {
        return e.code();
    }
}

void adoptAsTheModule(db::Database& database, std::shared_ptr<db::Connection> connection, const core::DeploymentSettings& s)
{
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.adopt(database.session().addConnection(std::move(connection)));
    // All three run on the one adopted connection, because the role, the formats and company 1
    // belong to that session.
    for (const QString& text : {QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(s.rolePassword),
                                QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"),
                                QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(1); END;")}) {
        db::Query q;
        q.setDatabase(&database);
        q.setSqlText(text);
        q.execSQL();
    }
}

PrivateServerFolder::PrivateServerFolder()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/korva-pgsite.XXXXXX"));
    // mkdtemp replaces the XXXXXX in the buffer itself, so the path is taken from it only
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw core::Error(QStringLiteral("Não foi possível criar uma pasta privada em %1.").arg(QDir::tempPath()));
    m_path = QFile::decodeName(pattern);
    // PostgreSQL refuses to run as root, and mkdtemp's folder is open to its owner alone, so under
    // root it goes to the postgres user.
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw || ::chown(pattern.constData(), pw->pw_uid, pw->pw_gid) != 0)
            throw core::Error(QStringLiteral("Não foi possível passar %1 ao usuário postgres.").arg(m_path));
    }
}

PrivateServerFolder::~PrivateServerFolder()
{
    // Any non-empty KORVA_KEEP_TMP leaves the folder on disk for inspection.
    if (qEnvironmentVariableIsEmpty("KORVA_KEEP_TMP"))
        QDir(m_path).removeRecursively();
}

QString PrivateServerFolder::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

} // namespace pgtest
