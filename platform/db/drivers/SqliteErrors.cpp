/*
 * Turns a SQLite result code and message into the Oracle error with the nearest meaning. A message
 * that already begins with an ORA code passes through; the rest goes down one chain of tests in
 * which the first match returns. Primary result codes are tested first, then, for failures that
 * share a generic code, the wording of SQLite's message. What matches nothing becomes ORA-00600
 * carrying both inputs.
 */
#include "platform/db/drivers/SqliteErrors.h"

#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

namespace db {

namespace {

core::DatabaseError oraError(const char* code, const QString& text)
{
    // The code is passed both as the error's code and in front of its text, so callers give the
    // text without it.
    const QString c = QString::fromLatin1(code);
    return core::DatabaseError(c, c + QStringLiteral(": ") + text);
}

// Quotes and upper-cases each dot-separated part: emp.name becomes "EMP"."NAME", and a name
// without a dot is one part.
QString quotedParts(const QString& name)
{
    QStringList parts;
    for (const QString& p : name.split(QLatin1Char('.')))
        parts << QLatin1Char('"') + p.trimmed().toUpper() + QLatin1Char('"');
    return parts.join(QLatin1Char('.'));
}

// Cuts behind the first occurrence of prefix: "UNIQUE constraint failed: T.C" with "failed:" gives
// "T.C".
QString after(const QString& message, const QString& prefix)
{
    return message.mid(message.indexOf(prefix) + prefix.size()).trimmed();
}

} // namespace

bool sqliteAccessDenied(int code, const QString& message)
{
    // The low byte of an extended result code is the primary one: 2067 & 0xff is 19,
    // SQLITE_CONSTRAINT. The wording is tested too, so a refusal counts whatever code it comes
    // with.
    return (code & 0xff) == SQLITE_AUTH || message.contains(QLatin1String("is prohibited")) || message == QLatin1String("not authorized");
}

core::DatabaseError sqliteErrorAsOracle(int code, const QString& message)
{
    // Compiled once, on the first call. ORA- needs exactly five digits and a colon at the very
    // start; the captured code leaves out the colon, while the message is kept whole.
    static const QRegularExpression oraPrefix(QStringLiteral("^(ORA-\\d{5}):"));
    const auto m = oraPrefix.match(message);
    if (m.hasMatch())
        return core::DatabaseError(m.captured(1), message);

    const int primary = code & 0xff;
    // Comes before the tests on the primary code because it can match on wording alone, under
    // another code.
    if (sqliteAccessDenied(code, message))
        return oraError("ORA-01031", QStringLiteral("insufficient privileges"));
    // From here to the constraint branch the code alone decides, and SQLite's message is dropped.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return oraError("ORA-00054", QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    if (primary == SQLITE_INTERRUPT)
        return oraError("ORA-01013", QStringLiteral("user requested cancel of current operation"));
    if (primary == SQLITE_NOMEM)
        return oraError("ORA-04030", QStringLiteral("out of process memory"));
    if (primary == SQLITE_READONLY)
        return oraError("ORA-16000", QStringLiteral("database or pluggable database open for read-only access"));
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return oraError("ORA-01578", QStringLiteral("data block corrupted"));
    if (primary == SQLITE_FULL)
        return oraError("ORA-01653", QStringLiteral("unable to extend table"));
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
        return oraError("ORA-01115", QStringLiteral("IO error reading block from file"));
    if (primary == SQLITE_TOOBIG)
        return oraError("ORA-01489", QStringLiteral("result of string concatenation is too long"));
    if (primary == SQLITE_CONSTRAINT) {
        // One primary code covers all constraint kinds, so the message tells them apart. Several
        // columns stay as SQLite lists them: "UNIQUE constraint failed: T.A, T.B" gives "unique
        // constraint (T.A, T.B) violated".
        if (message.contains(QLatin1String("UNIQUE")) || message.contains(QLatin1String("PRIMARY KEY")))
            return oraError("ORA-00001", QStringLiteral("unique constraint (%1) violated").arg(after(message, QStringLiteral("failed:"))));
        if (message.contains(QLatin1String("NOT NULL"))) {
            const QString col = after(message, QStringLiteral("failed:"));
            return oraError("ORA-01400", QStringLiteral("cannot insert NULL into (%1)").arg(quotedParts(col)));
        }
        if (message.contains(QLatin1String("FOREIGN KEY")))
            return oraError("ORA-02291", QStringLiteral("integrity constraint violated - parent key not found"));
        // Whatever else comes under SQLITE_CONSTRAINT ends here, so no constraint failure reaches
        // the wording tests below.
        return oraError("ORA-02290", QStringLiteral("check constraint violated"));
    }
    // The remaining failures are told by wording, matched case-sensitively and in this order,
    // whatever the code.
    if (message.startsWith(QLatin1String("no such table")))
        return oraError("ORA-00942", QStringLiteral("table or view does not exist"));
    if (message.startsWith(QLatin1String("no such column")))
        return oraError("ORA-00904", QStringLiteral("%1: invalid identifier").arg(quotedParts(after(message, QStringLiteral(":")))));
    if (message.startsWith(QLatin1String("no such function"))) {
        QString name = after(message, QStringLiteral(":"));
        return oraError("ORA-00904", QStringLiteral("%1: invalid identifier").arg(quotedParts(name)));
    }
    if (message.startsWith(QLatin1String("wrong number of arguments")))
        return oraError("ORA-00909", QStringLiteral("invalid number of arguments"));
    if (message.startsWith(QLatin1String("ambiguous column name")))
        return oraError("ORA-00918", QStringLiteral("column ambiguously defined"));
    if (message.startsWith(QLatin1String("misuse of aggregate")))
        return oraError("ORA-00934", QStringLiteral("group function is not allowed here"));
    if (message.startsWith(QLatin1String("misuse of window function")) || message.contains(QLatin1String("window function")))
        return oraError("ORA-30483", QStringLiteral("window functions are not allowed here"));
    if (message.contains(QLatin1String("ORDER BY term")))
        return oraError("ORA-01785", QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
    if (message.startsWith(QLatin1String("sub-select returns")) || message.startsWith(QLatin1String("row value misused")))
        return oraError("ORA-00913", QStringLiteral("too many values"));
    if (message.contains(QLatin1String("is a view")))
        return oraError("ORA-01732", QStringLiteral("data manipulation operation not legal on this view"));
    // SQLite puts the offending token first, as in near "FORM": syntax error, so the phrase is
    // looked for anywhere in the message.
    if (message.contains(QLatin1String("incomplete input")) || message.contains(QLatin1String("syntax error")))
        return oraError("ORA-00900", QStringLiteral("invalid SQL statement"));
    // Limits of the statement as SQLite parses it, named as such.
    if (message.contains(QLatin1String("parser stack overflow")))
        return oraError("ORA-03001", QStringLiteral("unimplemented feature: nesting this deep (the server's parser holds "
                                                    "100 levels; each parenthesis, call, CASE or subquery takes one or more)"));
    if (message.contains(QLatin1String("Expression tree is too large")))
        return oraError("ORA-03001", QStringLiteral("unimplemented feature: expressions of more than 1000 levels"));
    if (message.startsWith(QLatin1String("too many arguments on function")))
        return oraError("ORA-00939", QStringLiteral("too many arguments for function"));
    if (message.contains(QLatin1String("integer overflow")))
        return oraError("ORA-01426", QStringLiteral("numeric overflow"));
    if (message.contains(QLatin1String("too many columns")) || message.contains(QLatin1String("too many terms")))
        return oraError("ORA-01792", QStringLiteral("maximum number of columns in a table or view is 1000"));
    // Keeps the full code, extended bits included. The message is filled in last, so a %1 inside
    // it is not taken for a placeholder: code 21 with "bad parameter" gives [sqlite 21], [bad
    // parameter].
    return oraError("ORA-00600", QStringLiteral("internal error code, arguments: [sqlite %1], [%2]").arg(code).arg(message));
}

} // namespace db
