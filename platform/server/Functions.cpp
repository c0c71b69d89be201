// The server's routines, registered as SQLite functions on each session's
// connection: Oracle's built-in functions with Oracle's meaning, the suite's
// packages, and the helpers the dialect adapter emits (korva_*).

#include "platform/server/Auth.h"
#include "platform/server/Decimal.h"
#include "platform/server/OraError.h"
#include "platform/server/SessionState.h"

#include <QDate>
#include <QMutex>
#include <cmath>
#include <limits>
#include <map>
#include <sqlite3.h>

namespace server {

// Gives SQLite connections Oracle's behaviour by registering C++ functions under the names that
// translated statements call. Each call runs inside a wrapper, reads its arguments through the
// value helpers, works on text, dates or numbers, and writes its answer back through the result
// helpers, which turn empty text into NULL and whole doubles into integers. The session's state
// travels as the functions' user data and holds the national settings, caches and prepared
// statements, so it must outlive their use. A locked registry finds that state by connection.
// Failures are thrown as ORA errors and become the statement's error at the wrapper.
SessionState::~SessionState()
{
    // These statements are prepared on the session's connection, so the state has to go while that
    // connection is still open. Statements that were never prepared are null and skipped.
    for (sqlite3_stmt* s : {custoStmt, permissaoStmt, roleStmt, inconsistenciaStmt})
        if (s)
            sqlite3_finalize(s);
}

namespace {

// Never destroyed: connections held by other static objects may close after
// this unit's statics would have been torn down at exit.
QMutex& registryMutex()
{
    static auto* m = new QMutex;
    return *m;
}

std::map<sqlite3*, std::shared_ptr<SessionState>>& registry()
{
    static auto* r = new std::map<sqlite3*, std::shared_ptr<SessionState>>;
    return *r;
}

} // namespace

// A second registration for the same connection replaces the first. The registry holds a shared
// reference, so the state stays alive until it is unregistered, even if the caller drops its own.
void registerSession(const std::shared_ptr<SessionState>& state)
{
    QMutexLocker lock(&registryMutex());
    registry()[state->db] = state;
}

// Dropping the entry may release the last reference, which finalizes the session's statements, so
// call this before the connection is closed. A handle that is not registered is ignored.
void unregisterSession(sqlite3* db)
{
    QMutexLocker lock(&registryMutex());
    registry().erase(db);
}

// Hands out a shared reference taken under the lock, so the state remains valid for the caller
// even if another thread unregisters the session right afterwards. Gives null for an unknown
// connection.
std::shared_ptr<SessionState> findSession(sqlite3* db)
{
    QMutexLocker lock(&registryMutex());
    auto it = registry().find(db);
    return it == registry().end() ? nullptr : it->second;
}

namespace {

// ---- values ----

// The server's texts in SQL hold at most 4,000 bytes.
constexpr int kMaxTextBytes = 4000;

// The user data is the bare pointer given at registration; SQLite neither owns nor frees it. The
// reference leads to the live session, so what one function changes the next one sees.
SessionState& state(sqlite3_context* ctx)
{
    return *static_cast<SessionState*>(sqlite3_user_data(ctx));
}

bool isNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// Takes the length from SQLite rather than stopping at a zero byte, so a text with embedded zeros
// arrives whole.
QString rawText(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// A value as the server turns it into text implicitly.
QString valueText(sqlite3_value* v, const Nls& nls)
{
    // Numbers with a fraction follow the session's separators, whole numbers do not need them, and
    // a blob turns into uppercase hex: the bytes 0A 1B give "0A1B". NULL gives an empty string, so
    // callers that must tell the two apart test for NULL first.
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

// Keeps integers as integers so that later arithmetic can be exact. Text is parsed with the
// session's separators. NULL and blobs end in ORA-01722's "invalid number", so callers deal with
// NULL beforehand.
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
    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. The ends are held at 9.0e18,
    // just inside the 64-bit range, because converting a larger double to an integer is undefined.
    return n.real >= limit ? qint64(limit) : n.real <= -limit ? -qint64(limit) : qint64(std::trunc(n.real));
}

// Dates have no type of their own in SQLite: a date is a text that fromIso accepts. Numbers, blobs
// and NULL are therefore never dates here, and a text of another shape is left to the caller.
bool valueDate(sqlite3_value* v, DateParts& out)
{
    return sqlite3_value_type(v) == SQLITE_TEXT && DateParts::fromIso(rawText(v), out);
}

// Tries the stored form first and then reads the text by the session's default format. A value
// that is not text cannot be a date and raises the datatype error.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because the array dies
    // when this function returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// A number already taken to its decimal value.
void resultDecimal(sqlite3_context* ctx, double v)
{
    // A whole result goes out as an integer, so 3.0 becomes 3 and later steps can use exact
    // arithmetic. The limit of 9.0e15 lies just below 2^53, beyond which a double can no longer
    // hold each whole number.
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

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// No exception may cross SQLite's C frames: failures become the statement's error.
template <Fn F>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // The message becomes the statement's error text with its ORA code in front, and
    // mapSqliteError recognises that prefix when the failed statement is reported. SQLite copies
    // the text, so the temporary array may go.
    try {
        F(ctx, argc, argv);
    } catch (const core::Error& e) {
        sqlite3_result_error(ctx, e.message().toUtf8().constData(), -1);
    } catch (const std::exception& e) {
        const QString msg = QStringLiteral("ORA-00600: internal error code, arguments: [%1]").arg(QString::fromUtf8(e.what()));
        sqlite3_result_error(ctx, msg.toUtf8().constData(), -1);
    }
}

using FinalFn = void (*)(sqlite3_context*);

template <FinalFn F>
void guardedFinal(sqlite3_context* ctx)
{
    try {
        F(ctx);
    } catch (const core::Error& e) {
        sqlite3_result_error(ctx, e.message().toUtf8().constData(), -1);
    }
}

// Most functions here give NULL as soon as one argument is NULL, and this is the test they share.
bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

// ---- conversions ----

void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Runs for most columns of a report row: texts and whole numbers go
    // straight into the result's bytes; only the rest pass through valueText.
    QByteArray out;
    // NULL adds nothing instead of making the result NULL, as Oracle's || does: 'a', NULL, 5 gives
    // "a5". A call where nothing is added gives NULL.
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            break;
        case SQLITE_TEXT:
            out.append(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
            break;
        case SQLITE_INTEGER:
            out.append(QByteArray::number(sqlite3_value_int64(v)));
            break;
        default:
            out.append(valueText(v, state(ctx).nls).toUtf8());
            break;
        }
    }
    // The server keeps no empty text.
    if (out.isEmpty())
        return sqlite3_result_null(ctx);
    // The limit counts UTF-8 bytes, not characters: 2,000 times "é" at two bytes each just fits,
    // and one more character raises the error.
    if (out.size() > kMaxTextBytes)
        oraRaise("ORA-01489", QStringLiteral("result of string concatenation is too long"));
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// A date text is shown in the session's default date format, which the empty format stands for.
// Any other value takes its plain implicit text.
void fnDateText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    DateParts d;
    if (valueDate(argv[0], d))
        resultText(ctx, formatDate(d, QString(), state(ctx).nls));
    else
        resultText(ctx, valueText(argv[0], state(ctx).nls));
}

// Takes the value, a format that may be NULL, and a mode. Mode 0 keeps a text that looks like a
// date from being treated as one; with any other mode such a text is formatted as a date. Given a
// format, remaining texts are read as numbers.
void fnToChar(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const Nls& nls = state(ctx).nls;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QString fmt = isNull(argv[1]) ? QString() : valueText(argv[1], nls);
    const int mode = sqlite3_value_int(argv[2]);
    DateParts d;
    if (mode != 0 && valueDate(argv[0], d))
        return resultText(ctx, formatDate(d, fmt, nls));
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        if (fmt.isEmpty())
            return resultText(ctx, valueText(argv[0], nls));
        // Reports format codes (supplier, category) on every row, few distinct
        // ones: each value's text is worked out once per format.
        const double value = valueDouble(argv[0], nls);
        // NaN is not equal to itself, so it would never be found again in the cache and would add
        // an entry per call. Infinities take the same way around it.
        if (!std::isfinite(value))
            return resultText(ctx, formatNumber(value, fmt, nls));
        SessionState& s = state(ctx);
        QHash<double, QByteArray>& texts = s.numberTexts[fmt];
        auto known = texts.constFind(value);
        // The cache holds UTF-8 per format and per value. At 4,096 values a format's table is
        // emptied and starts again, which bounds its memory without tracking which entries are
        // still in use.
        if (known == texts.constEnd()) {
            if (texts.size() >= 4096)
                texts.clear();
            known = texts.insert(value, formatNumber(value, fmt, nls).toUtf8());
        }
        if (known->isEmpty())
            return sqlite3_result_null(ctx);
        return sqlite3_result_text(ctx, known->constData(), int(known->size()), SQLITE_TRANSIENT);
    }
    case SQLITE_TEXT:
        if (fmt.isEmpty())
            return resultText(ctx, rawText(argv[0]));
        return resultText(ctx, formatNumber(valueDouble(argv[0], nls), fmt, nls));
    default: return resultText(ctx, valueText(argv[0], nls));
    }
}

void fnToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    // A format applies only to text; a value that is already a number ignores it. A NULL format
    // counts as none.
    if (argc > 1 && sqlite3_value_type(argv[0]) == SQLITE_TEXT && !isNull(argv[1]))
        return resultNumber(ctx, parseNumber(rawText(argv[0]), nls, valueText(argv[1], nls)));
    DateParts d;
    // A text in the stored date form is refused outright, before the number parser gets to see it.
    if (valueDate(argv[0], d))
        oraRaise(ora::invalidNumber, QStringLiteral("invalid number"));
    resultNumber(ctx, valueNumber(argv[0], nls));
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // A third argument 1: the first is text, never a date value.
    const bool text = argc > 2 && sqlite3_value_int(argv[2]) == 1;
    DateParts d;
    // A value already in the stored form passes through with its time and ignores the format. The
    // flag matters for literal text that happens to look like a stored date but is meant to be
    // read by another format.
    if (!text && valueDate(argv[0], d))
        return resultText(ctx, d.toIso());
    const Nls& nls = state(ctx).nls;
    const QString fmt = argc > 1 && !isNull(argv[1]) ? valueText(argv[1], nls) : QString();
    resultDate(ctx, parseDate(valueText(argv[0], nls), fmt, nls, serverNow()));
}

// ---- arithmetic ----

// An operand of + - * /: a number, or a date where + and - take one.
struct Operand {
    // Decides which of the two members below counts; the other keeps its default.
    bool isDate = false;
    DateParts date;
    NumberValue number;
};

// Text in the stored date form becomes a date and any other text is parsed as a number, so '10' +
// 5 works while '2024-01-10 00:00:00' + 5 moves a date.
Operand operand(sqlite3_value* v, const Nls& nls)
{
    Operand o;
    if (sqlite3_value_type(v) == SQLITE_TEXT && valueDate(v, o.date))
        o.isDate = true;
    else
        o.number = valueNumber(v, nls);
    return o;
}

