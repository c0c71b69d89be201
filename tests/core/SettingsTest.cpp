/*
 * Saves and loads DeploymentSettings through real files in temporary folders, checking both the
 * values and who may read them. save writes the file, load returns the settings or throws
 * core::Error, and locate picks the path to load. Files are refused by their mode or type, so
 * tests that write one by hand must also set its permissions. The environment variable and the
 * core dump state belong to the whole process: the first is cleared after use and the second is
 * examined in a forked child.
 */
#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace core;

TEST(DeploymentSettings, WrittenOwnerOnlyAndReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notaentrada.ini"));
    // The values follow the order of the fields: server, user, password, role password.
    DeploymentSettings s{QStringLiteral("/srv/db"), QStringLiteral("KORVA_DEMO"), QStringLiteral("p4ss"), QStringLiteral("ROLE123")};
    s.save(path);
    const auto perms = QFile::permissions(path);
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    // The four flags are tested together, so a single one of them set is enough to fail.
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    const auto back = DeploymentSettings::load(path);
    EXPECT_EQ(back.server, s.server);
    EXPECT_EQ(back.user, s.user);
    EXPECT_EQ(back.password, s.password);
    EXPECT_EQ(back.rolePassword, s.rolePassword);
}

TEST(DeploymentSettings, MissingFileErrorNamesThePathOnly)
{
    try {
        DeploymentSettings::load(QStringLiteral("/nonexistent/notaentrada.ini"));
        // FAIL records the failure and returns without throwing a core::Error, so the handler
        // below cannot hide it.
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/notaentrada.ini")));
    }
}

TEST(DeploymentSettings, LocateprefersTheEnvironmentThenTheDatabaseFolder)
{
    QTemporaryDir dir;
    const QString inFolder = dir.filePath(QStringLiteral("notaentrada.ini"));
    // Blank settings are enough here, as the test looks only at which path is chosen.
    DeploymentSettings{}.save(inFolder);
    // The variable may be set where the tests run, and it would win over the folder.
    qunsetenv("NOTAS_SETTINGS");
    EXPECT_EQ(DeploymentSettings::locate(dir.path()), inFolder);
    qputenv("NOTAS_SETTINGS", dir.filePath(QStringLiteral("other.ini")).toUtf8());
    // A variable naming a missing file gives an empty path; it does not fall back to the file in
    // the folder, which still exists.
    EXPECT_EQ(DeploymentSettings::locate(dir.path()), QString()); // named but missing
    qunsetenv("NOTAS_SETTINGS");
}

namespace {

// Writes the bytes exactly as given, without the quoting or format of save. The permissions are
// set explicitly because those of a new file depend on the umask, and load refuses a file open to
// others.
void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
}

} // namespace

TEST(DeploymentSettings, PasswordsWithAnyCharacterSurviveTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notaentrada.ini"));
    // Characters with a meaning in ini files: comment signs, quotes, backslash, equals sign and
    // line break, plus outer spaces that a plain reader would trim.
    const QString senhas[] = {
        QStringLiteral("ROLE;SECRET8"), QStringLiteral("a\"b\"c"), QStringLiteral("\"quoted\""), QStringLiteral("back\\slash"),
        QStringLiteral(" spaces around "), QStringLiteral("#hash"), QStringLiteral(";semi"), QStringLiteral("eq=ual"),
        QStringLiteral("ç ã é"), QStringLiteral("line\nbreak"),
    };
    for (const QString& senha : senhas) {
        // The role password differs from the password by its final 2, so mixing up the two fields
        // would be noticed. Server and user carry special characters as well.
        DeploymentSettings s{QStringLiteral("/srv/db;x"), QStringLiteral("U\"1"), senha, senha + QStringLiteral("2")};
        s.save(path);
        const auto back = DeploymentSettings::load(path);
        EXPECT_EQ(back.password, senha) << senha.toStdString();
        EXPECT_EQ(back.rolePassword, senha + QStringLiteral("2")) << senha.toStdString();
        EXPECT_EQ(back.server, s.server);
        EXPECT_EQ(back.user, s.user);
    }
}

