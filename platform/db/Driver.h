#pragma once

// The driver interface: what the access layer's kernel (Connection, Query)
// asks of a database engine. A driver speaks its engine's own SQL; the
// dialect translation sits above it, in the connection. See README.md.

#include "platform/core/Any.h"
#include "platform/core/DateTime.h"
#include "platform/core/Export.h"
#include "platform/db/FieldTypes.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace db {

// One prepared statement of a driver connection. Every failure raises
// core::DatabaseError with an Oracle-style code.
class KORVA_EXPORT DriverStatement {
public:
    virtual ~DriverStatement();

    // The parameters of the text in order, 0-based. A named one (":NAME") gives
    // its name without the colon; a positional one gives an empty name.
    virtual int parameterCount() const = 0;
    virtual QString parameterName(int index) const = 0;

    // Typed binds. A parameter left unbound is null. An empty text binds null,
    // as the suite's server has it; a 64-bit integer binds exactly.
    virtual void bindNull(int index) = 0;
    virtual void bindInteger(int index, qint64 value) = 0;
    virtual void bindFloat(int index, double value) = 0;
    virtual void bindText(int index, const QString& value) = 0;
    virtual void bindDate(int index, core::DateTime value) = 0;
    virtual void bindBlob(int index, const QByteArray& value) = 0;

    // The first call runs the statement; each call moves to the next row:
    // true on a row, false once past the last. A driver that reads from a
    // remote server fetches the rows in pages behind this call.
    virtual bool step() = 0;

    // Result columns: valid after the first step.
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // The declared type, or, when the statement declares none, the type of the
    // current row's value (Unknown when there is no row or it is null).
    virtual FieldType columnType(int column) const = 0;
    // The current row, each value read as its column's type asks (types as
    // columnType gave them): numbers as floating point, dates as DateTime,
    // null as core::Any::null().
    virtual void readRow(std::vector<core::Any>& row, const std::vector<FieldType>& types) const = 0;

    // Ends the read and clears the bindings: the statement may run again.
    virtual void reset() = 0;

    // Optional: many runs of the statement in one exchange with the server,
    // for a driver whose every run costs a round trip. addToBatch keeps the
    // current bindings as one more run and clears them; runBatch runs them all
    // and gives one result per run, in order, read whole into memory: a
    // statement before its first row (binds refused), whose first step raises
    // the run's failure when it failed. A run the driver did not make (one
    // after a failed run, or bound with other types than the first) gives
    // null. canBatch tells whether the statement takes part; the default
    // does not, and its addToBatch/runBatch raise.
    virtual bool canBatch() const { return false; }
    virtual void addToBatch();
    virtual std::vector<std::unique_ptr<DriverStatement>> runBatch();
};

// One open connection of a database engine.
class KORVA_EXPORT Driver {
public:
    virtual ~Driver();

    // The engine's name ("SQLITE").
    virtual QString name() const = 0;

    // Prepares one statement, to be run again and again.
    virtual std::unique_ptr<DriverStatement> prepare(const QString& text) = 0;
    // Runs text that may hold several statements, in order, each prepared
    // when the one before has run. bind, when given, binds each before it runs.
    // Rows any of them return are read and dropped.
    virtual void run(const QString& text, const std::function<void(DriverStatement&)>& bind = {}) = 0;

    // An explicit transaction; outside one every statement commits on its own.
    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
};

} // namespace db
