// Every output goes through one exclusive temporary file renamed into place:
// nothing planted in the folder is written through, and a failed or
// interrupted run leaves nothing behind.

#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"
#include "platform/core/SystemReason.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using core::OutputFile;
using testsupport::inChild;

namespace {

// Hidden is needed because a named temporary starts with a dot, and System because Qt leaves FIFOs
// out of a listing without it. Sorting by name lets two listings be compared with ==.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The marker keeps a missing or unreadable file apart from an empty one, so a comparison with the
// expected bytes fails and shows why.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// WriteOnly truncates an existing file, and the bytes are flushed when f is destroyed on return. A
// failed ASSERT leaves only this helper, not the test that called it.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Only core::Error is turned into text; another exception type passes through to the test. The
// marker makes an action that wrongly succeeds fail the comparison with the expected message.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const core::Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(OutputFile, CommitPutsTheBytesInPlaceUnderTheTargetNameOnly)
{
    // Unnamed (this file system has O_TMPFILE) and named, as where it has none.
    for (const bool unnamed : {true, false}) {
        // The mode is static, so it holds for every OutputFile made afterwards in this process
        // until it is set again.
        OutputFile::setUnnamedTemporaries(unnamed);
        testsupport::TempDir dir;
        const QString target = dir.filePath(QStringLiteral("r.pdf"));
        {
            // The block destroys f before the checks below, so they cover what both commit and the
            // destructor leave in the folder.
            OutputFile f(target);
            if (unnamed) {
                EXPECT_TRUE(f.temporaryPath().isEmpty());
                EXPECT_TRUE(entries(dir.path()).isEmpty()) << "nothing in the folder while writing";
            } else {
                // The named temporary lies in the target's own folder, as a rename replaces a file
                // in one step only within one file system.
                EXPECT_TRUE(f.temporaryPath().startsWith(dir.path() + QStringLiteral("/.r.pdf.")));
            }
            EXPECT_FALSE(QFile::exists(target)) << "the target appears only at commit";
            f.write("hello");
            f.commit();
        }
        EXPECT_EQ(contents(target), QByteArray("hello")) << unnamed;
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("r.pdf")}) << unnamed;
        // Made as any new file is, not owner-only like the temporary.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        // The umask can be read only by setting it, hence the pair of calls above that puts it
        // straight back. With a umask of 022 the expected mode is 0666 & ~022 = 0644.
        EXPECT_EQ(int(st.st_mode & 0777), int(0666 & ~mask)) << unnamed;
    }
    // Later tests in this process that choose no mode, such as the SIGKILL one, count on unnamed
    // temporaries.
    OutputFile::setUnnamedTemporaries(true);
}

TEST(OutputFile, PlantedLinksAreNeverWrittenThrough)
{
    testsupport::TempDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    write(victim, "precious");
    const QString target = dir.filePath(QStringLiteral("r.pdf"));
    struct Caso {
        const char* link; // planted at this name, pointing at the victim
    };
    // Two names that a predictable temporary might have had, then the target's own name.
    const Caso casos[] = {{"r.pdf.part"}, {".r.pdf.tmp"}, {"r.pdf"}};
    for (const Caso& c : casos) {
        const QString link = dir.filePath(QString::fromLatin1(c.link));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(victim, link)) << c.link;
        {
            OutputFile f(target);
            f.write("report");
            f.commit();
        }
        EXPECT_EQ(contents(victim), QByteArray("precious")) << c.link;
        EXPECT_EQ(contents(target), QByteArray("report")) << c.link;
        // A rename replaces the link itself, while opening the target for writing would have
        // followed it to the victim.
        EXPECT_FALSE(QFileInfo(target).isSymLink()) << c.link << ": the target is replaced, not followed";
        if (QString::fromLatin1(c.link) != QLatin1String("r.pdf")) {
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.link << ": left alone";
        }
        // Removing a link leaves the file it points at, so the victim serves the next case. In the
        // last case link and target are the same path, and the second removal finds nothing.
        QFile::remove(link);
        QFile::remove(target);
    }
}

