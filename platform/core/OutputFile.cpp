#include "platform/core/OutputFile.h"

#include "platform/core/Errors.h"
#include "platform/core/SystemReason.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// The temporaries alive in the process, for the signal handler: fixed slots
// of plain bytes, since a handler may neither allocate nor lock.
constexpr int kSlots = 64;
enum SlotState : int { Free = 0, Busy = 1, Live = 2 };
std::atomic<int> g_state[kSlots];
char g_paths[kSlots][PATH_MAX];
struct sigaction g_previous[2];
std::mutex g_installing;

int signalIndex(int signal) { return signal == SIGINT ? 0 : 1; }

void removeTemporaries(int signal, siginfo_t* info, void* context)
{
    const int saved = errno;
    for (int i = 0; i < kSlots; ++i)
        if (g_state[i].load() == Live)
            ::unlink(g_paths[i]);
    errno = saved;
    // Then the signal does what it did before.
    const struct sigaction& previous = g_previous[signalIndex(signal)];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
        ::sigaction(signal, &previous, nullptr);
        ::raise(signal);
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
}

std::atomic<bool> g_unnamed{true};

// Checked at each new temporary, so a handler set since (by the program, or
// a signal reset to its default) is chained too.
void installHandlers()
{
    const std::lock_guard<std::mutex> lock(g_installing);
    // A file-size limit would otherwise end the process in the middle of a
    // write, silently; ignored, the write fails with EFBIG and is reported
    // and cleaned up as any failed write.
    struct sigaction size {};
    if (::sigaction(SIGXFSZ, nullptr, &size) == 0 && !(size.sa_flags & SA_SIGINFO) && size.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0)
            continue;
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == removeTemporaries)
            continue;
        // An ignored signal ends nothing: the destructor cleans up.
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
            continue;
        g_previous[signalIndex(signal)] = current;
        struct sigaction mine {};
        mine.sa_sigaction = removeTemporaries;
        sigemptyset(&mine.sa_mask);
        mine.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(signal, &mine, nullptr);
    }
}

int registerTemporary(const QByteArray& path)
{
    installHandlers();
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (g_state[i].compare_exchange_strong(expected, Busy)) {
            std::memcpy(g_paths[i], path.constData(), size_t(path.size()) + 1);
            g_state[i].store(Live);
            return i;
        }
    }
    return -1; // more than kSlots at once: only the destructor cleans this one up
}

void unregisterTemporary(int slot)
{
    if (slot < 0)
        return;
    g_state[slot].store(Busy);
    g_paths[slot][0] = '\0';
    g_state[slot].store(Free);
}

int defaultMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(0666 & ~mask);
}

QString randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 10; ++i)
        s += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return s;
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

} // namespace

void OutputFile::raise(const QString& target, int error)
{
    throw Error(QCoreApplication::translate("report", "Não foi possível gravar o arquivo \"%1\": %2")
                    .arg(shown(target), systemReason(error)));
}

void OutputFile::checkTarget(const QString& target)
{
    const QFileInfo info(target);
    if (target.isEmpty() || info.fileName().isEmpty() || target.endsWith(QLatin1Char('/')))
        throw Error(QCoreApplication::translate("report", "Informe o nome do arquivo."));
    const QString folder = info.absolutePath();
    const QByteArray nativeFolder = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(nativeFolder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Error(QCoreApplication::translate("report", "A pasta \"%1\" não existe.").arg(shown(folder)));
    if (::access(nativeFolder.constData(), W_OK | X_OK) != 0)
        raise(target, errno);
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    if (::lstat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            raise(target, EISDIR);
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            throw Error(QCoreApplication::translate("report", "Não foi possível gravar o arquivo \"%1\": %2")
                            .arg(shown(target), QCoreApplication::translate("report", "o nome é de um arquivo especial, não de um arquivo comum")));
    }
}

OutputFile::OutputFile(const QString& target, int permissions) : m_target(target)
{
    checkTarget(target);
    const QFileInfo info(target);
    m_absolute = info.absoluteFilePath();
    struct stat st {};
    if (permissions >= 0)
        m_mode = permissions & 07777;
    else if (::lstat(QFile::encodeName(m_absolute).constData(), &st) == 0 && S_ISREG(st.st_mode))
        m_mode = int(st.st_mode & 0777);
    else
        m_mode = defaultMode();

    installHandlers();
    // Unnamed where the file system allows: nothing to clean up, whatever
    // ends the process (a kill -9 too). It gets a name only at commit.
    if (g_unnamed.load()) {
        const int fd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0)
            m_fd = fd;
    }
    if (m_fd < 0)
        createNamed();
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void OutputFile::setUnnamedTemporaries(bool allowed)
{
    g_unnamed.store(allowed);
}

bool OutputFile::linkTemporary(const QByteArray& native)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc, the descriptor itself (which needs a privilege).
    return errno == ENOENT && ::linkat(m_fd, "", AT_FDCWD, native.constData(), AT_EMPTY_PATH) == 0;
}

