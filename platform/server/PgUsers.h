#pragma once

// The suite's users of a deployment on PostgreSQL, managed through its
// administrator's connection (DIR/admin.ini: the cluster's superuser, or for
// a deployment made with --url the server's address, its password left to
// libpq's password file). Each user gets a generated password and a
// workstation settings file, owner-only, that names the server as the
// workstation reaches it: over TCP with TLS and the server's certificate
// verified against the deployment's authority when the cluster listens.
// No password is ever given on a command line or written to a log.

#include "platform/core/DeploymentSettings.h"

#include <QList>
#include <QString>
#include <vector>

namespace server::pg {

struct UserInfo {
    QString name;
    QList<qint64> companies;
    int sessions = 0;
};

// A suite user's name: letters, digits, _, $ and #, starting with a letter,
// made upper-case as the suite's user names are; raises core::Error for
// anything else and for the deployment's own roles.
QString userName(const QString& name);

// Where add and password write by default: DIR/estacoes/NAME/notaentrada.ini,
// beside a copy of the authority's certificate.
QString defaultWorkstationFile(const QString& dir, const QString& user);

// Creates user with companies (each must exist) and writes the workstation
// settings to out (or the default place); returns the file written.
QString addUser(const QString& dir, const QString& user, const QList<qint64>& companies, const QString& out = QString());
std::vector<UserInfo> listUsers(const QString& dir);
// Ends the user's sessions and removes it, its companies and its settings
// files in dir.
void removeUser(const QString& dir, const QString& user);
// A new password: the old settings stop working; returns the file written.
QString renewPassword(const QString& dir, const QString& user, const QString& out = QString());

// The server address of workstation settings read from settingsFile: the
// authority's certificate they name by a relative path is found beside the
// file, wherever the file was copied to.
QString workstationServer(const QString& server, const QString& settingsFile);

// The sessions the server of dir serves now (client connections).
int sessionCount(const QString& dir);

} // namespace server::pg
