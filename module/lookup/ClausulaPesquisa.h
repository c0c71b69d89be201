#pragma once

#include <QString>
#include <QStringList>

// The pieces the lookups with predicates write into their wrapping statement:
// a condition line after the WHERE marker line and an ordering line after the
// ORDER BY marker line. Typed values enter only as one string literal.

inline const QString MarcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// How a search treats letter case.
enum class CasoPesquisa { Maiusculas, Minusculas, Identico };

// Strips blanks and control characters from both ends, as the system's Trim does.
QString TrimTexto(const QString& texto);

// An SQL string literal: the text in single quotes, each single quote doubled.
QString LiteralSql(const QString& texto);

// A double-quoted identifier, each double quote inside it doubled.
QString IdentificadorSql(const QString& nome);

// The comparison that follows the column expression: "LIKE '%v%' " for
// "Contendo", "LIKE 'v%' " for "Iniciado", "LIKE '%v' " for "Finalizado" and
// "<op> 'v' " for any other operator word; v is the value trimmed.
QString Predicado(const QString& operador, const QString& valor);

// The condition line: "WHERE ", the column expression of the case choice,
// one blank and the comparison.
QString CondicaoPesquisa(const QString& coluna, const QString& operador, const QString& valor, CasoPesquisa caso);

// The line holding a marker: the last one that is exactly the marker, or 0
// when none is.
int LinhaMarcador(const QStringList& linhas, const QString& marcador);

// Replaces whatever stands between the WHERE marker and the ORDER BY marker
// by the condition line; the ordering stays.
void SubstituiCondicao(QStringList& linhas, const QString& condicao);

// Replaces everything from the ORDER BY marker on by the marker and the
// ordering line; the condition stays.
void SubstituiOrdenacao(QStringList& linhas, const QString& ordenacao);
