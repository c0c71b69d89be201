// korva-server create --url on a plain PostgreSQL server of this test's own
// (not the run's cluster), as a site runs it: the site's superuser named in
// the address, its password given through libpq's password file or
// PGPASSWORD, never on the command line. The settings it writes are then
// used as the module uses them: the user's log-in, the role's password, and
// a report statement that gives the rows of an embedded server made with the
// same seed. A server holds one deployment: another create on it is refused.

#include "PgTestCluster.h"

#include "module/invoices/NotasQueries.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/server/Auth.h"
#include "platform/server/PgCluster.h"
#include "platform/server/PgServer.h"
#include "platform/server/Server.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

constexpr quint64 seed = 11;
constexpr int invoices = 12;
const QString superuser = QStringLiteral("dono_do_site");

// A plain server in a private folder (Unix socket only, password log-in),
// stopped whatever happens to the test.
class SiteServer {
public:
    explicit SiteServer(const QString& dir) : m_dir(dir), m_password(server::auth::randomSecret(24))
    {
        server::pg::initCluster(dir, superuser, m_password);
        try {
            server::pg::startCluster(dir);
        } catch (...) {
            stop();
            throw;
        }
    }
    ~SiteServer() { stop(); }
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    const QString& password() const { return m_password; }

    // The address a site gives: the socket's folder and the superuser, no password.
    QString url(const QString& database) const
    {
        const QString socket = QFileInfo(server::pg::socketDir(m_dir)).absoluteFilePath();
        return QStringLiteral("postgresql:///%1?host=%2&user=%3")
            .arg(database, QString::fromLatin1(QUrl::toPercentEncoding(socket)), superuser);
    }

    std::unique_ptr<db::PgDriver> admin(const QString& database) const
    {
        db::ParamList params;
        params.setValue(QStringLiteral("SERVER NAME"), url(database));
        params.setValue(QStringLiteral("PASSWORD"), m_password);
        return db::PgDriver::open(params);
    }

    // A database of the site's, empty, as its administrator makes one.
    void createDatabase(const QString& name) const
    {
        admin(QStringLiteral("postgres"))->exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    }

    // The schemas the suite's loading makes, in database.
    int suiteSchemas(const QString& database) const
    {
        auto a = admin(database);
        return int(pgtest::rows(*a, QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'KORVA%' OR nspname LIKE 'korva%'"))
                       .at(0)
                       .at(0)
                       .toDouble());
    }

private:
    void stop() noexcept
    {
        try {
            server::pg::stopCluster(m_dir);
        } catch (...) {
        }
    }

    QString m_dir;
    QString m_password;
};

struct ToolRun {
    int exitCode = -1;
    QString output; // standard output and error
};

// korva-server with args, env added to a clean environment (no password of
// the caller's own).
ToolRun toolRun(const QStringList& args, const QProcessEnvironment& env)
{
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PGPASSWORD", "PGPASSFILE", "PGUSER", "PGHOST", "PGDATABASE", "PGSERVICE"})
        all.remove(QString::fromLatin1(name));
    all.insert(env);
    QProcess p;
    p.setProcessEnvironment(all);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KORVA_SERVER_TOOL), args);
    ToolRun run;
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        run.output = QStringLiteral("korva-server did not finish");
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = QString::fromUtf8(p.readAll());
    return run;
}

// korva-server create --url URL DIR.
ToolRun createAt(const QString& url, const QString& dir, const QProcessEnvironment& env)
{
    return toolRun({QStringLiteral("create"), QStringLiteral("--url"), url, dir, QStringLiteral("--seed"), QString::number(seed),
                    QStringLiteral("--invoices"), QString::number(invoices)},
                   env);
}

// A libpq password file (owner-only, as libpq demands) for every database of the server.
QString passwordFile(const QString& path, const QString& password)
{
    QString escaped = password;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write((QStringLiteral("*:*:*:%1:%2\n").arg(superuser, escaped)).toUtf8());
    return path;
}

class CreateUrl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tmp = new testsupport::TempDir;
        // The postgres user works in the server's folder, out of the checkout.
        s_serverFolder = new pgtest::PrivateServerFolder;
        s_site = new SiteServer(s_serverFolder->filePath(QStringLiteral("site")));
    }
    static void TearDownTestSuite()
    {
        delete s_site;
        s_site = nullptr;
        delete s_serverFolder;
        s_serverFolder = nullptr;
        delete s_tmp;
        s_tmp = nullptr;
    }
    void SetUp() override { ASSERT_NE(s_site, nullptr) << "the site's server did not start"; }

    static testsupport::TempDir* s_tmp;
    static pgtest::PrivateServerFolder* s_serverFolder;
    static SiteServer* s_site;
};

