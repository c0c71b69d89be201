// korva-notas while its PostgreSQL server goes away in the middle of a report:
// a server of this test's own, stopped (its sessions ended) once the report's
// statement is being read. The run ends as any failed run does: the lost
// connection's error in words, exit 1, no file and no temporary left; with the
// server started again, the next run writes its file.

#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/Params.h"
#include "platform/db/drivers/PgDriver.h"
#include "platform/server/PgCluster.h"
#include "platform/server/PgServer.h"
#include "platform/server/Server.h"
#include "PgTestCluster.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The server lives in a private folder the postgres user can reach, removed
// when the test ends.
const pgtest::PrivateServerFolder folder;
const QString dir = folder.filePath(QStringLiteral("cluster"));

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::unique_ptr<db::PgDriver> admin()
{
    const core::DeploymentSettings s = core::DeploymentSettings::load(QDir(dir).filePath(QStringLiteral("admin.ini")));
    db::ParamList params;
    params.setValue(QStringLiteral("SERVER NAME"), s.server);
    params.setValue(QStringLiteral("USER NAME"), s.user);
    params.setValue(QStringLiteral("PASSWORD"), s.password);
    return db::PgDriver::open(params);
}

// Whether a session of the report's user holds a cursor open between its
// pages (its transaction idle while the client works on the rows).
bool reportIsReading(db::PgDriver& driver)
{
    auto st = driver.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE lower(usename) = 'korva_demo' "
                                            "AND state = 'idle in transaction'"));
    std::vector<core::Any> row;
    if (!st->step())
        return false;
    st->readRow(row, {db::FieldType::Float});
    return row.at(0).toDouble() > 0;
}

class LostServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QFileInfo::exists(dir)) {
            try {
                server::pg::stopCluster(dir);
            } catch (const core::Error&) {
            }
            QDir(dir).removeRecursively();
        }
        QDir().mkpath(QFileInfo(dir).absolutePath());
        server::CreateOptions options;
        options.seed = 5;
        options.invoices = 6000;
        server::pg::createCluster(dir, options);
        server::pg::startCluster(dir);
    }
    static void TearDownTestSuite()
    {
        try {
            server::pg::stopCluster(dir);
        } catch (const core::Error&) {
        }
    }
};

struct Saida {
    int code = -1;
    QString err;
};

// korva-notas writing out; stopServer: the server is stopped once the
// report's statement is being read.
Saida notas(const QString& out, bool stopServer)
{
    QProcess p;
    p.start(QStringLiteral(KORVA_NOTAS), {QStringLiteral("--db"), dir, QStringLiteral("--tipo"), QStringLiteral("itens"),
                                          QStringLiteral("--vencimentos"), QStringLiteral("--patrimonio"), QStringLiteral("--inicial"),
                                          QStringLiteral("01/01/2026"), QStringLiteral("--final"), QStringLiteral("31/12/2026"),
                                          QStringLiteral("--saida"), out});
    if (stopServer) {
        auto watcher = admin();
        QElapsedTimer t;
        t.start();
        bool reading = false;
        while (!reading && t.elapsed() < 60000 && p.state() != QProcess::NotRunning) {
            reading = reportIsReading(*watcher);
            if (!reading)
                QThread::msleep(5);
        }
        watcher.reset();
        EXPECT_TRUE(reading) << "the report never reached its statement";
        server::pg::stopCluster(dir);
    }
    EXPECT_TRUE(p.waitForFinished(240000));
    Saida r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST_F(LostServer, AReportWhoseServerStopsEndsWithItsErrorAndNoFileThenRunsOnceItIsBack)
{
    const QString outDir = QDir(QFileInfo(dir).absolutePath()).filePath(QStringLiteral("pglost-saida"));
    QDir(outDir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(outDir));
    for (const char* name : {"itens.pdf", "itens.xlsx"}) {
        SCOPED_TRACE(name);
        const QString out = QDir(outDir).filePath(QString::fromLatin1(name));
        const Saida lost = notas(out, true);
        EXPECT_EQ(lost.code, 1) << lost.err.toStdString();
        EXPECT_TRUE(lost.err.contains(QStringLiteral("ORA-03113")) || lost.err.contains(QStringLiteral("ORA-03114"))) << lost.err.toStdString();
        EXPECT_FALSE(lost.err.contains(QStringLiteral("terminate called"))) << lost.err.toStdString();
        EXPECT_TRUE(entries(outDir).isEmpty()) << entries(outDir).join(QLatin1Char(' ')).toStdString();

        server::pg::startCluster(dir);
        const Saida back = notas(out, false);
        EXPECT_EQ(back.code, 0) << back.err.toStdString();
        EXPECT_EQ(entries(outDir), QStringList{QString::fromLatin1(name)});
        QFile::remove(out);
    }
}

} // namespace
