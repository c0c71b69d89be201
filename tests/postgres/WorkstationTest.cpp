// Workstations on the run's cluster over the network: each user made with
// korva-server user add logs in over TLS with the server's certificate
// verified, sees only its companies, and every way the connection can be
// wrong (an authority that did not sign the server, another host name, a
// server without TLS, a weaker mode, a removed user, a server that does not
// answer) ends with a clear message and no report, never an unverified
// connection.

#include "PgTestCluster.h"

#include "platform/core/DeploymentSettings.h"
#include "platform/server/PgCluster.h"
#include "platform/server/PgTls.h"
#include "platform/server/PgUsers.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the real programs as child processes against the shared cluster and judges them by exit
// code, output and the files they leave. A test first has the server tool create a user and a
// workstation file, then passes that file to the tool, the report program or the host. The refusal
// cases change one thing in the address of a good file, or remove its user, and expect the same
// error code from all three programs. Local fake listeners stand in for servers that refuse TLS or
// stay silent. Users are created on one cluster, so their names must differ between tests and
// between runs.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// Waits up to 180 seconds for program and returns its exit code with both outputs decoded as
// UTF-8. A program that cannot start, hangs or crashes gives code -1, which no test accepts as
// success or as the refusal code 1.
Outcome run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(180000)) {
        // The second wait lets the killed child end before QProcess is destroyed.
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish");
        return r;
    }
    // After a crash exitCode() means nothing, so -1 is put in its place.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Outcome tool(const QStringList& args)
{
    return run(QStringLiteral(KORVA_SERVER_TOOL), args);
}

// A user name of this test program's own: runs of it never collide.
QString uniqueUser(const char* tag)
{
    // Process 4321 with the tag "UM" gives EST4321_UM. The process id separates runs, and the tag
    // separates the users within one run, so every user needs a tag of its own.
    return QStringLiteral("EST%1_%2").arg(::getpid()).arg(QLatin1String(tag));
}

// Makes a user with companies and its workstation file at file.
void addUser(const QString& user, const QString& companies, const QString& file)
{
    const Outcome r = tool({QStringLiteral("user"), QStringLiteral("add"), pgtest::clusterDir(), user, QStringLiteral("--empresas"), companies,
                        QStringLiteral("--out"), file});
    // ASSERT_EQ needs a function that returns void, and a failure here leaves addUser, not the
    // test that called it.
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
}

// The settings of file with another server address (same user and passwords).
QString withServer(const QString& file, const QString& server, const QString& copy)
{
    core::DeploymentSettings s = core::DeploymentSettings::load(file);
    s.server = server;
    s.save(copy);
    return copy;
}

