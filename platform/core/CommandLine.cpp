/*
 * Wraps Qt's command line parser so that a program gets either its options or the first thing
 * wrong with its arguments. The list made from main's arguments goes to parse, and the queries
 * then read the state it left in the parser. The number check and the folder lookup need no
 * parser.
 */
#include "platform/core/CommandLine.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace core {

CommandLine::CommandLine(const QList<QCommandLineOption>& options)
{
    // By Qt's default a word after one dash, such as -user, would be read as the short options u,
    // s, e and r.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    m_parser.addOptions(options);
}

std::optional<CommandLine::Failure> CommandLine::parse(const QStringList& arguments)
{
    // The parser skips its first argument, the program's name.
    if (!m_parser.parse(QStringList{QString()} + arguments)) {
        if (m_parser.unknownOptionNames().isEmpty()) // the one other failure
            return Failure{Fault::MissingValue, arguments.value(arguments.size() - 1)};
        // Named as it was typed.
        const QString name = m_parser.unknownOptionNames().first();
        static const QRegularExpression dashes(QStringLiteral("^-+"));
        // The parser gives the bare name, so the argument it came from is searched for: -foo=3 is
        // cut at the sign and reported as -foo.
        for (const QString& a : arguments) {
            const QString typed = a.section(QLatin1Char('='), 0, 0);
            if (a.startsWith(QLatin1Char('-')) && QString(typed).remove(dashes) == name)
                return Failure{Fault::UnknownOption, typed};
        }
        return Failure{Fault::UnknownOption, QStringLiteral("--") + name};
    }
    if (!m_parser.positionalArguments().isEmpty())
        return Failure{Fault::StrayArgument, m_parser.positionalArguments().first()};
    // An option given twice would leave one of its values unread.
    const QStringList names = m_parser.optionNames();
    // The parser lists a name once for each time it was given.
    for (const QString& name : names) {
        if (names.count(name) > 1)
            return Failure{Fault::Repeated, name};
    }
    return std::nullopt;
}

std::optional<QString> CommandLine::givenEmpty(const QStringList& names) const
{
    for (const QString& name : names) {
        if (m_parser.isSet(name) && m_parser.value(name).isEmpty())
            return name;
    }
    return std::nullopt;
}

std::optional<qint64> CommandLine::wholeNumber(const QString& text, qint64 low, qint64 high)
{
    // Eighteen digits stay below the 19-digit limit of 64 bits, so the conversion cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 n = text.toLongLong();
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

QStringList CommandLine::arguments(int argc, char** argv)
{
    QStringList list;
    // argv[0] is left out because parse puts in its own placeholder.
    for (int i = 1; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

QString CommandLine::programFolder(const char* argv0)
{
    // /proc/self/exe names this program whatever the way it was started.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
    // Without /proc, a relative argv0 is resolved against the current folder.
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

} // namespace core