[[noreturn]] void dateInArithmetic()
{
    oraRaise(ora::inconsistentTypes, QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"));
}

DateParts addDays(const DateParts& d, const NumberValue& days)
{
    // Days are turned into whole seconds with rounding, so a fraction that a double cannot hold
    // exactly still lands on the second: 1/24 of a day times 86400 rounds to 3600, and 0.5 gives
    // 43200.
    const DateParts r = DateParts::fromSeconds(d.toSeconds() + std::llround(days.asDouble() * 86400.0));
    if (!r.valid())
        oraRaise("ORA-01841", QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    return r;
}

// Whole numbers stay exact while they fit in 64 bits; everything else is
// worked in doubles and taken back to its decimal value.
NumberValue numberOp(const NumberValue& a, const NumberValue& b, char op)
{
    NumberValue r;
    // Tries the exact 64-bit way first. When the result does not fit, r.isInteger stays false and
    // the work is done again in doubles below, so the wrapped value left in r.integer is not used.
    if (a.isInteger && b.isInteger) {
        bool overflow = false;
        switch (op) {
        case '+': overflow = __builtin_add_overflow(a.integer, b.integer, &r.integer); break;
        case '-': overflow = __builtin_sub_overflow(a.integer, b.integer, &r.integer); break;
        case '*': overflow = __builtin_mul_overflow(a.integer, b.integer, &r.integer); break;
        default:
            if (b.integer == 0)
                oraRaise(ora::divideByZero, QStringLiteral("divisor is equal to zero"));
            // Here overflow means "no exact integer path". Dividing by -1 is sent to the doubles
            // because the smallest 64-bit integer has no positive counterpart, and the test on -1
            // comes first so that % is not run for it. 6 / 3 stays the integer 2; 7 / 2 goes on
            // and gives 3.5.
            overflow = b.integer == -1 || a.integer % b.integer != 0;
            if (!overflow)
                r.integer = a.integer / b.integer;
            break;
        }
        if (!overflow) {
            r.isInteger = true;
            return r;
        }
    }
    const double x = a.asDouble(), y = b.asDouble();
    switch (op) {
    case '+': r.real = decimalSum(x, y, x + y); break;
    case '-': r.real = decimalSum(x, y, x - y); break;
    case '*': r.real = decimalResult(x * y); break;
    default:
        if (y == 0.0)
            oraRaise(ora::divideByZero, QStringLiteral("divisor is equal to zero"));
        r.real = decimalResult(x / y);
        break;
    }
    return r;
}

// Applies Oracle's rules for dates: date plus number in either order and date minus number give a
// date, date minus date gives days. Two dates cannot be added, and other mixtures raise the
// datatype error. Without a date it is plain numberOp.
Operand applyOp(const Operand& a, const Operand& b, char op)
{
    Operand r;
    if (a.isDate || b.isDate) {
        if (op == '+') {
            if (a.isDate && b.isDate)
                oraRaise("ORA-00975", QStringLiteral("date + date not allowed"));
            r.isDate = true;
            r.date = a.isDate ? addDays(a.date, b.number) : addDays(b.date, a.number);
            return r;
        }
        if (op == '-' && a.isDate && b.isDate) {
            // The difference is counted in days with the time as a fraction: 36 hours apart gives
            // 129600 / 86400 = 1.5.
            r.number.real = decimalResult(double(a.date.toSeconds() - b.date.toSeconds()) / 86400.0);
            return r;
        }
        // What is left at this point is date minus number. Multiplying or dividing a date, or
        // taking a date away from a number, stops here.
        if (op != '-' || b.isDate)
            dateInArithmetic();
        NumberValue days = b.number;
        // Both members are negated because only one of them is in use, and which one depends on
        // isInteger.
        days.integer = -days.integer;
        days.real = -days.real;
        r.isDate = true;
        r.date = addDays(a.date, days);
        return r;
    }
    r.number = numberOp(a.number, b.number, op);
    return r;
}

void resultOperand(sqlite3_context* ctx, const Operand& o)
{
    if (o.isDate)
        return resultText(ctx, o.date.toIso());
    if (o.number.isInteger)
        return sqlite3_result_int64(ctx, o.number.integer);
    resultDecimal(ctx, o.number.real);
}

// The operator is a template argument, so each one becomes a plain function that the registration
// table can point to. A NULL operand makes the result NULL, before any operand is checked for its
// type.
template <char Op>
void fnArith(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    resultOperand(ctx, applyOp(operand(argv[0], nls), operand(argv[1], nls), Op));
}

// korva_chain('+-*', a, b, c, d): ((a + b) - c) * d, as one flat call, so that a
// long sum does not nest in the statement text.
void fnChain(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // A NULL anywhere makes the whole chain NULL, as it would in the nested form.
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const char* ops = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int count = sqlite3_value_bytes(argv[0]);
    // The first argument holds one operator per step and there is one operand more than operators,
    // so '+-*' needs four operands: argc is 5 and count is 3. The check also keeps the loop from
    // reading past the arguments.
    if (count != argc - 2)
        oraRaise("ORA-00600", QStringLiteral("internal error code, arguments: [korva_chain]"));
    // Works strictly from left to right with no precedence; whoever builds the call has to group
    // the operands accordingly.
    Operand acc = operand(argv[1], nls);
    for (int i = 0; i < count; ++i)
        acc = applyOp(acc, operand(argv[i + 2], nls), ops[i]);
    resultOperand(ctx, acc);
}

void fnDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const DateParts d = requireDate(argv[0], nls);
    // Uses the same rounding to whole seconds as addDays, but reads the first argument with
    // requireDate, so a text in the session's date format is accepted too.
    resultDate(ctx, DateParts::fromSeconds(d.toSeconds() + std::llround(valueDouble(argv[1], nls) * 86400.0)));
}

void fnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    resultDouble(ctx, double(requireDate(argv[0], nls).toSeconds() - requireDate(argv[1], nls).toSeconds()) / 86400.0);
}

// ROUND and TRUNC of a date by a format ('DD' when none).
DateParts roundDate(const DateParts& d, const QString& format, bool round)
{
    const QString f = format.isEmpty() ? QStringLiteral("DD") : format.toUpper();
    DateParts r = d;
    // Starts from midnight; the hour and minute formats further down put back the parts they keep.
    r.hour = r.minute = r.second = 0;
    if (f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J")) {
        // Noon and later go up to the next day. Adding seconds instead of raising the day lets the
        // end of a month or year roll over by itself.
        if (round && d.hour >= 12)
            return DateParts::fromSeconds(r.toSeconds() + 86400);
        return r;
    }
    if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH")) {
        r.day = 1;
        // The 16th and later go up to the first of the next month, and December moves into January
        // of the next year: 2024-12-16 gives 2025-01-01.
        if (round && d.day >= 16) {
            r.month = d.month == 12 ? 1 : d.month + 1;
            r.year = d.month == 12 ? d.year + 1 : d.year;
        }
        return r;
    }
    if (f == QLatin1String("Q")) {
        // The quarter's first day; rounding goes up from the 16th of its second month.
        const int first = (d.month - 1) / 3 * 3 + 1;
        // Integer division finds the quarter: for August (8 - 1) / 3 * 3 + 1 = 7, so the quarter
        // starts in July. Rounding takes August 15 down to July 1 and August 16 up to October 1.
        r.day = 1;
        r.month = first;
        if (round && (d.month > first + 1 || (d.month == first + 1 && d.day >= 16))) {
            r.month = first == 10 ? 1 : first + 3;
            r.year = first == 10 ? d.year + 1 : d.year;
        }
        return r;
    }
    if (f == QLatin1String("YYYY") || f == QLatin1String("YEAR") || f == QLatin1String("YY") || f == QLatin1String("Y")
        || f == QLatin1String("RRRR") || f == QLatin1String("RR") || f == QLatin1String("SYYYY")) {
        r.day = 1;
        r.month = 1;
        // July and later go up to January 1 of the next year.
        if (round && d.month >= 7)
            ++r.year;
        return r;
    }
    if (f == QLatin1String("HH") || f == QLatin1String("HH24") || f == QLatin1String("HH12")) {
        r.hour = d.hour;
        if (round && d.minute >= 30)
            return DateParts::fromSeconds(r.toSeconds() + 3600);
        return r;
    }
    if (f == QLatin1String("MI")) {
        r.hour = d.hour;
        r.minute = d.minute;
        if (round && d.second >= 30)
            return DateParts::fromSeconds(r.toSeconds() + 60);
        return r;
    }
    // A format outside the lists above is an error rather than being taken as a day.
    oraRaise("ORA-01899", QStringLiteral("bad precision specifier"));
}

