#include "platform/core/DeploymentSettings.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

DeploymentSettings DeploymentSettings::load(const QString& path)
{
    if (!QFileInfo(path).isReadable())
        throw Error(QStringLiteral("Não foi possível ler as configurações de implantação em %1.").arg(path));
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("deployment"));
    DeploymentSettings s;
    s.server = ini.value(QStringLiteral("server")).toString();
    s.user = ini.value(QStringLiteral("user")).toString();
    s.password = ini.value(QStringLiteral("password")).toString();
    s.rolePassword = ini.value(QStringLiteral("role_password")).toString();
    return s;
}

void DeploymentSettings::save(const QString& path) const
{
    // Create the file owner-only before any secret is written into it.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw Error(QStringLiteral("Não foi possível gravar as configurações de implantação em %1.").arg(path));
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("deployment"));
        ini.setValue(QStringLiteral("server"), server);
        ini.setValue(QStringLiteral("user"), user);
        ini.setValue(QStringLiteral("password"), password);
        ini.setValue(QStringLiteral("role_password"), rolePassword);
        ini.endGroup();
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw Error(QStringLiteral("Não foi possível gravar as configurações de implantação em %1.").arg(path));
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString DeploymentSettings::locate(const QString& databaseFolder)
{
    const QString fromEnv = qEnvironmentVariable("NOTAS_SETTINGS");
    if (!fromEnv.isEmpty())
        return QFileInfo::exists(fromEnv) ? fromEnv : QString();
    if (!databaseFolder.isEmpty()) {
        const QString inFolder = QDir(databaseFolder).filePath(QString::fromLatin1(fileName));
        if (QFileInfo::exists(inFolder))
            return inFolder;
    }
    const QString home = QDir::home().filePath(QStringLiteral(".config/veldoria/") + QString::fromLatin1(fileName));
    return QFileInfo::exists(home) ? home : QString();
}

} // namespace core