void OutputFile::createNamed()
{
    // Hidden, beside the target (the rename stays on one disk), short enough
    // for any name the target may have. An unnamed file (m_fd already open)
    // is only linked to the name.
    const bool linking = m_fd >= 0;
    const QFileInfo info(m_absolute);
    const QString folder = info.absolutePath();
    const QString name = info.fileName().left(180);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = folder + QStringLiteral("/.") + name + QLatin1Char('.') + randomSuffix() + QStringLiteral(".tmp");
        const QByteArray native = QFile::encodeName(candidate);
        bool made = false;
        if (linking) {
            made = linkTemporary(native);
        } else {
            const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
            if (fd >= 0) {
                m_fd = fd;
                made = true;
            }
        }
        if (made) {
            m_temporary = candidate;
            m_slot = registerTemporary(native);
            return;
        }
        if (errno != EEXIST)
            raise(m_target, errno);
    }
    raise(m_target, EEXIST);
}

OutputFile::~OutputFile()
{
    discard();
}

QString OutputFile::descriptorPath() const
{
    if (m_fd < 0)
        return {};
    return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

qint64 OutputFile::size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return qint64(st.st_size);
}

bool OutputFile::seek(qint64 pos)
{
    if (m_fd < 0 || ::lseek(m_fd, off_t(pos), SEEK_SET) < 0)
        return false;
    return QIODevice::seek(pos);
}

bool OutputFile::resize(qint64 size)
{
    if (m_fd < 0 || ::ftruncate(m_fd, off_t(size)) != 0) {
        if (m_fd >= 0 && !m_errno)
            m_errno = errno;
        return false;
    }
    return true;
}

qint64 OutputFile::readData(char* data, qint64 maxSize)
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(m_fd, data, size_t(maxSize));
        if (n >= 0)
            return qint64(n);
        if (errno != EINTR)
            return -1;
    }
}

qint64 OutputFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || m_errno)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_errno = errno;
            setErrorString(systemReason(m_errno));
            return -1;
        }
        done += n;
    }
    return done;
}

void OutputFile::closeDescriptor()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (QIODevice::isOpen())
        QIODevice::close();
}

void OutputFile::discard()
{
    closeDescriptor();
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
    unregisterTemporary(m_slot);
    m_slot = -1;
}

void OutputFile::commit()
{
    if (m_fd < 0)
        raise(m_target, EBADF);
    int error = m_errno;
    if (!error && ::fchmod(m_fd, mode_t(m_mode)) != 0)
        error = errno;
    if (!error && ::fsync(m_fd) != 0 && errno != EINVAL)
        error = errno;
    if (!error && m_temporary.isEmpty()) {
        // The unnamed file takes a hidden name, then the target's, as a named one does.
        try {
            createNamed();
        } catch (const Error&) {
            discard();
            throw;
        }
    }
    if (!error) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            error = errno;
    }
    if (!error && ::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_absolute).constData()) != 0)
        error = errno;
    if (error) {
        discard();
        raise(m_target, error);
    }
    m_temporary.clear();
    unregisterTemporary(m_slot);
    m_slot = -1;
    closeDescriptor();
    // The new name itself made durable; a folder that cannot be synced costs
    // nothing but that.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_absolute).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace core
