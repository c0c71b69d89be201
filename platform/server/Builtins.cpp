// Oracle's built-in functions with Oracle's meaning on the SQLite server, and
// the helpers the dialect adapter emits (korva_*). The aggregates are in
// Aggregates.cpp.

#include "platform/server/Decimal.h"
#include "platform/server/FunctionSupport.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace server {

namespace functions {

namespace {

// ---- conversions ----

void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Runs for most columns of a report row: texts and whole numbers go
    // straight into the result's bytes; only the rest pass through valueText.
    QByteArray out;
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        // A null adds nothing and does not make the whole result null, as with Oracle's ||
        // operator.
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
    // The limit is in UTF-8 bytes, not characters, so an accented letter counts as two.
    if (out.size() > kMaxTextBytes)
        oraRaise("ORA-01489", QStringLiteral("result of string concatenation is too long"));
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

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

// Takes the value, a format or null, and a mode. Mode 0 rules out a date; any other mode treats
// the value as a date when valueDate accepts it, and otherwise goes by its storage type.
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
        // Kept out of the cache because NaN equals nothing, itself included: a lookup would miss
        // every time and add another entry.
        if (!std::isfinite(value))
            return resultText(ctx, formatNumber(value, fmt, nls));
        SessionState& s = state(ctx);
        // The key is the format and the value, without the national settings, so these texts hold
        // good only as long as the session's settings stay the same.
        QHash<double, QByteArray>& texts = s.numberTexts[fmt];
        auto known = texts.constFind(value);
        if (known == texts.constEnd()) {
            // Caps each format at 4096 texts. Clearing comes before the insert, so known points
            // into the table as it now stands.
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
        // Text with a number format is converted to a number first, so text that is no number
        // fails here.
        return resultText(ctx, formatNumber(valueDouble(argv[0], nls), fmt, nls));
    default: return resultText(ctx, valueText(argv[0], nls));
    }
}

void fnToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    // The format applies to text only; a number, or a null format, takes the plain conversion
    // below.
    if (argc > 1 && sqlite3_value_type(argv[0]) == SQLITE_TEXT && !isNull(argv[1]))
        return resultNumber(ctx, parseNumber(rawText(argv[0]), nls, valueText(argv[1], nls)));
    DateParts d;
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
    // A value that already is a date comes back as it is, and the format is ignored.
    if (!text && valueDate(argv[0], d))
        return resultText(ctx, d.toIso());
    const Nls& nls = state(ctx).nls;
    const QString fmt = argc > 1 && !isNull(argv[1]) ? valueText(argv[1], nls) : QString();
    resultDate(ctx, parseDate(valueText(argv[0], nls), fmt, nls, serverNow()));
}

// ---- arithmetic ----

// An operand of + - * /: a number, or a date where + and - take one.
struct Operand {
    // Tells which of the two members below holds the value.
    bool isDate = false;
    DateParts date;
    NumberValue number;
};

