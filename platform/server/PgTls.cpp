/*
 * Makes a server's TLS keys and certificates by running the openssl program: first a self-signed
 * authority, then a server key with its signing request, then the server certificate signed by
 * that authority. Each run reads files that earlier ones wrote, so the order is fixed. The keys
 * and certificates go to the paths the caller gives, while the request and the extensions text
 * stay in a temporary folder. A failed step throws core::Error and leaves the files already
 * written at the caller's paths.
 */
#include "platform/server/PgTls.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace server::pg {

namespace {

QString opensslProgram()
{
    // With folders given, Qt searches only these and not PATH.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("openssl"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    if (found.isEmpty())
        throw core::Error(QStringLiteral("O programa openssl não foi encontrado (instale o pacote openssl)."));
    return found;
}

// Blocks until the program ends. The arguments reach it without a shell, so spaces and slashes in
// a subject need no quoting.
void openssl(const QStringList& args)
{
    QProcess p;
    p.setProgram(opensslProgram());
    p.setArguments(args);
    // openssl reports errors on stderr; merging the channels puts them in the readAll() of the
    // exception below.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Keys are owner-only from the moment they are written.
    p.setChildProcessModifier([] { ::umask(077); });
    p.start();
    // A program that cannot be started also ends here. The wait after kill() lets the process end
    // before p is destroyed.
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        throw core::Error(QStringLiteral("O openssl não terminou a tempo."));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw core::Error(QStringLiteral("O openssl falhou: %1").arg(QString::fromLocal8Bit(p.readAll()).trimmed()));
}

} // namespace

void makeCertificates(const TlsFiles& files, const QStringList& addresses, const QStringList& hostNames)
{
    QStringList altNames;
    for (const QString& a : addresses)
        altNames << QStringLiteral("IP:") + a;
    for (const QString& n : hostNames)
        altNames << QStringLiteral("DNS:") + n;
    if (altNames.isEmpty())
        throw core::Error(QStringLiteral("O certificado do servidor precisa de um endereço ou de um nome (--listen, --host-name)."));
    // addresses.first() needs a non-empty list, which the check above ensures when there are no
    // host names.
    const QString commonName = hostNames.isEmpty() ? addresses.first() : hostNames.first();

    // The authority: it signs server certificates and nothing else.
    openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-sha256"),
             QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"), QStringLiteral("/O=VELDORIA/CN=Autoridade korva-server"),
             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE,pathlen:0"),
             QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"),
             QStringLiteral("-keyout"), files.authorityKey, QStringLiteral("-out"), files.authorityCert});

    // Removed with its contents when work leaves scope, also on a throw.
    QTemporaryDir work;
    if (!work.isValid())
        throw core::Error(QStringLiteral("Não foi possível criar uma pasta temporária para o certificado do servidor."));
    const QString request = work.filePath(QStringLiteral("servidor.csr"));
    const QString extensions = work.filePath(QStringLiteral("extensoes.cnf"));
    openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
             QStringLiteral("/O=VELDORIA/CN=") + commonName, QStringLiteral("-keyout"), files.serverKey, QStringLiteral("-out"), request});
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly))
        throw core::Error(QStringLiteral("Não foi possível gravar %1.").arg(extensions));
    ext.write(QStringLiteral("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyAgreement\n"
                             "extendedKeyUsage=serverAuth\nsubjectAltName=%1\n")
                  .arg(altNames.join(QLatin1Char(',')))
                  .toUtf8());
    // Closing flushes the buffered text, which the next openssl process reads from disk.
    ext.close();
    // The serial is random, so no serial file is kept; the shift clears the top bit, leaving at
    // most 63 bits.
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"), files.authorityCert,
             QStringLiteral("-CAkey"), files.authorityKey, QStringLiteral("-set_serial"),
             QStringLiteral("0x") + QString::number(QRandomGenerator::system()->generate64() >> 1, 16), QStringLiteral("-days"),
             QStringLiteral("825"), QStringLiteral("-sha256"), QStringLiteral("-extfile"), extensions, QStringLiteral("-out"), files.serverCert});
    for (const QString& key : {files.authorityKey, files.serverKey})
        QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The umask left the certificates owner-only too; this opens them for reading by others.
    for (const QString& cert : {files.authorityCert, files.serverCert})
        QFile::setPermissions(cert, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

} // namespace server::pg
