#include "platform/server/PgServer.h"

#include "platform/server/Auth.h"
#include "platform/server/PgAdmin.h"
#include "platform/server/PgCluster.h"
#include "platform/server/PgCopy.h"
#include "platform/server/PgSchema.h"
#include "platform/server/PgSqlText.h"
#include "platform/server/StagingFolder.h"

#include "platform/core/Errors.h"
#include "platform/core/Secrets.h"
#include "platform/db/Params.h"
#include "platform/db/Reconnect.h"
#include "platform/db/drivers/PgDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>
#include <libpq-fe.h>

namespace server::pg {

namespace {


// The tables' policy: the session's role mark exists (korva_auth.papel_habilitado,
// postgres/auth.sql, asks the same). Written into the policy rather than
// called, it is planned with each statement and costs no function call, which
// a detail statement reopened for every row of a report would pay per table.
// Its names were resolved when the policy was made, whatever a session's path.
// Asked as "the mark's row is not null" rather than as EXISTS: the planner
// takes a bare truth value to keep half the rows, so every table under the
// policy would look half its size and a join of several a tiny fraction of
// its size, while a value not null keeps nearly all. (A table has one row in
// pg_class by name and schema, so the subquery gives one row at most.)
const char* const roleMarkCheck =
    "(SELECT 1 FROM pg_catalog.pg_class c"
    " WHERE c.relnamespace OPERATOR(pg_catalog.=) pg_catalog.pg_my_temp_schema()"
    " AND c.relname OPERATOR(pg_catalog.=) 'korva_papel_habilitado'"
    " AND pg_catalog.pg_get_userbyid(c.relowner) OPERATOR(pg_catalog.=) 'korva_owner') IS NOT NULL";

// The URI with another database name.
QString withDatabase(const QString& uri, const QString& database)
{
    QUrl url(uri);
    url.setPath(QLatin1Char('/') + database);
    return url.toString(QUrl::FullyEncoded);
}

// Users who may see only some of the companies.
const std::pair<const char*, QList<qint64>> demoUsers[] = {{"COMPRAS", {1, 2}}, {"FILIAL", {3}}};

// Roles belong to the whole server and the schemas to the database: a server
// that holds them already (an earlier create) is refused by name, before
// anything is made, rather than with the first statement that collides.
void refuseTaken(db::PgDriver& admin, const CreateOptions& options)
{
    QStringList roles = {QString::fromLatin1(ownerRole), QString::fromLatin1(usersRole), QString::fromLatin1(demoUserName)};
    if (options.demoData)
        for (const auto& user : demoUsers)
            roles << QString::fromLatin1(user.first);
    QStringList quoted;
    for (const QString& r : roles)
        quoted << sqlLiteral(r);
    auto names = [&](const QString& sql) {
        QStringList out;
        auto st = admin.prepare(sql);
        while (st->step()) {
            std::vector<core::Any> row;
            st->readRow(row, {db::FieldType::Text});
            out << row.at(0).toText();
        }
        return out;
    };
    QStringList ours = {sqlLiteral(QStringLiteral("korva_rt")), sqlLiteral(QStringLiteral("korva_auth"))};
    for (const QString& schema : schemaNames())
        ours << sqlLiteral(schema);
    const QStringList schemas =
        names(QStringLiteral("SELECT nspname::text FROM pg_namespace WHERE nspname IN (%1) ORDER BY 1").arg(ours.join(QStringLiteral(", "))));
    if (!schemas.isEmpty())
        throw core::Error(QStringLiteral("O banco %1 já tem o esquema do sistema (%2): a implantação vai para um banco novo.")
                              .arg(QString::fromUtf8(PQdb(admin.handle())), schemas.join(QStringLiteral(", "))));
    const QStringList taken = names(QStringLiteral("SELECT rolname::text FROM pg_roles WHERE rolname IN (%1) ORDER BY 1").arg(quoted.join(QStringLiteral(", "))));
    if (!taken.isEmpty())
        throw core::Error(QStringLiteral("O servidor já tem os papéis %1, que valem para todos os seus bancos: ele recebe uma só implantação.")
                              .arg(taken.join(QStringLiteral(", "))));
}

struct Loaded {
    core::DeploymentSettings demo;
    std::vector<core::DeploymentSettings> others;
};

// Everything of a deployment, into the database admin is connected to.
Loaded load(db::PgDriver& admin, const QString& uri, const CreateOptions& options)
{
    Loaded out;
    out.demo.server = uri;
    out.demo.user = QString::fromLatin1(demoUserName);
    out.demo.password = auth::randomSecret(20);
    out.demo.rolePassword = auth::randomSecret(29);

    admin.beginTransaction();
    admin.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN; CREATE ROLE %2 NOLOGIN").arg(QString::fromLatin1(ownerRole), QString::fromLatin1(usersRole)));
    admin.exec(QStringLiteral("CREATE SCHEMA korva_rt AUTHORIZATION %1; CREATE SCHEMA korva_auth AUTHORIZATION %1").arg(QString::fromLatin1(ownerRole)));
    for (const QString& s : schemaNames())
        admin.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2").arg(sqlIdent(s), QString::fromLatin1(ownerRole)));
    admin.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pgcrypto SCHEMA korva_auth"));
    // The runtime's text makes sure of its schema itself, which asks for the right to create one.
    admin.exec(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(sqlIdent(QString::fromUtf8(PQdb(admin.handle()))), QString::fromLatin1(ownerRole)));

    // The objects belong to the owner role, which the users are not.
    admin.exec(QStringLiteral("SET ROLE %1; SET search_path = korva_rt").arg(QString::fromLatin1(ownerRole)));
    for (const QString& statement : schemaDdl())
        admin.exec(statement);
    admin.exec(QString::fromUtf8(runtimeSql));
    admin.exec(QString::fromUtf8(packagesSql));
    admin.exec(QString::fromUtf8(authSql));
    {
        // The role's password: a bound value, hashed by the server.
        auto st = admin.prepare(QStringLiteral("SELECT korva_auth.definir_senha_papel(:PAPEL, :SENHA)"));
        st->bindText(0, QString::fromLatin1(roleName));
        st->bindText(1, out.demo.rolePassword);
        while (st->step()) {
        }
    }
    admin.exec(QStringLiteral("RESET ROLE; RESET search_path"));
    admin.exec(QStringLiteral("REVOKE CREATE ON DATABASE %1 FROM %2").arg(sqlIdent(QString::fromUtf8(PQdb(admin.handle()))), QString::fromLatin1(ownerRole)));

    admin.exec(QStringLiteral("INSERT INTO \"KORVA\".\"PARAMETRO_SERVIDOR\" (\"NOME\", \"VALOR\") VALUES ('VERSAO_ESQUEMA', '1')"));
    QList<qint64> companies;
    if (options.demoData) {
        CopySink sink(admin.handle());
        const DemoSummary summary = generateDemoData(sink, options.seed, options.invoices);
        sink.finish();
        companies = summary.companies;
        admin.exec(QStringLiteral("INSERT INTO \"KORVA\".\"PARAMETRO_SERVIDOR\" (\"NOME\", \"VALOR\") VALUES ('SEMENTE', %1), ('NOTAS', %2)")
                       .arg(sqlLiteral(QString::number(options.seed)), sqlLiteral(QString::number(options.invoices))));
    }
    addLoginUser(admin, out.demo.user, out.demo.password, companies);
    if (options.demoData) {
        for (const auto& [name, list] : demoUsers) {
            core::DeploymentSettings s = out.demo;
            s.user = QString::fromLatin1(name);
            s.password = auth::randomSecret(20);
            QList<qint64> granted;
            for (qint64 c : list)
                if (companies.contains(c))
                    granted << c;
            addLoginUser(admin, s.user, s.password, granted);
            out.others.push_back(s);
        }
    }

    // Privileges: the users' group reads and writes the schema tables, behind
    // the role check of every table's policy; korva_auth's tables stay closed.
    QStringList grants;
    for (const QString& s : schemaNames())
        grants << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(sqlIdent(s), QString::fromLatin1(usersRole))
               << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(sqlIdent(s), QString::fromLatin1(usersRole));
    grants << QStringLiteral("GRANT USAGE ON SCHEMA korva_rt, korva_auth TO %1").arg(QString::fromLatin1(usersRole))
           << QStringLiteral("GRANT SELECT ON korva_rt.\"DUAL\" TO %1").arg(QString::fromLatin1(usersRole))
           << QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA korva_auth FROM PUBLIC");
    for (const QString& g : grants)
        admin.exec(g);
    // Under row-level security PostgreSQL lets a condition reach an index (or
    // run before the policy) only if its operator is leakproof. Numeric
    // comparisons cannot fail or reveal anything, but are not marked so; keys
    // are numeric here, so without this no key lookup would use its index.
    // Only a superuser may mark them: on an existing server without that
    // right the tables stay correct, only slower.
    if (QByteArray(PQparameterStatus(admin.handle(), "is_superuser")) == "on") {
        for (const char* f : {"numeric_eq", "numeric_ne", "numeric_lt", "numeric_le", "numeric_gt", "numeric_ge", "numeric_cmp"})
            admin.exec(QStringLiteral("ALTER FUNCTION pg_catalog.%1(numeric, numeric) LEAKPROOF").arg(QString::fromLatin1(f)));
        // ROUND(x, n) of a number, as the asset lookup's index holds it.
        admin.exec(QStringLiteral("ALTER FUNCTION pg_catalog.round(numeric, integer) LEAKPROOF"));
    }
    for (const QString& table : schemaTables()) {
        admin.exec(QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table));
        admin.exec(QStringLiteral("CREATE POLICY korva_papel ON %1 TO %2 USING (%3) WITH CHECK (%3)")
                       .arg(table, QString::fromLatin1(usersRole), QLatin1String(roleMarkCheck)));
        admin.exec(QStringLiteral("CREATE TRIGGER korva_papel BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON %1 "
                                  "FOR EACH STATEMENT EXECUTE FUNCTION korva_auth.exigir_papel_gatilho()").arg(table));
    }
    admin.commit();
    admin.exec(QStringLiteral("ANALYZE"));
    return out;
}

void writeSettings(const QString& dir, const Loaded& loaded)
{
    loaded.demo.save(QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName)));
    if (loaded.others.empty())
        return;
    const QString usersDir = QDir(dir).filePath(QStringLiteral("users"));
    QDir().mkpath(usersDir);
    QFile::setPermissions(usersDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const core::DeploymentSettings& s : loaded.others)
        s.save(QDir(usersDir).filePath(s.user + QStringLiteral(".ini")));
}

} // namespace

