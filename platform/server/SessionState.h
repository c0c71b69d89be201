#pragma once

// Internal: the state of one server session and the registry that finds it
// from the SQLite handle.

#include "platform/db/RoleProof.h"
#include "platform/server/Dialect.h"
#include "platform/server/OracleText.h"
#include "platform/server/Testing.h"

#include <QHash>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

struct ArmedFailure {
    QString match;
    QString message;
};

struct SessionState {
    sqlite3* db = nullptr;
    QString dir;
    QString user;
    bool roleEnabled = false;
    // The challenge handed out for the role's next proof, if any.
    struct RoleChallenge {
        QString role;
        db::roleproof::Challenge challenge;
    } roleChallenge;
    bool hasEmpresa = false;
    bool empresaIsInteger = true;
    qint64 empresaInteger = 0;
    double empresaReal = 0.0;
    Nls nls;
    std::vector<testing::Inconsistency> pending;
    std::deque<ArmedFailure> failures;
    int internal = 0; // > 0 while the server runs its own statements
    Catalog catalog;
    QHash<QString, QHash<QString, QString>> translations; // Oracle text -> parameter types -> SQLite text
    QString deniedObject; // what the access check refused last
    bool blockPending = false; // a block's savepoint may be open
    quint64 statementSerial = 0; // counts the statements the session is given
    // TO_CHAR of numbers by format, in the session's national settings (UTF-8).
    QHash<QString, QHash<double, QByteArray>> numberTexts;

    // The last KORVA_MAT.CUSTO_TOTAL_NOTA result: the reports ask for it on
    // every row of an invoice, and the rows of one invoice come together.
    struct CustoMemo {
        bool valid = false;
        quint64 serial = 0;
        qint64 changes = 0;
        unsigned dataVersion = 0;
        NumberValue key;
        double cost = 0.0;
    } custoMemo;

    sqlite3_stmt* custoStmt = nullptr;
    sqlite3_stmt* permissaoStmt = nullptr;
    sqlite3_stmt* roleStmt = nullptr;
    sqlite3_stmt* inconsistenciaStmt = nullptr;

    ~SessionState();
};

// Marks the server's own statements, which the access check lets through.
class InternalScope {
public:
    explicit InternalScope(SessionState& s) : m_s(s) { ++m_s.internal; }
    ~InternalScope() { --m_s.internal; }
    InternalScope(const InternalScope&) = delete;
    InternalScope& operator=(const InternalScope&) = delete;

private:
    SessionState& m_s;
};

void registerSession(const std::shared_ptr<SessionState>& state);
void unregisterSession(sqlite3* db);
std::shared_ptr<SessionState> findSession(sqlite3* db);

// Functions, procedures and the aggregate of the server, on one connection.
void registerFunctions(sqlite3* db, SessionState* state);
// Only the functions the schema's indexes use, for connections without a session.
void registerIndexFunctions(sqlite3* db);

// After the session's rights change (its role): prepared statements are checked again.
void accessChanged(SessionState& state);

// Undoes what a failed block left inside its savepoint.
void settleBlock(SessionState& state);

// SYSDATE.
DateParts serverNow();

// Turns an error's full text into the readable Portuguese message.
QString mensagemErro(const QString& text);

// SQLite's error of a failing call into the server's error.
core::DatabaseError mapSqliteError(int code, const QString& message, const SessionState* state);

} // namespace server
