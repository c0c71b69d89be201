#pragma once

// The embedded stand-in of the suite's Oracle server. A database is a folder
// holding one SQLite file per schema; each connection is one server session
// with its own state (user, current company, national settings, enabled role,
// pending accounting inconsistencies) and its own session-private tables.

#include "platform/core/DateTime.h"
#include "platform/core/DeploymentSettings.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace db {
class Session;
}

namespace server {

// Iterations of the password key derivation (PBKDF2-HMAC-SHA256) for the demo
// database. Test fixtures may ask for fewer to keep log-ins fast.
inline constexpr int defaultKdfIterations = 100000;

// The application role and the demo user every new database gets.
inline constexpr const char* roleName = "KORVA_USER";
inline constexpr const char* demoUserName = "KORVA_DEMO";

struct CreateOptions {
    quint64 seed = 1;            // demo data is a function of the seed
    int invoices = 2000;         // demo invoices across the year 2026
    bool demoData = true;        // false: schema, role and demo user only
    int kdfIterations = defaultKdfIterations;
};

// The schemas, in the order they are attached, and their files in the folder.
const QStringList& schemaNames();
QString schemaFileName(const QString& schema); // "KORVA_MAT" -> "korva_mat.db"
// Whether dir holds a database: the embedded server's files, or a deployment
// on PostgreSQL (see PgServer.h).
bool databaseExists(const QString& dir);

// Creates the database in dir (refused when dir holds a database or anything
// else; an empty folder is fine). It is built in a temporary folder beside dir
// and renamed into place when complete, so an interrupted create leaves no half
// database behind: every schema, the role with a freshly generated password, the
// demo user with a fresh password and, with demoData, the demo rows and the
// other demo users. Writes the deployment settings of the demo user to
// dir/notaentrada.ini (owner-only) and, for each other demo user, to
// dir/users/<USER>.ini. Returns the demo user's settings.
// Raises core::Error when the folder cannot be written.
core::DeploymentSettings createDatabase(const QString& dir, const CreateOptions& options = {});

// Logs in to the database in dir: ORA-01017 for a wrong user or password,
// ORA-12154 when dir holds no database. A dir that is a postgresql:// URI or a
// deployment on PostgreSQL opens a session there instead (pg::connect). The session starts with the role not
// enabled, no current company and the server's default national settings
// (date form DD-MON-RR, decimal point) until KORVA.SET_NLS_PARAMETERS runs.
std::shared_ptr<db::Connection> connect(const QString& dir, const QString& user, const QString& password);

// Registers the "ORACLE" driver: its factory reads "SERVER NAME" (the database
// folder, or a PostgreSQL URI), "USER NAME" and "PASSWORD" from the parameter
// list and logs in.
void registerDriver(db::Session& session);

// The clock SYSDATE reads (local time by default). For tests.
void setClock(std::function<core::DateTime()> clock);
void resetClock();

} // namespace server