Operand operand(sqlite3_value* v, const Nls& nls)
{
    Operand o;
    // Only text is tried as a date, so a stored number cannot be mistaken for one.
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

// Rounds to whole seconds, so a fraction that has no exact double still lands right: a third of a
// day adds 28800 seconds. A result outside the valid years raises an error.
DateParts addDays(const DateParts& d, const NumberValue& days)
{
    const DateParts r = DateParts::fromSeconds(d.toSeconds() + std::llround(days.asDouble() * 86400.0));
    if (!r.valid())
        oraRaise("ORA-01841", QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    return r;
}

} // namespace

// Works on whole numbers as long as both operands and the result are whole, which stays exact
// beyond the 53 bits of a double. On overflow, or when a division leaves a remainder, it falls
// through to doubles, with isInteger still false.
NumberValue numberOp(const NumberValue& a, const NumberValue& b, char op)
{
    NumberValue r;
    if (a.isInteger && b.isInteger) {
        bool overflow = false;
        switch (op) {
        case '+': overflow = __builtin_add_overflow(a.integer, b.integer, &r.integer); break;
        case '-': overflow = __builtin_sub_overflow(a.integer, b.integer, &r.integer); break;
        case '*': overflow = __builtin_mul_overflow(a.integer, b.integer, &r.integer); break;
        default:
            if (b.integer == 0)
                oraRaise(ora::divideByZero, QStringLiteral("divisor is equal to zero"));
            // A divisor of -1 is sent to the doubles, since the smallest qint64 divided by -1
            // overflows and can stop the process. The test comes first so that % is not evaluated
            // either.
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
    // Binary doubles drift from decimal arithmetic (0.1 + 0.2 gives 0.30000000000000004), so the
    // raw results pass through decimalSum or decimalResult.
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

namespace {

// With dates, three forms are allowed: date plus number in either order, date minus number, and
// date minus date, which gives a number of days. Two dates cannot be added, and the other
// combinations raise the datatype error.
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
            // The difference is in days with a fraction: noon minus midnight of the same day is
            // 43200 / 86400, or 0.5.
            r.number.real = decimalResult(double(a.date.toSeconds() - b.date.toSeconds()) / 86400.0);
            return r;
        }
        // What arrives here is *, / or a number minus a date, all refused, or a date minus a
        // number, which goes on as adding the negated days.
        if (op != '-' || b.isDate)
            dateInArithmetic();
        NumberValue days = b.number;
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

// One instance for each operator. A null operand gives null before either one is converted.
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
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const char* ops = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int count = sqlite3_value_bytes(argv[0]);
    // The arguments are the operator text, a first operand and one more per operator, so '+-*'
    // with four operands makes five arguments: 3 = 5 - 2.
    if (count != argc - 2)
        oraRaise("ORA-00600", QStringLiteral("internal error code, arguments: [korva_chain]"));
    Operand acc = operand(argv[1], nls);
    // Strictly left to right, with no precedence: '+*' over 2, 3 and 4 gives 20, not 14. Whoever
    // emits the call must chain only what reads that way.
    for (int i = 0; i < count; ++i)
        acc = applyOp(acc, operand(argv[i + 2], nls), ops[i]);
    resultOperand(ctx, acc);
}

void fnDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    // Unlike korva_add, which looks for a date on either side, this takes the first argument as
    // the date and the second as days; 0.25 adds 21600 seconds.
    const DateParts d = requireDate(argv[0], nls);
    resultDate(ctx, DateParts::fromSeconds(d.toSeconds() + std::llround(valueDouble(argv[1], nls) * 86400.0)));
}

void fnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    // Counts in days like the minus of two dates: 36 hours apart is 1.5.
    resultDouble(ctx, double(requireDate(argv[0], nls).toSeconds() - requireDate(argv[1], nls).toSeconds()) / 86400.0);
}

// ROUND and TRUNC of a date by a format ('DD' when none).
DateParts roundDate(const DateParts& d, const QString& format, bool round)
{
    const QString f = format.isEmpty() ? QStringLiteral("DD") : format.toUpper();
    auto is = [&](std::initializer_list<const char*> units) {
        return std::any_of(units.begin(), units.end(), [&](const char* u) { return f == QLatin1String(u); });
    };
    DateParts r = d;
    // Every unit starts from midnight of the day; the hour and minute units put back what they
    // keep.
    r.hour = r.minute = r.second = 0;
    if (is({"DD", "DDD", "J"})) {
        // Noon already rounds up. Adding seconds, not raising the day field, carries over the ends
        // of months and years.
        if (round && d.hour >= 12)
            return DateParts::fromSeconds(r.toSeconds() + 86400);
        return r;
    }
    if (is({"MM", "MON", "MONTH", "RM"})) {
        r.day = 1;
        // The 16th rounds up whatever the month's length, and December runs into the next year: 16
        // December 2023 becomes 1 January 2024.
        if (round && d.day >= 16) {
            r.month = d.month == 12 ? 1 : d.month + 1;
            r.year = d.month == 12 ? d.year + 1 : d.year;
        }
        return r;
    }
    if (is({"Q"})) {
        // The quarter's first day; rounding goes up from the 16th of its second month.
        const int first = (d.month - 1) / 3 * 3 + 1;
        r.day = 1;
        r.month = first;
        // For 16 May 2024 first is 4, so the middle is reached and the result is 1 July; 15 May
        // gives 1 April.
        if (round && (d.month > first + 1 || (d.month == first + 1 && d.day >= 16))) {
            r.month = first == 10 ? 1 : first + 3;
            r.year = first == 10 ? d.year + 1 : d.year;
        }
        return r;
    }
    if (is({"YYYY", "SYYYY", "YEAR", "SYEAR", "YYY", "YY", "Y", "RRRR", "RR"})) {
        r.day = 1;
        r.month = 1;
        if (round && d.month >= 7)
            ++r.year;
        return r;
    }
    if (is({"IW", "D", "DY", "DAY", "WW", "W"})) {
        // Weeks: from Monday (ISO), from Sunday, or from the weekday the year
        // or the month began on; rounding goes up from the middle of the week.
        const QDate date(d.year, d.month, d.day);
        // The days to go back to the start of the week. QDate numbers Monday 1 to Sunday 7, so the
        // modulo in the last case gives 0 on a Sunday.
        int back = 0;
        if (is({"IW"}))
            back = date.dayOfWeek() - 1;
        else if (is({"WW"}))
            back = (date.dayOfYear() - 1) % 7;
        else if (is({"W"}))
            back = (d.day - 1) % 7;
        else
            back = date.dayOfWeek() % 7;
        const qint64 start = r.toSeconds() - qint64(back) * 86400;
        // Half a week is 302400 seconds, so the turn is at noon of the fourth day: with IW,
        // Thursday 7 March 2024 at 12:00 goes to Monday the 11th, and a second earlier to Monday
        // the 4th.
        if (round && d.toSeconds() - start >= 7 * 86400 / 2)
            return DateParts::fromSeconds(start + 7 * 86400);
        return DateParts::fromSeconds(start);
    }
    if (is({"HH", "HH24", "HH12"})) {
        r.hour = d.hour;
        if (round && d.minute >= 30)
            return DateParts::fromSeconds(r.toSeconds() + 3600);
        return r;
    }
    if (is({"MI"})) {
        r.hour = d.hour;
        r.minute = d.minute;
        if (round && d.second >= 30)
            return DateParts::fromSeconds(r.toSeconds() + 60);
        return r;
    }
    oraRaise("ORA-01899", QStringLiteral("bad precision specifier"));
}

// The third argument is the mode: 0 means a number, 1 means a date and fails on anything else, and
// another value lets the argument decide. The second is a date format or a count of decimal places
// accordingly.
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
    if (mode == 1)
        return resultDate(ctx, roundDate(requireDate(argv[0], nls), isNull(argv[1]) ? QString() : valueText(argv[1], nls), round));
    const NumberValue n = valueNumber(argv[0], nls);
    int places = 0;
    if (!isNull(argv[1]))
        places = int(valueInt(argv[1], nls));
    // A whole number has nothing to cut at zero or more places, and returning it directly spares
    // large ones a trip through a double. Negative places do change it and go on below.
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
    // No text of the server holds U+0000 (PostgreSQL's cannot), nor half a surrogate pair.
    if (code < 1 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        oraRaise("ORA-01428", QStringLiteral("argument '%1' is out of range").arg(code));
    const char32_t c = char32_t(code);
    // Codes above U+FFFF become a surrogate pair in the QString.
    resultText(ctx, QString::fromUcs4(&c, 1));
}

void fnAscii(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QString s = valueText(argv[0], state(ctx).nls);
    if (s.isEmpty())
        return sqlite3_result_null(ctx);
    // Takes the first whole code point, so a leading surrogate pair yields one code, matching what
    // fnChr accepts.
    sqlite3_result_int64(ctx, s.toUcs4().value(0));
}

// Positions count from 1, a 0 is read as 1, and a negative one counts from the end: for KORVA, -2
// becomes 5 - 2 + 1 = 4 and gives VA. A start outside the text gives null.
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
    if (pos < 0)
        pos = n + pos + 1;
    if (pos < 1 || pos > n)
        return sqlite3_result_null(ctx);
    qint64 len = n - pos + 1;
    if (argc > 2) {
        // The length is compared before its fraction is dropped: 2.9 takes two characters, and
        // anything below 1 gives null.
        const double l = valueDouble(argv[2], nls);
        if (l < 1.0)
            return sqlite3_result_null(ctx);
        len = std::min<qint64>(len, qint64(std::trunc(l)));
    }
    resultText(ctx, s.mid(pos - 1, len));
}

