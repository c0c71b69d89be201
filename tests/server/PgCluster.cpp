/*
 * Runs a private PostgreSQL server for tests in a temporary folder. The constructor creates the
 * cluster, starts it and loads runtime.sql, so a finished object is ready for use; the destructor
 * stops the server. Command-line tools go through run and SQL goes through exec, and both turn
 * failure into core::Error.
 */
#include "PgCluster.h"

#include "platform/core/Errors.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace servertest {

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

} // namespace

PgCluster::PgCluster() : m_dir(QStringLiteral("/tmp/korva-pg-XXXXXX"))
{
    if (!m_dir.isValid())
        throw core::Error(QStringLiteral("no temporary folder for the PostgreSQL cluster"));
    m_data = m_dir.path() + QStringLiteral("/data");
    // PostgreSQL refuses to run as root: the folder goes to its own user.
    if (geteuid() == 0) {
        // The folder must change owner before initdb runs, since run switches to the postgres user
        // and that user has to create the data folder inside it.
        const passwd* pw = getpwnam("postgres");
        if (!pw)
            throw core::Error(QStringLiteral("running as root, but there is no \"postgres\" user to run the server"));
        if (chown(m_dir.path().toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) != 0)
            throw core::Error(QStringLiteral("cannot hand %1 to the postgres user").arg(m_dir.path()));
    }
    run({kBin + QStringLiteral("initdb"), QStringLiteral("-D"), m_data, QStringLiteral("-A"), QStringLiteral("trust"),
         QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-E"), QStringLiteral("UTF8")});
    // The empty listen_addresses leaves only the Unix socket in the temporary folder, so no TCP
    // port is taken. With -w, pg_ctl returns once the server is ready, which the connect below
    // relies on.
    run({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-w"), QStringLiteral("-l"),
         m_dir.path() + QStringLiteral("/log"), QStringLiteral("-o"),
         QStringLiteral("-k %1 -c listen_addresses= -c fsync=off").arg(m_dir.path()), QStringLiteral("start")});
    m_started = true;
    QFile runtime(QStringLiteral(KORVA_SOURCE_DIR "/platform/server/postgres/runtime.sql"));
    if (!runtime.open(QIODevice::ReadOnly))
        throw core::Error(QStringLiteral("cannot read %1").arg(runtime.fileName()));
    pg_conn* c = connect();
    try {
        exec(c, QString::fromUtf8(runtime.readAll()));
    } catch (...) {
        // The connection is a raw pointer, so it has to be closed by hand before the error travels
        // on.
        PQfinish(c);
        throw;
    }
    PQfinish(c);
}

PgCluster::~PgCluster()
{
    if (m_started) {
        try {
            // Immediate mode skips the orderly shutdown, as the data is not kept. Errors are
            // swallowed because an exception leaving a destructor would end the program.
            run({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"),
                 QStringLiteral("-w"), QStringLiteral("stop")});
        } catch (...) {
        }
    }
}

void PgCluster::run(const QStringList& command) const
{
    QProcess p;
    QStringList args = command;
    QString program = args.takeFirst();
    // The prepends run backwards and build "runuser -u postgres -- program args"; the "--" keeps
    // runuser from reading the program's own options.
    if (geteuid() == 0) {
        args.prepend(program);
        args.prepend(QStringLiteral("--"));
        args.prepend(QStringLiteral("postgres"));
        args.prepend(QStringLiteral("-u"));
        program = QStringLiteral("/usr/sbin/runuser");
    }
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits at most two minutes. The error carries stdout and stderr together, because the
    // channels are merged.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw core::Error(QStringLiteral("%1 failed: %2").arg(command.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll())));
}

// The caller owns the returned connection and must close it with PQfinish.
pg_conn* PgCluster::connect() const
{
    const QByteArray info = QStringLiteral("host=%1 user=postgres dbname=postgres").arg(m_dir.path()).toUtf8();
    pg_conn* c = PQconnectdb(info.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        // The text is copied first, since PQfinish frees the buffer it lives in.
        const QString message = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        throw core::Error(QStringLiteral("cannot connect to the PostgreSQL cluster: ") + message);
    }
    return c;
}

// PQexec accepts several statements in one string, which lets the whole of runtime.sql go in one
// call; it stops at the first error. Status and message are read before PQclear frees the result.
void PgCluster::exec(pg_conn* conn, const QString& sql)
{
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    const QString message = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw core::Error(message);
}

} // namespace servertest
