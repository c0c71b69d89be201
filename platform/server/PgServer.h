#pragma once

// The suite's server on PostgreSQL: a deployment made from the same schema
// definitions, packages and demo rows as the embedded server, in a private
// cluster of its own (korva-server create --postgres DIR) or in an existing
// database (create --url URL). Sessions log in as the user's own login role;
// the schema tables open only once the session has enabled the application
// role with its password (see postgres/auth.sql).

#include "platform/core/DeploymentSettings.h"
#include "platform/db/Connection.h"
#include "platform/server/Dialect.h"
#include "platform/server/PgCluster.h"
#include "platform/server/Server.h"

#include <QString>
#include <memory>

namespace server::pg {

// The superuser of a private cluster; its settings are DIR/admin.ini.
inline constexpr const char* adminUserName = "korva_admin";
inline constexpr const char* adminSettingsFile = "admin.ini";

// Whether dir is a deployment on PostgreSQL (a private cluster or the
// settings of an existing server).
bool isDeployment(const QString& dir);
// The server URI of the deployment in dir.
QString deploymentUri(const QString& dir);

// Makes a private cluster in dir (built aside and renamed into place, as the
// embedded create does), loads it, stops it, and writes the settings: the
// demo user's to dir/notaentrada.ini, the other demo users' to
// dir/users/NAME.ini, the superuser's to dir/admin.ini (all owner-only).
// Returns the demo user's settings.
// With listen enabled, the cluster also listens on TCP over TLS (PgCluster.h).
core::DeploymentSettings createCluster(const QString& dir, const CreateOptions& options = {}, const Listen& listen = {});

// Loads the schema, packages, users and demo rows into the existing database
// url names (its password, if any, from libpq's password file or
// environment, never a command line), and writes the settings to dir as
// createCluster does (dir/notaentrada.ini, dir/users/).
core::DeploymentSettings createAt(const QString& url, const QString& dir, const CreateOptions& options = {});

// Logs in as user: the session's temporary tables are made and its catalog
// read. The connection has no dialect translation: it speaks PostgreSQL.
struct PgSession {
    std::unique_ptr<db::Driver> driver;
    Catalog catalog;
};
PgSession connectSession(const QString& uri, const QString& user, const QString& password);

// Whether server names a PostgreSQL server: a postgresql:// URI, or a folder
// holding a deployment on PostgreSQL.
bool isServer(const QString& server);

// Logs in as user to the server (a URI or a deployment folder) as a session
// of the suite's server: Oracle text in, translated for PostgreSQL by the
// dialect adapter against the session's catalog. ORA-01017 for a wrong user
// or password; the server's connection errors as connectSession gives them.
std::shared_ptr<db::Connection> connect(const QString& server, const QString& user, const QString& password);

} // namespace server::pg
