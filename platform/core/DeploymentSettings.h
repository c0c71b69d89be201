#pragma once

#include "platform/core/Export.h"

#include <QString>

namespace core {

// The module's deployment settings: where the server is, who logs in, and the
// password that enables the application role. Kept in an INI file readable by
// its owner only; never put into code, logs, messages, errors or command lines.
//
//   [deployment]
//   server=/path/to/database/folder
//   user=KORVA_DEMO
//   password=...
//   role_password=...
//
// A value is the rest of its line, as it stands (";" and "\"" included), or a
// text in double quotes in which \" \\ \n \r \t stand for themselves; this is
// how save() writes every value. Lines starting with ";" or "#" are comments.
struct KORVA_EXPORT DeploymentSettings {
    QString server;
    QString user;
    QString password;
    QString rolePassword;

    static constexpr const char* fileName = "notaentrada.ini";

    // Reads path and turns core dumps off for the process, which now holds
    // the passwords. Raises core::Error naming the file (never its contents)
    // when it cannot be read, and refuses, saying how to fix it, a file that
    // another user owns or that others may read or write (as ssh does with
    // keys: chmod 600).
    static DeploymentSettings load(const QString& path);
    // Writes path with owner-only permissions, through a fresh temporary file
    // renamed into place.
    void save(const QString& path) const;

    // Overwrites both passwords in memory once they are no longer needed.
    void wipePasswords();

    // Where the settings are looked for: $NOTAS_SETTINGS when set, otherwise
    // notaentrada.ini inside databaseFolder when given and present, otherwise
    // ~/.config/veldoria/notaentrada.ini. Empty when none exists.
    static QString locate(const QString& databaseFolder = QString());
};

} // namespace core