TEST(DeploymentSettings, HandWrittenValuesAreReadAsTheyStand)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notaentrada.ini"));
    // The password under [other] must not be taken. Spaces around the equals sign and at the
    // line's end are dropped, as are the CRLF endings, while a semicolon or quote inside a value
    // stays: p;4"ss is read whole.
    writeFile(path,
              "; settings\r\n[other]\r\npassword=not this\r\n[deployment]\r\nserver = /srv/db \r\nuser=KORVA_DEMO\r\n"
              "password=p;4\"ss\r\nrole_password=ROLE;SECRET8\r\n",
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto s = DeploymentSettings::load(path);
    EXPECT_EQ(s.server, QStringLiteral("/srv/db"));
    EXPECT_EQ(s.user, QStringLiteral("KORVA_DEMO"));
    EXPECT_EQ(s.password, QStringLiteral("p;4\"ss"));
    EXPECT_EQ(s.rolePassword, QStringLiteral("ROLE;SECRET8"));
}

TEST(DeploymentSettings, AFileOthersMayReadOrWriteIsRefusedWithTheFix)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notaentrada.ini"));
    using P = QFileDevice;
    struct Caso {
        QFileDevice::Permissions permissoes;
        const char* modo; // as the message shows it; empty: accepted
    };
    // One permission for group or others is enough for a refusal, even execute alone (0610). A
    // file its owner can only read is accepted.
    const Caso casos[] = {
        {P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther, "0644"},
        {P::ReadOwner | P::WriteOwner | P::ReadGroup, "0640"},
        {P::ReadOwner | P::WriteOwner | P::ReadOther, "0604"},
        {P::ReadOwner | P::WriteOwner | P::WriteGroup, "0620"},
        {P::ReadOwner | P::WriteOwner | P::WriteOther, "0602"},
        {P::ReadOwner | P::WriteOwner | P::ExeGroup, "0610"},
        {P::ReadOwner | P::WriteOwner, ""},
        {P::ReadOwner, ""},
    };
    for (const Caso& c : casos) {
        // Each case starts from a freshly saved file, whose mode is then changed to the one under
        // test.
        DeploymentSettings{QStringLiteral("/srv"), QStringLiteral("U"), QStringLiteral("p4ss"), QStringLiteral("ROLE1")}.save(path);
        ASSERT_TRUE(QFile::setPermissions(path, c.permissoes));
        if (!*c.modo) {
            EXPECT_EQ(DeploymentSettings::load(path).rolePassword, QStringLiteral("ROLE1"));
            continue;
        }
        try {
            DeploymentSettings::load(path);
            // ADD_FAILURE does not return, so the remaining modes are still tried.
            ADD_FAILURE() << c.modo << " was accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("permissões %1").arg(QLatin1String(c.modo)))) << e.message().toStdString();
            // The message gives the whole command with the path, ready to be run, but neither of
            // the two passwords.
            EXPECT_TRUE(e.message().contains(QStringLiteral("chmod 600 ") + path)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("p4ss")));
            EXPECT_FALSE(e.message().contains(QStringLiteral("ROLE1")));
        }
        // The owner-only mode is put back before the next case saves to the same path.
        ASSERT_TRUE(QFile::setPermissions(path, P::ReadOwner | P::WriteOwner));
    }
}

TEST(DeploymentSettings, SpecialFilesAreRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fila.ini"));
    // Mode 0600 passes the permission rule, so the refusal can come only from the file's type. A
    // plain open of a FIFO for reading waits for a writer, and here none ever comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_THROW(DeploymentSettings::load(fifo), Error);
    EXPECT_THROW(DeploymentSettings::load(dir.path()), Error);
}

TEST(DeploymentSettings, AProcessThatReadsThemMakesNoCoreDump)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notaentrada.ini"));
    DeploymentSettings{QStringLiteral("/srv"), QStringLiteral("U"), QStringLiteral("p4ss"), QStringLiteral("ROLE1")}.save(path);
    // In a child, whose state the test's own process does not take on.
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct rlimit some {1 << 20, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &some);
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        // If dumps were already off, finding them off after load would prove nothing. _exit ends
        // the child without running the exit handlers it inherited from the test program.
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1)
            ::_exit(10);
        DeploymentSettings::load(path);
        // Both limits must be 0: a soft limit alone could be raised again up to the hard one.
        struct rlimit core {};
        ::getrlimit(RLIMIT_CORE, &core);
        ::_exit(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && core.rlim_cur == 0 && core.rlim_max == 0 ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: the child could not turn dumps on; 11: loading left them on";
}
