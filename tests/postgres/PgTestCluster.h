#pragma once

// The test run's private PostgreSQL cluster ($KORVA_PG_TEST, made by the
// fixture test postgres_cluster_up with seed 7 and 300 invoices): its
// settings, and sessions on it. No cluster is a failure, never a skip.

#include "platform/core/Any.h"
#include "platform/core/DeploymentSettings.h"
#include "platform/db/drivers/PgDriver.h"
#include "platform/server/PgServer.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class Connection;
class Database;
} // namespace db

namespace pgtest {

inline constexpr quint64 clusterSeed = 7;
inline constexpr int clusterInvoices = 300;

QString clusterDir();
// Makes in dir the embedded server's database holding the cluster's year (same
// seed, same invoices), or the year of another seed and size, to compare the
// two servers on; returns its settings.
core::DeploymentSettings createEmbeddedTwin(const QString& dir, quint64 seed = clusterSeed, int invoices = clusterInvoices);
core::DeploymentSettings settings(const QString& file); // "admin.ini", "notaentrada.ini", "users/COMPRAS.ini"

// A superuser's connection (for setting up cases and reading behind the role check).
std::unique_ptr<db::PgDriver> admin();
// A session of the user of a settings file, as the server makes it.
server::pg::PgSession session(const QString& file = QStringLiteral("notaentrada.ini"));

using Row = std::vector<core::Any>;
// Runs PostgreSQL text on driver; bind binds the parameters.
std::vector<Row> rows(db::Driver& driver, const QString& sql, const std::function<void(db::DriverStatement&)>& bind = {});
// The code of the error text raises, or "" when it runs.
QString errorCode(db::Driver& driver, const QString& sql);

// Gives database the connection (of its session), set up as the module sets
// up its own: the role enabled with the settings' password, the national
// settings, company 1.
void adoptAsTheModule(db::Database& database, std::shared_ptr<db::Connection> connection, const core::DeploymentSettings& s);

// A private folder for a server of a test's own, under the system's temporary
// folder: mode 0700, owned by the postgres user when the test runs as root
// (that user runs the server and must reach the folder; no folder of the
// checkout is opened to others). Removed with everything in it.
class PrivateServerFolder {
public:
    PrivateServerFolder();
    ~PrivateServerFolder();
    PrivateServerFolder(const PrivateServerFolder&) = delete;
    PrivateServerFolder& operator=(const PrivateServerFolder&) = delete;
    QString filePath(const QString& name) const;

private:
    QString m_path;
};

} // namespace pgtest
