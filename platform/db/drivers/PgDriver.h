#pragma once

// The PostgreSQL driver: the access layer over one libpq connection. Rows are
// read through a server-side cursor, a page at a time, so a long result never
// sits whole in memory and other statements may run on the connection while
// it is being read. While the caller reads a page, the server is already
// producing the next one.

#include "platform/core/Errors.h"
#include "platform/core/Export.h"
#include "platform/db/Driver.h"
#include "platform/db/drivers/PgErrors.h"

#include <QString>
#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

namespace db {

class Connection;
class ParamList;
class Session;

class KORVA_EXPORT PgDriver : public Driver {
public:
    using ErrorMapper = std::function<core::DatabaseError(const PgFailure&)>;

    // Takes ownership of conn. Without a mapper, errors go through pgErrorAsOracle.
    explicit PgDriver(pg_conn* conn, ErrorMapper mapper = {});
    ~PgDriver() override;

    // Connects with "SERVER NAME" (a postgresql:// URI or key=value text),
    // "USER NAME" and "PASSWORD" (given to libpq in memory, never on a
    // command line), and the optional "SEARCH PATH" (plain names separated by
    // commas). Raises ORA-01017 for a refused log-in, ORA-12541 when the
    // server cannot be reached.
    static std::unique_ptr<PgDriver> open(const ParamList& params, ErrorMapper mapper = {});

    // The connection, ready for a command: a page being read ahead is
    // collected first.
    pg_conn* handle() const;

    QString name() const override;
    std::unique_ptr<DriverStatement> prepare(const QString& text) override;
    void run(const QString& text, const std::function<void(DriverStatement&)>& bind = {}) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;

    // Runs text with no parameters, rows dropped; raises on failure.
    void exec(const QString& text);

    // Looks at what the server sent meanwhile: a server that ended the
    // session or went away has closed the link.
    bool connectionLost();
    // A new connection with the same parameters as this one (libpq keeps
    // them, the password included, so no copy is kept here).
    std::unique_ptr<PgDriver> reopen() const;

    // ---- for the driver's statements ----
    // The error of a failed result (or of the connection when there is none).
    core::DatabaseError failure(const pg_result* result) const;
    // Undoes the transaction's work since savepoint and lets it go; a failure
    // to do so is the transaction's, met by its next command.
    void rollbackTo(const QByteArray& savepoint);
    // Runs fn so that its failure undoes only what it did: inside a
    // transaction under a savepoint, otherwise as it stands.
    void guarded(const std::function<void()>& fn);
    // A cursor opens inside a transaction: the driver's own when none is open.
    void cursorOpening();
    void cursorOpenFailed();
    // Whether a failed statement must leave the transaction usable (an
    // explicit one, or a text of several statements being run).
    bool keepsWorkOnFailure() const;
    void cursorClosed();
    // Counts transactions that ended: a cursor of an earlier one is gone.
    quint64 transactionSerial() const { return m_serial; }
    quint64 nextSerial() { return ++m_names; }
    // Exchanges with the server so far (a statement, a fetch, a batch of
    // pipelined runs each count one): what reading ahead saves shows here.
    quint64 exchanges() const { return m_exchanges; }
    void countExchange() { ++m_exchanges; }

    // A command sent without waiting for its result (the next page of a
    // cursor): whoever next needs the connection calls collect first, which
    // must take every result of it.
    class Pending {
    public:
        virtual void collect() = 0;

    protected:
        ~Pending() = default;
    };
    void sentAhead(Pending* pending) { m_pending = pending; }
    // Drops the mark without collecting (the pending command's owner took it).
    void collected(Pending* pending)
    {
        if (m_pending == pending)
            m_pending = nullptr;
    }

private:
    void endTransaction(const char* how);
    void endImplicitIfIdle();
    void endNested(const char* how);

    pg_conn* m_conn;
    mutable Pending* m_pending = nullptr;
    ErrorMapper m_mapper;
    bool m_explicit = false;
    bool m_implicit = false;
    bool m_nested = false; // the explicit transaction is a savepoint in the implicit one
    int m_cursors = 0;
    int m_runs = 0; // texts of several statements being run
    quint64 m_serial = 0;
    quint64 m_names = 0;
    quint64 m_exchanges = 0;
};

// The libpq connection under a connection, or null when its driver is another.
KORVA_EXPORT pg_conn* pgHandle(const Connection& connection);

// Registers the driver "POSTGRES" in session: PgDriver::open over the
// parameter list, no dialect translation.
KORVA_EXPORT void registerPgDriver(Session& session);

} // namespace db
