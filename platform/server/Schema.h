#pragma once

// Internal: the tables, views and indexes of each schema, the session-private
// objects, and how a connection attaches a database folder.

#include <QString>
#include <QStringList>

struct sqlite3;

namespace server::schema {

// Statements that create every schema object, schema-qualified.
const QStringList& ddl();
// The objects each session makes for itself in its temporary schema.
const QStringList& sessionDdl();
// Tables that hold secrets: no session statement may name them.
bool isProtected(const QString& schema, const QString& table);

// Attaches every schema file of dir to db under its schema name; the files must
// exist unless create is set. Raises core::DatabaseError.
void attachAll(sqlite3* db, const QString& dir, bool create);

// Settles the library's process-wide settings; call before opening a connection.
void prepareLibrary();

// The flags every connection opens its in-memory main database with. A
// session, like the server's, is used by one thread at a time, so SQLite's
// locking on every call is left out.
int openFlags();

// Runs SQLite text on db; raises core::DatabaseError.
void exec(sqlite3* db, const QString& sql);

} // namespace server::schema