bool isDeployment(const QString& dir)
{
    if (isCluster(dir))
        return true;
    const QString settings = QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName));
    if (!QFileInfo(settings).isFile() || QFileInfo(QDir(dir).filePath(schemaFileName(QStringLiteral("KORVA")))).isFile())
        return false;
    QFile f(settings);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.readAll().contains("server=\"postgres");
}

QString deploymentUri(const QString& dir)
{
    if (isCluster(dir))
        return clusterUri(dir);
    return core::DeploymentSettings::load(QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName))).server;
}

core::DeploymentSettings createCluster(const QString& dir, const CreateOptions& options, const Listen& listen)
{
    if (dir.trimmed().isEmpty())
        throw core::Error(QStringLiteral("Informe a pasta do banco de dados."));
    if (options.invoices < 0)
        throw core::Error(QStringLiteral("O número de notas não pode ser negativo."));
    StagingFolder staging(dir);
    const QString build = staging.path();
    const QString target = QFileInfo(staging.target()).absoluteFilePath();

    core::DeploymentSettings admin;
    admin.user = QString::fromLatin1(adminUserName);
    admin.password = auth::randomSecret(24);
    initCluster(build, admin.user, admin.password, listen);
    const int port = listen.enabled() ? listen.port : 5432;
    startCluster(build);
    Loaded loaded;
    try {
        const QString buildUri = clusterUri(build);
        {
            auto maintenance = connectAs(withDatabase(buildUri, QStringLiteral("postgres")), admin.user, admin.password);
            maintenance->exec(QStringLiteral("CREATE DATABASE korva TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C.UTF-8'"));
            maintenance->exec(QStringLiteral("REVOKE ALL ON DATABASE korva FROM PUBLIC"));
        }
        auto conn = connectAs(buildUri, admin.user, admin.password);
        loaded = load(*conn, clusterUri(target, port), options);
        conn->exec(QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE korva TO korva_users, korva_owner"));
        conn.reset();
        stopCluster(build);
    } catch (...) {
        try {
            stopCluster(build);
        } catch (...) {
        }
        throw;
    }
    admin.server = clusterUri(target, port);
    admin.rolePassword = loaded.demo.rolePassword;
    writeSettings(build, loaded);
    admin.save(QDir(build).filePath(QString::fromLatin1(adminSettingsFile)));
    staging.commit();
    return loaded.demo;
}

core::DeploymentSettings createAt(const QString& url, const QString& dir, const CreateOptions& options)
{
    if (!url.startsWith(QLatin1String("postgresql://")) && !url.startsWith(QLatin1String("postgres://")))
        throw core::Error(QStringLiteral("Informe o servidor como um endereço postgresql://."));
    if (QUrlQuery(QUrl(url)).hasQueryItem(QStringLiteral("password")) || !QUrl(url).password().isEmpty())
        throw core::Error(QStringLiteral("A senha não vai no endereço do servidor: use o arquivo de senhas do PostgreSQL (~/.pgpass)."));
    if (options.invoices < 0)
        throw core::Error(QStringLiteral("O número de notas não pode ser negativo."));
    StagingFolder staging(dir);
    auto conn = connectAs(url, QString(), QString());
    refuseTaken(*conn, options);
    Loaded loaded = load(*conn, url, options);
    const QString database = QString::fromUtf8(PQdb(conn->handle()));
    conn->exec(QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO korva_users, korva_owner").arg(sqlIdent(database)));
    conn.reset();
    writeSettings(staging.path(), loaded);
    // The administrator's connection, for the user commands: the address
    // only (its password stays in libpq's password file) and the role's.
    core::DeploymentSettings admin;
    admin.server = url;
    admin.rolePassword = loaded.demo.rolePassword;
    admin.save(QDir(staging.path()).filePath(QString::fromLatin1(adminSettingsFile)));
    staging.commit();
    return loaded.demo;
}

bool isServer(const QString& server)
{
    return server.startsWith(QLatin1String("postgresql://")) || server.startsWith(QLatin1String("postgres://"))
        || (!server.trimmed().isEmpty() && isDeployment(server));
}

std::shared_ptr<db::Connection> connect(const QString& server, const QString& user, const QString& password)
{
    const bool uri = server.startsWith(QLatin1String("postgresql://")) || server.startsWith(QLatin1String("postgres://"));
    PgSession session;
    try {
        session = connectSession(uri ? server : deploymentUri(server), user, password);
    } catch (const core::DatabaseError& e) {
        // A private cluster with no server process: say so, and how to start it.
        if (uri || e.code() != QLatin1String("ORA-12541") || !isCluster(server)
            || QFileInfo::exists(QDir(dataDir(server)).filePath(QStringLiteral("postmaster.pid"))))
            throw;
        const QString dir = QFileInfo(server).absoluteFilePath();
        throw core::DatabaseError(e.code(), e.message() + QStringLiteral("\nO servidor PostgreSQL de %1 está parado; inicie-o com: korva-server start %1").arg(dir));
    }
    // Translations are kept by text, then by the parameters' types, as the
    // embedded server keeps them: a report reopens its statements often.
    struct State {
        Catalog catalog;
        QHash<QString, QHash<QString, QString>> translations;
    };
    auto state = std::make_shared<State>();
    state->catalog = std::move(session.catalog);
    auto translator = [state](const QString& text, const QHash<QString, db::ParamType>& types) -> QString {
        QString key;
        QStringList names = types.keys();
        names.sort();
        for (const QString& name : names)
            key += name + QLatin1Char('=') + QString::number(int(types.value(name))) + QLatin1Char(',');
        auto byText = state->translations.constFind(text);
        if (byText != state->translations.constEnd()) {
            auto cached = byText->constFind(key);
            if (cached != byText->constEnd())
                return cached.value();
        }
        const QString out = translate(text, types, state->catalog, Target::Postgres);
        if (state->translations.size() > 512)
            state->translations.clear();
        state->translations[text].insert(key, out);
        return out;
    };
    auto connection = std::make_shared<db::Connection>(std::move(session.driver), translator);
    // A session lost to a restart or to the administrator logs in again with
    // the same parameters and gets its session tables back.
    db::setReopen(
        *connection, [](db::Driver& d) { return static_cast<db::PgDriver&>(d).connectionLost(); },
        [](db::Driver& lost) -> std::unique_ptr<db::Driver> {
            std::unique_ptr<db::PgDriver> fresh = static_cast<db::PgDriver&>(lost).reopen();
            fresh->exec(sessionDdl());
            return fresh;
        });
    return connection;
}

PgSession connectSession(const QString& uri, const QString& user, const QString& password)
{
    auto driver = connectAs(uri, user, password);
    driver->exec(sessionDdl());
    PgSession session;
    session.catalog = readCatalog(driver->handle());
    session.driver = std::move(driver);
    return session;
}

} // namespace server::pg
