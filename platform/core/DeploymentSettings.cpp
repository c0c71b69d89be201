/*
 * Loads, saves and finds the small file that holds the database server, the user and two
 * passwords. Loading opens the file, checks type, size, owner and permissions on the open
 * descriptor, and only then reads and parses it; saving writes the same section with every value
 * quoted, so that parsing gives back what was stored. Buffers with the whole contents are passed
 * to wipe once they have served. The caller picks the path, usually with locate, and drops the
 * passwords with wipePasswords.
 */
#include "platform/core/DeploymentSettings.h"

#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"
#include "platform/core/Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// A settings file is a few lines; anything larger is not one.
constexpr qint64 kMaxSize = 64 * 1024;

// Being noreturn, it lets the callers go on as if the check had passed.
[[noreturn]] void unreadable(const QString& path)
{
    throw Error(QStringLiteral("Não foi possível ler as configurações de implantação em %1.").arg(path));
}

// The bytes of the file, read only when it is a regular file of this user
// that nobody else may read or write.
QByteArray readProtected(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so a FIFO planted at the name cannot hang the open.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        unreadable(path);
    // Closes the descriptor on every way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks the descriptor, not the path, so the checks hold for the very file that is read even if
    // the name is pointed elsewhere meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSize)
        unreadable(path);
    if (st.st_uid != ::geteuid())
        throw Error(QStringLiteral("As configurações de implantação em %1 pertencem a outro usuário e não são usadas. "
                                   "O arquivo deve ser do usuário que roda o programa e só ele pode lê-lo (chmod 600 %1).")
                        .arg(path));
    // Any bit for group or others is enough: 0640 is refused, 0600 passes. The message shows the
    // mode in octal, padded to four digits.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        throw Error(QStringLiteral("As configurações de implantação em %1 têm as permissões %2: outros usuários podem "
                                   "lê-las ou alterá-las, e um arquivo com senhas assim não é usado. "
                                   "Deixe-o só para o dono com: chmod 600 %1")
                        .arg(path)
                        .arg(QString::number(st.st_mode & 0777, 8).rightJustified(4, QLatin1Char('0'))));
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // A read may deliver less than was asked, so the loop goes on from where it stopped. If the
    // file ends early, the truncate below cuts off the uninitialized rest.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

// A value as it stands on its line, or a quoted text with its escapes.
QString value(const QString& raw)
{
    const QString v = raw.trimmed();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (v.size() < 2 || !v.startsWith(QLatin1Char('"')) || !v.endsWith(QLatin1Char('"')))
        return v;
    QString out;
    for (qsizetype i = 1; i < v.size() - 1; ++i) {
        QChar c = v.at(i);
        // The bound leaves out the closing quote, so a backslash right before it stands for
        // itself. An escaped character other than n, r or t gives itself, which covers the quote
        // and the backslash.
        if (c == QLatin1Char('\\') && i + 1 < v.size() - 1) {
            const QChar e = v.at(++i);
            c = e == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                : e == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                : e == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                                        : e;
        }
        out += c;
    }
    return out;
}

// The inverse of value(). Quoting always keeps blanks at the ends from being trimmed, and the
// escaped line feed keeps a value on its one line.
QString quoted(const QString& v)
{
    QString out = QStringLiteral("\"");
    for (QChar c : v) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace

DeploymentSettings DeploymentSettings::load(const QString& path)
{
    // Comes first, before the passwords are in memory.
    keepSecretsOutOfCoreDumps();
    QByteArray bytes = readProtected(path);
    QString text = QString::fromUtf8(bytes);
    wipe(bytes);
    DeploymentSettings s;
    bool inSection = false;
    // The last line may lack its line feed: end is then the text's size, and start passes it and
    // ends the loop.
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Another section's header turns this off again, so its keys are skipped even when
            // they have the same names.
            inSection = line.compare(QLatin1String("[deployment]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        // Only the first sign splits the line: password=a=b gives "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq < 0)
            continue;
        const QStringView key = line.left(eq).trimmed();
        const QString v = value(line.mid(eq + 1).toString());
        // Keys are compared with case, unlike the section name. A repeated key takes its last
        // value and an unknown one is ignored.
        if (key == QLatin1String("server"))
            s.server = v;
        else if (key == QLatin1String("user"))
            s.user = v;
        else if (key == QLatin1String("password"))
            s.password = v;
        else if (key == QLatin1String("role_password"))
            s.rolePassword = v;
    }
    wipe(text);
    return s;
}

void DeploymentSettings::save(const QString& path) const
{
    keepSecretsOutOfCoreDumps();
    // One arg call with all four values fills the places in a single pass; with chained calls a
    // password containing "%4" would itself be filled in.
    QString text = QStringLiteral("[deployment]\nserver=%1\nuser=%2\npassword=%3\nrole_password=%4\n")
                       .arg(quoted(server), quoted(user), quoted(password), quoted(rolePassword));
    QByteArray bytes = text.toUtf8();
    wipe(text);
    try {
        // Owner-only from the first byte.
        OutputFile file(path, 0600);
        file.write(bytes);
        wipe(bytes);
        file.commit();
    } catch (...) {
        // Reached when opening, writing or committing fails; the caller still gets the original
        // exception.
        wipe(bytes);
        throw;
    }
}

void DeploymentSettings::wipePasswords()
{
    wipe(password);
    wipe(rolePassword);
}

QString DeploymentSettings::locate(const QString& databaseFolder)
{
    const QString fromEnv = qEnvironmentVariable("NOTAS_SETTINGS");
    // A variable that is set decides alone: if its file is missing the result is empty, and the
    // other places are not tried.
    if (!fromEnv.isEmpty())
        return QFileInfo::exists(fromEnv) ? fromEnv : QString();
    if (!databaseFolder.isEmpty()) {
        const QString inFolder = QDir(databaseFolder).filePath(QString::fromLatin1(fileName));
        if (QFileInfo::exists(inFolder))
            return inFolder;
    }
    // The last resort, after the database folder; an empty result means no file was found.
    const QString home = QDir::home().filePath(QStringLiteral(".config/veldoria/") + QString::fromLatin1(fileName));
    return QFileInfo::exists(home) ? home : QString();
}

} // namespace core