// Shared by ROUND and TRUNC, which serve both numbers and dates. The third argument says what the
// first one is: 0 a number, 1 a date, and any other value leaves it to the look of the text.
void roundOrTrunc(sqlite3_context* ctx, sqlite3_value** argv, bool round)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const int mode = sqlite3_value_int(argv[2]);
    DateParts d;
    if (mode != 0 && valueDate(argv[0], d)) {
        const QString fmt = isNull(argv[1]) ? QString() : valueText(argv[1], nls);
        return resultDate(ctx, roundDate(d, fmt, round));
    }
    // Mode 1 insists on a date: text not in the stored form is parsed by the session's format, and
    // a number raises the datatype error.
    if (mode == 1)
        return resultDate(ctx, roundDate(requireDate(argv[0], nls), isNull(argv[1]) ? QString() : valueText(argv[1], nls), round));
    const NumberValue n = valueNumber(argv[0], nls);
    int places = 0;
    if (!isNull(argv[1]))
        places = int(valueInt(argv[1], nls));
    // Rounding a whole number to zero or more places changes nothing, so it is returned exactly
    // instead of passing through a double. A negative count, as in ROUND(1270, -2), still has work
    // to do.
    if (n.isInteger && places >= 0)
        return sqlite3_result_int64(ctx, n.integer);
    const double v = n.asDouble();
    resultDouble(ctx, round ? roundDecimal(v, places) : truncDecimal(v, places));
}

void fnRound(sqlite3_context* ctx, int, sqlite3_value** argv) { roundOrTrunc(ctx, argv, true); }
void fnTrunc(sqlite3_context* ctx, int, sqlite3_value** argv) { roundOrTrunc(ctx, argv, false); }

// ---- text ----

void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const qint64 code = valueInt(argv[0], state(ctx).nls);
    // The number is a Unicode code point, and 0x10FFFF is the highest there is.
    if (code < 0 || code > 0x10FFFF)
        oraRaise("ORA-01428", QStringLiteral("argument '%1' is out of range").arg(code));
    const char32_t c = char32_t(code);
    resultText(ctx, QString::fromUcs4(&c, 1));
}

void fnAscii(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QString s = valueText(argv[0], state(ctx).nls);
    if (s.isEmpty())
        return sqlite3_result_null(ctx);
    // Gives the full code point of the first character, joining a surrogate pair into one number.
    sqlite3_result_int64(ctx, s.toUcs4().value(0));
}

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const QString s = valueText(argv[0], nls);
    const qint64 n = s.size();
    qint64 pos = valueInt(argv[1], nls);
    if (pos == 0)
        pos = 1;
    // A negative start counts from the end: for 'KORVA' and -3 it becomes 5 - 3 + 1 = 3, giving
    // "RVA". A start before the first character or after the last gives NULL, not a shortened
    // text.
    if (pos < 0)
        pos = n + pos + 1;
    if (pos < 1 || pos > n)
        return sqlite3_result_null(ctx);
    qint64 len = n - pos + 1;
    if (argc > 2) {
        const double l = valueDouble(argv[2], nls);
        // The length loses its fraction, so 2.7 takes two characters, and anything below 1 gives
        // NULL. A length past the end is cut to what is there.
        if (l < 1.0)
            return sqlite3_result_null(ctx);
        len = std::min<qint64>(len, qint64(std::trunc(l)));
    }
    resultText(ctx, s.mid(pos - 1, len));
}

// Positions count from 1 and 0 means not found. A positive start searches forward, a negative one
// backward from that many characters before the end, and the fourth argument asks for the nth
// match.
void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const QString s = valueText(argv[0], nls);
    const QString sub = valueText(argv[1], nls);
    const qint64 pos = argc > 2 ? valueInt(argv[2], nls) : 1;
    const qint64 occurrence = argc > 3 ? valueInt(argv[3], nls) : 1;
    if (pos == 0 || occurrence < 1)
        return sqlite3_result_int64(ctx, 0);
    qint64 found = 0, at = -1;
    if (pos > 0) {
        qint64 from = pos - 1;
        while (found < occurrence) {
            at = s.indexOf(sub, from);
            if (at < 0)
                break;
            ++found;
            // Moves on by one character and not by the length of the match, so overlapping matches
            // count: in 'aaaa' the second 'aa' is at position 2.
            from = at + 1;
        }
    } else {
        qint64 from = s.size() + pos;
        // The test on from matters because lastIndexOf takes a negative start as counted from the
        // end and would search the text again. In 'banana', 'an' with start -1 is found at index
        // 3, then from 2 at index 1, so the second occurrence gives 2.
        while (found < occurrence && from >= 0) {
            at = s.lastIndexOf(sub, from);
            if (at < 0)
                break;
            ++found;
            from = at - 1;
        }
    }
    // The backward loop can run out of text with at still holding an earlier match, so the count
    // of matches has to be checked too.
    sqlite3_result_int64(ctx, found == occurrence && at >= 0 ? at + 1 : 0);
}

// A blob is measured in bytes, anything else in code points of its implicit text. NULL needs no
// test of its own, because its text is empty and gives NULL.
void fnLength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
    const QString s = valueText(argv[0], state(ctx).nls);
    if (s.isEmpty())
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, s.toUcs4().size());
}

// Registered under SQLite's own name "upper", it replaces the built-in, which changes only ASCII
// letters. This one also turns "ção" into "ÇÃO".
void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, valueText(argv[0], state(ctx).nls).toUpper());
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, valueText(argv[0], state(ctx).nls).toLower());
}

void fnInitcap(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    QString s = valueText(argv[0], state(ctx).nls);
    bool start = true;
    for (QChar& c : s) {
        // A word starts after anything that is neither letter nor digit, so "maria d'avila"
        // becomes "Maria D'Avila". A digit counts as the start of its word, and "2ND" gives "2nd".
        if (c.isLetterOrNumber()) {
            c = start ? c.toUpper() : c.toLower();
            start = false;
        } else {
            start = true;
        }
    }
    resultText(ctx, s);
}

void trimImpl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const QString s = valueText(argv[0], nls);
    // The second argument is a set of characters, not a piece of text: trimming 'xyxA' on the left
    // with 'xy' leaves "A". If everything is trimmed away, resultText gives NULL.
    const QString set = argc > 1 ? valueText(argv[1], nls) : QStringLiteral(" ");
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && set.contains(s[b]))
            ++b;
    if (right)
        while (e > b && set.contains(s[e - 1]))
            --e;
    resultText(ctx, s.mid(b, e - b));
}

void fnLtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) { trimImpl(ctx, argc, argv, true, false); }
void fnRtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) { trimImpl(ctx, argc, argv, false, true); }
void fnTrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) { trimImpl(ctx, argc, argv, true, true); }

