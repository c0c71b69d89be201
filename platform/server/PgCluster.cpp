/*
 * Creates, starts, stops and inspects a PostgreSQL server kept inside one folder, by running
 * initdb and pg_ctl as child processes. initCluster lays down the folders, certificates and
 * configuration; startCluster writes the socket's place and brings the server up; stopCluster
 * takes it down. The programs go through runProgramStatus, which switches to the postgres user
 * when the caller is root. The port and addresses chosen at creation are kept in rede.ini and read
 * back by clusterListen, so that the socket's name and the URI agree with the server's settings. A
 * list under a mutex records the data folders this process started.
 */
#include "platform/server/PgCluster.h"

#include "platform/core/Errors.h"
#include "platform/server/PgTls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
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

// When switchUser is false, uid and gid stay 0 and mean nothing, so switchUser must be looked at
// before they are used; ownerCanPass leaves that to its caller.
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
    // The entry lies in storage that a later call may overwrite, so the ids are copied out. The
    // lookup is made in the parent because getpwnam may not be called between fork and exec.
    const passwd* pw = ::getpwnam(clusterOwner);
    if (!pw)
        throw core::Error(QStringLiteral("O PostgreSQL não roda como root, e não há o usuário \"%1\" do sistema para rodá-lo "
                                         "(instale o pacote postgresql-15).").arg(QString::fromLatin1(clusterOwner)));
    o.switchUser = true;
    o.uid = pw->pw_uid;
    o.gid = pw->pw_gid;
    return o;
}

// Does nothing for a caller that is not root, since the server's programs then run as that same
// user. What root writes must pass through here before those programs need it.
void giveTo(const Owner& o, const QString& path)
{
    if (o.switchUser && ::chown(QFile::encodeName(path).constData(), o.uid, o.gid) != 0)
        throw core::Error(QStringLiteral("Não foi possível passar %1 ao usuário postgres.").arg(path));
}

// exitCode is the program's own code, or -1 when it did not end normally. 126 can also mean that
// the switch to postgres failed before the program began.
struct ProgramResult {
    int exitCode = 0;
    QString output;
};

