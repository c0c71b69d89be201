#pragma once

#include "platform/core/Export.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace core {

// A program's command line read strictly: options only by their long names
// (one dash or two), each at most once, no argument that is not an option's
// value. The programs word the failures in their own language.
class KORVA_EXPORT CommandLine {
public:
    enum class Fault {
        UnknownOption,   // subject: the option as it was typed ("-x", "--frobnicate")
        MissingValue,    // subject: the option that takes a value and came last
        StrayArgument,   // subject: the argument
        Repeated,        // subject: the option's name, without dashes
    };
    struct Failure {
        Fault fault;
        QString subject;
    };

    explicit CommandLine(const QList<QCommandLineOption>& options);

    // The arguments after the program's name; the first failure, if any.
    std::optional<Failure> parse(const QStringList& arguments);

    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    bool isSet(const QCommandLineOption& option) const { return m_parser.isSet(option); }
    QString value(const QString& name) const { return m_parser.value(name); }
    QString value(const QCommandLineOption& option) const { return m_parser.value(option); }

    // The first of these options that was given with an empty value (a file
    // or folder name that is no name); nothing when there is none.
    std::optional<QString> givenEmpty(const QStringList& names) const;

    // Digits only (no sign, blank, exponent or decimal point), from low to
    // high; nothing otherwise.
    static std::optional<qint64> wholeNumber(const QString& text, qint64 low, qint64 high);

    // main's arguments after the program's name, in the locale's encoding.
    static QStringList arguments(int argc, char** argv);
    // The folder of the running program, before any QCoreApplication exists.
    static QString programFolder(const char* argv0);

private:
    QCommandLineParser m_parser;
};

} // namespace core
