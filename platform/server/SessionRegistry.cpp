// The registry that finds a session's state from its SQLite handle.

#include "platform/server/SessionState.h"

#include <QMutex>
#include <map>
#include <sqlite3.h>

namespace server {

SessionState::~SessionState()
{
    for (sqlite3_stmt* s : {custoStmt, permissaoStmt, roleStmt, inconsistenciaStmt})
        if (s)
            sqlite3_finalize(s);
}

namespace {

// Never destroyed: connections held by other static objects may close after
// this unit's statics would have been torn down at exit.
QMutex& registryMutex()
{
    static auto* m = new QMutex;
    return *m;
}

std::map<sqlite3*, std::shared_ptr<SessionState>>& registry()
{
    static auto* r = new std::map<sqlite3*, std::shared_ptr<SessionState>>;
    return *r;
}

} // namespace

void registerSession(const std::shared_ptr<SessionState>& state)
{
    QMutexLocker lock(&registryMutex());
    registry()[state->db] = state;
}

void unregisterSession(sqlite3* db)
{
    QMutexLocker lock(&registryMutex());
    registry().erase(db);
}

std::shared_ptr<SessionState> findSession(sqlite3* db)
{
    QMutexLocker lock(&registryMutex());
    auto it = registry().find(db);
    return it == registry().end() ? nullptr : it->second;
}

} // namespace server