// Runs a server program, as the cluster's owner when root; raises when it
// cannot run or does not end in time.
ProgramResult runProgramStatus(const QString& program, const QStringList& args, int timeoutMs)
{
    const Owner o = owner();
    QProcess p;
    p.setProgram(QDir(binDir()).filePath(program));
    p.setArguments(args);
    // Errors written to stderr land in the same output, which runProgram puts in its message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The postgres user may have no access to the caller's current folder.
    p.setWorkingDirectory(QStringLiteral("/"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("PGPASSWORD"));
    p.setProcessEnvironment(env);
    if (o.switchUser) {
        // Groups go first and the user last: after setuid the process has lost the right to change
        // its groups. setgroups drops root's extra groups, which would otherwise stay with the
        // child. A failed step ends the child instead of running the program as root.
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
    ProgramResult r;
    r.output = QString::fromLocal8Bit(p.readAll()).trimmed();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// The same, raising with its output on failure.
QString runProgram(const QString& program, const QStringList& args, int timeoutMs = 120000)
{
    const ProgramResult r = runProgramStatus(program, args, timeoutMs);
    if (r.exitCode != 0)
        throw core::Error(QStringLiteral("%1 falhou: %2").arg(program, r.output));
    return r.output;
}

// Whether the unprivileged owner may pass through path (search permission
// for the owner, the group or others, as it applies to that user).
bool ownerCanPass(const Owner& o, const QString& path)
{
    struct stat st {};
    // A path that cannot be examined counts as closed.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // As in the kernel, the first class that fits decides: owner, then group, then others. A
    // folder of root and group postgres with mode 0705 is closed to postgres, because its group
    // bits are 0 although others may pass.
    if (st.st_uid == o.uid)
        return st.st_mode & S_IXUSR;
    if (st.st_gid == o.gid)
        return st.st_mode & S_IXGRP;
    return st.st_mode & S_IXOTH;
}

// The real path when it exists: the server's programs run as another user,
// who may not pass through a link the caller took.
QString absolute(const QString& dir)
{
    const QFileInfo info(dir);
    // canonicalFilePath is empty for a path that does not exist, and the plain absolute path is
    // then returned with its links unresolved. The same dir can therefore give another answer once
    // it has been created.
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

QString networkFile(const QString& dir)
{
    return QDir(absolute(dir)).filePath(QStringLiteral("rede.ini"));
}

QString tlsDir(const QString& dir)
{
    return QDir(absolute(dir)).filePath(QStringLiteral("tls"));
}

// An IP address in its usual written form, or empty when text is none.
QString ipAddress(const QString& text)
{
    // Parsing and printing again gives each address one spelling, so that parseListen can compare
    // addresses as text: 0:0:0:0:0:0:0:1 comes out as ::1. Text that neither family accepts, empty
    // text included, gives an empty string.
    const QByteArray in = text.toLatin1();
    unsigned char bytes[16];
    char out[INET6_ADDRSTRLEN];
    if (::inet_pton(AF_INET, in.constData(), bytes) == 1 && ::inet_ntop(AF_INET, bytes, out, sizeof out))
        return QString::fromLatin1(out);
    if (::inet_pton(AF_INET6, in.constData(), bytes) == 1 && ::inet_ntop(AF_INET6, bytes, out, sizeof out))
        return QString::fromLatin1(out);
    return QString();
}

// The socket's file name carries the port the server listens on.
int socketPort(const QString& dir)
{
    // A server without TCP still has a port, PostgreSQL's default 5432, because the socket's name
    // needs one.
    const Listen l = clusterListen(dir);
    return l.enabled() ? l.port : 5432;
}

// An existing file is emptied and refilled, so it keeps its owner; a new one belongs to the caller
// until giveTo.
void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw core::Error(QStringLiteral("Não foi possível gravar %1.").arg(path));
    f.close();
    f.setPermissions(permissions);
}

// A quote inside a quoted setting is doubled: /srv/d'or/run becomes '/srv/d''or/run'.
QString confQuoted(const QString& value)
{
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The socket's place is written afresh at each start: the folder may have
// been renamed since (a create builds it aside).
void writeSocketSettings(const QString& dir)
{
    // The real path: the server's user may not pass through a link the caller took.
    const QString socket = QFileInfo(socketDir(dir)).canonicalFilePath();
    // The limit counts bytes and the ending zero, so the encoded name is measured. On Linux
    // sun_path holds 108: with port 5432 the suffix /.s.PGSQL.5432 takes 14 and the zero 1, which
    // leaves 93 for the folder.
    const QByteArray socketFile = QFile::encodeName(socket + QStringLiteral("/.s.PGSQL.%1").arg(socketPort(dir)));
    if (socketFile.size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        throw core::Error(QStringLiteral("O caminho %1 é longo demais para o soquete do PostgreSQL (até %2 caracteres); "
                                         "use uma pasta de caminho mais curto.").arg(socket, QString::number(sizeof(sockaddr_un::sun_path) - 15)));
    const Owner o = owner();
    // Read by the server through an include line that initCluster adds to postgresql.conf.
    const QString path = QDir(dataDir(dir)).filePath(QStringLiteral("korva_socket.conf"));
    writeFile(path, (QStringLiteral("unix_socket_directories = %1\n").arg(confQuoted(socket))).toUtf8(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    giveTo(o, path);
}

// The TCP side of a cluster: its addresses and port (DIR/rede.ini, read by
// the tools; korva_rede.conf, read by the server) and its certificates: the
// authority's in DIR/tls, the server's own in the data folder.
void listenOnTls(const QString& dir, const QString& data, const Listen& listen, const Owner& o)
{
    const QString tls = tlsDir(dir);
    if (!QDir().mkpath(tls))
        throw core::Error(QStringLiteral("Não foi possível criar %1.").arg(tls));
    QFile::setPermissions(tls, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                   | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    TlsFiles files;
    files.authorityCert = QDir(tls).filePath(QString::fromLatin1(authorityFileName));
    files.authorityKey = QDir(tls).filePath(QStringLiteral("autoridade.key"));
    files.serverCert = QDir(data).filePath(QStringLiteral("servidor.crt"));
    files.serverKey = QDir(data).filePath(QStringLiteral("servidor.key"));
    makeCertificates(files, listen.addresses.filter(QRegularExpression(QStringLiteral("^(?!0\\.0\\.0\\.0$|::$)"))), listen.hostNames);
    // Just the server's own pair goes to postgres; the authority's files are not handed over, as
    // the server does not need the key that signs.
    giveTo(o, files.serverCert);
    giveTo(o, files.serverKey);

    // The server takes relative certificate names from its data folder, so they still hold after
    // the deployment folder is renamed.
    const QString conf = QStringLiteral("listen_addresses = %1\nport = %2\nssl = on\nssl_cert_file = 'servidor.crt'\n"
                                        "ssl_key_file = 'servidor.key'\nssl_min_protocol_version = 'TLSv1.2'\n"
                                        "ssl_prefer_server_ciphers = on\n")
                             .arg(confQuoted(listen.addresses.join(QLatin1Char(',')))).arg(listen.port);
    const QString confPath = QDir(data).filePath(QStringLiteral("korva_rede.conf"));
    writeFile(confPath, conf.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    giveTo(o, confPath);

    // The form clusterListen reads: one key=value a line, with listen and host_name repeated as
    // needed. Written last, so that a failure above does not leave a new file saying the cluster
    // listens.
    QString network = QStringLiteral("# Onde o servidor atende por TCP (TLS); lido pelo korva-server.\nport=%1\n").arg(listen.port);
    for (const QString& a : listen.addresses)
        network += QStringLiteral("listen=%1\n").arg(a);
    for (const QString& n : listen.hostNames)
        network += QStringLiteral("host_name=%1\n").arg(n);
    writeFile(networkFile(dir), network.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// Guards started. It is held while the list changes and not while pg_ctl runs.
std::mutex startedLock;
std::vector<QString> started; // data folders this process started

} // namespace

QString binDir()
{
    // An empty KORVA_PG_BIN counts as unset.
    const QString fromEnv = qEnvironmentVariable("KORVA_PG_BIN");
    return fromEnv.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : fromEnv;
}

QString Listen::publicHost() const
{
    // value(0) gives an empty string when there are no addresses either, where first() would need
    // an element.
    return hostNames.isEmpty() ? addresses.value(0) : hostNames.first();
}

// Without values the result has port 0 and is disabled, even when host names are given.
Listen parseListen(const QStringList& values, const QStringList& hostNames)
{
    Listen l;
    static const QRegularExpression form(QStringLiteral("^(?:\\[([0-9A-Fa-f:.]+)\\]|([0-9.]+)):(\\d{1,5})$"));
    // At most 253 characters, in labels of 1 to 63 (1 + 61 + 1) that neither begin nor end with a
    // hyphen.
    static const QRegularExpression dnsName(QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    bool wildcard = false;
    for (const QString& v : values) {
        const auto m = form.match(v.trimmed());
        const QString address = m.hasMatch() ? (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)) : QString();
        const QString parsed = ipAddress(address);
        if (!m.hasMatch() || parsed.isEmpty())
            throw core::Error(QStringLiteral("--listen espera ENDEREÇO:PORTA (um endereço IP; IPv6 entre colchetes), não \"%1\".").arg(v));
        const int port = m.captured(3).toInt();
        // Five digits reach 99999, so the pattern alone does not keep the port in range.
        if (port < 1 || port > 65535)
            throw core::Error(QStringLiteral("Porta inválida em --listen %1 (de 1 a 65535).").arg(v));
        // Port 0 means none read yet, which works because 0 has just been refused as a value.
        if (l.port && l.port != port)
            throw core::Error(QStringLiteral("O servidor atende numa só porta: --listen com as portas %1 e %2.").arg(l.port).arg(port));
        l.port = port;
        if (parsed == QLatin1String("0.0.0.0") || parsed == QLatin1String("::"))
            wildcard = true;
        if (!l.addresses.contains(parsed))
            l.addresses << parsed;
    }
    for (const QString& n : hostNames) {
        if (!dnsName.match(n).hasMatch())
            throw core::Error(QStringLiteral("--host-name espera um nome DNS (letras, dígitos, hífen e pontos), não \"%1\".").arg(n));
        l.hostNames << n.toLower();
    }
    // The wildcard is left out of the certificate, so a host name has to stand for the server
    // there.
    if (wildcard && l.hostNames.isEmpty())
        throw core::Error(QStringLiteral("Um servidor que atende em todos os endereços precisa de --host-name NOME, o nome que as estações usam."));
    return l;
}

Listen clusterListen(const QString& dir)
{
    Listen l;
    QFile f(networkFile(dir));
    // A missing or unreadable file is no error: the default Listen means a cluster without TCP.
    if (!f.open(QIODevice::ReadOnly))
        return l;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq < 0 || line.startsWith(QLatin1Char('#')))
            continue;
        // The cut is at the first =, and unknown keys are ignored. Values are not checked again; a
        // port that is no number becomes 0, which reads as disabled.
        const QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("port"))
            l.port = value.toInt();
        else if (key == QLatin1String("listen"))
            l.addresses << value;
        else if (key == QLatin1String("host_name"))
            l.hostNames << value;
    }
    return l;
}

QString authorityCertificate(const QString& dir)
{
    return QDir(tlsDir(dir)).filePath(QString::fromLatin1(authorityFileName));
}

QString dataDir(const QString& dir)
{
    return QDir(absolute(dir)).filePath(QStringLiteral("pgdata"));
}

QString socketDir(const QString& dir)
{
    return QDir(absolute(dir)).filePath(QStringLiteral("run"));
}

bool isCluster(const QString& dir)
{
    // The data folder is open to its owner alone, so another user cannot see PG_VERSION inside it.
    // For that caller the two folders side by side are enough.
    return QFileInfo(QDir(dataDir(dir)).filePath(QStringLiteral("PG_VERSION"))).exists()
        || (QFileInfo(dataDir(dir)).isDir() && QFileInfo(socketDir(dir)).isDir());
}

QString clusterUri(const QString& dir)
{
    return clusterUri(dir, socketPort(dir));
}

QString clusterUri(const QString& dir, int port)
{
    // Percent-encoding keeps the path's characters from ending the parameter: /srv/k/run becomes
    // host=%2Fsrv%2Fk%2Frun. libpq takes a host that begins with a slash as the socket's folder.
    const QString socket = QFileInfo(socketDir(dir)).absoluteFilePath();
    QString uri = QStringLiteral("postgresql:///korva?host=") + QString::fromLatin1(QUrl::toPercentEncoding(socket));
    if (port != 5432)
        uri += QStringLiteral("&port=%1").arg(port);
    return uri;
}

void initCluster(const QString& dir, const QString& adminUser, const QString& adminPassword, const Listen& listen)
{
    const Owner o = owner();
    // Made before anything else, because canonicalFilePath and dataDir resolve links just for a
    // folder that exists.
    QDir().mkpath(dir);
    if (o.switchUser) {
        // postgres must reach the folder to work in it, without reading it.
        QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ExeOther | QFileDevice::ExeGroup);
        // postgres needs search permission on the folder and on those above it. Checking first
        // lets the message name the one that blocks, instead of leaving initdb to fail.
        for (QDir up(QFileInfo(dir).canonicalFilePath()); !up.isRoot(); up.cdUp()) {
            if (!ownerCanPass(o, up.absolutePath()))
                throw core::Error(QStringLiteral("O usuário postgres não pode chegar a %1: a pasta %2 não o deixa passar "
                                                 "(use uma pasta que ele alcance, por exemplo sob %3).")
                                      .arg(dir, up.absolutePath(), QDir::tempPath()));
        }
    }
    const QString data = dataDir(dir);
    const QString socket = socketDir(dir);
    if (!QDir().mkpath(data) || !QDir().mkpath(socket))
        throw core::Error(QStringLiteral("Não foi possível criar as pastas do servidor em %1.").arg(dir));
    // PostgreSQL refuses to start on a data folder that is open to all users.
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
        // The password file must go on this path too, before the error travels on.
        QFile::remove(pwfile);
        throw;
    }
    QFile::remove(pwfile);

    // Unix socket only; passwords always; no statement text in the log (the
    // statement that enables the role carries its password). A year's report
    // groups and sorts some 200,000 wide rows: 64 MB a step keeps that in memory.
    const QString conf = QDir(data).filePath(QStringLiteral("postgresql.conf"));
    // Appended because the last value of a setting wins over what initdb wrote. The includes come
    // at the end so that korva_rede.conf can replace the empty listen_addresses; without TCP that
    // file does not exist, which include_if_exists accepts.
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
            "include_if_exists = 'korva_socket.conf'\n"
            "include_if_exists = 'korva_rede.conf'\n");
    f.close();
    // This text replaces the rules initdb wrote. A connection that matches no line is refused, so
    // TCP without TLS gets nowhere, and TCP with TLS reaches the korva database alone.
    QByteArray hbaText = "# Local socket, and TCP over TLS only; every user by password (SCRAM).\nlocal all all scram-sha-256\n";
    if (listen.enabled()) {
        hbaText += "hostssl korva all all scram-sha-256\n";
        listenOnTls(dir, data, listen, o);
    }
    const QString hba = QDir(data).filePath(QStringLiteral("pg_hba.conf"));
    writeFile(hba, hbaText, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    giveTo(o, hba);
}

bool clusterRunning(const QString& dir)
{
    if (!QFileInfo(dataDir(dir)).isDir())
        throw core::Error(QStringLiteral("%1 não contém um servidor PostgreSQL criado pelo korva-server.").arg(absolute(dir)));
    // pg_ctl status: 0 runs, 3 does not; anything else says nothing either way.
    const ProgramResult r = runProgramStatus(QStringLiteral("pg_ctl"), {QStringLiteral("status"), QStringLiteral("-D"), dataDir(dir)}, 20000);
    if (r.exitCode == 0)
        return true;
    if (r.exitCode == 3)
        return false;
    throw core::Error(QStringLiteral("Não foi possível saber se o servidor de %1 está em execução: %2").arg(absolute(dir), r.output));
}

void startCluster(const QString& dir)
{
    if (!isCluster(dir))
        throw core::Error(QStringLiteral("%1 não contém um servidor PostgreSQL criado pelo korva-server.").arg(absolute(dir)));
    // Returning here also keeps a server that was already running out of started, so
    // stopClustersStartedHere leaves it alone.
    if (clusterRunning(dir))
        return;
    writeSocketSettings(dir);
    const QString log = QDir(dataDir(dir)).filePath(QStringLiteral("servidor.log"));
    {
        const std::lock_guard<std::mutex> lock(startedLock);
        // Recorded before pg_ctl runs, so that a stop on a signal during the start still finds the
        // server. A failed start leaves its entry behind.
        started.push_back(QFileInfo(dataDir(dir)).absoluteFilePath());
    }
    // pg_ctl gives up after 120 seconds, before the 150 allowed to the process, so its own message
    // is the one reported.
    runProgram(QStringLiteral("pg_ctl"), {QStringLiteral("start"), QStringLiteral("-D"), dataDir(dir), QStringLiteral("-l"), log,
                                          QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("120")},
               150000);
}

void stopClustersStartedHere()
{
    std::vector<QString> running;
    {
        // The swap empties the list at once: pg_ctl then runs without the lock, and a second call
        // finds nothing to do.
        const std::lock_guard<std::mutex> lock(startedLock);
        running.swap(started);
    }
    for (const QString& data : running) {
        // One server that cannot be stopped must not keep the others from being stopped.
        try {
            // immediate skips the shutdown checkpoint, and the server recovers from its log at the
            // next start.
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
        throw core::Error(QStringLiteral("%1 não contém um servidor PostgreSQL criado pelo korva-server.").arg(absolute(dir)));
    {
        const std::lock_guard<std::mutex> lock(startedLock);
        // The text must be built as in startCluster for the comparison to match. The entry goes
        // even when the server turns out not to run.
        const QString data = QFileInfo(dataDir(dir)).absoluteFilePath();
        started.erase(std::remove(started.begin(), started.end(), data), started.end());
    }
    if (!clusterRunning(dir))
        return;
    runProgram(QStringLiteral("pg_ctl"), {QStringLiteral("stop"), QStringLiteral("-D"), dataDir(dir), QStringLiteral("-m"),
                                          QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("120")},
               150000);
    if (clusterRunning(dir))
        throw core::Error(QStringLiteral("O servidor de %1 continua em execução depois de pg_ctl stop.").arg(absolute(dir)));
}

} // namespace server::pg
