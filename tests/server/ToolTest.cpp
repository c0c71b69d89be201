// korva-server as a program: create, and sql with its exact output format.

#include "fixtures/ServerFixture.h"
#include "platform/core/DeploymentSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Runs the korva-server program as a child process and compares its exit code, standard output and
// standard error with what a caller may rely on. Two helpers start it, wait for it and pack the
// outcome into a Result. The ToolTest fixture prepares two databases once, one made by the program
// itself and one made in-process, and most statements run on the second. The ToolCreate tests work
// in temporary folders of their own. Throughout, 0 means success, 1 that the work failed and 2
// that the arguments were wrong.
struct Result {
    // -1 stands for a program that didn't end normally, such as one ended by a signal; no real
    // exit code has that value.
    int code = -1;
    QString out;
    QString err;
};

// Waits up to two minutes, then reads the two output streams separately, so a test can demand that
// one of them is empty.
Result run(const QStringList& args)
{
    QProcess p;
    // The arguments go to the program as a list, without a shell, so quotes, tabs and backslashes
    // in the SQL arrive as written.
    p.start(QStringLiteral(KORVA_SERVER_TOOL), args);
    p.waitForFinished(120000);
    return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                  QString::fromUtf8(p.readAllStandardError())};
}

// The same, with input written to the program's standard input.
Result runWithInput(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(KORVA_SERVER_TOOL), args);
    p.write(input);
    // Marks the end of the input once the pending bytes are written. Without it, a program reading
    // statements from standard input would keep waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                  QString::fromUtf8(p.readAllStandardError())};
}

// Its tests start by asserting that the shared create run succeeded where they need it, so a
// broken create is reported as such and not as a string of odd SQL failures.
class ToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_temp = new QTemporaryDir(fixtures::temporaryRoot() + QStringLiteral("/korva-tool-XXXXXX"));
        // The folder itself isn't made here: create has to make it inside the temporary one.
        s_created = s_temp->path() + QStringLiteral("/demo");
        // Only records the outcome; CreateWritesTheDatabaseAndOwnerOnlySettings judges it. Seed 3
        // and 40 invoices match the arguments of the demo built below.
        s_create = new Result(run({QStringLiteral("create"), s_created, QStringLiteral("--seed"), QStringLiteral("3"),
                                   QStringLiteral("--invoices"), QStringLiteral("40")}));
        // The statements run on a demo made by the same code with fast test log-ins.
        s_demo = new fixtures::DemoDatabase(40, 3);
        s_dir = s_demo->dir();
    }
    // Deleting the QTemporaryDir also removes its folder from disk, and with it the database that
    // create made.
    static void TearDownTestSuite()
    {
        delete s_demo;
        delete s_create;
        delete s_temp;
    }
    static QTemporaryDir* s_temp;
    static fixtures::DemoDatabase* s_demo;
    // The folder written by the program itself, used to check create.
    static QString s_created;
    // The folder of the in-process demo, where the other tests of this fixture run their
    // statements.
    static QString s_dir;
    static Result* s_create;
};

QTemporaryDir* ToolTest::s_temp = nullptr;
fixtures::DemoDatabase* ToolTest::s_demo = nullptr;
QString ToolTest::s_created;
QString ToolTest::s_dir;
Result* ToolTest::s_create = nullptr;