// Returns a position from 1, or 0 when there are too few matches. A negative start counts from the
// end and searches backwards: B in ABCABC from -1 is found at 5, and its second occurrence at 2.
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
            // Moves on by one place, not by the length of the match, so matches may overlap: the
            // second AA in AAA is at 2.
            from = at + 1;
        }
    } else {
        qint64 from = s.size() + pos;
        // After a match at the very start from is -1, which lastIndexOf would take as the end of
        // the text; the loop has to stop before that.
        while (found < occurrence && from >= 0) {
            at = s.lastIndexOf(sub, from);
            if (at < 0)
                break;
            ++found;
            from = at - 1;
        }
    }
    // The count is checked as well, because at still holds the last match when the backward search
    // ran out early.
    sqlite3_result_int64(ctx, found == occurrence && at >= 0 ? at + 1 : 0);
}

void fnLength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // A blob is measured in bytes, a text in whole code points, so a surrogate pair counts once.
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
    const QString s = valueText(argv[0], state(ctx).nls);
    if (s.isEmpty())
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, s.toUcs4().size());
}

// Takes the place of SQLite's own upper, which by default changes ASCII letters only; here ã
// becomes Ã. The same goes for fnLower.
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

// A capital follows anything that is neither letter nor digit. Digits belong to the word, so são
// paulo-2a becomes São Paulo-2a.
void fnInitcap(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    QString s = valueText(argv[0], state(ctx).nls);
    bool start = true;
    for (QChar& c : s) {
        if (c.isLetterOrNumber()) {
            c = start ? c.toUpper() : c.toLower();
            start = false;
        } else {
            start = true;
        }
    }
    resultText(ctx, s);
}

