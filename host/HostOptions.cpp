/*
 * Turns the command line into a HostOptions value and works out the default paths for what was not
 * given. parse checks in stages: first the shape of the arguments, then empty texts, then the two
 * numbers, and the first problem found ends it with a message in error. An absent path stays empty
 * in the result, and the callers replace it with defaultDatabaseFolder or defaultLibrary.
 */
#include "host/HostOptions.h"

#include "platform/core/CommandLine.h"

#include <QDir>
#include <QFileInfo>

// The option objects declared here serve both to build the parser and to look up values
// afterwards. The numeric options carry their default in HostOptions itself, so an option that is
// not given needs no handling.
std::optional<HostOptions> HostOptions::parse(const QStringList& arguments, QString& error)
{
    const QCommandLineOption check(QStringLiteral("check"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption db(QStringLiteral("db"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption library(QStringLiteral("library"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption language(QStringLiteral("language"), QString(), QStringLiteral("N"));
    const QCommandLineOption company(QStringLiteral("company"), QString(), QStringLiteral("N"));
    core::CommandLine parser({check, help, db, library, language, company});
    if (const auto failure = parser.parse(arguments)) {
        switch (failure->fault) {
        case core::CommandLine::Fault::UnknownOption:
        case core::CommandLine::Fault::StrayArgument:
            error = QStringLiteral("unknown argument '%1'").arg(failure->subject);
            break;
        case core::CommandLine::Fault::MissingValue:
            error = QStringLiteral("%1 needs a value").arg(failure->subject);
            break;
        case core::CommandLine::Fault::Repeated:
            error = QStringLiteral("--%1 is given more than once").arg(failure->subject);
            break;
        }
        return std::nullopt;
    }
    HostOptions options;
    options.check = parser.isSet(check);
    options.help = parser.isSet(help);
    // An empty path later means "not given" and selects the default. Without this check, an empty
    // --db would quietly open the default database instead of being reported.
    if (const auto empty = parser.givenEmpty({QStringLiteral("db"), QStringLiteral("library")})) {
        error = QStringLiteral("--%1 takes a %2, not an empty text")
                    .arg(*empty, *empty == QLatin1String("db") ? QStringLiteral("folder") : QStringLiteral("file"));
        return std::nullopt;
    }
    options.databaseFolder = parser.value(db);
    options.library = parser.value(library);
    // Holds references to the local option objects and to the fields of options, so an entry is
    // usable only inside parse. Writing target sets the result directly.
    struct Number {
        const QCommandLineOption& option;
        int high;
        int& target;
        const char* what;
    };
    const Number numbers[] = {
        {language, 3, options.language, "a whole number: 1 (Portuguese), 2 (Spanish) or 3 (English)"},
        {company, 999999, options.company, "a whole number from 1 to 999999 (digits only)"},
    };
    // The lower bound is 1 for both. For example, --language 4 exceeds high = 3 and ends in
    // "--language takes a whole number: ..., not '4'".
    for (const Number& n : numbers) {
        if (!parser.isSet(n.option))
            continue;
        const auto value = core::CommandLine::wholeNumber(parser.value(n.option), 1, n.high);
        if (!value) {
            error = QStringLiteral("--%1 takes %2, not '%3'").arg(n.option.names().first(), QLatin1String(n.what), parser.value(n.option));
            return std::nullopt;
        }
        // The bounds passed above reach 999999 at most, so the value fits an int.
        n.target = int(*value);
    }
    return options;
}

// Ends with a line break, so it can be printed as it stands.
QString HostOptions::usage()
{
    return QStringLiteral(
        "usage: veldoria-host [--check] [--db DIR|FILE] [--language N] [--company N] [--library FILE]\n"
        "  --check         load the module, hand over, open and close one modeless report\n"
        "                  dialog, LibExit, unload; no display needed; exit 0 when all worked\n"
        "  --db DIR        the database (server) used (default: $NOTAS_DEMO_DB, else the demo\n"
        "                  database); the deployment settings supply only user and passwords;\n"
        "                  or a workstation's settings file (korva-server user add), which\n"
        "                  names the server too\n"
        "  --language N    language handed to the module: 1 Portuguese, 2 Spanish, 3 English\n"
        "  --company N     company made current in the host's session (default 1)\n"
        "  --library FILE  module library (default: ../lib/libnotaentrada.so beside this program)\n");
}

// The environment variable is returned as given, without checking that the folder exists.
// Otherwise up to four levels are tried: from /x/build/bin these are /x/build/bin/demo/db,
// /x/build/demo/db, /x/demo/db and /demo/db. When none exists, the path returned is the one two
// levels up, which the caller must be ready to find missing.
QString HostOptions::defaultDatabaseFolder(const QString& executableFolder)
{
    const QString fromEnv = qEnvironmentVariable("NOTAS_DEMO_DB");
    if (!fromEnv.isEmpty())
        return fromEnv;
    QDir dir(executableFolder);
    for (int up = 0; up < 4; ++up) {
        const QString candidate = dir.filePath(QStringLiteral("demo/db"));
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
        // cdUp fails at the root of the file system, where there is nothing further to try.
        if (!dir.cdUp())
            break;
    }
    // Where ./dev demo creates it for build/bin.
    return QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral("../../demo/db")));
}

// cleanPath folds the ".." in the text alone, so the result is a path even when no file is there;
// a missing library shows up at load time.
QString HostOptions::defaultLibrary(const QString& executableFolder)
{
    return QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral("../lib/libnotaentrada.so")));
}
