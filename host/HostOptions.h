#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The command line of veldoria-host.
struct HostOptions {
    QString databaseFolder; // --db DIR
    QString library;        // --library FILE
    int language = 1;       // --language N
    int company = 1;        // --company N
    bool check = false;     // --check
    bool help = false;      // --help

    // Parses the arguments after the program name; nothing and a message in
    // error when they are not understood.
    static std::optional<HostOptions> parse(const QStringList& arguments, QString& error);
    static QString usage();

    // The demo database: $NOTAS_DEMO_DB, else the first demo/db found going up
    // from the executable's folder.
    static QString defaultDatabaseFolder(const QString& executableFolder);
    // build/bin/veldoria-host loads build/lib/libnotaentrada.so.
    static QString defaultLibrary(const QString& executableFolder);
};
