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
struct KORVA_EXPORT DeploymentSettings {
    QString server;
    QString user;
    QString password;
    QString rolePassword;

    static constexpr const char* fileName = "notaentrada.ini";

    // Reads path; raises core::Error naming the file (never its contents) when
    // it cannot be read.
    static DeploymentSettings load(const QString& path);
    // Writes path with owner-only permissions, created that way from the start.
    void save(const QString& path) const;

    // Where the settings are looked for: $NOTAS_SETTINGS when set, otherwise
    // notaentrada.ini inside databaseFolder when given and present, otherwise
    // ~/.config/veldoria/notaentrada.ini. Empty when none exists.
    static QString locate(const QString& databaseFolder = QString());
};

} // namespace core
