#include "host/HostOptions.h"

#include <QDir>
#include <QFileInfo>

namespace {

std::optional<int> positive(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<HostOptions> HostOptions::parse(const QStringList& arguments, QString& error)
{
    HostOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        auto value = [&](QString& out) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            out = arguments.at(++i);
            return true;
        };
        QString text;
        if (arg == QLatin1String("--check")) {
            options.check = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--db")) {
            if (!value(options.databaseFolder))
                return std::nullopt;
        } else if (arg == QLatin1String("--library")) {
            if (!value(options.library))
                return std::nullopt;
        } else if (arg == QLatin1String("--language") || arg == QLatin1String("--company")) {
            if (!value(text))
                return std::nullopt;
            const auto number = positive(text);
            if (!number) {
                error = QStringLiteral("%1 takes a whole number greater than 0, not '%2'").arg(arg, text);
                return std::nullopt;
            }
            (arg == QLatin1String("--language") ? options.language : options.company) = *number;
        } else {
            error = QStringLiteral("unknown argument '%1'").arg(arg);
            return std::nullopt;
        }
    }
    return options;
}

QString HostOptions::usage()
{
    return QStringLiteral(
        "usage: veldoria-host [--check] [--db DIR] [--language N] [--company N] [--library FILE]\n"
        "  --check         load the module, hand over, open and close one modeless report\n"
        "                  dialog, LibExit, unload; no display needed; exit 0 when all worked\n"
        "  --db DIR        database folder (default: $NOTAS_DEMO_DB, else the demo database)\n"
        "  --language N    language handed to the module: 1 Portuguese, 2 Spanish, 3 English\n"
        "  --company N     company made current in the host's session (default 1)\n"
        "  --library FILE  module library (default: ../lib/libnotaentrada.so beside this program)\n");
}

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
        if (!dir.cdUp())
            break;
    }
    // Where ./dev demo creates it for build/bin.
    return QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral("../../demo/db")));
}

QString HostOptions::defaultLibrary(const QString& executableFolder)
{
    return QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral("../lib/libnotaentrada.so")));
}
