#pragma once

#include "platform/core/Any.h"
#include "platform/core/DateTime.h"

#include <QImage>
#include <QString>
#include <optional>

// Shared one-line routines over the connection "Data_Base". Each runs its own
// statement for the one call and keeps no state between calls.

// The company's name with the letters a-z in capitals; "<Todas>" for a code of
// 0 or less (without reaching the database); empty when no company matches.
QString NomeEmpresa(double codigo);

// The current company's logo read as a bitmap file; nothing when there is no
// row, no logo, bytes that are not a bitmap or any failure on the way.
std::optional<QImage> LogotipoEmpresa();

// One column of the first row whose key column equals the key (bound as its
// text form), or null. Table, column, key column and condition become part of
// the statement: pass fixed texts of the program only, never what a user typed.
core::Any BuscaCampo(const QString& tabela, const QString& campo, const QString& campoChave,
                     const QString& condicao, const core::Any& chave);

// The session's current company (0 when the server has none).
int EmpresaAtual();

// The server's clock (its SYSDATE).
core::DateTime DataHoraServidor();

// Empties one list of the IN-list scratch table; other keys are untouched.
void LimpaClausulaIn(int chave);

// Adds a value to a list of the IN-list scratch table, in the column its kind
// calls for; raises core::Error "Tipo de dado inválido!" for kinds it refuses.
void InsereClausulaIn(int chave, const core::Any& valor);

// The rights hook of the report dialogs: every action is allowed.
bool PermiteAcao(const QString& acao, const QString& nomeForm);