// The two secrets are known only by loading the settings file that create wrote, and are then
// searched for in what it printed.
TEST_F(ToolTest, CreateWritesTheDatabaseAndOwnerOnlySettings)
{
    ASSERT_EQ(s_create->code, 0) << s_create->err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(s_created).filePath(QStringLiteral("korva.db"))));
    const QString ini = QDir(s_created).filePath(QStringLiteral("notaentrada.ini"));
    // Keeps just the read bits of group and others; the result has to be empty.
    EXPECT_EQ(QFile::permissions(ini) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    const core::DeploymentSettings s = core::DeploymentSettings::load(ini);
    EXPECT_FALSE(s_create->out.contains(s.password));
    EXPECT_FALSE(s_create->out.contains(s.rolePassword));
    // The settings log in, and a second create refuses to overwrite.
    const Result count = run({QStringLiteral("sql"), s_created, QStringLiteral("SELECT COUNT(*) N FROM KORVA_MAT.NOTA_ENTRADA")});
    EXPECT_EQ(count.out.toStdString(), "N\n40\n") << count.err.toStdString();
    // The arguments are valid and the folder is occupied, so the code is 1 and not 2.
    const Result again = run({QStringLiteral("create"), s_created});
    EXPECT_EQ(again.code, 1);
    EXPECT_FALSE(again.err.isEmpty());
}

