/*
 * Runs the host program as a separate process and judges it from outside, by its exit code and by
 * what it prints. runHost starts it in a controlled environment and collects the output; the cases
 * prepare a database folder, pass it with --db and compare the start of each printed line, "ok" or
 * "FAIL", with the step expected there. Three exit codes are told apart: 0 when the steps succeed,
 * 1 when one fails and 2 for bad arguments.
 */
#include "fixtures/ServerFixture.h"
#include "support/TempDir.h"

#include <QFile>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct HostRun {
    // -1 stands for a run that did not end normally, so it cannot be mistaken for the 0, 1 or 2
    // the tests expect.
    int exitCode = -1;
    QStringList lines;
    QString out;
    QString err;
};

HostRun runHost(const QStringList& arguments)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables are dropped so that values from the shell that started the tests cannot reach
    // the child. The offscreen platform lets it show its dialog without a display.
    env.remove(QStringLiteral("NOTAS_SETTINGS"));
    env.remove(QStringLiteral("NOTAS_DEMO_DB"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VELDORIA_HOST), arguments);
    HostRun run;
    if (!host.waitForFinished(60000)) {
        // After one minute the child is killed and waited for again, so that the QProcess is not
        // destroyed while its process is still running.
        host.kill();
        host.waitForFinished();
        ADD_FAILURE() << "veldoria-host did not finish";
        return run;
    }
    // After a crash exitCode() means nothing, so it is read only for a normal exit.
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.out = QString::fromUtf8(host.readAllStandardOutput());
    run.err = QString::fromUtf8(host.readAllStandardError());
    // Empty parts are skipped because the final line break would otherwise add one, and the tests
    // count lines.
    run.lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

} // namespace

TEST(HostCheck, EveryStepWorksOnAFreshDatabase)
{
    fixtures::ServerDatabase database(10);
    const QString dir = database.dir();
    const core::DeploymentSettings& settings = database.settings();

    const HostRun run = runHost({QStringLiteral("--check"), QStringLiteral("--db"), dir, QStringLiteral("--language"), QStringLiteral("3")});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // These are only the beginnings of the lines. The first ends with "to " because the folder
    // follows it.
    const char* steps[] = {"open the host's connection to ", "write the session rows", "load libnotaentrada.so",
                           "DBSync (SERVER NAME, USER NAME, DEFAULT COMPANY, LANGUAGE)",
                           "modeless report dialog shown and closed", "LibExit", "unload"};
    // ASSERT, because the loop below uses the number of lines as an index into steps.
    ASSERT_EQ(run.lines.size(), int(std::size(steps))) << run.out.toStdString();
    for (int i = 0; i < run.lines.size(); ++i)
        EXPECT_TRUE(run.lines[i].startsWith(QStringLiteral("ok    ") + QString::fromUtf8(steps[i])))
            << run.lines[i].toStdString();
    // The secrets of the settings file appear nowhere.
    for (const QString& secret : {settings.password, settings.rolePassword}) {
        EXPECT_FALSE(run.out.contains(secret));
        EXPECT_FALSE(run.err.contains(secret));
    }
}

TEST(HostCheck, FailuresAreReportedAndTheExitCodeIsNotZero)
{
    testsupport::TempDir tmp;
    HostRun run = runHost({QStringLiteral("--check"), QStringLiteral("--db"), tmp.path()});
    EXPECT_EQ(run.exitCode, 1);
    // An empty folder holds no database, so the first step fails and no later step is tried:
    // exactly one line.
    ASSERT_EQ(run.lines.size(), 1) << run.out.toStdString();
    EXPECT_TRUE(run.lines[0].startsWith(QStringLiteral("FAIL  open the host's connection"))) << run.lines[0].toStdString();
    EXPECT_TRUE(run.lines[0].contains(QStringLiteral("No database"))) << run.lines[0].toStdString();

    fixtures::ServerDatabase database(10);
    const QString dir = database.dir();
    run = runHost({QStringLiteral("--check"), QStringLiteral("--db"), dir, QStringLiteral("--library"), dir + QStringLiteral("/notaentrada.ini")});
    EXPECT_EQ(run.exitCode, 1);
    // The connection and the session rows succeed, then an ini file is offered as the library. The
    // third line reports that and the run ends there.
    ASSERT_EQ(run.lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(run.lines[2].startsWith(QStringLiteral("FAIL  load notaentrada.ini"))) << run.lines[2].toStdString();
}

TEST(HostCheck, BadArgumentsGiveUsage)
{
    const std::pair<QStringList, const char*> cases[] = {
        {{QStringLiteral("--language"), QStringLiteral("x")}, "--language takes a whole number"},
        {{QStringLiteral("--db")}, "--db needs a value"},
        {{QStringLiteral("--frobnicate")}, "unknown argument"},
    };
    for (const auto& [arguments, message] : cases) {
        const HostRun run = runHost(arguments);
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(message))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage: veldoria-host"))) << message;
    }
}

TEST(HostCheck, TheDatabaseAskedForIsTheOneUsedWhateverTheSettingsName)
{
    // A copied folder whose settings still name the original, which is gone.
    testsupport::TempDir tmp;
    const QString copy = tmp.filePath(QStringLiteral("copy"));
    ASSERT_TRUE(QDir().mkpath(copy));
    {
        fixtures::ServerDatabase database(10);
        const QDir original(database.dir());
        // Hidden files are listed too, and the permissions are set to those of the originals, so
        // the copy differs from its source only in where it lies.
        for (const QString& name : original.entryList(QDir::Files | QDir::Hidden)) {
            ASSERT_TRUE(QFile::copy(original.filePath(name), QDir(copy).filePath(name))) << name.toStdString();
            QFile::setPermissions(QDir(copy).filePath(name), QFile::permissions(original.filePath(name)));
        }
    }
    const HostRun run = runHost({QStringLiteral("--check"), QStringLiteral("--db"), copy});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    ASSERT_FALSE(run.lines.isEmpty());
    // The folder printed is the one given with --db, not the one named by the copied settings,
    // which vanished at the end of the block above.
    EXPECT_EQ(run.lines[0], QStringLiteral("ok    open the host's connection to %1").arg(copy));
}