// The second argument is a set of characters, not a piece of text: trimming the left of xyxAB with
// yx leaves AB. The ends cannot cross, so a text made up of the set comes out empty.
void trimImpl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const QString s = valueText(argv[0], nls);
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
    // One UTF-16 unit needs at most three UTF-8 bytes, so a short enough text passes without
    // counting.
    if (s.size() * 3 <= kMaxTextBytes)
        return s;
    qsizetype bytes = 0, i = 0;
    for (; i < s.size(); ++i) {
        const char32_t c = s[i].unicode();
        int size = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // A surrogate pair takes four bytes for its two units and is kept or dropped as one, so
        // the cut cannot split a character.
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

// Fills up to n characters, or cuts to the first n when the text is longer. Padding 7 on the left
// to 3 with 0 gives a fill of 2 and the result 007. A length below 1 or an empty pad gives null.
void padImpl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const QString s = valueText(argv[0], nls);
    const qint64 n = valueInt(argv[1], nls);
    const QString pad = argc > 2 ? valueText(argv[2], nls) : QStringLiteral(" ");
    if (n < 1 || pad.isEmpty())
        return sqlite3_result_null(ctx);
    if (s.size() >= n)
        return resultText(ctx, cutToTextLimit(s.left(n)));
    // Only the start of a long result survives the text limit: no more is built.
    const qint64 shown = std::min<qint64>(n, kMaxTextBytes);
    const qint64 fillLength = n - s.size();
    QString fill;
    // On the left the fill comes first and may take all that is shown; on the right the text comes
    // first, and the fill gets what remains, with 0 as the floor when the text alone is longer.
    const qint64 fillShown = left ? std::min(fillLength, shown) : std::max<qint64>(0, std::min(fillLength, shown - s.size()));
    fill.reserve(fillShown + pad.size());
    while (fill.size() < fillShown)
        fill += pad;
    // Whole pads are appended until there is enough, then the excess goes: ab for three places
    // makes abab, cut to aba.
    fill.truncate(fillShown);
    resultText(ctx, cutToTextLimit(left ? fill + s.left(shown - fillShown) : s + fill));
}

void fnLpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { padImpl(ctx, argc, argv, true); }
void fnRpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { padImpl(ctx, argc, argv, false); }

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Only a null first argument gives null; the other two are read as text.
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    QString s = valueText(argv[0], nls);
    const QString from = valueText(argv[1], nls);
    const QString to = argc > 2 ? valueText(argv[2], nls) : QString();
    // QString::replace with an empty search text would insert the replacement between all
    // characters. An absent replacement removes the matches.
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
    // As in Oracle, a divisor of zero returns the first argument and is not an error.
    if (b.asDouble() == 0.0)
        return resultNumber(ctx, a);
    // Any whole number leaves 0 by -1, and computing it for the smallest qint64 would overflow.
    // Otherwise the sign follows the first operand: MOD(-7, 3) is -1.
    if (a.isInteger && b.isInteger)
        return sqlite3_result_int64(ctx, b.integer == -1 ? 0 : a.integer % b.integer);
    // a - b * TRUNC(a / b), each step decimal: MOD(0.3, 0.1) is 0.
    const double x = a.asDouble(), y = b.asDouble();
    // In doubles 0.3 / 0.1 is 2.9999999999999996, which would truncate to 2; decimalResult makes
    // it 3 first.
    const double quotient = std::trunc(decimalResult(x / y));
    // Near 2^53, about 9.007e15, a double stops holding every whole number, so the quotient can no
    // longer be relied on and fmod takes over.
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
    // A negative base with a fractional exponent, such as -4 to the power 0.5, has no real result
    // and is reported as out of range.
    if (std::isnan(r))
        oraRaise("ORA-01428", QStringLiteral("argument '%1' is out of range").arg(numberText(base, nls)));
    resultDouble(ctx, r);
}

void fnFloor(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // The decimal rounding comes first, so that a calculated 2.9999999999999996 gives 3 and not 2.
    resultDouble(ctx, std::floor(decimalResult(valueDouble(argv[0], state(ctx).nls))));
}

void fnCeil(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // Mirrors fnFloor: a drift just above a whole number would otherwise push the answer one too
    // high.
    resultDouble(ctx, std::ceil(decimalResult(valueDouble(argv[0], state(ctx).nls))));
}

void fnAddMonths(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
    const DateParts d = requireDate(argv[0], nls);
    const qint64 months = valueInt(argv[1], nls);
    const QDate date(d.year, d.month, d.day);
    // The last day of a month stays a last day: 29 February 2024 plus one month is 31 March. Other
    // days are only lowered to fit, so 30 January 2024 plus one month is 29 February.
    const bool lastDay = d.day == date.daysInMonth();
    // Months are counted from zero to let division carry the year: November 2023 plus 3 is 2023 *
    // 12 + 10 + 3 = 24289, which is year 2024 with remainder 1, February.
    const qint64 total = qint64(d.year) * 12 + (d.month - 1) + months;
    DateParts r = d;
    r.year = int(total / 12);
    r.month = int(total % 12) + 1;
    const int dim = QDate(r.year, r.month, 1).daysInMonth();
    r.day = lastDay ? dim : std::min(d.day, dim);
    resultDate(ctx, r);
}

void fnLastDay(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    DateParts d = requireDate(argv[0], state(ctx).nls);
    // Only the day changes; the time of day is kept.
    d.day = QDate(d.year, d.month, 1).daysInMonth();
    resultDate(ctx, d);
}

// ---- LIKE: case-sensitive, on whole characters ----

struct LikeTok {
    // The character c matters for Char alone; One and Many stand for _ and %.
    enum Kind { Char, One, Many } kind;
    QChar c;
};

// Walks both sides at once and goes back only to the latest %, which then swallows one more
// character. For a%bc on abxbc, the c fails at x, so the % takes b, then x, and bc matches the
// rest. That needs no recursion.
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
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    // Once the text is used up, a remaining % can still match nothing; any other token means no
    // match.
    while (pi < p.size() && p[pi].kind == LikeTok::Many)
        ++pi;
    return pi == p.size();
}