// NULL is printed as an empty field, so the second row ends in three tabs: 7 is its second value
// and three empty ones follow. Dates carry their time even at midnight, and nothing is added to
// mark the end or the number of rows.
TEST_F(ToolTest, SqlPrintsNamesThenTabSeparatedRows)
{
    ASSERT_EQ(s_create->code, 0);
    const Result r = run({QStringLiteral("sql"), s_dir,
                          QStringLiteral("SELECT 1.5 A, NULL B, DATE '2026-01-31' C, 'x' D, 42 E FROM DUAL UNION ALL "
                                         "SELECT -0.25, 7, NULL, NULL, NULL FROM DUAL")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "A\tB\tC\tD\tE\n1.5\t\t2026-01-31 00:00:00\tx\t42\n-0.25\t7\t\t\t\n");
    EXPECT_TRUE(r.err.isEmpty());
}

// A parameter is NAME=type:value, and without a type the value is text. 5 + 1 gives 6, and 1.5 * 2
// is printed as 3, without decimals. D is given once and used twice: as a column it has the tool's
// fixed form, while joined to a text it follows the session's day-first settings.
TEST_F(ToolTest, TypedParameters)
{
    ASSERT_EQ(s_create->code, 0);
    const Result r = run({QStringLiteral("sql"), s_dir, QStringLiteral("--param"), QStringLiteral("N=int:5"), QStringLiteral("--param"),
                          QStringLiteral("F=float:1.5"), QStringLiteral("--param"), QStringLiteral("D=date:2026-01-31"),
                          QStringLiteral("--param"), QStringLiteral("T=abc"),
                          QStringLiteral("SELECT :N + 1 A, :F * 2 B, :D C, :T D, :D || '' E FROM DUAL")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "A\tB\tC\tD\tE\n6\t3\t2026-01-31 00:00:00\tabc\t31/01/2026\n");
}

TEST_F(ToolTest, FailurePrintsTheOracleErrorAndExitsOne)
{
    ASSERT_EQ(s_create->code, 0);
    const Result r = run({QStringLiteral("sql"), s_dir, QStringLiteral("SELECT 1 / 0 FROM DUAL")});
    EXPECT_EQ(r.code, 1);
    // Not even the header line is out when the very first row fails. RowsAreWrittenAsTheyCome
    // shows the other case, with good rows before the bad one.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.trimmed().toStdString(), "ORA-01476: divisor is equal to zero");
    const Result bad = run({QStringLiteral("sql"), s_dir, QStringLiteral("SELECT * FROM KORVA_MAT.NADA")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err.trimmed().toStdString(), "ORA-00942: table or view does not exist");
    // The value isn't an integer as its type demands. That ends with 1, like a failing statement,
    // and not with 2.
    const Result param = run({QStringLiteral("sql"), s_dir, QStringLiteral("--param"), QStringLiteral("N=int:x"), QStringLiteral("SELECT :N FROM DUAL")});
    EXPECT_EQ(param.code, 1);
    EXPECT_FALSE(param.err.isEmpty());
}

// The USER column shows that the session really belongs to the named user. A well-formed name that
// nobody has ends with 1; UserNameIsNeverAPath covers malformed names, which end with 2.
TEST_F(ToolTest, OtherUserSeesOwnCompanies)
{
    ASSERT_EQ(s_create->code, 0);
    const Result r = run({QStringLiteral("sql"), s_dir, QStringLiteral("--user"), QStringLiteral("COMPRAS"),
                          QStringLiteral("SELECT USER U, CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS ORDER BY 2")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "U\tCODIGO_EMPRESA\nCOMPRAS\t1\nCOMPRAS\t2\n");
    const Result unknown = run({QStringLiteral("sql"), s_dir, QStringLiteral("--user"), QStringLiteral("NINGUEM"), QStringLiteral("SELECT 1 FROM DUAL")});
    EXPECT_EQ(unknown.code, 1);
}

// Without a result set there is nothing to print, not even an empty header line.
TEST_F(ToolTest, DmlAndBlocksRunWithoutOutput)
{
    ASSERT_EQ(s_create->code, 0);
    const Result r = run({QStringLiteral("sql"), s_dir, QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(2); DELETE KORVA.CLAUSULA_IN; END;")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// Statements from standard input, one session for all: what a block sets and
// a statement writes into the session's own table, the next ones see.
TEST_F(ToolTest, StatementsFromStandardInputRunInOneSession)
{
    ASSERT_EQ(s_create->code, 0);
    // The script mixes the ways a statement can end: a semicolon, a semicolon after a blank, and a
    // slash alone on its line. The block needs the slash because it has semicolons inside, and the
    // one in 'a;b' must not split its statement.
    const QByteArray script = "-- a comment before the first statement\n"
                              "SELECT 1 A FROM DUAL;\n"
                              "\n"
                              "BEGIN\n"
                              "  KORVA.PKG_KORVA.SET_EMPRESA(2);\n"
                              "END;\n"
                              "/\n"
                              "SELECT KORVA.PKG_KORVA.GET_EMPRESA E\n"
                              "  FROM DUAL ;\n"
                              "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :N);\n"
                              "SELECT COUNT(*) N, MAX(NUMERO) M, 'a;b' T FROM KORVA.CLAUSULA_IN\n"
                              "/\n";
    // The parameter is given for the whole script, though one statement alone names :N. The
    // closing "-" selects standard input.
    const Result r = runWithInput({QStringLiteral("sql"), s_dir, QStringLiteral("--param"), QStringLiteral("N=int:7"), QStringLiteral("-")}, script);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Three queries give three headers, while the block and the INSERT print nothing. The 2 comes
    // from the block's company and the 7 from the inserted row, so both survived into later
    // statements.
    EXPECT_EQ(r.out.toStdString(), "A\n1\nE\n2\nN\tM\tT\n1\t7\ta;b\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_F(ToolTest, StatementsFromStandardInputStopAtTheFirstErrorUnlessToldToContinue)
{
    ASSERT_EQ(s_create->code, 0);
    const QByteArray script = "SELECT 1 A FROM DUAL;\n"
                              "SELECT 1 / 0 FROM DUAL;\n"
                              "SELECT 2 B FROM DUAL;\n";
    struct Caso {
        bool keepGoing;
        const char* out;
    };
    // Both runs end with 1 and report the same error. With --continue the statement after the
    // failing one still runs and prints its B, but the failure isn't forgotten in the exit code.
    for (const Caso& c : {Caso{false, "A\n1\n"}, Caso{true, "A\n1\nB\n2\n"}}) {
        QStringList args = {QStringLiteral("sql"), s_dir, QStringLiteral("-")};
        if (c.keepGoing)
            args.insert(2, QStringLiteral("--continue"));
        const Result r = runWithInput(args, script);
        EXPECT_EQ(r.code, 1) << c.keepGoing;
        EXPECT_EQ(r.out.toStdString(), c.out);
        EXPECT_EQ(r.err.trimmed().toStdString(), "linha 2: ORA-01476: divisor is equal to zero");
    }
    // A statement left open at the end of the input runs nothing and says where it began.
    const Result open = runWithInput({QStringLiteral("sql"), s_dir, QStringLiteral("-")}, "SELECT 1 A FROM DUAL;\nSELECT 2\nFROM DUAL\n");
    EXPECT_EQ(open.code, 1);
    EXPECT_EQ(open.out.toStdString(), "A\n1\n");
    EXPECT_TRUE(open.err.startsWith(QStringLiteral("linha 2:"))) << open.err.toStdString();
    // --continue belongs to standard input only.
    EXPECT_EQ(run({QStringLiteral("sql"), s_dir, QStringLiteral("--continue"), QStringLiteral("SELECT 1 FROM DUAL")}).code, 2);
    // A parameter no statement names is a mistake, said as such.
    const Result unused = runWithInput({QStringLiteral("sql"), s_dir, QStringLiteral("--param"), QStringLiteral("X=1"), QStringLiteral("-")},
                                       "SELECT 1 A FROM DUAL;\n");
    EXPECT_EQ(unused.code, 1);
    EXPECT_TRUE(unused.err.contains(QStringLiteral(":X"))) << unused.err.toStdString();
}

// Line breaks, tabs and backslashes inside values are escaped as PostgreSQL's
// text format does, so each row is one line and each tab separates fields.
TEST_F(ToolTest, TextOutputEscapesBreaksTabsAndBackslashes)
{
    ASSERT_EQ(s_create->code, 0);
    // C++ turns the doubled backslash into one, so the value holds a single backslash, and the
    // output shows it doubled. The column alias holds a real tab, which proves that names are
    // escaped like values.
    const Result r = run({QStringLiteral("sql"), s_dir,
                          QStringLiteral("SELECT 'a' || CHR(10) || 'b' || CHR(9) || 'c\\d' || CHR(13) X, 'ok' \"Y\tZ\" FROM DUAL")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "X\tY\\tZ\na\\nb\\tc\\\\d\\r\tok\n");
}

// Lines end in CR LF, the header included. A value is quoted when it holds a comma, a quote or a
// line break, and quotes inside are doubled. The break within "x" and "y" stays a plain LF, NULL
// is an empty field without quotes, and a backslash is left alone, unlike in the tab-separated
// format.
TEST_F(ToolTest, CsvOutputFollowsRfc4180)
{
    ASSERT_EQ(s_create->code, 0);
    const Result r = run({QStringLiteral("sql"), s_dir, QStringLiteral("--csv"),
                          QStringLiteral("SELECT 'a,b' A, 'diz \"oi\"' B, 'x' || CHR(10) || 'y' C, NULL D, 1.5 E, 'a\\b' F FROM DUAL")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "A,B,C,D,E,F\r\n\"a,b\",\"diz \"\"oi\"\"\",\"x\ny\",,1.5,a\\b\r\n");
}

// Rows are written as they are fetched: those before a failing row are out
// before the error.
TEST_F(ToolTest, RowsAreWrittenAsTheyCome)
{
    ASSERT_EQ(s_create->code, 0);
    // N runs from 1 to 3, so Q is 6 / 2 = 3, then 6 / 1 = 6, then a division by zero. The header
    // and the two good rows stay in the output although the program ends with 1.
    const Result r = run({QStringLiteral("sql"), s_dir,
                          QStringLiteral("SELECT N, 6 / (3 - N) Q FROM (SELECT 1 N FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL)")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.toStdString(), "N\tQ\n1\t3\n2\t6\n");
    EXPECT_TRUE(r.err.startsWith(QLatin1String("ORA-01476"))) << r.err.toStdString();
}

// Help needs no database folder and ends with 0. The escapes searched for are the two-character
// forms as a reader sees them, not the control characters.
TEST_F(ToolTest, HelpDescribesTheOutput)
{
    const Result r = run({QStringLiteral("sql"), QStringLiteral("--help")});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"\\n", "\\r", "\\t", "\\\\", "--csv", "RFC 4180", "--user", "--param"})
        EXPECT_TRUE(r.out.contains(QLatin1String(word))) << word;
    EXPECT_EQ(run({QStringLiteral("create"), QStringLiteral("--help")}).code, 0);
}

// A user name is a plain name: one that reaches outside the database folder is
// refused, even where a settings file waits there.
TEST_F(ToolTest, UserNameIsNeverAPath)
{
    ASSERT_EQ(s_create->code, 0);
    // Lies beside the demo folder, one level above it. The copy holds working settings, so a name
    // taken as a path could log in and print a row instead of failing.
    const QString planted = QDir(s_dir).filePath(QStringLiteral("../X.ini"));
    ASSERT_TRUE(QFile::copy(QDir(s_dir).filePath(QStringLiteral("notaentrada.ini")), planted));
    // Covers relative and absolute paths and the empty name. The last two reach nowhere, yet are
    // refused as well: a dot within the name and a digit at its start.
    for (const char* user : {"../../X", "users/../X", "/tmp/X", "", "X.Y", "1X"}) {
        const Result r = run({QStringLiteral("sql"), s_dir, QStringLiteral("--user"), QString::fromLatin1(user), QStringLiteral("SELECT 1 FROM DUAL")});
        EXPECT_EQ(r.code, 2) << user;
        EXPECT_TRUE(r.out.isEmpty()) << user;
        EXPECT_TRUE(r.err.contains(QStringLiteral("usuário inválido"))) << user << r.err.toStdString();
    }
    // QFile::copy doesn't overwrite, so a file left behind would make a later copy to the same
    // place fail.
    QFile::remove(planted);
}

// create builds beside the folder and renames it into place: killed midway it
// leaves no folder, and the next create neither trips on nor keeps the leftover.
TEST(ToolCreate, KilledCreateLeavesNothingThatBlocks)
{
    QTemporaryDir temp(fixtures::temporaryRoot() + QStringLiteral("/korva-kill-XXXXXX"));
    const QString dir = temp.path() + QStringLiteral("/db");
    QProcess p;
    // So many invoices keep create busy long enough to be killed while it is still building.
    p.start(QStringLiteral(KORVA_SERVER_TOOL), {QStringLiteral("create"), dir, QStringLiteral("--invoices"), QStringLiteral("500000")});
    ASSERT_TRUE(p.waitForStarted());
    const QDir parent(temp.path());
    // The work folder is named after the target, "db", with a dot in front. That makes it hidden,
    // so the listings below need QDir::Hidden to find it.
    const QStringList staging = {QStringLiteral(".db.criando-*")};
    QElapsedTimer waited;
    waited.start();
    // Asks every 5 ms, for up to a minute, until the work folder appears. Killing earlier could
    // hit the program before it had built anything, and the test would prove nothing.
    while (parent.entryList(staging, QDir::Dirs | QDir::Hidden).isEmpty() && waited.elapsed() < 60000)
        QThread::msleep(5);
    // The loop also ends when its time is up, so the folder is looked for once more before going
    // on.
    ASSERT_FALSE(parent.entryList(staging, QDir::Dirs | QDir::Hidden).isEmpty());
    QThread::msleep(200);
    // On Unix this sends SIGKILL, which a program can't catch, so create gets no chance to clean
    // up. InterruptedCreateRemovesItsWork covers the signals it can handle.
    p.kill();
    p.waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(dir));

    const Result again = run({QStringLiteral("create"), dir, QStringLiteral("--invoices"), QStringLiteral("5")});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("notaentrada.ini"))));
    // The second create has to leave neither a work folder of its own nor the one of the killed
    // run.
    EXPECT_TRUE(parent.entryList(staging, QDir::Dirs | QDir::Hidden).isEmpty());
}

// Interrupted (SIGTERM, SIGINT), create removes what it was building and ends
// as the signal ends a program.
TEST(ToolCreate, InterruptedCreateRemovesItsWork)
{
    QTemporaryDir temp(fixtures::temporaryRoot() + QStringLiteral("/korva-term-XXXXXX"));
    const QString dir = temp.path() + QStringLiteral("/db");
    const QDir parent(temp.path());
    // Both rounds use the same parent folder, so the first must leave it empty: the second waits
    // for any entry to appear, and a leftover would end that wait at once.
    for (int signal : {SIGTERM, SIGINT}) {
        QProcess p;
        p.start(QStringLiteral(KORVA_SERVER_TOOL), {QStringLiteral("create"), dir, QStringLiteral("--invoices"), QStringLiteral("500000")});
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (parent.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty() && waited.elapsed() < 60000)
            QThread::msleep(5);
        QThread::msleep(200);
        ::kill(pid_t(p.processId()), signal);
        // The exit status and the listing below mean something only once the process has ended,
        // hence an ASSERT.
        ASSERT_TRUE(p.waitForFinished(60000));
        // QProcess reports a death by signal as CrashExit. A create that cleaned up and then
        // simply returned an exit code would fail here.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << signal;
        EXPECT_EQ(parent.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList()) << signal;
    }
}

// A folder that holds something else is left alone; an empty one is used.
TEST(ToolCreate, OnlyIntoAMissingOrEmptyFolder)
{
    QTemporaryDir temp(fixtures::temporaryRoot() + QStringLiteral("/korva-full-XXXXXX"));
    const QString full = temp.path() + QStringLiteral("/cheia");
    ASSERT_TRUE(QDir().mkpath(full));
    QFile other(full + QStringLiteral("/outro.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // Zero invoices keep the runs of this test short, and show that 0 is a valid count.
    const Result refused = run({QStringLiteral("create"), full, QStringLiteral("--invoices"), QStringLiteral("0")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_FALSE(refused.err.isEmpty());
    EXPECT_EQ(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("outro.txt")});
    // Since create builds beside its target, the parent is checked too: a refused run must not
    // leave a work folder there.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("cheia")});

    const QString empty = temp.path() + QStringLiteral("/vazia");
    ASSERT_TRUE(QDir().mkpath(empty));
    // The path ends in a slash, and must still mean the folder itself when create works out where
    // to build and what to rename.
    const Result made = run({QStringLiteral("create"), empty + QStringLiteral("/"), QStringLiteral("--invoices"), QStringLiteral("0")});
    EXPECT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(empty).filePath(QStringLiteral("korva.db"))));
}

// One kind of misuse per line: no command, an unknown command, a negative count, a missing
// statement, an unknown option, an argument too many, a seed that isn't a number, two folders and
// an option without its value. They must end with 2, which keeps them apart from work that was
// tried and failed with 1.
TEST(ToolUsage, BadArgumentsExitTwo)
{
    EXPECT_EQ(run({}).code, 2);
    EXPECT_EQ(run({QStringLiteral("bogus")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("create"), QStringLiteral("/tmp/x"), QStringLiteral("--invoices"), QStringLiteral("-5")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("sql"), QStringLiteral("/tmp/x")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("sql"), QStringLiteral("/tmp/x"), QStringLiteral("--nada"), QStringLiteral("SELECT 1 FROM DUAL")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("sql"), QStringLiteral("/tmp/x"), QStringLiteral("SELECT 1 FROM DUAL"), QStringLiteral("extra")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("create"), QStringLiteral("/tmp/x"), QStringLiteral("--seed"), QStringLiteral("abc")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("create"), QStringLiteral("/tmp/x"), QStringLiteral("/tmp/y")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("sql"), QStringLiteral("/tmp/x"), QStringLiteral("--user")}).code, 2);
}

} // namespace