// The longest start of a text that fits in the server's text limit.
QString cutToTextLimit(const QString& s)
{
    // One UTF-16 unit takes at most three bytes in UTF-8, so up to 1,333 units fit without
    // counting.
    if (s.size() * 3 <= kMaxTextBytes)
        return s;
    qsizetype bytes = 0, i = 0;
    for (; i < s.size(); ++i) {
        const char32_t c = s[i].unicode();
        int size = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // A surrogate pair takes four bytes as a whole. It is counted and skipped together so that
        // the cut cannot fall between its two halves.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            size = 4;
        if (bytes + size > kMaxTextBytes)
            break;
        bytes += size;
        if (size == 4)
            ++i;
    }
    return s.left(i);
}

// Pads a text to n positions on one side, or cuts it to its first n when it is already longer.
// LPAD('7', 3, '0') needs two fill characters and gives "007".
void padImpl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const QString s = valueText(argv[0], nls);
    const qint64 n = valueInt(argv[1], nls);
    const QString pad = argc > 2 ? valueText(argv[2], nls) : QStringLiteral(" ");
    // An empty fill could never reach the length, and the loop below would not end.
    if (n < 1 || pad.isEmpty())
        return sqlite3_result_null(ctx);
    if (s.size() >= n)
        return resultText(ctx, cutToTextLimit(s.left(n)));
    // Only the start of a long result survives the text limit: no more is built.
    const qint64 shown = std::min<qint64>(n, kMaxTextBytes);
    const qint64 fillLength = n - s.size();
    QString fill;
    // On the left the fill comes first and may use up all that is shown: padding 'ab' to 5,000
    // builds 4,000 fill characters and nothing of the text. On the right the text comes first, and
    // the lower bound of 0 covers a text already longer than the limit.
    const qint64 fillShown = left ? std::min(fillLength, shown) : std::max<qint64>(0, std::min(fillLength, shown - s.size()));
    fill.reserve(fillShown + pad.size());
    while (fill.size() < fillShown)
        fill += pad;
    // The fill is added in whole copies and then cut, so 'xy' for three places gives "xyx".
    fill.truncate(fillShown);
    resultText(ctx, cutToTextLimit(left ? fill + s.left(shown - fillShown) : s + fill));
}

void fnLpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { padImpl(ctx, argc, argv, true); }
void fnRpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { padImpl(ctx, argc, argv, false); }

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Only a NULL text gives NULL here. A NULL search text leaves the value as it is, and a NULL
    // or absent replacement deletes each match, since both arrive as empty strings.
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    QString s = valueText(argv[0], nls);
    const QString from = valueText(argv[1], nls);
    const QString to = argc > 2 ? valueText(argv[2], nls) : QString();
    if (!from.isEmpty())
        s.replace(from, to);
    resultText(ctx, s);
}

// ---- numbers ----

void fnMod(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const NumberValue a = valueNumber(argv[0], nls), b = valueNumber(argv[1], nls);
    // Oracle's MOD by zero gives back the first argument instead of an error.
    if (b.asDouble() == 0.0)
        return resultNumber(ctx, a);
    // The remainder takes the sign of the dividend, so MOD(-7, 3) is -1. Dividing by -1 leaves no
    // remainder and is answered directly, because % would overflow for the smallest 64-bit
    // integer.
    if (a.isInteger && b.isInteger)
        return sqlite3_result_int64(ctx, b.integer == -1 ? 0 : a.integer % b.integer);
    // a - b * TRUNC(a / b), each step decimal: MOD(0.3, 0.1) is 0.
    const double x = a.asDouble(), y = b.asDouble();
    // In doubles 0.3 / 0.1 is 2.9999999999999996, which TRUNC alone would make 2. Taking it to its
    // decimal value first gives 3, so nothing remains.
    const double quotient = std::trunc(decimalResult(x / y));
    // A quotient this large is no longer sure to be an exact whole number in a double, so fmod
    // works out the remainder instead.
    if (std::fabs(quotient) >= 9.0e15)
        return resultDouble(ctx, std::fmod(x, y));
    const double product = decimalResult(y * quotient);
    resultDecimal(ctx, decimalSum(x, product, x - product));
}

void fnPower(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const double base = valueDouble(argv[0], nls), exponent = valueDouble(argv[1], nls);
    const double r = std::pow(base, exponent);
    // pow gives NaN for a negative base with a fractional exponent, such as POWER(-8, 0.5), and
    // that is reported as an argument out of range. A result too large goes on to resultDouble's
    // range check.
    if (std::isnan(r))
        oraRaise("ORA-01428", QStringLiteral("argument '%1' is out of range").arg(numberText(base, nls)));
    resultDouble(ctx, r);
}

void fnFloor(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // Taken to its decimal value first, so a binary error just below 3 does not turn into 2.
    resultDouble(ctx, std::floor(decimalResult(valueDouble(argv[0], state(ctx).nls))));
}

void fnCeil(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultDouble(ctx, std::ceil(decimalResult(valueDouble(argv[0], state(ctx).nls))));
}

// ---- SUM and AVG: whole numbers exact, the rest with a compensated sum ----

struct SumState {
    // SQLite hands out the aggregate's memory filled with zeros and runs no constructor, so the
    // struct must stay plain and all zeros must remain a valid empty sum.
    qint64 whole;
    double real;
    double carry; // what the running real sum has lost to rounding
    qint64 count;
    bool hasReal;
};

// Adds with a running correction: the part lost from the smaller operand is collected in carry.
// Adding 1 to 1e16 leaves the double at 1e16, and carry takes the 1.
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
    // When the exact total no longer fits, the old total moves to the real sum and the exact one
    // starts again from this value. sumTotal brings the two back together.
    if (__builtin_add_overflow(s.whole, v, &r)) {
        addReal(s, double(s.whole));
        s.whole = v;
    } else {
        s.whole = r;
    }
}