TEST(OutputFile, NoCommitAnErrorOrDiscardLeavesTheFolderAsItWas)
{
    testsupport::TempDir dir;
    const QString target = dir.filePath(QStringLiteral("r.raf"));
    // Old contents let the checks tell a target left alone from one that was emptied or removed.
    write(target, "old");
    const QStringList before = entries(dir.path());
    {
        OutputFile f(target);
        f.write("half");
    }
    EXPECT_EQ(entries(dir.path()), before);
    EXPECT_EQ(contents(target), QByteArray("old"));
    // Unwinding destroys f before the handler is entered, so the folder is already clean when it
    // is listed below.
    try {
        OutputFile f(target);
        f.write("half");
        throw core::Error(QStringLiteral("the run failed"));
    } catch (const core::Error&) {
    }
    EXPECT_EQ(entries(dir.path()), before);
    // This f outlives the checks, so discard itself must remove the temporary; the destructor then
    // runs on a file already discarded.
    OutputFile f(target);
    f.write("x");
    f.discard();
    EXPECT_EQ(entries(dir.path()), before);
    EXPECT_EQ(contents(target), QByteArray("old"));
}

TEST(OutputFile, TargetsThatCannotBeWrittenAreRefusedBeforeAnyWork)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta.pdf")));
    const QString fifo = dir.filePath(QStringLiteral("fila.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // mensagem is a fragment that the full message has to contain, which leaves room for other
    // words around it.
    struct Caso {
        QString alvo;
        QString mensagem;
    };
    // A path ending in a slash has an empty file name, so it gets the same message as an empty
    // path. For a missing folder the message names the folder, not the whole target.
    const Caso casos[] = {
        {QString(), QStringLiteral("Informe o nome do arquivo.")},
        {dir.path() + QLatin1Char('/'), QStringLiteral("Informe o nome do arquivo.")},
        {dir.filePath(QStringLiteral("nada/r.pdf")), QStringLiteral("A pasta \"%1\" não existe.").arg(dir.filePath(QStringLiteral("nada")))},
        {dir.filePath(QStringLiteral("pasta.pdf")), QStringLiteral("o nome é de uma pasta")},
        {fifo, QStringLiteral("o nome é de um arquivo especial")},
    };
    for (const Caso& c : casos) {
        const QString m = messageOf([&] { OutputFile::checkTarget(c.alvo); });
        EXPECT_TRUE(m.contains(c.mensagem)) << c.alvo.toStdString() << ": " << m.toStdString();
        // The constructor must refuse with the very message of checkTarget, so checking early and
        // creating directly tell the user the same thing.
        EXPECT_EQ(messageOf([&] { OutputFile f(c.alvo); }), m);
    }
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("fila.pdf"), QStringLiteral("pasta.pdf")}));
}

