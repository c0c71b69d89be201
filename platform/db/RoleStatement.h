#pragma once

#include "platform/core/Export.h"

#include <QString>

namespace db {

class Database;

// Enables role on database's connection: "SET ROLE role IDENTIFIED BY
// password", the one statement that carries a secret. The password must be
// one plain word (letters, digits, _ $ #) or no statement is built at all
// (core::Error). The statement's text is wiped once run and reaches no error
// text, log or clipboard: a failure is raised as core::DatabaseError with the
// server's code and a text that names the role only.
KORVA_EXPORT void setRole(Database& database, const QString& role, const QString& password);

// Whether password may stand in the statement.
KORVA_EXPORT bool isPlainRolePassword(const QString& password);

} // namespace db