// Adds a row, or takes it out again when a window frame moves past it. The value is converted
// before the state is touched, so a text that is no number fails without leaving a half-counted
// row.
void sumAdd(sqlite3_context* ctx, sqlite3_value* v, bool remove)
{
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
    // Removing a row means adding its negative. The smallest 64-bit integer cannot be negated in
    // 64 bits, so it takes the way through doubles.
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

// Serves both as the final step and as the running value of a window, so it may be called many
// times for one state and must not change it.
void sumValue(sqlite3_context* ctx)
{
    const auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
    // NULL rows are neither stored nor counted, so a group with nothing but NULLs, or with no
    // rows, gives NULL and not 0.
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
    // Goes through the same division as the / operator, so an average that comes out whole stays
    // exact: 6 over 3 rows gives the integer 2, 7 over 2 rows gives 3.5. The count is not zero
    // here.
    const NumberValue r = numberOp(total, count, '/');
    if (r.isInteger)
        return sqlite3_result_int64(ctx, r.integer);
    resultDecimal(ctx, r.real);
}

void fnAddMonths(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const DateParts d = requireDate(argv[0], nls);
    const qint64 months = valueInt(argv[1], nls);
    const QDate date(d.year, d.month, d.day);
    const bool lastDay = d.day == date.daysInMonth();
    // Counts months from year 0 and splits them again. 2024-01-31 plus 1 gives 24288 + 0 + 1 =
    // 24289, which is year 2024 and remainder 1, so February.
    const qint64 total = qint64(d.year) * 12 + (d.month - 1) + months;
    DateParts r = d;
    r.year = int(total / 12);
    r.month = int(total % 12) + 1;
    const int dim = QDate(r.year, r.month, 1).daysInMonth();
    // The last day of a month stays the last day, so February 29 plus one month gives March 31.
    // Other days are only held to the length of the new month. The time of day is kept.
    r.day = lastDay ? dim : std::min(d.day, dim);
    resultDate(ctx, r);
}

void fnLastDay(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    DateParts d = requireDate(argv[0], state(ctx).nls);
    d.day = QDate(d.year, d.month, 1).daysInMonth();
    resultDate(ctx, d);
}

// ---- LIKE: case-sensitive, on whole characters ----

struct LikeTok {
    // Char stands for one exact character, One for _ and Many for %. Splitting the pattern
    // beforehand means the matcher no longer has to deal with escapes.
    enum Kind { Char, One, Many } kind;
    QChar c;
};

// Walks text and pattern together and remembers only the last %. Going back to an earlier % is not
// needed, because the last one can take up whatever the earlier one would have.
bool likeMatch(const std::vector<LikeTok>& p, const QString& s)
{
    size_t pi = 0, si = 0, star = size_t(-1), mark = 0;
    while (si < size_t(s.size())) {
        if (pi < p.size() && (p[pi].kind == LikeTok::One || (p[pi].kind == LikeTok::Char && p[pi].c == s[si]))) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi].kind == LikeTok::Many) {
            star = pi++;
            mark = si;
        } else if (star != size_t(-1)) {
            // After a mismatch the last % takes one more character and the match is tried again
            // behind it. For '%ab' and 'aab' the first try fails at the second 'a', and the next
            // one, from index 1, succeeds.
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up, and only % can still match nothing.
    while (pi < p.size() && p[pi].kind == LikeTok::Many)
        ++pi;
    return pi == p.size();
}

void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    // SQLite turns "x LIKE y" into like(y, x), so the pattern comes first and the value second. An
    // ESCAPE character arrives as a third argument.
    const QString pattern = valueText(argv[0], nls);
    const QString value = valueText(argv[1], nls);
    QChar escape;
    bool hasEscape = false;
    if (argc > 2) {
        const QString e = valueText(argv[2], nls);
        if (e.size() != 1)
            oraRaise("ORA-01425", QStringLiteral("escape character must be character string of length 1"));
        escape = e[0];
        hasEscape = true;
    }
    std::vector<LikeTok> toks;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (hasEscape && c == escape) {
            if (i + 1 >= pattern.size())
                oraRaise("ORA-01424", QStringLiteral("missing or illegal character following the escape character"));
            const QChar n = pattern[++i];
            // The escape character may stand only before %, _ or itself; anything else is an
            // error, as is an escape at the end of the pattern.
            if (n != QLatin1Char('%') && n != QLatin1Char('_') && n != escape)
                oraRaise("ORA-01424", QStringLiteral("missing or illegal character following the escape character"));
            toks.push_back(LikeTok{LikeTok::Char, n});
        } else if (c == QLatin1Char('%')) {
            // A run of % means the same as one, so the repeats are dropped.
            if (toks.empty() || toks.back().kind != LikeTok::Many)
                toks.push_back(LikeTok{LikeTok::Many, QChar()});
        } else if (c == QLatin1Char('_')) {
            toks.push_back(LikeTok{LikeTok::One, QChar()});
        } else {
            toks.push_back(LikeTok{LikeTok::Char, c});
        }
    }
    sqlite3_result_int(ctx, likeMatch(toks, value) ? 1 : 0);
}

// ---- WM_CONCAT ----

void wmConcatStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // SQLite's zeroed memory holds just a pointer. The string is created at the first value that
    // is not NULL, so a null pointer means there is nothing to show yet, and the comma is added
    // only from the second value on.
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
    // The string lives outside SQLite's memory, which is released without any destructor, so it
    // must be deleted here.
    delete *acc;
    *acc = nullptr;
}

// ---- the suite's routines ----

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, serverNow().toIso());
}

void fnUser(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, state(ctx).user);
}

void fnGetEmpresa(sqlite3_context* ctx, int, sqlite3_value**)
{
    SessionState& s = state(ctx);
    // The flag tells "not set" apart from the number 0; without it the result is NULL.
    if (!s.hasEmpresa)
        return sqlite3_result_null(ctx);
    if (s.empresaIsInteger)
        sqlite3_result_int64(ctx, s.empresaInteger);
    else
        sqlite3_result_double(ctx, s.empresaReal);
}

void fnSetEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState& s = state(ctx);
    if (isNull(argv[0])) {
        s.hasEmpresa = false;
        return sqlite3_result_null(ctx);
    }
    // Converted before anything is stored, so a text that is no number raises its error and leaves
    // the previous value in place.
    const NumberValue n = valueNumber(argv[0], s.nls);
    s.hasEmpresa = true;
    s.empresaIsInteger = n.isInteger;
    s.empresaInteger = n.integer;
    s.empresaReal = n.real;
    sqlite3_result_null(ctx);
}

void fnSetNls(sqlite3_context* ctx, int, sqlite3_value**)
{
    state(ctx).nls = Nls::brazilian();
    state(ctx).numberTexts.clear(); // they hold the old separators
    sqlite3_result_null(ctx);
}

// Switches the session's role on after checking its password, or off when the name is NULL.
// roleEnabled changes only once both checks have passed, and accessChanged follows each change.
void fnSetRole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState& s = state(ctx);
    if (isNull(argv[0])) {
        s.roleEnabled = false;
        accessChanged(s);
        return sqlite3_result_null(ctx);
    }
    const QString role = rawText(argv[0]);
    const QString password = isNull(argv[1]) ? QString() : rawText(argv[1]);
    auth::PasswordHash stored;
    bool found = false;
    {
        // The braces end the internal scope right after the lookup, before the password is checked
        // or an error is raised.
        InternalScope internal(s);
        sqlite3_stmt* st = s.roleStmt;
        sqlite3_reset(st);
        const QByteArray r = role.toUtf8();
        sqlite3_bind_text(st, 1, r.constData(), int(r.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            found = true;
            // The column bytes are valid only until the statement is stepped or reset, so they are
            // copied into the struct before the reset below.
            stored.salt = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
            stored.key = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
            stored.iterations = sqlite3_column_int(st, 2);
        }
        sqlite3_reset(st);
    }
    if (!found)
        oraRaise("ORA-01919", QStringLiteral("role '%1' does not exist").arg(role));
    if (password.isEmpty() || !auth::verifyPassword(password, stored))
        oraRaise("ORA-01979", QStringLiteral("missing or invalid password for role '%1'").arg(role));
    s.roleEnabled = true;
    accessChanged(s);
    sqlite3_result_null(ctx);
}

void fnMensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, mensagemErro(valueText(argv[0], state(ctx).nls)));
}

// Writes each pending entry through one prepared statement. The list stays as it is afterwards,
// and fnZeraInconsistencia is what empties it.
void fnGravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    SessionState& s = state(ctx);
    InternalScope internal(s);
    sqlite3_stmt* st = s.inconsistenciaStmt;
    for (const testing::Inconsistency& i : s.pending) {
        sqlite3_reset(st);
        // A reset keeps the old bindings. Clearing them lets the texts skipped below arrive as
        // NULL instead of repeating the previous row's values.
        sqlite3_clear_bindings(st);
        sqlite3_bind_int64(st, 1, i.empresa);
        const QDateTime dt = i.data.toQDateTime();
        DateParts d;
        d.year = dt.date().year();
        d.month = dt.date().month();
        d.day = dt.date().day();
        d.hour = dt.time().hour();
        d.minute = dt.time().minute();
        d.second = dt.time().second();
        const QByteArray iso = d.toIso().toUtf8();
        sqlite3_bind_text(st, 2, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, i.chave);
        const QByteArray especie = i.especie.toUtf8(), documento = i.documento.toUtf8(), descricao = i.descricao.toUtf8();
        // Empty text is left unbound and so stored as NULL, in line with the rule that the server
        // keeps no empty text.
        if (!especie.isEmpty())
            sqlite3_bind_text(st, 4, especie.constData(), int(especie.size()), SQLITE_TRANSIENT);
        if (!documento.isEmpty())
            sqlite3_bind_text(st, 5, documento.constData(), int(documento.size()), SQLITE_TRANSIENT);
        if (!descricao.isEmpty())
            sqlite3_bind_text(st, 6, descricao.constData(), int(descricao.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            throw mapSqliteError(rc, QString::fromUtf8(sqlite3_errmsg(s.db)), &s);
    }
    sqlite3_result_null(ctx);
}

void fnZeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    state(ctx).pending.clear();
    sqlite3_result_null(ctx);
}

// Runs one of the server's cached single-value statements with one number bound.
void scalarLookup(sqlite3_context* ctx, sqlite3_stmt* st, SessionState& s, const std::vector<NumberValue>& args, bool userFirst)
{
    InternalScope internal(s);
    sqlite3_reset(st);
    // Parameters are numbered from 1: the user, when wanted, takes the first place and the numbers
    // follow in their order.
    int index = 1;
    QByteArray user;
    if (userFirst) {
        user = s.user.toUtf8();
        sqlite3_bind_text(st, index++, user.constData(), int(user.size()), SQLITE_TRANSIENT);
    }
    for (const NumberValue& n : args) {
        if (n.isInteger)
            sqlite3_bind_int64(st, index++, n.integer);
        else
            sqlite3_bind_double(st, index++, n.real);
    }
    const int rc = sqlite3_step(st);
    // The value is handed over before the reset, which would make the column invalid. A lookup
    // that finds no row gives NULL.
    if (rc == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else if (rc == SQLITE_DONE)
        sqlite3_result_null(ctx);
    // The error text belongs to the connection and may be overwritten by the next call, so it is
    // copied before the reset.
    const QString err = rc == SQLITE_ROW || rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(s.db));
    sqlite3_reset(st);
    if (!err.isEmpty())
        throw mapSqliteError(rc, err, &s);
}

void fnCustoTotalNota(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    SessionState& s = state(ctx);
    const NumberValue key = valueNumber(argv[0], s.nls);
    // The last result stands while the calling statement reads the same
    // snapshot of the tables: within one statement of the session, inside a
    // read of KORVA_MAT (only then is its data version current), with no
    // commit of another session since (the data version) and no write of this
    // one (the change count).
    SessionState::CustoMemo& memo = s.custoMemo;
    const bool reading = sqlite3_txn_state(s.db, "KORVA_MAT") != SQLITE_TXN_NONE;
    unsigned dataVersion = 0;
    // A connection that is not reading leaves the version at 0, and in that case the test below
    // refuses the memo and the new result is stored as not valid.
    if (reading)
        sqlite3_file_control(s.db, "KORVA_MAT", SQLITE_FCNTL_DATA_VERSION, &dataVersion);
    const qint64 changes = sqlite3_total_changes64(s.db);
    if (reading && memo.valid && memo.serial == s.statementSerial && memo.changes == changes && memo.dataVersion == dataVersion
        && memo.key.isInteger == key.isInteger && (key.isInteger ? memo.key.integer == key.integer : memo.key.real == key.real))
        return resultDouble(ctx, memo.cost);
    // Cleared before the query runs, so that a failure below cannot leave an older result in use.
    memo.valid = false;
    InternalScope internal(s);
    sqlite3_stmt* st = s.custoStmt;
    sqlite3_reset(st);
    if (key.isInteger)
        sqlite3_bind_int64(st, 1, key.integer);
    else
        sqlite3_bind_double(st, 1, key.real);
    const int rc = sqlite3_step(st);
    // A key that finds no row costs 0, not NULL.
    double cost = 0.0;
    if (rc == SQLITE_ROW)
        cost = sqlite3_column_double(st, 0);
    const QString err = rc == SQLITE_ROW || rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(s.db));
    sqlite3_reset(st);
    if (!err.isEmpty())
        throw mapSqliteError(rc, err, &s);
    // The cost is kept already rounded to two places, so a repeated call gives the very same value
    // as the first. The change count and version were read before the query and describe the
    // tables it saw.
    memo = {reading, s.statementSerial, changes, dataVersion, key, roundDecimal(cost, 2)};
    resultDouble(ctx, memo.cost);
}

void fnPermissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState& s = state(ctx);
    // A NULL number answers 0 without asking the database. Otherwise the statement is run with the
    // session's user first and the number second.
    if (isNull(argv[0]))
        return sqlite3_result_int(ctx, 0);
    scalarLookup(ctx, s.permissaoStmt, s, {valueNumber(argv[0], s.nls)}, true);
}

struct Def {
    const char* name;
    // The number of arguments SQLite matches a call against; -1 accepts any number. A function
    // with optional arguments therefore has one row per count and looks at argc itself.
    int argc;
    Fn fn;
    bool deterministic;
};

} // namespace

