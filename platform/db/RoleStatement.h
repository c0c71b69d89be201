#pragma once

#include "platform/core/Export.h"

#include <QString>

namespace db {

class Database;

// Enables role on database's connection with its password, which never
// leaves the process: the server hands out a challenge
// (KORVA.PAPEL_DESAFIO) and the proof answers it (KORVA.PAPEL_PROVA), see
// RoleProof.h. The password must be one plain word (letters, digits, _ $ #)
// or nothing is sent at all (core::Error). A failure is raised as
// core::DatabaseError with the server's code and a text that names the role
// only.
KORVA_EXPORT void setRole(Database& database, const QString& role, const QString& password);

// Whether password may be a role's password.
KORVA_EXPORT bool isPlainRolePassword(const QString& password);

// "SET ROLE name IDENTIFIED BY password" (the password plain or in double
// quotes, an unquoted role in capitals): true with its role and password.
// Query::execSQL runs such a statement through setRole.
KORVA_EXPORT bool parseRoleStatement(const QString& text, QString& role, QString& password);

} // namespace db