// SQLite turns value LIKE pattern into like(pattern, value), so the pattern arrives first.
// Registering this name replaces SQLite's own LIKE, which ignores the case of ASCII letters.
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Nls& nls = state(ctx).nls;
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
            if (n != QLatin1Char('%') && n != QLatin1Char('_') && n != escape)
                oraRaise("ORA-01424", QStringLiteral("missing or illegal character following the escape character"));
            toks.push_back(LikeTok{LikeTok::Char, n});
        } else if (c == QLatin1Char('%')) {
            // A run of % matches the same as a single one, so repeats are dropped.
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

// ---- AND and OR that try every term ----

// korva_all(a, b, ...) and korva_any(a, b, ...): every argument is worked out
// (a conversion in any of them fails alike whatever the others give), then
// Oracle's three-valued AND / OR: 1, 0 or null.
template <bool All>
void fnLogic(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    bool unknown = false;
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i])) {
            unknown = true;
            continue;
        }
        // A false term settles an AND and a true one an OR, even after a null: all(1, null, 0) is
        // 0, all(1, null) is null. Leaving early skips no evaluation, since SQLite has worked out
        // every argument before the call.
        if ((sqlite3_value_int64(argv[i]) != 0) != All)
            return sqlite3_result_int(ctx, All ? 0 : 1);
    }
    if (unknown)
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, All ? 1 : 0);
}

// ---- SYSDATE and USER ----

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, serverNow().toIso());
}

void fnUser(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, state(ctx).user);
}

struct Def {
    const char* name;
    // The number of arguments, or -1 for any. SQLite tells functions apart by name and count, so
    // one name may have several rows.
    int argc;
    Fn fn;
    // Lets SQLite reuse a result for the same arguments; false where the answer comes from the
    // clock or the session.
    bool deterministic;
};

} // namespace

// Binds the functions to one connection and one session state, which state(ctx) reads back at each
// call, so s must live as long as they can be called. The table itself is shared by all
// connections.
void registerBuiltins(sqlite3* db, SessionState* s)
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
        {"korva_all", -1, guarded<fnLogic<true>>, true},
        {"korva_any", -1, guarded<fnLogic<false>>, true},
        {"korva_sysdate", 0, guarded<fnSysdate>, false},
        {"korva_user", 0, guarded<fnUser>, false},
    };
    for (const Def& d : defs) {
        int flags = SQLITE_UTF8;
        if (d.deterministic)
            flags |= SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
        else
            flags |= SQLITE_INNOCUOUS; // SYSDATE and USER
        const int rc = sqlite3_create_function_v2(db, d.name, d.argc, flags, s, d.fn, nullptr, nullptr, nullptr);
        // The first refusal raises an error, leaving the functions before it registered.
        if (rc != SQLITE_OK)
            raiseSqlite(rc, db, s);
    }
    registerAggregates(db, s);
    registerStoredValues(db, s);
}

} // namespace functions

// Prepares a connection for the statements of one session; it has to run before the first of them
// is prepared, as SQLite looks functions up at that point.
void registerFunctions(sqlite3* db, SessionState* state)
{
    functions::registerBuiltins(db, state);
    functions::registerRoutines(db, state);
}

void registerIndexFunctions(sqlite3* db)
{
    // The schema's expression indexes call these, so every connection that
    // writes or reads the indexed tables needs them, sessions or not. Numbers
    // round alike whatever a session's national settings are.
    static SessionState* const neutral = new SessionState;
    // Name, argument count and the deterministic flag all matter: an index expression finds the
    // function by the first two, and SQLite accepts only deterministic functions there. Calling
    // registerFunctions later on the same connection replaces this entry with one that uses the
    // session's state.
    const int rc = sqlite3_create_function_v2(db, "korva_round", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                              neutral, functions::guarded<functions::fnRound>, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw mapSqliteError(rc, QString::fromUtf8(sqlite3_errmsg(db)), nullptr);
}

} // namespace server
