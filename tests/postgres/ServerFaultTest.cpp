// The server goes away in the middle of a report, as a network brings it: a
// restart of the server, or the administrator ending the session. The rows
// being read end with ORA-03113; the next statement logs in again by itself,
// over TLS as the workstation did, with its session set up as before (the
// role enabled: the schema tables show their rows again).

#include "PgTestCluster.h"

#include "host/HostSession.h"
#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Reconnect.h"
#include "platform/db/Session.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

int tool(const QStringList& args, QString* err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(KORVA_SERVER_TOOL), args);
    if (!p.waitForFinished(180000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

QString invoicesSeen(db::Database& database)
{
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(QStringLiteral("SELECT COUNT(*) N FROM KORVA_MAT.NOTA_ENTRADA"));
    q.open();
    const QString n = q.fieldByName(QStringLiteral("N")).asString();
    q.close();
    return n;
}

class ServerFault : public ::testing::TestWithParam<const char*> {};

TEST_P(ServerFault, TheReportEndsWithTheLostConnectionAndTheNextStatementLogsInAgain)
{
    const QString fault = QString::fromLatin1(GetParam());
    testsupport::TempDir tmp;
    const QString user = QStringLiteral("FALHA%1_%2").arg(::getpid()).arg(fault.toUpper());
    const QString file = tmp.filePath(QStringLiteral("notaentrada.ini"));
    QString err;
    ASSERT_EQ(tool({QStringLiteral("user"), QStringLiteral("add"), pgtest::clusterDir(), user, QStringLiteral("--empresas"), QStringLiteral("1,2,3"),
                    QStringLiteral("--out"), file}, &err), 0) << err.toStdString();

    HostSession host(file, 1);
    db::Database database;
    database.setDatabaseName(QStringLiteral("FALHA"));
    database.adopt(host.handle());
    const QString all = invoicesSeen(database);
    ASSERT_EQ(all, QString::number(pgtest::clusterInvoices));

    // Far more rows than one page of the cursor: the read goes back to the server.
    db::Query report;
    report.setDatabase(&database);
    report.setSqlText(QStringLiteral("SELECT A.SEQUENCIAL_NOTA_ENTRADA X, B.SEQUENCIAL_NOTA_ENTRADA Y "
                                     "FROM KORVA_MAT.NOTA_ENTRADA A JOIN KORVA_MAT.NOTA_ENTRADA B ON B.CODIGO_EMPRESA = A.CODIGO_EMPRESA"));
    report.setUniDirectional(true);
    report.open();
    ASSERT_FALSE(report.eof());
    report.next();

    if (fault == QLatin1String("reinicio")) {
        ASSERT_EQ(tool({QStringLiteral("stop"), pgtest::clusterDir()}, &err), 0) << err.toStdString();
        ASSERT_EQ(tool({QStringLiteral("start"), pgtest::clusterDir()}, &err), 0) << err.toStdString();
    } else {
        auto admin = pgtest::admin();
        const auto ended = pgtest::rows(*admin, QStringLiteral("SELECT pg_terminate_backend(pid)::text FROM pg_stat_activity WHERE usename = '%1'").arg(user));
        ASSERT_EQ(ended.size(), 1u);
    }

    QString code;
    try {
        while (!report.eof())
            report.next();
    } catch (const core::DatabaseError& e) {
        code = e.code();
    }
    EXPECT_EQ(code, QStringLiteral("ORA-03113"));
    report.close();

    auto connection = db::Session::defaultSession().connection(host.handle());
    ASSERT_TRUE(connection);
    EXPECT_EQ(db::reconnections(*connection), 0);
    // The next report: a new session, the role enabled again by the host's set-up.
    EXPECT_EQ(invoicesSeen(database), all);
    EXPECT_EQ(db::reconnections(*connection), 1);
    db::Query company;
    company.setDatabase(&database);
    company.setSqlText(QStringLiteral("SELECT COUNT(*) N FROM KORVA.EMPRESAS_PERMITIDAS"));
    company.open();
    EXPECT_EQ(company.fieldByName(QStringLiteral("N")).asString(), QStringLiteral("3"));
}

INSTANTIATE_TEST_SUITE_P(Network, ServerFault, ::testing::Values("reinicio", "encerrada"));

// The cluster named by a folder relative to the current one: stop stops it
// (and says "parado" only then), the programs say it is stopped and how to
// start it, start starts it again.
TEST(StoppedServer, ARelativeFolderIsTheSameServerAndAStoppedOneSaysHowToStartIt)
{
    const QString dir = pgtest::clusterDir();
    const QFileInfo info(dir);
    QProcess p;
    p.setWorkingDirectory(info.absolutePath());
    auto at = [&](const QString& program, const QStringList& args) {
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(180000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    const QString relative = info.fileName();
    const QString server = QStringLiteral(KORVA_SERVER_TOOL);
    EXPECT_EQ(at(server, {QStringLiteral("status"), relative}).first, 0);
    const auto stopped = at(server, {QStringLiteral("stop"), relative});
    EXPECT_EQ(stopped.first, 0) << stopped.second.toStdString();
    EXPECT_TRUE(stopped.second.contains(QStringLiteral("parado")));
    const auto status = at(server, {QStringLiteral("status"), relative});
    EXPECT_EQ(status.first, 3) << status.second.toStdString();

    const auto report = at(QStringLiteral(KORVA_NOTAS), {QStringLiteral("--db"), relative, QStringLiteral("--saida"),
                                                         QDir::temp().filePath(QStringLiteral("korva-parado-%1.pdf").arg(::getpid()))});
    EXPECT_EQ(report.first, 1);
    EXPECT_TRUE(report.second.contains(QStringLiteral("está parado; inicie-o com: korva-server start"))) << report.second.toStdString();

    const auto started = at(server, {QStringLiteral("start"), relative});
    EXPECT_EQ(started.first, 0) << started.second.toStdString();
    EXPECT_EQ(at(server, {QStringLiteral("status"), relative}).first, 0);
}

} // namespace
