#pragma once

// Internal: the embedded server's schema definitions as PostgreSQL takes
// them (Oracle's types mapped: DATE timestamp(0), NUMBER numeric, VARCHAR2
// varchar, BLOB bytea; upper-case quoted names as on Oracle), the objects each
// session makes for itself, and the catalog of a PostgreSQL session.

#include "platform/server/Dialect.h"

#include <QString>
#include <QStringList>

struct pg_conn;

namespace server::pg {

// CREATE TABLE / CREATE INDEX statements of every schema table (the tables
// that hold password keys on the embedded server are left out: PostgreSQL
// keeps users and the role's key apart). Views are in packages.sql.
QStringList schemaDdl();
// "SCHEMA"."TABLE" of every table schemaDdl makes.
QStringList schemaTables();
// One text that makes the session-private tables (temporary tables).
QString sessionDdl();
// An Oracle declared type as PostgreSQL's ("NUMBER(15,2)" -> "numeric(15,2)").
QString mapType(const QString& oracleType);

// The tables and views a session can name: every table and view of the
// seven schemas, the session-private tables in pg_temp, and DUAL. Raises
// core::DatabaseError when the server cannot be asked.
Catalog readCatalog(pg_conn* conn);

} // namespace server::pg
