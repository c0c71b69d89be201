#pragma once

// The SQLite driver: the access layer over one SQLite connection. The server
// stand-in opens its sessions on it; tests use it over plain files.

#include "platform/core/Errors.h"
#include "platform/core/Export.h"
#include "platform/db/Driver.h"

#include <functional>
#include <memory>

struct sqlite3;

namespace db {

class Connection;
class ParamList;
class Session;

class KORVA_EXPORT SqliteDriver : public Driver {
public:
    // SQLite's failure of a call into the error to raise.
    using ErrorMapper = std::function<core::DatabaseError(int sqliteCode, const QString& sqliteMessage)>;
    using Closer = std::function<void(sqlite3*)>;

    // Takes ownership of handle. Without a mapper an error keeps SQLite's own
    // words under the code "SQLITE-<n>" (whoever speaks for a server maps them
    // to its codes); closer, when given, closes the handle instead of the
    // driver, once, after every statement of the driver is gone.
    explicit SqliteDriver(sqlite3* handle, ErrorMapper mapper = {}, Closer closer = {});
    ~SqliteDriver() override;

    // Opens the file named by the parameter "DATABASE NAME" (":memory:" for
    // a private in-memory one); raises, through mapper, when it cannot.
    static std::unique_ptr<SqliteDriver> open(const ParamList& params, ErrorMapper mapper = {});

    sqlite3* handle() const { return m_handle; }
    // The error of the last failing call on this connection.
    core::DatabaseError lastError(int sqliteCode) const;

    QString name() const override;
    std::unique_ptr<DriverStatement> prepare(const QString& text) override;
    void run(const QString& text, const std::function<void(DriverStatement&)>& bind = {}) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;

private:
    void exec(const char* sql);

    sqlite3* m_handle;
    ErrorMapper m_mapper;
    Closer m_closer;
};

// The SQLite handle under a connection, or null when its driver is another.
KORVA_EXPORT sqlite3* sqliteHandle(const Connection& connection);

// Registers the driver "SQLITE" in session: SqliteDriver::open over the
// parameter list, errors under the Oracle codes of sqliteErrorAsOracle, no
// dialect translation.
KORVA_EXPORT void registerSqliteDriver(Session& session);

} // namespace db
