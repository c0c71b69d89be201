#pragma once

#include "platform/core/Errors.h"
#include "platform/core/Export.h"

#include <QString>

namespace db {

// What PostgreSQL says about a failure: its SQLSTATE, primary message and,
// when it names them, the schema, table, column and constraint.
struct PgFailure {
    QString sqlState;
    QString message;
    QString schema;
    QString table;
    QString column;
    QString constraint;
};

// A failure PostgreSQL reports, as the error the suite's Oracle server raises
// for it: "ORA-00001: unique constraint (S.C) violated", "ORA-00942: table or
// view does not exist" … A message already carrying an Oracle code keeps it
// (the server's own routines raise those); anything without a counterpart is
// ORA-00600 with the SQLSTATE and PostgreSQL's words.
KORVA_EXPORT core::DatabaseError pgErrorAsOracle(const PgFailure& failure);

// A connection that could not be made (no SQLSTATE is known then): a refused
// log-in is ORA-01017, a server that cannot be reached ORA-12541, one that
// did not answer within connectTimeout seconds ORA-12170; a server whose
// certificate the authority did not sign ORA-29024, one whose certificate is
// for another name ORA-29003, one without TLS ORA-28860, each in words the
// user reads (Portuguese).
KORVA_EXPORT core::DatabaseError pgConnectErrorAsOracle(const QString& message, int connectTimeout = 10);

} // namespace db
