/*
 * Builds a folder under a temporary name next to its target and publishes it with one rename. The
 * constructor validates the target, deletes leftovers of dead processes and makes the folder; the
 * caller fills path(), then commit() flushes the tree and renames it, while the destructor deletes
 * what was not committed. Uncommitted folders sit in one process-wide list behind a mutex, which
 * lets abandonAll() delete them from another thread and set a flag that makes later constructions
 * and commits throw.
 */
#include "platform/server/StagingFolder.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

namespace {

// The folders of this process being built; abandonAll() and commit() take the lock.
std::mutex activeLock;
std::vector<QString> active;
bool abandoned = false;

// The caller must hold activeLock. A path no longer listed is ignored, as when a destructor runs
// after abandonAll() has emptied the list.
void forget(const QString& path)
{
    active.erase(std::remove(active.begin(), active.end(), path), active.end());
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString stagingPrefix(const QString& name)
{
    return QLatin1Char('.') + name + QStringLiteral(".criando-");
}

// Signal 0 delivers nothing and only tests for the process. A failure such as EPERM still means it
// exists, so ESRCH alone counts as gone; zero and negative ids are ruled out first because kill()
// would address process groups with them.
bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

// Folders other builds of the same target left behind when they were killed.
void removeStale(const QDir& parent, const QString& name)
{
    const QString prefix = stagingPrefix(name);
    const QFileInfoList entries = parent.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        bool ok = false;
        // For the target "dados", ".dados.criando-4321-a1b2c3" leaves "4321-a1b2c3" and so 4321.
        // Without a number there the folder is kept, and so is one of this process, whose own id
        // tests as alive.
        const qint64 pid = entry.fileName().mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (ok && !processAlive(pid))
            QDir(entry.filePath()).removeRecursively();
    }
}

void syncPath(const QString& path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        throw core::Error(QStringLiteral("Não foi possível gravar %1: %2").arg(path, systemReason(errno)));
    const int rc = ::fsync(fd);
    // Saved because close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (rc != 0)
        throw core::Error(QStringLiteral("Não foi possível gravar %1: %2").arg(path, systemReason(error)));
}

} // namespace

StagingFolder::StagingFolder(const QString& target)
{
    // Cleaning drops a trailing slash, so "/srv/dados/" gives the name "dados" rather than an
    // empty one. The absolute path also keeps commit() on the same target if the working directory
    // changes.
    const QFileInfo info(QDir::cleanPath(QFileInfo(target).absoluteFilePath()));
    m_target = info.absoluteFilePath();
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        throw core::Error(QStringLiteral("Informe a pasta do banco de dados."));
    if (info.exists() || info.isSymLink()) {
        if (!info.isDir() || info.isSymLink() || !QDir(m_target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            throw core::Error(QStringLiteral("A pasta %1 já existe e não está vazia.").arg(target));
    }
    const QString parentPath = info.absolutePath();
    if (!QDir().mkpath(parentPath))
        throw core::Error(QStringLiteral("Não foi possível criar a pasta %1.").arg(parentPath));
    const QDir parent(parentPath);
    removeStale(parent, name);
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Held from the flag check to push_back(), so abandonAll() either finds the new folder listed
    // or has already made this constructor throw.
    const std::lock_guard<std::mutex> lock(activeLock);
    if (abandoned)
        throw core::Error(QStringLiteral("Interrompido."));
    for (int attempt = 0; attempt < 100 && m_path.isEmpty(); ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
        const QString candidate = parent.filePath(stagingPrefix(name) + QString::number(::getpid()) + QLatin1Char('-') + suffix);
        if (::mkdir(QFile::encodeName(candidate).constData(), 0777) == 0)
            m_path = candidate;
        else if (errno != EEXIST)
            throw core::Error(QStringLiteral("Não foi possível criar a pasta %1: %2").arg(candidate, systemReason(errno)));
    }
    if (m_path.isEmpty())
        throw core::Error(QStringLiteral("Não foi possível criar uma pasta temporária em %1.").arg(parentPath));
    active.push_back(m_path);
}

StagingFolder::~StagingFolder()
{
    if (m_committed || m_path.isEmpty())
        return;
    const std::lock_guard<std::mutex> lock(activeLock);
    QDir(m_path).removeRecursively();
    forget(m_path);
}

void StagingFolder::abandonAll()
{
    const std::lock_guard<std::mutex> lock(activeLock);
    abandoned = true;
    for (const QString& path : active)
        QDir(path).removeRecursively();
    active.clear();
}

void StagingFolder::commit()
{
    // Contents are flushed before the rename exposes them: files, then subfolders, then the root
    // folder.
    QDirIterator files(m_path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext())
        syncPath(files.next(), false);
    QDirIterator folders(m_path, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (folders.hasNext())
        syncPath(folders.next(), true);
    syncPath(m_path, true);
    // Taken after the slow flush so that abandonAll() need not wait for it, and held through the
    // rename, so a folder is either moved and unlisted or deleted, not both.
    const std::lock_guard<std::mutex> lock(activeLock);
    if (abandoned)
        throw core::Error(QStringLiteral("Interrompido."));
    // rename() replaces an empty folder and refuses one that is not.
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) != 0) {
        const int error = errno;
        if (error == ENOTEMPTY || error == EEXIST)
            throw core::Error(QStringLiteral("A pasta %1 já existe e não está vazia.").arg(m_target));
        throw core::Error(QStringLiteral("Não foi possível pôr o banco de dados em %1: %2").arg(m_target, systemReason(error)));
    }
    m_committed = true;
    forget(m_path);
    // The rename itself reaches the disk with the parent folder; the database is in place either way.
    try {
        syncPath(QFileInfo(m_target).absolutePath(), true);
    } catch (const core::Error&) {
    }
}

} // namespace server
