// Emission for PostgreSQL 15. Numbers are numeric, so arithmetic, sums and
// comparisons are native; Oracle's conversions, formats and text rules come
// from the functions of postgres/runtime.sql (schema korva_rt); the suite's
// routines from the schema the routine table names. Tables are named by the
// catalog's sqlRef as they are.

#include "platform/server/DialectTranslator.h"

#include <QRegularExpression>

#include <algorithm>

namespace server::dialect {

namespace {

QString call(const QString& function, const QStringList& args)
{
    return function + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString rt(const char* name, const QStringList& args)
{
    return call(QStringLiteral("korva_rt.") + QLatin1String(name), args);
}

// An empty text is null.
QString nonEmpty(const QString& sql)
{
    return QStringLiteral("NULLIF(%1, '')").arg(sql);
}

// A count or a position, which PostgreSQL takes as an integer: Oracle truncates.
QString whole(const QString& sql)
{
    static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
    if (integer.match(sql).hasMatch())
        return sql;
    return QStringLiteral("CAST(trunc(%1) AS integer)").arg(sql);
}

// A parameter as param() writes it: the same value wherever the statement reads it.
bool isParameter(const QString& sql)
{
    static const QRegularExpression parameter(QStringLiteral("^(?::\\w+|CAST\\(:\\w+ AS [a-z0-9() ]+\\))$"));
    return parameter.match(sql).hasMatch();
}

// A column named with its table ("N"."SEQUENCIAL_NOTA_ENTRADA").
bool tableColumn(const QString& sql)
{
    static const QRegularExpression column(QStringLiteral("^\"[^\"]+\"\\.\"[^\"]+\"$"));
    return column.match(sql).hasMatch();
}

// A number as numeric: PostgreSQL would take a whole literal or a count
// for an integer and pick the double precision form of FLOOR, ROUND, SIGN
// ..., whose results have no Oracle conversion. A column keeps its form, so
// an index over ROUND(column, n) still serves.
QString numeric(const QString& sql)
{
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    if (decimal.match(sql).hasMatch() || tableColumn(sql) || sql == QLatin1String("NULL")
        || (sql.startsWith(QLatin1String("CAST(")) && sql.endsWith(QLatin1String(" AS numeric)"))))
        return sql;
    return QStringLiteral("CAST(%1 AS numeric)").arg(sql);
}

// A column named with its table, a number or a parameter: cheap to write in
// more than once, and nothing that could change between two readings. A
// column without its table could be taken for one of the expression's own.
bool plainOperand(const QString& sql)
{
    static const QRegularExpression number(QStringLiteral("^-?\\d+(?:\\.\\d+)?$"));
    return isParameter(sql) || tableColumn(sql) || number.match(sql).hasMatch();
}

// A parameter's conversion (a report's period written out on each of its
// rows) is worked out once per statement: as a scalar subquery PostgreSQL
// runs it once, when first needed, where a call would run on every row.
QString oncePerStatement(const QString& operand, const QString& converted)
{
    return isParameter(operand) ? QStringLiteral("(SELECT %1)").arg(converted) : converted;
}

class PostgresBackend final : public Backend {
public:
    Target target() const override { return Target::Postgres; }
    QString noOp() const override { return QStringLiteral("SELECT NULL WHERE false"); }
    // A block fails whole, as one statement: the driver runs a text that opens
    // a savepoint inside a transaction and rolls back to it on failure. A
    // single statement is one already.
    QString block(const QStringList& statements) const override
    {
        if (statements.size() == 1)
            return statements.first();
        return QStringLiteral("SAVEPOINT korva_block;\n") + statements.join(QStringLiteral(";\n"))
            + QStringLiteral(";\nRELEASE SAVEPOINT korva_block");
    }
    QString setRole(const QString& role, const QString& password) const override
    {
        // The server checks the password and enables the role itself.
        if (role.isEmpty())
            return QStringLiteral("SELECT korva_rt.korva_set_role(NULL, NULL)");
        return QStringLiteral("SELECT korva_rt.korva_set_role(%1, %2)").arg(quoteText(role), quoteText(password));
    }
    QString routine(const Routine& r, const QStringList& args) const override
    {
        if (r.postgresExpression && std::all_of(args.begin(), args.end(), plainOperand)) {
            QString sql = QString::fromLatin1(r.postgresExpression);
            for (const QString& a : args)
                sql = sql.arg(a);
            return QLatin1Char('(') + sql + QLatin1Char(')');
        }
        return call(QString::fromLatin1(r.postgresFunction), args);
    }
    bool readsBesideTheRow(const Routine& r, const QStringList& args) const override
    {
        return r.postgresExpression && !args.isEmpty() && std::all_of(args.begin(), args.end(), tableColumn);
    }
    bool readsSubqueriesBesideTheRow() const override { return true; }
    QString param(const QString& written, VK kind) const override
    {
        switch (kind) {
        case VK::Number: return QStringLiteral("CAST(%1 AS numeric)").arg(written);
        case VK::Text: return QStringLiteral("CAST(%1 AS text)").arg(written);
        case VK::Date: return QStringLiteral("CAST(%1 AS timestamp(0))").arg(written);
        case VK::Blob: return QStringLiteral("CAST(%1 AS bytea)").arg(written);
        default: return written; // the server infers it from where it stands
        }
    }
    QString dateLiteral(const QString& iso) const override { return QStringLiteral("CAST('%1' AS timestamp(0))").arg(iso); }
    QString sysdate() const override { return QStringLiteral("korva_rt.sysdate()"); }
    QString user() const override { return QStringLiteral("korva_rt.korva_user()"); }
    QString textToNumber(const QString& sql) const override { return oncePerStatement(sql, rt("to_number", {sql})); }
    QString dateToText(const QString& sql) const override { return oncePerStatement(sql, rt("date_text", {sql})); }
    QString numberToText(const QString& sql) const override { return oncePerStatement(sql, rt("to_char", {sql})); }
    QString textToDate(const QString& sql) const override { return oncePerStatement(sql, rt("to_date", {sql})); }
    QString concat(const std::vector<Ex>& parts) const override
    {
        // concat() skips nulls; numbers are written as Oracle writes them.
        QStringList list;
        for (const Ex& p : parts)
            list << (p.kind == VK::Text || p.kind == VK::Null ? p.sql : numberToText(p.sql));
        return nonEmpty(variadicCall(QStringLiteral("concat"), list));
    }
    QString operand(const Ex& e) const { return e.kind == VK::Text ? textToNumber(e.sql) : e.sql; }
    QString arith(QChar op, const Ex& a, const Ex& b) const override
    {
        // Products and quotients to 15 significant digits, as the embedded
        // server keeps them (numeric division even of whole numbers: 1/3 is not 0).
        if (op == QLatin1Char('/'))
            return rt("div", {numeric(operand(a)), numeric(operand(b))});
        if (op == QLatin1Char('*'))
            return rt("mul", {numeric(operand(a)), numeric(operand(b))});
        return QStringLiteral("(%1 %2 %3)").arg(operand(a), QString(op), operand(b));
    }
    QString chain(const QString& ops, const std::vector<Ex>& xs) const override
    {
        // A run of * and /, left to right, each step as arith() writes it.
        if (ops.contains(QLatin1Char('*')) || ops.contains(QLatin1Char('/'))) {
            Ex acc = xs[0];
            for (qsizetype i = 0; i < ops.size(); ++i)
                acc = Ex{arith(ops[i], acc, xs[size_t(i) + 1]), VK::Number};
            return acc.sql;
        }
        QString out = QStringLiteral("(") + operand(xs[0]);
        for (qsizetype i = 0; i < ops.size(); ++i)
            out += QLatin1Char(' ') + ops[i] + QLatin1Char(' ') + operand(xs[size_t(i) + 1]);
        return out + QLatin1Char(')');
    }
    QString negate(const Ex& a) const override { return QStringLiteral("(-%1)").arg(textToNumber(a.sql)); }
    QString dateAdd(const QString& date, const QString& days) const override
    {
        return QStringLiteral("CAST(%1 + CAST(%2 AS double precision) * interval '1 day' AS timestamp(0))").arg(date, days);
    }
    QString dateDiff(const QString& a, const QString& b) const override
    {
        return QStringLiteral("(EXTRACT(EPOCH FROM (%1 - %2)) / 86400)").arg(a, b);
    }
    QString same(const QString& a, const QString& b) const override { return a + QStringLiteral(" IS NOT DISTINCT FROM ") + b; }
    QString limit(const QStringList& counts) const override
    {
        return counts.size() == 1 ? counts[0] : call(QStringLiteral("LEAST"), counts);
    }
    QString limitAtMost(const QString& p) const override { return QStringLiteral("CAST(GREATEST(0, floor(%1)) AS bigint)").arg(p); }
    QString limitBelow(const QString& p) const override { return QStringLiteral("CAST(GREATEST(0, ceil(%1) - 1) AS bigint)").arg(p); }
    QString limitOne(const QString& p) const override { return QStringLiteral("CASE WHEN %1 = 1 THEN 1 ELSE 0 END").arg(p); }
    QString derivedAlias(int number) const override { return QStringLiteral(" AS \"korva_view_%1\"").arg(number); }
    QString function(const QString& helper, const QStringList& a) const override;
    // A column outside GROUP BY is refused unless grouped on its own table's key.
    bool groupsByForm() const override { return true; }
    // Its planner sorts once per window order, and again for the query's.
    bool sortsWindowsAsTheQuery() const override { return true; }
    // Its own order within such a partition follows its plan, which changes
    // with the data: the embedded server's is fixed.
    bool numbersGroupsInTheirOrder() const override { return true; }
    QString sumOrAvg(const QString& fn, const QString& distinct, const QString& arg, const QString& over) const override
    {
        return fn + QLatin1Char('(') + distinct + arg + QLatin1Char(')') + over;
    }
    QString wmConcat(const QString& distinct, const QString& arg) const override
    {
        return QStringLiteral("string_agg(") + distinct + arg + QStringLiteral(", ',')");
    }
    QString extreme(bool greatest, const QStringList& args) const override
    {
        // PostgreSQL's GREATEST and LEAST skip nulls; Oracle's give null.
        QStringList nulls;
        for (const QString& a : args)
            nulls << a + QStringLiteral(" IS NULL");
        return QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END")
            .arg(nulls.join(QStringLiteral(" OR ")), call(greatest ? QStringLiteral("GREATEST") : QStringLiteral("LEAST"), args));
    }
};

QString PostgresBackend::function(const QString& helper, const QStringList& a) const
{
    const QString h = helper;
    auto is = [&](const char* name) { return h == QLatin1String(name); };
    if (is("korva_to_char")) {
        // a[2]: 0 a number, 1 a date, 2 decided by the value's type.
        if (a[1] == QLatin1String("NULL"))
            return a[2] == QLatin1String("1") ? rt("date_text", {a[0]}) : rt("to_char", {a[0]});
        return rt("to_char", {a[0], a[1]});
    }
    if (is("korva_to_number"))
        return rt("to_number", a);
    if (is("korva_to_date")) {
        if (a.size() == 1)
            return rt("to_date", a);
        return rt("to_date", {a[0], QStringLiteral("CAST(%1 AS text)").arg(a[1])});
    }
    if (is("korva_round") || is("korva_trunc")) {
        const char* name = is("korva_round") ? "round" : "trunc";
        const QString mode = a[2];
        if (mode == QLatin1String("0")) {
            if (a[1] == QLatin1String("NULL"))
                return call(QLatin1String(name), {numeric(a[0])});
            return call(QLatin1String(name), {numeric(a[0]), whole(a[1])});
        }
        if (a[1] == QLatin1String("NULL"))
            return rt(name, {a[0]});
        return rt(name, {a[0], a[1]});
    }
    if (is("korva_chr"))
        return rt("chr", a);
    if (is("korva_ascii"))
        return call(QStringLiteral("ascii"), a);
    if (is("korva_substr"))
        return rt("substr", a);
    if (is("korva_instr"))
        return rt("instr", a);
    if (is("korva_length"))
        return call(QStringLiteral("length"), a);
    if (is("upper") || is("lower"))
        return call(h, a);
    if (is("korva_initcap"))
        return call(QStringLiteral("initcap"), a);
    if (is("korva_ltrim") || is("korva_rtrim"))
        return nonEmpty(call(h.mid(6), a));
    if (is("korva_trim"))
        return nonEmpty(call(QStringLiteral("btrim"), a));
    if (is("korva_lpad") || is("korva_rpad")) {
        QStringList args = a;
        args[1] = whole(a[1]);
        return nonEmpty(call(h.mid(6), args));
    }
    if (is("korva_replace"))
        return rt("replace", a);
    if (is("korva_concat"))
        return nonEmpty(call(QStringLiteral("concat"), a));
    if (is("korva_mod"))
        return rt("mod", a);
    if (is("korva_power"))
        return rt("power", a);
    if (is("korva_floor") || is("korva_ceil") || is("abs") || is("sign"))
        return call(is("abs") || is("sign") ? h : h.mid(6), {numeric(a[0])});
    if (is("korva_all") || is("korva_any"))
        return QStringLiteral("korva_rt.%1_of(VARIADIC ARRAY[%2])").arg(h.mid(6), a.join(QStringLiteral(", ")));
    if (is("korva_fit_text"))
        return rt("fit_text", a);
    // The column's numeric(p, s) rounds and checks a number itself.
    if (is("korva_fit_number"))
        return a[0];
    if (is("korva_add_months"))
        return rt("add_months", a);
    if (is("korva_last_day"))
        return rt("last_day", a);
    unimplemented(h + QStringLiteral(" on PostgreSQL"));
}

} // namespace

std::unique_ptr<Backend> postgresBackend()
{
    return std::make_unique<PostgresBackend>();
}

} // namespace server::dialect