// Takes address apart, lets change edit the host, port or parameters, and puts it together again;
// whatever change leaves alone is carried over.
QString addressWith(const QString& address, const std::function<void(QUrl&, QUrlQuery&)>& change)
{
    QUrl url(address);
    QUrlQuery query(url);
    change(url, query);
    // The query was edited as a separate object, so it has to be written back. This also replaces
    // any query that change set on the URL itself.
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// A TCP listener on 127.0.0.1 for the faults a network brings: one that
// answers a TLS request with "no TLS here", or one that never answers.
class FakeServer {
public:
    // Silent needs no thread: the system completes the TCP connection from the listen queue, and
    // the client then waits for an answer nobody sends.
    enum class Kind { PlainText, Silent };
    explicit FakeServer(Kind kind)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        // The port stays 0 from the initialisation, so the system picks a free one and getsockname
        // reads it back after bind.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("no listening socket");
        m_port = ntohs(a.sin_port);
        // Started last, when the socket is already listening and the thread can accept at once.
        if (kind == Kind::PlainText)
            m_thread = std::thread([this] { refuseTls(); });
    }
    ~FakeServer()
    {
        // Set before the shutdown, which wakes the thread from accept. The thread must be joined
        // before its std::thread is destroyed, or the program would terminate; a Silent server has
        // none to join.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        if (m_thread.joinable())
            m_thread.join();
    }
    int port() const { return m_port; }

private:
    // A server of the old kind: "N" to the request for TLS, as PostgreSQL
    // without ssl answers.
    void refuseTls()
    {
        // Clients are served one after another, and the loop ends when accept fails on the socket
        // that was shut down.
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            // PostgreSQL's request for TLS is eight bytes long, and MSG_WAITALL holds the read
            // until all have arrived, so a shorter request gets no "N".
            char request[8];
            // MSG_NOSIGNAL turns a client that has already hung up into a failed send instead of a
            // signal that would kill the test program.
            if (::recv(c, request, sizeof request, MSG_WAITALL) == sizeof request)
                (void)::send(c, "N", 1, MSG_NOSIGNAL);
            // Reads on until the client closes, so that the client can take the "N" and end the
            // connection itself.
            char rest[256];
            while (::recv(c, rest, sizeof rest, 0) > 0) {
            }
            ::close(c);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    // Atomic because the destructor writes it while the accepting thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Follows one user through the whole path: the file is issued, its permissions and address are
// checked, a session is opened with it directly, and then each program uses it.
TEST(Workstation, LogsInOverTlsWithTheServerVerifiedAndRunsTheReport)
{
    testsupport::TempDir tmp;
    const QString user = uniqueUser("A");
    const QString file = tmp.filePath(QStringLiteral("estacao/notaentrada.ini"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Called directly rather than through addUser because the output is needed below, to check
    // that it does not show the password.
    const Outcome add = tool({QStringLiteral("user"), QStringLiteral("add"), pgtest::clusterDir(), user, QStringLiteral("--empresas"),
                          QStringLiteral("1"), QStringLiteral("--out"), file});
    ASSERT_EQ(add.code, 0) << add.err.toStdString();

    // Owner-only, the authority beside it, the TCP address with verification.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner and nothing for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(QStringLiteral("estacao/autoridade.crt"))));
    const core::DeploymentSettings s = core::DeploymentSettings::load(file);
    const server::pg::Listen listen = server::pg::clusterListen(pgtest::clusterDir());
    // The port in the expected address comes from the cluster's own listen settings, so those must
    // be enabled first.
    ASSERT_TRUE(listen.enabled());
    EXPECT_TRUE(s.server.startsWith(QStringLiteral("postgresql://127.0.0.1:%1/korva?").arg(listen.port))) << s.server.toStdString();
    EXPECT_TRUE(s.server.contains(QStringLiteral("sslmode=verify-full"))) << s.server.toStdString();
    // The password went nowhere but the file.
    EXPECT_FALSE(add.out.contains(s.password) || add.err.contains(s.password));

    // The session is TLS 1.2 or later.
    server::pg::PgSession session = server::pg::connectSession(server::pg::workstationServer(s.server, file), s.user, s.password);
    // pg_stat_ssl describes every session; filtering by pg_backend_pid() leaves the row of this
    // one, and the casts give text to compare.
    const auto tls = pgtest::rows(*session.driver, QStringLiteral("SELECT ssl::text, version FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
    ASSERT_EQ(tls.size(), 1u);
    EXPECT_EQ(tls[0][0].toText(), QStringLiteral("true"));
    EXPECT_TRUE(tls[0][1].toText() == QStringLiteral("TLSv1.2") || tls[0][1].toText() == QStringLiteral("TLSv1.3")) << tls[0][1].toText().toStdString();

    // The three programs take the file as they take a folder.
    const Outcome sql = tool({QStringLiteral("sql"), file, QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS")});
    EXPECT_EQ(sql.code, 0) << sql.err.toStdString();
    // The output is a heading line and then one value per line; the single 1 is the company given
    // at creation.
    EXPECT_EQ(sql.out, QStringLiteral("CODIGO_EMPRESA\n1\n"));
    const Outcome host = run(QStringLiteral(VELDORIA_HOST), {QStringLiteral("--check"), QStringLiteral("--db"), file});
    EXPECT_EQ(host.code, 0) << host.out.toStdString() << host.err.toStdString();
    const QString pdf = tmp.filePath(QStringLiteral("notas.pdf"));
    const Outcome report = run(QStringLiteral(KORVA_NOTAS), {QStringLiteral("--db"), file, QStringLiteral("--empresa"), QStringLiteral("1"),
                                                          QStringLiteral("--inicial"), QStringLiteral("01/01/2026"), QStringLiteral("--final"),
                                                          QStringLiteral("31/01/2026"), QStringLiteral("--saida"), pdf});
    EXPECT_EQ(report.code, 0) << report.err.toStdString();
    // The size guards against a program that ends with code 0 but writes an empty or cut-off file.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST(Workstation, TwoUsersSeeOnlyTheirOwnCompanies)
{
    testsupport::TempDir tmp;
    const QString a = tmp.filePath(QStringLiteral("a.ini")), b = tmp.filePath(QStringLiteral("b.ini"));
    addUser(uniqueUser("UM"), QStringLiteral("1"), a);
    addUser(uniqueUser("DOIS"), QStringLiteral("2,3"), b);
    const QString companies = QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS ORDER BY 1");
    // ORDER BY 1 fixes the order of the rows, so the whole output can be compared as text.
    EXPECT_EQ(tool({QStringLiteral("sql"), a, companies}).out, QStringLiteral("CODIGO_EMPRESA\n1\n"));
    EXPECT_EQ(tool({QStringLiteral("sql"), b, companies}).out, QStringLiteral("CODIGO_EMPRESA\n2\n3\n"));

    // Company 2's report: its invoices for the user who has it, none for the other.
    auto report = [&](const QString& file) {
        // The output takes its name from the settings file, so a.ini writes a.json and b.ini
        // writes b.json without overwriting each other.
        return run(QStringLiteral(KORVA_NOTAS), {QStringLiteral("--db"), file, QStringLiteral("--empresa"), QStringLiteral("2"), QStringLiteral("--tipo"),
                                                 QStringLiteral("notas"), QStringLiteral("--inicial"), QStringLiteral("01/01/2026"),
                                                 QStringLiteral("--final"), QStringLiteral("31/12/2026"), QStringLiteral("--saida"),
                                                 tmp.filePath(QFileInfo(file).baseName() + QStringLiteral(".json"))});
    };
    // Both ask for company 2: b holds 2 and 3, while a holds just 1. Lacking the company is not an
    // error, so both must end with code 0.
    const Outcome mine = report(b), notMine = report(a);
    EXPECT_EQ(mine.code, 0) << mine.err.toStdString();
    EXPECT_EQ(notMine.code, 0) << notMine.err.toStdString();
    const QString count = QStringLiteral("SELECT COUNT(*) N FROM KORVA_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = 2");
    // Proves that company 2 has invoices; without them the comparison of sizes below would mean
    // nothing.
    EXPECT_NE(tool({QStringLiteral("sql"), b, count}).out, QStringLiteral("N\n0\n"));
    QFile ja(tmp.filePath(QStringLiteral("a.json"))), jb(tmp.filePath(QStringLiteral("b.json")));
    ASSERT_TRUE(ja.open(QIODevice::ReadOnly) && jb.open(QIODevice::ReadOnly));
    const QByteArray pagesA = ja.readAll(), pagesB = jb.readAll();
    // Whoever lacks the company gets the empty report's notice and no invoice of it.
    EXPECT_GT(pagesB.size(), pagesA.size());
    // Fails just when the owner's run shows the "Nenhuma" notice and its error output equals the
    // other user's.
    EXPECT_FALSE(mine.err.contains(QStringLiteral("Nenhuma")) && mine.err == notMine.err);
}

struct Refusal {
    // Selects the branch that sets up the case, and also becomes the user's tag and the suffix of
    // the test's name, so it must stay unique and made of characters GoogleTest accepts in names.
    const char* name;
    // Expected from the report program, the server tool and the host alike.
    const char* code;
    const char* words; // part of the message the user reads
};

class Refused : public ::testing::TestWithParam<Refusal> {};

// Each case starts from a new user with a freshly issued file and ends with the same three
// programs, which must all refuse it.
TEST_P(Refused, EndsWithAClearMessageAndNoReport)
{
    const Refusal c = GetParam();
    testsupport::TempDir tmp;
    const QString user = uniqueUser(c.name);
    const QString good = tmp.filePath(QStringLiteral("notaentrada.ini"));
    addUser(user, QStringLiteral("1"), good);
    const QString address = server::pg::workstationServer(core::DeploymentSettings::load(good).server, good);
    // Declared outside the branches so that the listener lives until the last program has run;
    // cases that use the real server leave it null.
    std::unique_ptr<FakeServer> fake;
    QString file = tmp.filePath(QStringLiteral("caso.ini"));
    const QString name = QString::fromLatin1(c.name);
    if (name == QLatin1String("autoridade")) {
        // An authority of the same name and form that never signed this server.
        server::pg::TlsFiles other{tmp.filePath(QStringLiteral("outra.crt")), tmp.filePath(QStringLiteral("outra.key")),
                                   tmp.filePath(QStringLiteral("s.crt")), tmp.filePath(QStringLiteral("s.key"))};
        // Makes a complete second set of certificates, of which just the authority is used: the
        // workstation will trust it while the real server still shows a certificate signed by the
        // first.
        server::pg::makeCertificates(other, {QStringLiteral("127.0.0.1")}, {});
        withServer(good, addressWith(address, [&](QUrl&, QUrlQuery& q) {
                       // addQueryItem appends, so the old value must go first or the address would
                       // carry the parameter twice.
                       q.removeAllQueryItems(QStringLiteral("sslrootcert"));
                       q.addQueryItem(QStringLiteral("sslrootcert"), other.authorityCert);
                   }), file);
    } else if (name == QLatin1String("nome")) {
        // localhost still leads to this machine, but verify-full compares the name in the address
        // with the certificate, and that is what must fail.
        withServer(good, addressWith(address, [](QUrl& u, QUrlQuery&) { u.setHost(QStringLiteral("localhost")); }), file);
    } else if (name == QLatin1String("semtls")) {
        fake = std::make_unique<FakeServer>(FakeServer::Kind::PlainText);
        // Only the port changes. The address still demands verification, so an "N" from the
        // listener must end the attempt.
        withServer(good, addressWith(address, [&](QUrl& u, QUrlQuery&) { u.setPort(fake->port()); }), file);
    } else if (name == QLatin1String("modo")) {
        // With prefer, libpq may go on without encryption, so the programs must turn the setting
        // itself down, even though this server does offer TLS.
        withServer(good, addressWith(address, [](QUrl&, QUrlQuery& q) {
                       q.removeAllQueryItems(QStringLiteral("sslmode"));
                       q.addQueryItem(QStringLiteral("sslmode"), QStringLiteral("prefer"));
                   }), file);
    } else if (name == QLatin1String("calado")) {
        fake = std::make_unique<FakeServer>(FakeServer::Kind::Silent);
        withServer(good, addressWith(address, [&](QUrl& u, QUrlQuery& q) {
                       u.setPort(fake->port());
                       q.removeAllQueryItems(QStringLiteral("connect_timeout"));
                       // Keeps the case short and fixes the figure in the expected message, "não
                       // respondeu em 2 s".
                       q.addQueryItem(QStringLiteral("connect_timeout"), QStringLiteral("2"));
                   }), file);
    } else {
        // Stops a new row that has no branch of its own from being run as the removed user.
        ASSERT_EQ(name, QStringLiteral("removido"));
        // The file stays as issued; what changes is the server, which no longer knows the user.
        file = good;
        const Outcome r = tool({QStringLiteral("user"), QStringLiteral("remove"), pgtest::clusterDir(), user});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(server::pg::defaultWorkstationFile(pgtest::clusterDir(), user)));
    }

    const QString pdf = tmp.filePath(QStringLiteral("notas.pdf"));
    const Outcome report = run(QStringLiteral(KORVA_NOTAS), {QStringLiteral("--db"), file, QStringLiteral("--saida"), pdf});
    // Exactly 1, the programs' own refusal; a crash or a timeout would give -1.
    EXPECT_EQ(report.code, 1) << report.out.toStdString() << report.err.toStdString();
    EXPECT_TRUE(report.err.contains(QLatin1String(c.code))) << report.err.toStdString();
    EXPECT_TRUE(report.err.contains(QString::fromUtf8(c.words))) << report.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    const Outcome sql = tool({QStringLiteral("sql"), file, QStringLiteral("SELECT 1 X FROM DUAL")});
    EXPECT_EQ(sql.code, 1) << sql.out.toStdString();
    EXPECT_TRUE(sql.err.contains(QLatin1String(c.code))) << sql.err.toStdString();
    const Outcome host = run(QStringLiteral(VELDORIA_HOST), {QStringLiteral("--check"), QStringLiteral("--db"), file});
    EXPECT_NE(host.code, 0);
    // The code may come on either output of the host, and its exit code just has to differ from 0.
    EXPECT_TRUE(host.out.contains(QLatin1String(c.code)) || host.err.contains(QLatin1String(c.code))) << host.out.toStdString() << host.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Network, Refused,
    ::testing::Values(Refusal{"autoridade", "ORA-29024", "não é assinado pela autoridade"},
                      Refusal{"nome", "ORA-29003", "não para \"localhost\""},
                      Refusal{"semtls", "ORA-28860", "não oferece conexão cifrada"},
                      Refusal{"modo", "ORA-28860", "sslmode=prefer"},
                      Refusal{"calado", "ORA-12170", "não respondeu em 2 s"},
                      Refusal{"removido", "ORA-01017", "pode ter sido removido"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Both files belong to one user. The renewed one must log in and the old one must be refused,
// which shows that the password was replaced and not added to.
TEST(Workstation, ANewPasswordRetiresTheOldFile)
{
    testsupport::TempDir tmp;
    const QString user = uniqueUser("SENHA");
    const QString file = tmp.filePath(QStringLiteral("velho.ini")), renewed = tmp.filePath(QStringLiteral("novo.ini"));
    addUser(user, QStringLiteral("1"), file);
    const Outcome r = tool({QStringLiteral("user"), QStringLiteral("password"), pgtest::clusterDir(), user, QStringLiteral("--out"), renewed});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString select = QStringLiteral("SELECT 1 X FROM DUAL");
    EXPECT_EQ(tool({QStringLiteral("sql"), renewed, select}).code, 0);
    const Outcome old = tool({QStringLiteral("sql"), file, select});
    EXPECT_EQ(old.code, 1);
    EXPECT_TRUE(old.err.contains(QStringLiteral("ORA-01017"))) << old.err.toStdString();

    const Outcome list = tool({QStringLiteral("user"), QStringLiteral("list"), pgtest::clusterDir()});
    EXPECT_EQ(list.code, 0);
    // The tabs on both sides pin the companies column to exactly 1: a user listed with "1,2" would
    // not match.
    EXPECT_TRUE(list.out.contains(user + QStringLiteral("\t1\t"))) << list.out.toStdString();
}

} // namespace