testsupport::TempDir* CreateUrl::s_tmp = nullptr;
pgtest::PrivateServerFolder* CreateUrl::s_serverFolder = nullptr;
SiteServer* CreateUrl::s_site = nullptr;

TEST_F(CreateUrl, AnAddressWithAPasswordIsRefusedBeforeAnyConnection)
{
    s_site->createDatabase(QStringLiteral("recusado"));
    const QString pw = s_site->password();
    const QString base = s_site->url(QStringLiteral("recusado"));
    const QString socket = QUrl(base).query();
    const QString withPassword[] = {
        QStringLiteral("postgresql://%1:%2@/recusado?%3").arg(superuser, pw, socket),
        base + QStringLiteral("&password=") + pw,
        base + QStringLiteral("&pass%77ord=") + pw,
        QStringLiteral("postgres://%1:%2@/recusado?%3").arg(superuser, pw, socket),
    };
    for (const QString& url : withPassword) {
        SCOPED_TRACE(QString(url).replace(pw, QStringLiteral("<senha>")).toStdString());
        const QString dir = s_tmp->filePath(QStringLiteral("recusado"));
        const ToolRun run = createAt(url, dir, {});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.output.contains(QStringLiteral("senha"))) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains(pw)) << "the password is shown back";
        EXPECT_FALSE(QFileInfo::exists(dir));
    }
    EXPECT_EQ(s_site->suiteSchemas(QStringLiteral("recusado")), 0);
}

TEST_F(CreateUrl, AWrongPasswordLeavesNothingBehind)
{
    s_site->createDatabase(QStringLiteral("senha_errada"));
    const QString dir = s_tmp->filePath(QStringLiteral("senha_errada"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("PGPASSWORD"), s_site->password() + QStringLiteral("X"));
    const ToolRun run = createAt(s_site->url(QStringLiteral("senha_errada")), dir, env);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("ORA-01017"))) << run.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_EQ(s_site->suiteSchemas(QStringLiteral("senha_errada")), 0);
}

// The report statement's rows over the year, as the module binds and reads them.
QStringList reportRows(std::shared_ptr<db::Connection> connection, const core::DeploymentSettings& s)
{
    db::Session session;
    db::Database database(session);
    pgtest::adoptAsTheModule(database, std::move(connection), s);
    FiltroNotas filtro;
    filtro.inicial = core::DateTime::fromParts(2026, 1, 1);
    filtro.dataFinal = core::DateTime::fromParts(2026, 12, 31);
    NotasQueries holder(database);
    db::Query& itens = holder.Q_NotasItens;
    NotasQueries::vinculaFiltros(itens, filtro);
    itens.open();
    QStringList out;
    for (itens.first(); !itens.eof(); itens.next()) {
        QStringList row;
        for (int i = 0; i < itens.fieldCount(); ++i) {
            const core::Any v = itens.field(i).value();
            if (v.isNullOrEmpty())
                row << QStringLiteral("null");
            else if (v.kind() == core::Any::Kind::DateTime)
                row << v.toDateTime().toIso();
            else if (v.kind() == core::Any::Kind::Double || v.kind() == core::Any::Kind::Int64)
                row << QString::number(v.toDouble(), 'g', 15);
            else
                row << v.toText();
        }
        out << row.join(QLatin1Char('|'));
    }
    itens.close();
    return out;
}

// The code of the error fn raises, or "" when it runs.
QString errorOf(const std::function<void()>& fn)
{
    try {
        fn();
        return QString();
    } catch (const core::DatabaseError& e) {
        return e.code();
    }
}

