#pragma once

#include "platform/core/Errors.h"
#include "platform/core/Export.h"
#include "platform/db/Driver.h"
#include "platform/db/FieldTypes.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace db {

// One open connection as the access layer sees it: a driver connection plus
// the dialect translation of whoever opened it. The server stand-in builds
// these over its SQLite driver: it attaches its schemas, registers its
// routines, and supplies the translation and the error mapping.
class KORVA_EXPORT Connection {
public:
    // The suite's text in, the driver's text out. Named parameters (":NAME")
    // must survive the translation. types holds the bound type of each
    // parameter, by upper-case name.
    using Translator = std::function<QString(const QString& text, const QHash<QString, ParamType>& types)>;

    explicit Connection(std::unique_ptr<Driver> driver, Translator translator = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Driver& driver() const { return *m_driver; }
    QString translate(const QString& text, const QHash<QString, ParamType>& types) const;

    // Runs text (already in the driver's SQL) with no parameters and no result;
    // raises on failure.
    void execDirect(const QString& driverText);
    // Runs driver text that may hold several statements (Driver::run).
    void run(const QString& driverText, const std::function<void(DriverStatement&)>& bind = {});

    // An explicit transaction on the driver; outside one every statement commits on its own.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_driver->inTransaction(); }

    // Moves on whenever the session may have changed what it reads: a write,
    // a block, a commit or a rollback through this connection. Results read
    // ahead of their opening hold only while it stays the same.
    quint64 changeSerial() const { return m_changes; }
    void noteChange() { ++m_changes; }

    // Prepared statements outlive the queries that open them: a query takes
    // the statement of its driver text for as long as it is open (prepared
    // afresh when none is kept; raises on failure) and gives it back when done,
    // which resets it and clears its bindings. A few are kept, the least
    // recently given back going first. giveBack never raises: a statement
    // that cannot be reset is dropped instead of kept.
    std::unique_ptr<DriverStatement> takeStatement(const QString& driverText);
    void giveBack(const QString& driverText, std::unique_ptr<DriverStatement> statement);
    int keptStatements() const { return int(m_kept.size()); }
    static constexpr int maxKeptStatements = 32;

private:
    std::unique_ptr<Driver> m_driver;
    Translator m_translator;
    std::vector<std::pair<QString, std::unique_ptr<DriverStatement>>> m_kept; // oldest first
    quint64 m_changes = 0;
};

} // namespace db
