// What the server does to a value written to a column: a text no longer than
// the column's declared length, a number rounded to its scale and within its
// precision. The dialect adapter wraps each value of an INSERT or UPDATE.

#include "platform/server/FunctionSupport.h"

#include <cmath>
#include <utility>

namespace server::functions {

namespace {

// korva_fit_text(value, length, '"SCHEMA"."TABLE"."COLUMN"'): ORA-12899 beyond the length, in characters.
void fnFitText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const qint64 length = sqlite3_value_int64(argv[1]);
    const qsizetype actual = valueText(argv[0], state(ctx).nls).toUcs4().size();
    if (actual > length)
        oraRaise("ORA-12899", QStringLiteral("value too large for column %1 (actual: %2, maximum: %3)").arg(rawText(argv[2])).arg(actual).arg(length));
    sqlite3_result_value(ctx, argv[0]);
}

// korva_fit_number(value, precision, scale): rounded half away from zero at
// the scale; ORA-01438 when more whole digits remain than the precision leaves.
void fnFitNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    NumberValue n = valueNumber(argv[0], state(ctx).nls);
    if (!n.isInteger || scale < 0) {
        const double rounded = roundDecimal(n.asDouble(), scale);
        n = NumberValue{};
        n.real = rounded;
        if (std::floor(rounded) == rounded && std::fabs(rounded) < 9.0e15) {
            n.isInteger = true;
            n.integer = qint64(rounded);
        }
    }
    const double limit = std::pow(10.0, precision - scale);
    if (std::fabs(n.asDouble()) >= limit)
        oraRaise("ORA-01438", QStringLiteral("value larger than specified precision allowed for this column"));
    resultNumber(ctx, n);
}

} // namespace

void registerStoredValues(sqlite3* db, SessionState* s)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    const std::pair<const char*, Fn> defs[] = {{"korva_fit_text", &guarded<fnFitText>}, {"korva_fit_number", &guarded<fnFitNumber>}};
    for (const auto& [name, fn] : defs) {
        const int rc = sqlite3_create_function_v2(db, name, 3, flags, s, fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            raiseSqlite(rc, db, s);
    }
}

} // namespace server::functions
