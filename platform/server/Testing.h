#pragma once

// Test hooks into a server session, reached through the connection that runs it.

#include "platform/core/DateTime.h"
#include "platform/db/Connection.h"

#include <QString>

namespace server::testing {

// One pending accounting inconsistency, as grava_inconsistencia records it in
// KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO.
struct Inconsistency {
    qint64 empresa = 0;
    core::DateTime data;
    qint64 chave = 0;
    QString especie;
    QString documento;
    QString descricao;
};

// A typical error of the suite's on-line accounting.
inline const QString ctbOnlineMessage = QStringLiteral(
    "ORA-20310: CTB_ONLINE - Existem inconsistências na contabilização on-line do documento.");

// Adds an inconsistency to the session's pending list.
void queueInconsistency(const db::Connection& connection, const Inconsistency& inconsistency);
int pendingInconsistencies(const db::Connection& connection);

// The next statement of the session whose Oracle text contains match (any
// statement when match is empty, letter case ignored) fails with message,
// which should read "ORA-nnnnn: text". Armed failures fire once each, in order.
void failNextStatement(const db::Connection& connection, const QString& message, const QString& match = QString());
void clearFailures(const db::Connection& connection);

// Whether the session has enabled the role, and its current company (-1: none).
bool roleEnabled(const db::Connection& connection);
qint64 currentCompany(const db::Connection& connection);

} // namespace server::testing
