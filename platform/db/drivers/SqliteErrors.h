#pragma once

#include "platform/core/Errors.h"
#include "platform/core/Export.h"

#include <QString>

namespace db {

// A failure SQLite reports, as the error the suite's Oracle server raises for
// it: "ORA-00001: unique constraint (T.C) violated", "ORA-00942: table or view
// does not exist" ... A message already carrying an Oracle code keeps it (the
// server's own routines raise those); anything without a counterpart is
// ORA-00600 with SQLite's code and words.
KORVA_EXPORT core::DatabaseError sqliteErrorAsOracle(int sqliteCode, const QString& sqliteMessage);

// Whether the failure is SQLite's access check refusing the statement.
KORVA_EXPORT bool sqliteAccessDenied(int sqliteCode, const QString& sqliteMessage);

} // namespace db
