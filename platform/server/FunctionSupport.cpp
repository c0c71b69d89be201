// How the server's SQLite functions read arguments and give results.

#include "platform/server/FunctionSupport.h"

#include "platform/server/Decimal.h"

#include <cmath>

namespace server::functions {

SessionState& state(sqlite3_context* ctx)
{
    return *static_cast<SessionState*>(sqlite3_user_data(ctx));
}

bool isNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

QString rawText(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// A value as the server turns it into text implicitly.
QString valueText(sqlite3_value* v, const Nls& nls)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return integerText(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return numberText(sqlite3_value_double(v), nls);
    case SQLITE_BLOB: {
        const QByteArray b(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        return QString::fromLatin1(b.toHex().toUpper());
    }
    case SQLITE_NULL: return QString();
    default: return rawText(v);
    }
}

NumberValue valueNumber(sqlite3_value* v, const Nls& nls)
{
    NumberValue n;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        n.isInteger = true;
        n.integer = sqlite3_value_int64(v);
        return n;
    case SQLITE_FLOAT:
        n.real = sqlite3_value_double(v);
        return n;
    case SQLITE_TEXT: return parseNumber(rawText(v), nls);
    default: oraRaise(ora::invalidNumber, QStringLiteral("invalid number"));
    }
}

double valueDouble(sqlite3_value* v, const Nls& nls)
{
    return valueNumber(v, nls).asDouble();
}

qint64 valueInt(sqlite3_value* v, const Nls& nls)
{
    const NumberValue n = valueNumber(v, nls);
    if (n.isInteger)
        return n.integer;
    // Counts and positions far beyond any text stop at the ends of the range.
    constexpr double limit = 9.0e18;
    return n.real >= limit ? qint64(limit) : n.real <= -limit ? -qint64(limit) : qint64(std::trunc(n.real));
}

bool valueDate(sqlite3_value* v, DateParts& out)
{
    return sqlite3_value_type(v) == SQLITE_TEXT && DateParts::fromIso(rawText(v), out);
}

DateParts requireDate(sqlite3_value* v, const Nls& nls)
{
    DateParts d;
    if (valueDate(v, d))
        return d;
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        return parseDate(rawText(v), QString(), nls, serverNow());
    oraRaise(ora::inconsistentTypes, QStringLiteral("inconsistent datatypes: expected DATE got NUMBER"));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    // The server keeps no empty text.
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// A number already taken to its decimal value.
void resultDecimal(sqlite3_context* ctx, double v)
{
    if (std::floor(v) == v && std::fabs(v) < 9.0e15)
        sqlite3_result_int64(ctx, qint64(v));
    else
        sqlite3_result_double(ctx, v);
}

// Any computed number: to its decimal value, ORA-01426 beyond the range.
void resultDouble(sqlite3_context* ctx, double v)
{
    resultDecimal(ctx, decimalResult(v));
}

// A number read from a value or a text: as it is, its range already checked.
void resultNumber(sqlite3_context* ctx, const NumberValue& n)
{
    if (n.isInteger)
        return sqlite3_result_int64(ctx, n.integer);
    checkNumberRange(n.real);
    resultDecimal(ctx, n.real);
}

void resultDate(sqlite3_context* ctx, const DateParts& d)
{
    if (!d.valid())
        oraRaise("ORA-01841", QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    resultText(ctx, d.toIso());
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

void raiseSqlite(int rc, sqlite3* db, const SessionState* s)
{
    throw mapSqliteError(rc, QString::fromUtf8(sqlite3_errmsg(db)), s);
}

} // namespace server::functions
