#pragma once

// Internal: how the server's SQLite functions read their arguments and give
// their results, with the server's rules (no empty text, decimal numbers,
// dates as "YYYY-MM-DD HH:MM:SS") and no exception crossing SQLite's frames.

#include "platform/server/OraError.h"
#include "platform/server/SessionState.h"

#include <QString>
#include <sqlite3.h>

namespace server::functions {

// The server's texts in SQL hold at most 4,000 bytes.
inline constexpr int kMaxTextBytes = 4000;

SessionState& state(sqlite3_context* ctx);
bool isNull(sqlite3_value* v);
QString rawText(sqlite3_value* v);
// A value as the server turns it into text implicitly.
QString valueText(sqlite3_value* v, const Nls& nls);
NumberValue valueNumber(sqlite3_value* v, const Nls& nls);
double valueDouble(sqlite3_value* v, const Nls& nls);
qint64 valueInt(sqlite3_value* v, const Nls& nls);
bool valueDate(sqlite3_value* v, DateParts& out);
DateParts requireDate(sqlite3_value* v, const Nls& nls);
void resultText(sqlite3_context* ctx, const QString& s);
// A number already taken to its decimal value.
void resultDecimal(sqlite3_context* ctx, double v);
// Any computed number: to its decimal value, ORA-01426 beyond the range.
void resultDouble(sqlite3_context* ctx, double v);
// A number read from a value or a text: as it is, its range already checked.
void resultNumber(sqlite3_context* ctx, const NumberValue& n);
void resultDate(sqlite3_context* ctx, const DateParts& d);
bool anyNull(int argc, sqlite3_value** argv);
// a op b ('+', '-', '*', '/'): whole numbers stay exact while they fit in 64
// bits; everything else is worked in doubles and taken back to its decimal value.
NumberValue numberOp(const NumberValue& a, const NumberValue& b, char op);
// SQLite's error of a failing call on the session's connection, as the server's error.
[[noreturn]] void raiseSqlite(int rc, sqlite3* db, const SessionState* s);

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);
using FinalFn = void (*)(sqlite3_context*);

// No exception may cross SQLite's C frames: failures become the statement's error.
template <Fn F>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        F(ctx, argc, argv);
    } catch (const core::Error& e) {
        sqlite3_result_error(ctx, e.message().toUtf8().constData(), -1);
    } catch (const std::exception& e) {
        const QString msg = QStringLiteral("ORA-00600: internal error code, arguments: [%1]").arg(QString::fromUtf8(e.what()));
        sqlite3_result_error(ctx, msg.toUtf8().constData(), -1);
    }
}

template <FinalFn F>
void guardedFinal(sqlite3_context* ctx)
{
    try {
        F(ctx);
    } catch (const core::Error& e) {
        sqlite3_result_error(ctx, e.message().toUtf8().constData(), -1);
    }
}

// Oracle's built-in functions and the dialect's helpers (with the aggregates).
void registerBuiltins(sqlite3* db, SessionState* s);
// SUM, AVG (korva_sum, korva_avg) and WM_CONCAT.
void registerAggregates(sqlite3* db, SessionState* s);
// The checks of a value written to a column (korva_fit_text, korva_fit_number).
void registerStoredValues(sqlite3* db, SessionState* s);
// The suite's routines of the routine table, and SET ROLE's helper.
void registerRoutines(sqlite3* db, SessionState* s);

} // namespace server::functions
