#pragma once

#include "platform/core/Errors.h"
#include "platform/core/Export.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// How a parameter was bound; the translation hook may treat dates apart.
enum class ParamType { Unknown, Integer, Float, Text, Date, Blob };

// One open SQLite connection plus the driver's hooks. The server stand-in builds
// these: it attaches its schemas, registers its routines, and supplies the
// dialect translation and the error mapping.
class KORVA_EXPORT Connection {
public:
    // Oracle text in, SQLite text out. Named parameters (":NAME") must survive
    // the translation. types holds the bound type of each parameter, by upper-case name.
    using Translator = std::function<QString(const QString& text, const QHash<QString, ParamType>& types)>;
    // SQLite's error of a failing call into the database error to raise.
    using ErrorMapper = std::function<core::DatabaseError(int sqliteCode, const QString& sqliteMessage)>;

    // Takes ownership of handle; closer runs once, when the connection ends.
    Connection(sqlite3* handle, Translator translator, ErrorMapper mapper,
               std::function<void(sqlite3*)> closer = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_handle; }
    QString translate(const QString& text, const QHash<QString, ParamType>& types) const;
    core::DatabaseError error(int sqliteCode, const QString& message) const;
    // The error of the last failing call on this connection.
    core::DatabaseError lastError(int sqliteCode) const;

    // Runs text (already SQLite) with no parameters and no result; raises on failure.
    void execDirect(const QString& sqliteText);

    // Prepared statements outlive the queries that open them: a query takes
    // the statement of its SQLite text for as long as it is open (prepared
    // afresh when none is kept; raises on failure) and gives it back when done,
    // which resets it and clears its bindings. A few are kept, the least
    // recently given back going first.
    sqlite3_stmt* takeStatement(const QString& sqliteText);
    void giveBack(const QString& sqliteText, sqlite3_stmt* statement);
    int keptStatements() const { return int(m_kept.size()); }
    static constexpr int maxKeptStatements = 32;

private:
    sqlite3* m_handle;
    Translator m_translator;
    ErrorMapper m_mapper;
    std::function<void(sqlite3*)> m_closer;
    std::vector<std::pair<QString, sqlite3_stmt*>> m_kept; // oldest first
};

} // namespace db