// Installs the whole set on one connection. The state is passed as a bare pointer with no
// destructor, so the caller keeps it alive for as long as statements can run there. Any failure
// throws, leaving the functions before it registered.
void registerFunctions(sqlite3* db, SessionState* s)
{
    static const Def defs[] = {
        {"korva_concat", -1, guarded<fnConcat>, true},
        {"korva_date_text", 1, guarded<fnDateText>, true},
        {"korva_to_char", 3, guarded<fnToChar>, true},
        {"korva_to_number", 1, guarded<fnToNumber>, true},
        {"korva_to_number", 2, guarded<fnToNumber>, true},
        {"korva_to_date", 1, guarded<fnToDate>, true},
        {"korva_to_date", 2, guarded<fnToDate>, true},
        {"korva_to_date", 3, guarded<fnToDate>, true},
        {"korva_add", 2, guarded<fnArith<'+'>>, true},
        {"korva_sub", 2, guarded<fnArith<'-'>>, true},
        {"korva_mul", 2, guarded<fnArith<'*'>>, true},
        {"korva_div", 2, guarded<fnArith<'/'>>, true},
        {"korva_chain", -1, guarded<fnChain>, true},
        {"korva_date_add", 2, guarded<fnDateAdd>, true},
        {"korva_date_diff", 2, guarded<fnDateDiff>, true},
        {"korva_round", 3, guarded<fnRound>, true},
        {"korva_trunc", 3, guarded<fnTrunc>, true},
        {"korva_chr", 1, guarded<fnChr>, true},
        {"korva_ascii", 1, guarded<fnAscii>, true},
        {"korva_substr", 2, guarded<fnSubstr>, true},
        {"korva_substr", 3, guarded<fnSubstr>, true},
        {"korva_instr", 2, guarded<fnInstr>, true},
        {"korva_instr", 3, guarded<fnInstr>, true},
        {"korva_instr", 4, guarded<fnInstr>, true},
        {"korva_length", 1, guarded<fnLength>, true},
        {"upper", 1, guarded<fnUpper>, true},
        {"lower", 1, guarded<fnLower>, true},
        {"korva_initcap", 1, guarded<fnInitcap>, true},
        {"korva_ltrim", 1, guarded<fnLtrim>, true},
        {"korva_ltrim", 2, guarded<fnLtrim>, true},
        {"korva_rtrim", 1, guarded<fnRtrim>, true},
        {"korva_rtrim", 2, guarded<fnRtrim>, true},
        {"korva_trim", 1, guarded<fnTrim>, true},
        {"korva_lpad", 2, guarded<fnLpad>, true},
        {"korva_lpad", 3, guarded<fnLpad>, true},
        {"korva_rpad", 2, guarded<fnRpad>, true},
        {"korva_rpad", 3, guarded<fnRpad>, true},
        {"korva_replace", 2, guarded<fnReplace>, true},
        {"korva_replace", 3, guarded<fnReplace>, true},
        {"korva_mod", 2, guarded<fnMod>, true},
        {"korva_power", 2, guarded<fnPower>, true},
        {"korva_floor", 1, guarded<fnFloor>, true},
        {"korva_ceil", 1, guarded<fnCeil>, true},
        {"korva_add_months", 2, guarded<fnAddMonths>, true},
        {"korva_last_day", 1, guarded<fnLastDay>, true},
        {"like", 2, guarded<fnLike>, true},
        {"like", 3, guarded<fnLike>, true},
        {"korva_sysdate", 0, guarded<fnSysdate>, false},
        {"korva_user", 0, guarded<fnUser>, false},
        {"korva_get_empresa", 0, guarded<fnGetEmpresa>, false},
        {"korva_set_empresa", 1, guarded<fnSetEmpresa>, false},
        {"korva_set_nls_parameters", 0, guarded<fnSetNls>, false},
        {"korva_set_role", 2, guarded<fnSetRole>, false},
        {"korva_mensagem_erro", 1, guarded<fnMensagemErro>, true},
        {"korva_grava_inconsistencia", 0, guarded<fnGravaInconsistencia>, false},
        {"korva_zera_inconsistencia", 0, guarded<fnZeraInconsistencia>, false},
        {"korva_custo_total_nota", 1, guarded<fnCustoTotalNota>, false},
        {"korva_permissao_empresa", 1, guarded<fnPermissaoEmpresa>, false},
    };
    for (const Def& d : defs) {
        int flags = SQLITE_UTF8;
        // Deterministic functions may be worked out once for constant arguments and used in
        // indexes. The user and the date change between calls but may still appear in views. The
        // rest read or change session data, so SQLite accepts them only in statements run
        // directly, not in views or triggers.
        if (d.deterministic)
            flags |= SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
        else if (QByteArray(d.name) == "korva_user" || QByteArray(d.name) == "korva_sysdate")
            flags |= SQLITE_INNOCUOUS;
        else
            flags |= SQLITE_DIRECTONLY;
        const int rc = sqlite3_create_function_v2(db, d.name, d.argc, flags, s, d.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw mapSqliteError(rc, QString::fromUtf8(sqlite3_errmsg(db)), s);
    }
    // A plain aggregate: without a way to take a row out again, SQLite refuses it as a window
    // function.
    const int rc = sqlite3_create_function_v2(db, "wm_concat", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, s, nullptr,
                                              guarded<wmConcatStep>, wmConcatFinal, nullptr);
    if (rc != SQLITE_OK)
        throw mapSqliteError(rc, QString::fromUtf8(sqlite3_errmsg(db)), s);
    const std::pair<const char*, FinalFn> sums[] = {{"korva_sum", guardedFinal<sumValue>}, {"korva_avg", guardedFinal<avgValue>}};
    for (const auto& [name, value] : sums) {
        // The same function is given for the final and the running value, and sumInverse removes
        // rows that leave the frame. That lets a moving sum go on from its state instead of adding
        // up the whole frame again.
        const int r = sqlite3_create_window_function(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, s,
                                                     guarded<sumStep>, value, value, guarded<sumInverse>, nullptr);
        if (r != SQLITE_OK)
            throw mapSqliteError(r, QString::fromUtf8(sqlite3_errmsg(db)), s);
    }
}

void registerIndexFunctions(sqlite3* db)
{
    // The schema's expression indexes call these, so every connection that
    // writes or reads the indexed tables needs them, sessions or not. Numbers
    // round alike whatever a session's national settings are.
    static SessionState* const neutral = new SessionState;
    // SQLite allows only deterministic functions in an index. Registering the same name and
    // argument count again replaces this one, so a later registerFunctions puts the session's own
    // state behind it.
    const int rc = sqlite3_create_function_v2(db, "korva_round", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                              neutral, guarded<fnRound>, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw mapSqliteError(rc, QString::fromUtf8(sqlite3_errmsg(db)), nullptr);
}

} // namespace server
