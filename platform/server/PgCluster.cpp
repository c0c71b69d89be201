#include "platform/server/PgCluster.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <mutex>
#include <vector>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace server::pg {

namespace {

constexpr const char* clusterOwner = "postgres";

struct Owner {
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Root hands the cluster to the unprivileged postgres user.
Owner owner()
{
    Owner o;
    if (::geteuid() != 0)
        return o;
    const passwd* pw = ::getpwnam(clusterOwner);
    if (!pw)
        throw core::Error(QStringLiteral("O PostgreSQL não roda como root, e não há o usuário \"%1\" do sistema para rodá-lo "
                                         "(instale o pacote postgresql-15).").arg(QString::fromLatin1(clusterOwner)));
    o.switchUser = true;
    o.uid = pw->pw_uid;
    o.gid = pw->pw_gid;
    return o;
}

void giveTo(const Owner& o, const QString& path)
{
    if (o.switchUser && ::chown(QFile::encodeName(path).constData(), o.uid, o.gid) != 0)
        throw core::Error(QStringLiteral("Não foi possível passar %1 ao usuário postgres.").arg(path));
}

// Runs a server program, as the cluster's owner when root; raises with its output on failure.
QString runProgram(const QString& program, const QStringList& args, int timeoutMs = 120000)
{
    const Owner o = owner();
    QProcess p;
    p.setProgram(QDir(binDir()).filePath(program));
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(QStringLiteral("/"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("PGPASSWORD"));
    p.setProcessEnvironment(env);
    if (o.switchUser) {
        p.setChildProcessModifier([o] {
            // Only async-signal-safe calls here: between fork and exec.
            if (::setgroups(0, nullptr) != 0 || ::setgid(o.gid) != 0 || ::setuid(o.uid) != 0)
                ::_exit(126);
        });
    }
    p.start();
    if (!p.waitForStarted(10000))
        throw core::Error(QStringLiteral("Não foi possível executar %1 (%2).").arg(program, p.errorString()));
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        throw core::Error(QStringLiteral("%1 não terminou a tempo.").arg(program));
    }
    const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw core::Error(QStringLiteral("%1 falhou: %2").arg(program, output));
    return output;
}

void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw core::Error(QStringLiteral("Não foi possível gravar %1.").arg(path));
    f.close();
    f.setPermissions(permissions);
}

QString confQuoted(const QString& value)
{
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The socket's place is written afresh at each start: the folder may have
// been renamed since (a create builds it aside).
void writeSocketSettings(const QString& dir)
{
    const QString socket = QFileInfo(socketDir(dir)).absoluteFilePath();
    const QByteArray socketFile = QFile::encodeName(socket + QStringLiteral("/.s.PGSQL.5432"));
    if (socketFile.size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        throw core::Error(QStringLiteral("O caminho %1 é longo demais para o soquete do PostgreSQL (até %2 caracteres); "
                                         "use uma pasta de caminho mais curto.").arg(socket, QString::number(sizeof(sockaddr_un::sun_path) - 15)));
    const Owner o = owner();
    const QString path = QDir(dataDir(dir)).filePath(QStringLiteral("korva_socket.conf"));
    writeFile(path, (QStringLiteral("unix_socket_directories = %1\n").arg(confQuoted(socket))).toUtf8(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    giveTo(o, path);
}

std::mutex startedLock;
std::vector<QString> started; // data folders this process started

} // namespace

QString binDir()
{
    const QString fromEnv = qEnvironmentVariable("KORVA_PG_BIN");
    return fromEnv.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : fromEnv;
}

QString dataDir(const QString& dir)
{
    return QDir(dir).filePath(QStringLiteral("pgdata"));
}

QString socketDir(const QString& dir)
{
    return QDir(dir).filePath(QStringLiteral("run"));
}

bool isCluster(const QString& dir)
{
    return QFileInfo(QDir(dataDir(dir)).filePath(QStringLiteral("PG_VERSION"))).exists()
        || (QFileInfo(dataDir(dir)).isDir() && QFileInfo(socketDir(dir)).isDir());
}

QString clusterUri(const QString& dir)
{
    const QString socket = QFileInfo(socketDir(dir)).absoluteFilePath();
    return QStringLiteral("postgresql:///korva?host=") + QString::fromLatin1(QUrl::toPercentEncoding(socket));
}

void initCluster(const QString& dir, const QString& adminUser, const QString& adminPassword)
{
    const Owner o = owner();
    QDir().mkpath(dir);
    if (o.switchUser) {
        // postgres must reach the folder to work in it, without reading it.
        QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ExeOther | QFileDevice::ExeGroup);
        for (QDir up(QFileInfo(dir).absoluteFilePath()); !up.isRoot(); up.cdUp()) {
            QFileInfo info(up.absolutePath());
            if (!(info.permissions() & QFileDevice::ExeOther))
                throw core::Error(QStringLiteral("O usuário postgres não pode chegar a %1: a pasta %2 não deixa "
                                                 "outros usuários passarem (chmod o+x).").arg(dir, info.absoluteFilePath()));
        }
    }
    const QString data = dataDir(dir);
    const QString socket = socketDir(dir);
    if (!QDir().mkpath(data) || !QDir().mkpath(socket))
        throw core::Error(QStringLiteral("Não foi possível criar as pastas do servidor em %1.").arg(dir));
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(socket, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    giveTo(o, data);
    giveTo(o, socket);

    // The superuser's password reaches initdb in a file only its owner reads, removed at once.
    const QString pwfile = QDir(dir).filePath(QStringLiteral(".initdb-senha"));
    QByteArray pw = adminPassword.toUtf8() + '\n';
    writeFile(pwfile, pw, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    pw.fill('\0');
    giveTo(o, pwfile);
    try {
        runProgram(QStringLiteral("initdb"),
                   {QStringLiteral("-D"), data, QStringLiteral("-U"), adminUser, QStringLiteral("--pwfile=") + pwfile,
                    QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--encoding=UTF8"), QStringLiteral("--lc-collate=C"),
                    QStringLiteral("--lc-ctype=C.UTF-8"), QStringLiteral("--lc-messages=C"), QStringLiteral("--no-instructions")});
    } catch (...) {
        QFile::remove(pwfile);
        throw;
    }
    QFile::remove(pwfile);

    // Unix socket only; passwords always; no statement text in the log (the
    // statement that enables the role carries its password). A year's report
    // groups and sorts some 200,000 wide rows: 64 MB a step keeps that in memory.
    const QString conf = QDir(data).filePath(QStringLiteral("postgresql.conf"));
    QFile f(conf);
    if (!f.open(QIODevice::Append))
        throw core::Error(QStringLiteral("Não foi possível gravar %1.").arg(conf));
    f.write("\n# korva-server\n"
            "listen_addresses = ''\n"
            "unix_socket_permissions = 0700\n"
            "password_encryption = 'scram-sha-256'\n"
            "log_min_error_statement = panic\n"
            "log_statement = 'none'\n"
            "log_min_duration_statement = -1\n"
            "jit = off\n"
            "work_mem = '64MB'\n"
            "include_if_exists = 'korva_socket.conf'\n");
    f.close();
    const QString hba = QDir(data).filePath(QStringLiteral("pg_hba.conf"));
    writeFile(hba, "# Local socket only, every user by password.\nlocal all all scram-sha-256\n",
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    giveTo(o, hba);
}

bool clusterRunning(const QString& dir)
{
    if (!QFileInfo::exists(QDir(dataDir(dir)).filePath(QStringLiteral("postmaster.pid"))))
        return false;
    try {
        runProgram(QStringLiteral("pg_ctl"), {QStringLiteral("status"), QStringLiteral("-D"), dataDir(dir)}, 20000);
        return true;
    } catch (const core::Error&) {
        return false;
    }
}

void startCluster(const QString& dir)
{
    if (!isCluster(dir))
        throw core::Error(QStringLiteral("%1 não contém um servidor PostgreSQL criado pelo korva-server.").arg(dir));
    if (clusterRunning(dir))
        return;
    writeSocketSettings(dir);
    const QString log = QDir(dataDir(dir)).filePath(QStringLiteral("servidor.log"));
    {
        const std::lock_guard<std::mutex> lock(startedLock);
        started.push_back(QFileInfo(dataDir(dir)).absoluteFilePath());
    }
    runProgram(QStringLiteral("pg_ctl"), {QStringLiteral("start"), QStringLiteral("-D"), dataDir(dir), QStringLiteral("-l"), log,
                                          QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("120")},
               150000);
}

void stopClustersStartedHere()
{
    std::vector<QString> running;
    {
        const std::lock_guard<std::mutex> lock(startedLock);
        running.swap(started);
    }
    for (const QString& data : running) {
        try {
            runProgram(QStringLiteral("pg_ctl"), {QStringLiteral("stop"), QStringLiteral("-D"), data, QStringLiteral("-m"),
                                                  QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30")},
                       40000);
        } catch (const core::Error&) {
        }
    }
}

void stopCluster(const QString& dir)
{
    if (!isCluster(dir))
        throw core::Error(QStringLiteral("%1 não contém um servidor PostgreSQL criado pelo korva-server.").arg(dir));
    {
        const std::lock_guard<std::mutex> lock(startedLock);
        const QString data = QFileInfo(dataDir(dir)).absoluteFilePath();
        started.erase(std::remove(started.begin(), started.end(), data), started.end());
    }
    if (!clusterRunning(dir))
        return;
    runProgram(QStringLiteral("pg_ctl"), {QStringLiteral("stop"), QStringLiteral("-D"), dataDir(dir), QStringLiteral("-m"),
                                          QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("120")},
               150000);
}

} // namespace server::pg
