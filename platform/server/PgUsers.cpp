/*
 * Administers the login roles of a PostgreSQL deployment and writes the settings files
 * workstations connect with. Each operation that touches the server opens one administrator
 * connection from the deployment folder and runs its queries through a helper that reads columns
 * as text. The server holds the state: a suite user is a role with membership in usersRole, and
 * its companies are rows of USUARIO_EMPRESA. Names are compared as given, so they are expected in
 * the upper-case form userName returns. Order matters where the server and the files must agree:
 * targets are checked before the database changes, and files are written after it.
 */
#include "platform/server/PgUsers.h"

#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"
#include "platform/core/Secrets.h"
#include "platform/server/Auth.h"
#include "platform/server/PgAdmin.h"
#include "platform/server/PgCluster.h"
#include "platform/server/PgServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

namespace server::pg {

namespace {

// A relative folder is resolved against the process's current directory; nothing here asks whether
// it exists.
QString absolute(const QString& dir)
{
    return QFileInfo(dir).absoluteFilePath();
}

core::DeploymentSettings adminSettings(const QString& dir)
{
    const QString path = QDir(absolute(dir)).filePath(QString::fromLatin1(adminSettingsFile));
    // Tested before loading so that a folder without the file gets a message telling how such a
    // folder is made.
    if (!QFileInfo(path).isFile())
        throw core::Error(QStringLiteral("%1 não tem as configurações do administrador (%2): os usuários se administram na pasta "
                                         "criada por korva-server create --postgres ou --url.")
                              .arg(absolute(dir), QString::fromLatin1(adminSettingsFile)));
    return core::DeploymentSettings::load(path);
}

// The administrator's session; a private cluster that does not run says so.
std::unique_ptr<db::PgDriver> adminConnection(const QString& dir)
{
    // User and password come from the settings file in both cases; only the address differs. The
    // running check applies to a private cluster alone, so a --url deployment is simply tried and
    // reports its own connection error.
    core::DeploymentSettings admin = adminSettings(dir);
    if (isCluster(dir) && !clusterRunning(dir))
        throw core::Error(QStringLiteral("O servidor PostgreSQL de %1 está parado; inicie-o com: korva-server start %1").arg(absolute(dir)));
    // A private cluster is reached by its socket wherever its folder is now.
    const QString uri = isCluster(dir) ? clusterUri(dir) : admin.server;
    auto conn = connectAs(uri, admin.user, admin.password);
    admin.wipePasswords();
    return conn;
}

// Runs one statement to its end and holds the whole result in memory. texts[0] is bound to :P1,
// texts[1] to :P2 and so on. Columns are read as text, so queries cast counts and numeric codes to
// text and callers parse them back; a SELECT 1 is only tested for rows.
std::vector<std::vector<core::Any>> rowsOf(db::PgDriver& d, const QString& sql, const QStringList& texts = {})
{
    auto st = d.prepare(sql);
    for (int i = 0; i < texts.size(); ++i)
        st->bindText(i, texts[i]);
    std::vector<std::vector<core::Any>> out;
    while (st->step()) {
        std::vector<db::FieldType> types;
        for (int i = 0; i < st->columnCount(); ++i)
            types.push_back(db::FieldType::Text);
        std::vector<core::Any> row;
        st->readRow(row, types);
        out.push_back(row);
    }
    return out;
}

// Counts direct membership in usersRole, whether or not the role may log in. A role that exists
// outside that group answers false, which keeps removeUser and renewPassword away from it.
bool isSuiteUser(db::PgDriver& d, const QString& user)
{
    return !rowsOf(d, QStringLiteral("SELECT 1 FROM pg_roles r JOIN pg_auth_members m ON m.member = r.oid "
                                     "JOIN pg_roles g ON g.oid = m.roleid WHERE g.rolname = :P1 AND r.rolname = :P2"),
                   {QString::fromLatin1(usersRole), user})
                .empty();
}

// The address a workstation reaches the server by: TCP with TLS verified
// against the authority (named beside the settings file) when the cluster
// listens; its socket when it does not; the administrator's address, less
// the administrator's own name, for a deployment made with --url.
QString workstationAddress(const QString& dir)
{
    if (isCluster(dir)) {
        const Listen l = clusterListen(dir);
        if (!l.enabled())
            return clusterUri(dir);
        QString host = l.publicHost();
        // A colon means an IPv6 address, which a URI needs in brackets to tell it from the port:
        // fd00::5 with port 5433 becomes [fd00::5]:5433.
        if (host.contains(QLatin1Char(':')))
            host = QLatin1Char('[') + host + QLatin1Char(']');
        // sslrootcert is a bare file name, valid only beside the settings file; workstationServer
        // turns it into a full path when the settings are read. verify-full also compares the host
        // with the certificate, so publicHost must be a name or address the certificate was made
        // for.
        return QStringLiteral("postgresql://%1:%2/korva?sslmode=verify-full&sslrootcert=%3&connect_timeout=10")
            .arg(host).arg(l.port).arg(QString::fromLatin1(authorityFileName));
    }
    QUrl url(adminSettings(dir).server);
    url.setUserName(QString());
    url.setPassword(QString());
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("user"));
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// Writes the settings for one user and returns their absolute path. The role password is the
// deployment's, taken from the administrator's settings; the user's own password is the caller's
// to wipe.
QString writeSettings(const QString& dir, const QString& user, const QString& password, const QString& out)
{
    core::DeploymentSettings s;
    s.server = workstationAddress(dir);
    s.user = user;
    s.password = password;
    s.rolePassword = adminSettings(dir).rolePassword;
    const QString file = out.isEmpty() ? defaultWorkstationFile(dir, user) : QFileInfo(out).absoluteFilePath();
    const QString folder = QFileInfo(file).absolutePath();
    // Only the default folder is created and narrowed to its owner. A folder chosen through out
    // must already exist and keeps its permissions.
    if (out.isEmpty()) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The authority's certificate goes beside the settings, which name it so.
    if (isCluster(dir) && clusterListen(dir).enabled()) {
        QFile cert(authorityCertificate(dir));
        if (!cert.open(QIODevice::ReadOnly))
            throw core::Error(QStringLiteral("Não foi possível ler o certificado da autoridade em %1.").arg(cert.fileName()));
        core::OutputFile copy(QDir(folder).filePath(QString::fromLatin1(authorityFileName)), 0644);
        copy.write(cert.readAll());
        copy.commit();
    }
    // Saved after the certificate, so a failure to copy that one stops before settings naming it
    // are written.
    s.save(file);
    s.wipePasswords();
    return file;
}

QList<qint64> companiesOf(db::PgDriver& d, const QString& user)
{
    QList<qint64> out;
    for (const auto& r : rowsOf(d, QStringLiteral("SELECT CAST(\"CODIGO_EMPRESA\" AS text) FROM \"KORVA\".\"USUARIO_EMPRESA\" WHERE \"USUARIO\" = :P1 ORDER BY \"CODIGO_EMPRESA\""),
                                {user}))
        out << r.at(0).toText().toLongLong();
    return out;
}

// pg_terminate_backend only signals a process and returns before it is gone, hence the retries in
// removeUser. The administrator's own session is left out.
void endSessions(db::PgDriver& d, const QString& user)
{
    rowsOf(d, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = :P1 AND pid <> pg_backend_pid()"), {user});
}

} // namespace

QString userName(const QString& name)
{
    // One letter and up to 62 more characters make 63, the longest identifier PostgreSQL keeps
    // whole by default.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw core::Error(QStringLiteral("Nome de usuário inválido: %1 (só letras, dígitos, _, $ e #, começando por letra).").arg(name));
    // Reserved names are compared in upper case, so korva_owner is refused too. PG_ and
    // KORVA_ADMIN are refused as prefixes, the others as whole names: KORVA_ADMIN2 fails,
    // KORVA_USERS2 passes.
    const QString upper = name.toUpper();
    if (upper.startsWith(QLatin1String("PG_")) || upper.startsWith(QLatin1String("KORVA_ADMIN")) || upper == QLatin1String("KORVA_OWNER")
        || upper == QLatin1String("KORVA_USERS") || upper == QLatin1String("KORVA_USER"))
        throw core::Error(QStringLiteral("O nome %1 é reservado ao servidor.").arg(name));
    return upper;
}

// Only computes the path. writeSettings writes there and removeUser deletes there, so both must
// keep using it.
QString defaultWorkstationFile(const QString& dir, const QString& user)
{
    return QDir(absolute(dir)).filePath(QStringLiteral("estacoes/%1/%2").arg(user, QString::fromLatin1(core::DeploymentSettings::fileName)));
}

QString addUser(const QString& dir, const QString& user, const QList<qint64>& companies, const QString& out)
{
    if (!isDeployment(dir))
        throw core::Error(QStringLiteral("%1 não é uma implantação no PostgreSQL.").arg(absolute(dir)));
    // A target that cannot be used is reported before a role exists.
    if (!out.isEmpty())
        core::OutputFile::checkTarget(out);
    auto admin = adminConnection(dir);
    // Looks among all roles, not just suite users, because role names are shared by the whole
    // server.
    if (!rowsOf(*admin, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = :P1"), {user}).empty())
        throw core::Error(QStringLiteral("O usuário %1 já existe.").arg(user));
    // The code is bound as text, hence the cast to numeric. An empty list passes and gives a user
    // without companies.
    for (qint64 c : companies) {
        if (rowsOf(*admin, QStringLiteral("SELECT 1 FROM \"KORVA_FIS\".\"EMPRESA\" WHERE \"CODIGO_EMPRESA\" = CAST(:P1 AS numeric)"), {QString::number(c)}).empty())
            throw core::Error(QStringLiteral("A empresa %1 não existe.").arg(c));
    }
    QString password = auth::randomSecret(24);
    // Creating a role is transactional in PostgreSQL, so the role and its company rows appear
    // together or not at all.
    admin->beginTransaction();
    try {
        addLoginUser(*admin, user, password, companies);
        admin->commit();
    } catch (...) {
        core::wipe(password);
        admin->rollback();
        throw;
    }
    // The role is committed by now and a rollback no longer reaches it, so a failed write is
    // undone by deleting the rows and dropping the role.
    try {
        const QString file = writeSettings(dir, user, password, out);
        core::wipe(password);
        return file;
    } catch (...) {
        // No file, no user: the administrator runs add again.
        core::wipe(password);
        admin->exec(QStringLiteral("DELETE FROM \"KORVA\".\"USUARIO_EMPRESA\" WHERE \"USUARIO\" = %1; DROP ROLE %2")
                        .arg(sqlLiteral(user), sqlIdent(user)));
        throw;
    }
}

std::vector<UserInfo> listUsers(const QString& dir)
{
    auto admin = adminConnection(dir);
    std::vector<UserInfo> out;
    // Roles barred from logging in are left out. A user whose removal stopped after NOLOGIN is
    // therefore not listed, yet isSuiteUser still finds it and removeUser can be run again.
    const auto rows = rowsOf(*admin, QStringLiteral("SELECT CAST(r.rolname AS text), CAST((SELECT count(*) FROM pg_stat_activity a WHERE a.usename = r.rolname) AS text) "
                                                    "FROM pg_roles r JOIN pg_auth_members m ON m.member = r.oid JOIN pg_roles g ON g.oid = m.roleid "
                                                    "WHERE g.rolname = :P1 AND r.rolcanlogin ORDER BY 1"),
                             {QString::fromLatin1(usersRole)});
    for (const auto& r : rows) {
        UserInfo u;
        u.name = r.at(0).toText();
        u.sessions = r.at(1).toText().toInt();
        u.companies = companiesOf(*admin, u.name);
        out.push_back(u);
    }
    return out;
}

void removeUser(const QString& dir, const QString& user)
{
    auto admin = adminConnection(dir);
    if (!isSuiteUser(*admin, user))
        throw core::Error(QStringLiteral("O usuário %1 não existe.").arg(user));
    // No new log-in from here on, then the open sessions end.
    admin->beginTransaction();
    // NOLOGIN must be committed before the sessions are ended; otherwise a client cut off could
    // connect again at once.
    admin->exec(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(sqlIdent(user)));
    admin->exec(QStringLiteral("DELETE FROM \"KORVA\".\"USUARIO_EMPRESA\" WHERE \"USUARIO\" = %1").arg(sqlLiteral(user)));
    admin->commit();
    endSessions(*admin, user);
    // A session's temporary tables go with its process, a moment after it was told to end.
    for (int attempt = 0;; ++attempt) {
        try {
            admin->exec(QStringLiteral("DROP ROLE %1").arg(sqlIdent(user)));
            break;
        } catch (const core::DatabaseError&) {
            // Attempts 0 to 50 make 51 tries with 50 waits of 200 ms, about ten seconds of
            // waiting, before the database's error is passed on.
            if (attempt >= 50)
                throw;
            QThread::msleep(200);
            endSessions(*admin, user);
        }
    }
    for (const QString& file : {defaultWorkstationFile(dir, user), QDir(absolute(dir)).filePath(QStringLiteral("users/%1.ini").arg(user))})
        QFile::remove(file);
    QDir().rmdir(QFileInfo(defaultWorkstationFile(dir, user)).absolutePath());
}

QString renewPassword(const QString& dir, const QString& user, const QString& out)
{
    // Checked first because the password on the server changes before the file is written, and the
    // old one is not put back.
    if (!out.isEmpty())
        core::OutputFile::checkTarget(out);
    auto admin = adminConnection(dir);
    if (!isSuiteUser(*admin, user))
        throw core::Error(QStringLiteral("O usuário %1 não existe.").arg(user));
    QString password = auth::randomSecret(24);
    try {
        setLoginPassword(*admin, user, password);
        const QString file = writeSettings(dir, user, password, out);
        core::wipe(password);
        return file;
    } catch (...) {
        core::wipe(password);
        throw;
    }
}

// Addresses that are not PostgreSQL URIs, or whose certificate is absent or absolute, come back
// exactly as given. Otherwise a relative name is joined to the settings file's folder: ca.crt in
// settings kept in /opt/k becomes /opt/k/ca.crt.
QString workstationServer(const QString& server, const QString& settingsFile)
{
    if (!server.startsWith(QLatin1String("postgresql://")) && !server.startsWith(QLatin1String("postgres://")))
        return server;
    QUrl url(server);
    QUrlQuery query(url);
    const QString cert = query.queryItemValue(QStringLiteral("sslrootcert"), QUrl::FullyDecoded);
    if (cert.isEmpty() || QDir::isAbsolutePath(cert))
        return server;
    // Removed before it is added, since addQueryItem would leave two entries. The path is
    // percent-encoded so that an & in a folder name does not split the query.
    query.removeAllQueryItems(QStringLiteral("sslrootcert"));
    query.addQueryItem(QStringLiteral("sslrootcert"),
                       QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(settingsFile).absoluteDir().filePath(cert))));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

int sessionCount(const QString& dir)
{
    auto admin = adminConnection(dir);
    // pg_stat_activity covers the whole server, so clients of its other databases count too.
    // Background processes and this connection do not.
    const auto rows = rowsOf(*admin, QStringLiteral("SELECT CAST(count(*) AS text) FROM pg_stat_activity WHERE backend_type = 'client backend' "
                                                    "AND pid <> pg_backend_pid()"));
    return rows.empty() ? 0 : rows.front().at(0).toText().toInt();
}

} // namespace server::pg
