#pragma once

// Statement text as PostgreSQL takes it: ":NAME" parameters renamed to the
// engine's "$n", and a text of several statements cut into single ones.

#include "platform/core/Export.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace db::pg {

struct NumberedText {
    QString text;         // ":NAME" written "$n"; every occurrence of a name takes one number
    QStringList names;    // the name of $1, $2 ... (as written, without the colon)
};

// Renames ":NAME" outside literals, quoted names, comments and dollar-quoted
// bodies; "::" (a cast) and ":=" stay as they are. write gives the text of
// parameter number n (from 0); by default "$n+1".
KORVA_EXPORT NumberedText numberParameters(const QString& text, const std::function<QString(int)>& write = {});

// The statements of text, cut at ";" outside literals, quoted names, comments
// and dollar-quoted bodies; blank pieces are dropped.
KORVA_EXPORT QStringList splitStatements(const QString& text);

// Whether the statement returns rows a cursor can read (SELECT, WITH … SELECT,
// VALUES, TABLE).
KORVA_EXPORT bool readsRows(const QString& text);

// Whether the statement handles the transaction itself (BEGIN, COMMIT,
// ROLLBACK, SAVEPOINT, RELEASE …): never put under a savepoint of the driver's.
KORVA_EXPORT bool controlsTransaction(const QString& text);

} // namespace db::pg
