// The server's aggregates on SQLite: SUM and AVG (whole numbers exact, the
// rest with a compensated sum; usable as window functions) and WM_CONCAT.

#include "platform/server/Decimal.h"
#include "platform/server/FunctionSupport.h"

#include <cmath>
#include <sqlite3.h>

namespace server::functions {

namespace {

// ---- SUM and AVG: whole numbers exact, the rest with a compensated sum ----

struct SumState {
    // SQLite hands out this state zeroed and runs no constructor, so all bits zero has to stay a
    // valid empty sum.
    qint64 whole;
    double real;
    double carry; // what the running real sum has lost to rounding
    qint64 count;
    // Once set it stays set, even after the rows that caused it have left a window; the result is
    // then a real.
    bool hasReal;
};

// Adds x and keeps in carry what rounding drops, taken from the smaller operand. With real at 1e16
// and x at 1, t is still 1e16 and carry gains 1. The order of the subtractions matters: in exact
// arithmetic both terms would be zero.
void addReal(SumState& s, double x)
{
    const double t = s.real + x;
    if (std::fabs(s.real) >= std::fabs(x))
        s.carry += (s.real - t) + x;
    else
        s.carry += (x - t) + s.real;
    s.real = t;
    s.hasReal = true;
}

void addWhole(SumState& s, qint64 v)
{
    qint64 r = 0;
    // On overflow the old total moves to the real part and the count restarts at v:
    // 9223372036854775807 plus 1 leaves about 9.22e18 in real and 1 in whole.
    if (__builtin_add_overflow(s.whole, v, &r)) {
        addReal(s, double(s.whole));
        s.whole = v;
    } else {
        s.whole = r;
    }
}

void sumAdd(sqlite3_context* ctx, sqlite3_value* v, bool remove)
{
    // Nulls leave before any state is made, so a group of nulls ends with no state and a null
    // result.
    if (isNull(v))
        return;
    auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    NumberValue n;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        n.isInteger = true;
        n.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT: n.real = sqlite3_value_double(v); break;
    default: n = valueNumber(v, state(ctx).nls); break;
    }
    s->count += remove ? -1 : 1;
    if (!n.isInteger)
        addReal(*s, remove ? -n.real : n.real);
    else if (remove && n.integer == std::numeric_limits<qint64>::min())
        addReal(*s, -double(n.integer));
    else
        addWhole(*s, remove ? -n.integer : n.integer);
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) { sumAdd(ctx, argv[0], false); }
void sumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) { sumAdd(ctx, argv[0], true); }

double sumTotal(const SumState& s)
{
    const double real = s.real + s.carry;
    return decimalSum(double(s.whole), real, double(s.whole) + real);
}

// Serves as both the running value and the final one, so it must leave the state unchanged. Size 0
// asks for the state without creating it; count also falls to 0 when every row has left the
// window.
void sumValue(sqlite3_context* ctx)
{
    const auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || s->count == 0)
        return sqlite3_result_null(ctx);
    if (!s->hasReal)
        return sqlite3_result_int64(ctx, s->whole);
    resultDecimal(ctx, sumTotal(*s));
}

void avgValue(sqlite3_context* ctx)
{
    const auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || s->count == 0)
        return sqlite3_result_null(ctx);
    NumberValue total, count;
    count.isInteger = true;
    count.integer = s->count;
    if (s->hasReal) {
        total.real = sumTotal(*s);
    } else {
        total.isInteger = true;
        total.integer = s->whole;
    }
    // Shares the division of korva_div: 6 over 3 stays the whole number 2, while 7 over 2 becomes
    // 3.5.
    const NumberValue r = numberOp(total, count, '/');
    if (r.isInteger)
        return sqlite3_result_int64(ctx, r.integer);
    resultDecimal(ctx, r.real);
}

// ---- WM_CONCAT ----

void wmConcatStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The zeroed memory holds just a pointer, as a QString cannot live there unconstructed. A null
    // pointer also marks the first value, which takes no comma: 'a', null, 'b' gives a,b.
    auto** acc = static_cast<QString**>(sqlite3_aggregate_context(ctx, sizeof(QString*)));
    if (!acc)
        return sqlite3_result_error_nomem(ctx);
    if (isNull(argv[0]))
        return;
    if (!*acc)
        *acc = new QString;
    else
        **acc += QLatin1Char(',');
    **acc += valueText(argv[0], state(ctx).nls);
}

void wmConcatFinal(sqlite3_context* ctx)
{
    auto** acc = static_cast<QString**>(sqlite3_aggregate_context(ctx, 0));
    if (!acc || !*acc)
        return sqlite3_result_null(ctx);
    resultText(ctx, **acc);
    // SQLite frees its own block but not the QString it points to.
    delete *acc;
    *acc = nullptr;
}

} // namespace

void registerAggregates(sqlite3* db, SessionState* s)
{
    // The pointer s is kept by SQLite as user data with no destructor, so the session state must
    // outlive the use of these functions.
    const int rc = sqlite3_create_function_v2(db, "wm_concat", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, s, nullptr,
                                              guarded<wmConcatStep>, wmConcatFinal, nullptr);
    if (rc != SQLITE_OK)
        raiseSqlite(rc, db, s);
    const std::pair<const char*, FinalFn> sums[] = {{"korva_sum", guardedFinal<sumValue>}, {"korva_avg", guardedFinal<avgValue>}};
    for (const auto& [name, value] : sums) {
        const int r = sqlite3_create_window_function(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, s,
                                                     guarded<sumStep>, value, value, guarded<sumInverse>, nullptr);
        if (r != SQLITE_OK)
            raiseSqlite(r, db, s);
    }
}

} // namespace server::functions