TEST_F(CreateUrl, TheWrittenSettingsServeTheModule)
{
    s_site->createDatabase(QStringLiteral("veldoria"));
    const QString dir = s_tmp->filePath(QStringLiteral("implantacao"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("PGPASSFILE"), passwordFile(s_tmp->filePath(QStringLiteral("pgpass")), s_site->password()));
    const ToolRun run = createAt(s_site->url(QStringLiteral("veldoria")), dir, env);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(s_site->password()));

    // Another create on the same server, into another database or the same
    // one, is refused by what is in the way and changes nothing.
    s_site->createDatabase(QStringLiteral("segundo"));
    const std::pair<QString, QString> again[] = {{QStringLiteral("segundo"), QStringLiteral("já tem os papéis COMPRAS, FILIAL, KORVA_DEMO, korva_owner, korva_users")},
                                                 {QStringLiteral("veldoria"), QStringLiteral("já tem o esquema do sistema")}};
    for (const auto& [database, says] : again) {
        SCOPED_TRACE(database.toStdString());
        const QString other = s_tmp->filePath(QStringLiteral("outra"));
        const ToolRun refused = createAt(s_site->url(database), other, env);
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_TRUE(refused.output.contains(says)) << refused.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(other));
    }
    EXPECT_EQ(s_site->suiteSchemas(QStringLiteral("segundo")), 0);

    // The settings: owner-only, no word of the superuser's password.
    const QStringList files = {QStringLiteral("notaentrada.ini"), QStringLiteral("users/COMPRAS.ini"), QStringLiteral("users/FILIAL.ini")};
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(QDir(dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(QString::fromUtf8(f.readAll()).contains(s_site->password()));
        EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);
    }
    EXPECT_TRUE(server::pg::isDeployment(dir));
    const core::DeploymentSettings s = core::DeploymentSettings::load(QDir(dir).filePath(QStringLiteral("notaentrada.ini")));

    // The user logs in with its own password only; its role opens with the role's password only.
    EXPECT_EQ(errorOf([&] { server::pg::connectSession(s.server, s.user, QString()); }), QStringLiteral("ORA-01017"));
    EXPECT_EQ(errorOf([&] { server::pg::connectSession(s.server, s.user, s.password + QStringLiteral("X")); }), QStringLiteral("ORA-01017"));
    {
        auto session = server::pg::connectSession(s.server, s.user, s.password);
        const QString count = QStringLiteral("SELECT count(*) FROM \"KORVA_MAT\".\"NOTA_ENTRADA\"");
        EXPECT_EQ(pgtest::rows(*session.driver, count).at(0).at(0).toDouble(), 0.0) << "rows seen before the role";
        EXPECT_EQ(pgtest::errorCode(*session.driver, QStringLiteral("SELECT korva_set_role('KORVA_USER', NULL)")), QStringLiteral("ORA-01979"));
        EXPECT_EQ(pgtest::errorCode(*session.driver, QStringLiteral("SELECT korva_set_role('KORVA_USER', 'ERRADA')")), QStringLiteral("ORA-01979"));
        EXPECT_EQ(pgtest::rows(*session.driver, count).at(0).at(0).toDouble(), 0.0) << "rows seen after a wrong role password";
        db::Driver& d = *session.driver;
        auto enable = d.prepare(QStringLiteral("SELECT korva_set_role('KORVA_USER', :SENHA)"));
        enable->bindText(0, s.rolePassword);
        while (enable->step()) {
        }
        EXPECT_EQ(pgtest::rows(d, count).at(0).at(0).toDouble(), double(invoices));
    }

    // A report statement: the rows of the embedded server made with the same seed.
    const core::DeploymentSettings local = pgtest::createEmbeddedTwin(s_tmp->filePath(QStringLiteral("embutido")), seed, invoices);
    const QStringList expected = reportRows(server::connect(local.server, local.user, local.password), local);
    const QStringList got = reportRows(server::pg::connect(s.server, s.user, s.password), s);
    ASSERT_GT(expected.size(), invoices);
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(got[i].toStdString(), expected[i].toStdString()) << "row " << i;

    // Users through the administrator's address (its password in libpq's
    // file): one of company 2 only, then removed.
    const QString ana = s_tmp->filePath(QStringLiteral("ana.ini"));
    const ToolRun add = toolRun({QStringLiteral("user"), QStringLiteral("add"), dir, QStringLiteral("ana"), QStringLiteral("--empresas"),
                                 QStringLiteral("2"), QStringLiteral("--out"), ana}, env);
    ASSERT_EQ(add.exitCode, 0) << add.output.toStdString();
    const core::DeploymentSettings a = core::DeploymentSettings::load(ana);
    EXPECT_EQ(a.user, QStringLiteral("ANA"));
    EXPECT_FALSE(a.server.contains(superuser)) << a.server.toStdString();
    const QStringList companies = {QStringLiteral("sql"), ana, QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS")};
    EXPECT_EQ(toolRun(companies, env).output, QStringLiteral("CODIGO_EMPRESA\n2\n"));
    const ToolRun removed = toolRun({QStringLiteral("user"), QStringLiteral("remove"), dir, QStringLiteral("ANA")}, env);
    EXPECT_EQ(removed.exitCode, 0) << removed.output.toStdString();
    const ToolRun refused = toolRun(companies, env);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains(QStringLiteral("ORA-01017"))) << refused.output.toStdString();
}

} // namespace
