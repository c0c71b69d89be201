// Emission for the embedded SQLite server: the server's helpers (korva_*,
// registered by Builtins and SuitePackages) carry Oracle's meaning where
// SQLite's own operators and functions differ.

#include "platform/server/DialectTranslator.h"

namespace server::dialect {

namespace {

// Writes SQLite text for the pieces the shared translation stages ask for, mostly as calls to
// korva_* helpers and otherwise as SQLite's own syntax. Operands arrive as finished SQL and are
// pasted in unchanged, while names and literals given as plain text go through quoteText.
// Fixed-length calls are built by call, and lists that may grow long go through variadicCall or
// are split in chain. The backend keeps no state, so its methods can be called in any order.
QString call(const QString& function, const QStringList& args)
{
    return function + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

class SqliteBackend final : public Backend {
public:
    Target target() const override { return Target::Sqlite; }
    QString noOp() const override { return QStringLiteral("SELECT NULL WHERE 0"); }
    QString block(const QStringList& statements) const override
    {
        // Statements must come without a closing semicolon, as the join supplies them. RELEASE is
        // the last statement, so it is reached only after the others; it folds the work into an
        // enclosing transaction, or commits when there is none.
        return QStringLiteral("SAVEPOINT korva_block;\n") + statements.join(QStringLiteral(";\n")) + QStringLiteral(";\nRELEASE korva_block");
    }
    QString setRole(const QString& role, const QString& password) const override
    {
        if (role.isEmpty())
            return QStringLiteral("SELECT korva_set_role(NULL, NULL)");
        // Both values go into one arg() call, which substitutes in a single pass: a %2 inside the
        // role name is not replaced by the password.
        return QStringLiteral("SELECT korva_set_role(%1, %2)").arg(quoteText(role), quoteText(password));
    }
    QString routine(const Routine& r, const QStringList& args) const override { return call(QString::fromLatin1(r.function), args); }
    // SQLite binds :NAME parameters itself and needs no type, so the kind is ignored.
    QString param(const QString& written, VK) const override { return written; }
    // A date literal means midnight: 2024-03-05 becomes '2024-03-05 00:00:00'.
    QString dateLiteral(const QString& iso) const override { return quoteText(iso + QStringLiteral(" 00:00:00")); }
    QString sysdate() const override { return QStringLiteral("korva_sysdate()"); }
    QString user() const override { return QStringLiteral("korva_user()"); }
    QString textToNumber(const QString& sql) const override { return call(QStringLiteral("korva_to_number"), {sql}); }
    QString dateToText(const QString& sql) const override { return call(QStringLiteral("korva_date_text"), {sql}); }
    QString numberToText(const QString& sql) const override { return QStringLiteral("korva_to_char(%1, NULL, 0)").arg(sql); }
    QString textToDate(const QString& sql) const override { return call(QStringLiteral("korva_to_date"), {sql}); }
    QString concat(const std::vector<Ex>& parts) const override
    {
        QStringList list;
        for (const Ex& p : parts)
            list << p.sql;
        // Folding a long list is harmless here: a partial result that is null counts as empty in
        // the next call.
        return variadicCall(QStringLiteral("korva_concat"), list);
    }
    QString arith(QChar op, const Ex& a, const Ex& b) const override
    {
        // Anything other than +, - and * is taken as division.
        const char* f = op == QLatin1Char('+') ? "korva_add" : op == QLatin1Char('-') ? "korva_sub" : op == QLatin1Char('*') ? "korva_mul" : "korva_div";
        return call(QLatin1String(f), {a.sql, b.sql});
    }
    // Needs one more operand than there are operators; with no operators the first operand comes
    // back as it is.
    QString chain(const QString& ops, const std::vector<Ex>& xs) const override
    {
        // korva_chain('+-', a, b, c), at most 100 operands a call.
        constexpr qsizetype chunk = 100;
        QString acc = xs[0].sql;
        // Each call takes up to 99 operators, with the result so far as its first operand, which
        // keeps the left-to-right order. With 150 operators, the first call covers operands 0 to
        // 99 and the second, from 99, takes that result and operands 100 to 150.
        for (qsizetype from = 0; from < ops.size(); from += chunk - 1) {
            const QString part = ops.mid(from, chunk - 1);
            QStringList args{quoteText(part), acc};
            for (qsizetype i = 0; i < part.size(); ++i)
                args << xs[size_t(from + i) + 1].sql;
            acc = call(QStringLiteral("korva_chain"), args);
        }
        return acc;
    }
    // A minus sign put before an operand that itself starts with one would give --, which opens a
    // comment in SQL; a call cannot.
    QString negate(const Ex& a) const override { return QStringLiteral("korva_mul(-1, %1)").arg(a.sql); }
    QString dateAdd(const QString& date, const QString& days) const override { return call(QStringLiteral("korva_date_add"), {date, days}); }
    QString dateDiff(const QString& a, const QString& b) const override { return call(QStringLiteral("korva_date_diff"), {a, b}); }
    // SQLite's IS compares any two values and is true for two nulls, where = would give null.
    QString same(const QString& a, const QString& b) const override { return a + QStringLiteral(" IS ") + b; }
    QString limit(const QStringList& counts) const override
    {
        // A single count is returned bare because min with one argument is SQLite's aggregate, not
        // the scalar function. The list must not be empty.
        return counts.size() == 1 ? counts[0] : call(QStringLiteral("min"), counts);
    }
    // SQLite reads a negative LIMIT as no limit at all, so the floor of 0 is what makes ROWNUM <=
    // -3 return no rows.
    QString limitAtMost(const QString& p) const override { return QStringLiteral("max(0, CAST(%1 AS INTEGER))").arg(p); }
    // For whole numbers, ROWNUM < 5 gives 4 rows and ROWNUM < 0 gives 0 instead of -1.
    QString limitBelow(const QString& p) const override { return QStringLiteral("max(0, CAST(%1 AS INTEGER) - 1)").arg(p); }
    // ROWNUM = 1 keeps one row; another value keeps none, because ROWNUM moves past 1 only once a
    // row has been accepted. A null p also falls to 0.
    QString limitOne(const QString& p) const override { return QStringLiteral("CASE WHEN %1 = 1 THEN 1 ELSE 0 END").arg(p); }
    // SQLite accepts a subquery in FROM without an alias.
    QString derivedAlias(int) const override { return QString(); }
    bool groupsByForm() const override { return false; }
    QString function(const QString& helper, const QStringList& args) const override
    {
        // These two take a list of conditions of open length, so they are folded; other helpers
        // are called with their arguments as given.
        if (helper == QLatin1String("korva_all") || helper == QLatin1String("korva_any"))
            return variadicCall(helper, args);
        return call(helper, args);
    }
    // Distinct and over are pasted in without separators, so a DISTINCT must bring its own
    // trailing space.
    QString sumOrAvg(const QString& fn, const QString& distinct, const QString& arg, const QString& over) const override
    {
        // The server's own sums: whole numbers exact, the rest decimal.
        return QStringLiteral("korva_") + fn + QLatin1Char('(') + distinct + arg + QLatin1Char(')') + over;
    }
    QString wmConcat(const QString& distinct, const QString& arg) const override
    {
        // SQLite allows DISTINCT only in an aggregate of one argument, so no separator can be
        // passed here.
        return QStringLiteral("wm_concat(") + distinct + arg + QLatin1Char(')');
    }
    // A long list can be folded because a null partial result makes the next call null as well.
    QString extreme(bool greatest, const QStringList& args) const override
    {
        // SQLite's max and min of several values are null when one is.
        return variadicCall(greatest ? QStringLiteral("max") : QStringLiteral("min"), args);
    }
};

} // namespace

// The caller owns the result and must keep it alive as long as any Translator built on it, which
// holds only a reference.
std::unique_ptr<Backend> sqliteBackend()
{
    return std::make_unique<SqliteBackend>();
}

} // namespace server::dialect
