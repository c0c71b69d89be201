#pragma once

// The suite's routines, in one table: how a statement names each one (its
// Oracle name), the function that runs it on each engine, and what it takes
// and gives. The dialect adapter reads it to translate a call; the SQLite
// server registers its functions from it; the PostgreSQL schema defines a
// function under each postgresFunction name.

#include "platform/server/Dialect.h"

#include <QString>
#include <span>

struct sqlite3_context;
struct sqlite3_value;

namespace server {

using SqliteFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

struct Routine {
    const char* oracleName;       // "KORVA.PKG_KORVA.GET_EMPRESA", as the statement spells it in upper case
    const char* function;         // the SQLite function
    const char* postgresFunction; // the PostgreSQL function, schema-qualified
    SqliteFunction implementation;
    int argc;
    bool procedure;     // called as a statement of a block, never in an expression
    bool deterministic; // the result depends on the arguments alone
    ValueKind result;   // Null for a procedure
    ValueKind arg;      // the kind every argument is converted to; Unknown for none
    // On PostgreSQL, an expression the planner can see into, used instead of a
    // call when every argument is a column or a constant (each is written in as
    // %1, %2 ... and may be read more than once); nullptr for none.
    const char* postgresExpression;
};

std::span<const Routine> routines();

// By Oracle name ("KORVA.PKG_KORVA.GET_EMPRESA"); nullptr for none.
const Routine* findRoutine(const QString& oracleName);

} // namespace server