TEST(OutputFile, TheSystemsReasonIsSaidInPortuguese)
{
    struct Caso {
        int erro;
        const char* texto;
    };
    const Caso casos[] = {
        {ENOSPC, "não há espaço livre no disco"},
        {EACCES, "permissão negada"},
        {EROFS, "o disco só permite leitura"},
        {EDQUOT, "a cota de disco do usuário se esgotou"},
        {EFBIG, "o arquivo ficaria maior do que o sistema permite"},
        {EISDIR, "o nome é de uma pasta"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(core::systemReason(c.erro), QString::fromUtf8(c.texto));
    EXPECT_FALSE(core::systemReason(ENOSPC).contains(QStringLiteral("Unknown")));
    // A number without a text of its own must still appear in the reason, or the cause would be
    // lost.
    EXPECT_TRUE(core::systemReason(12345).contains(QStringLiteral("12345")));
}

TEST(OutputFile, AFileSizeLimitFailsTheWriteWithItsReasonAndLeavesNothing)
{
    // The process does not ignore SIGXFSZ itself: the output file must, or
    // the limit ends it silently in the middle of the write.
    for (const bool unnamed : {true, false}) {
        testsupport::TempDir dir;
        const QString target = dir.filePath(QStringLiteral("grande.json"));
        // The limit and the signal setting belong to a whole process, so they are changed in a
        // child. SIGXFSZ is put back to its default there because an ignored signal stays ignored
        // across a fork.
        const auto [mensagem, status] = inChild([&](int out) {
            ::signal(SIGXFSZ, SIG_DFL);
            OutputFile::setUnnamedTemporaries(unnamed);
            // 4096 bytes is both the soft and the hard limit, far below the 100000 bytes written
            // below.
            struct rlimit limite {4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limite);
            // Either write or commit may be the call that reports the limit, so both are inside
            // the action. f is also destroyed before the message comes back.
            const QString m = messageOf([&] {
                OutputFile f(target);
                f.write(QByteArray(100000, 'x'));
                f.commit();
            });
            // A failed expectation in the child would not reach the parent's results, so the
            // message is sent through the pipe and compared there.
            const QByteArray utf8 = m.toUtf8();
            ::write(out, utf8.constData(), size_t(utf8.size()));
        });
        // Exiting normally shows that SIGXFSZ did not end the child and that the failure came back
        // as an error.
        EXPECT_TRUE(WIFEXITED(status)) << unnamed << (WIFSIGNALED(status) ? " signal " : " ") << WTERMSIG(status);
        EXPECT_EQ(QString::fromUtf8(mensagem), QStringLiteral("Não foi possível gravar o arquivo \"%1\": o arquivo ficaria maior do que o sistema permite").arg(target));
        EXPECT_TRUE(entries(dir.path()).isEmpty()) << entries(dir.path()).join(QLatin1Char(' ')).toStdString();
    }
}

TEST(OutputFile, TerminationBySignalLeavesNoTemporary)
{
    // Named temporaries: the handler removes them on SIGTERM and SIGINT.
    for (int sinal : {SIGTERM, SIGINT}) {
        testsupport::TempDir dir;
        const QString target = dir.filePath(QStringLiteral("r.pdf"));
        const auto [nada, status] = inChild(
            [&](int out) {
                // A shell starts background jobs with SIGINT ignored; the test's own may be too.
                ::signal(sinal, SIG_DFL);
                // Set after the fork, so the parent keeps its own mode.
                OutputFile::setUnnamedTemporaries(false);
                OutputFile f(target);
                f.write("partial");
                ::write(out, "w", 1);
                for (;;)
                    ::pause();
            },
            [&](pid_t pid, int in) {
                // This read blocks until the child has written its byte, which it does once the
                // temporary exists. A signal sent sooner could arrive before there was anything to
                // remove.
                char c;
                ASSERT_EQ(::read(in, &c, 1), 1);
                EXPECT_EQ(entries(dir.path()).size(), 1) << "the temporary exists while writing";
                ::kill(pid, sinal);
            });
        EXPECT_TRUE(WIFSIGNALED(status)) << sinal;
        // A handler that cleaned up and then exited normally would hide the interruption from the
        // parent process.
        EXPECT_EQ(WTERMSIG(status), sinal) << "the signal still ends the process";
        EXPECT_TRUE(entries(dir.path()).isEmpty()) << sinal << ": " << entries(dir.path()).join(QLatin1Char(' ')).toStdString();
    }
}

TEST(OutputFile, AnUnnamedTemporaryIsLeftByNoEndingNotEvenSigkill)
{
    // SIGKILL cannot be caught, so no cleanup code runs. The kernel itself frees a file without a
    // name when its last descriptor closes.
    for (int sinal : {SIGKILL, SIGTERM}) {
        testsupport::TempDir dir;
        const QString target = dir.filePath(QStringLiteral("r.pdf"));
        write(target, "old");
        const auto [nada, status] = inChild(
            [&](int out) {
                ::signal(sinal, SIG_DFL);
                OutputFile f(target);
                f.write(QByteArray(1 << 20, 'p'));
                ::write(out, "w", 1);
                for (;;)
                    ::pause();
            },
            [&](pid_t pid, int in) {
                char c;
                ASSERT_EQ(::read(in, &c, 1), 1);
                // The one entry is the old target; the megabyte being written (1 << 20 bytes) has
                // no name in the folder.
                EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("r.pdf")}) << "nothing beside the target while writing";
                ::kill(pid, sinal);
            });
        EXPECT_TRUE(WIFSIGNALED(status)) << sinal;
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("r.pdf")}) << sinal;
        EXPECT_EQ(contents(target), QByteArray("old")) << sinal;
    }
}
