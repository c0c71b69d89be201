// Function calls: Oracle's built-in functions and the suite's routines.

#include "platform/server/DialectTranslator.h"

#include "platform/server/OraError.h"

namespace server::dialect {

// Writes the target engine's text for procedure calls, routine calls and Oracle's built-in
// functions. In an expression, call() sends a dotted name to the routines and a single name
// through one branch per built-in; each branch checks the argument count, translates and converts
// the arguments, and returns SQL with the kind that enclosing expressions convert by. A call that
// stands as a statement comes through procedureCall(), which checks that the name exists, is a
// procedure and has the right arguments, in that order, since the later checks read the routine
// found by the first.
QString Translator::procedureCall(const Statement& s)
{
    const Node& n = *s.call;
    const QString name = chainName(n.name);
    const Routine* r = findRoutine(name);
    auto pls = [&](const QString& text) -> QString { oraRaise(ora::plsql, where(s.pos) + QLatin1Char('\n') + text); };
    if (!r)
        pls(QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name));
    if (!r->procedure)
        pls(QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(n.name.back().name()));
    if (int(n.kids.size()) != r->argc || n.starArg)
        pls(QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(n.name.back().name()));
    Scope scope;
    return routineCall(*r, n, scope);
}

// Both callers have already compared the argument count with r.argc. Arguments are converted when
// the routine declares number or text; for other kinds they go through as translated.
QString Translator::routineCall(const Routine& r, const Node& n, Scope& scope)
{
    QStringList args;
    for (const NodeP& k : n.kids) {
        Ex a = expr(*k, scope);
        if (r.arg == VK::Number)
            a = toNumber(a);
        else if (r.arg == VK::Text)
            a = toText(a);
        args << a.sql;
    }
    const QString sql = m_backend.routine(r, args);
    // In a select list the backend may prefer the value worked out beside the table rows. The call
    // then moves into the lateral list, and what is returned is a reference to its column, wrapped
    // in min() in a grouping query.
    if (!m_besideTheRow || !m_inSelectList || !m_backend.readsBesideTheRow(r, args))
        return sql;
    return besideTheRow(*m_besideTheRow, sql, scope);
}

// Has to run before a branch asks for its arguments, because they are read from n.kids by index
// without a bounds check. A star is refused here as well.
void Translator::checkArgs(const Node& n, const QString& name, int minArgs, int maxArgs)
{
    const int count = int(n.kids.size());
    if (n.starArg || count < minArgs || count > maxArgs) {
        // Too few arguments to DECODE have an error code of their own; too many get the general
        // one.
        if (name == QLatin1String("DECODE") && count < minArgs)
            oraRaise("ORA-00938", QStringLiteral("not enough arguments for function"));
        oraRaise(ora::invalidArgCount, QStringLiteral("invalid number of arguments"));
    }
}

// The number is written into the SQL as the last argument of functions such as korva_to_char,
// which tells them at run time how to take the first one.
int Translator::conversionMode(VK kind)
{
    // 1: a date; 2: not known, decided by the value; 0: not a date.
    return kind == VK::Date ? 1 : kind == VK::Unknown ? 2 : 0;
}

Ex Translator::call(const Node& n, Scope& scope)
{
    if (n.name.size() > 1) {
        const QString full = chainName(n.name);
        const Routine* r = findRoutine(full);
        // A procedure has no value, so inside an expression it is reported like an unknown name.
        if (!r || r->procedure)
            oraRaise(ora::invalidIdentifier, QStringLiteral("%1: invalid identifier").arg(oracleQuotedName(n.name)));
        if (int(n.kids.size()) != r->argc || n.starArg || n.over)
            oraRaise(ora::wrongArguments, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(n.name.back().name()));
        return Ex{routineCall(*r, n, scope), r->result};
    }
    const QString fn = n.name[0].name();
    std::vector<Ex> args;
    // Translates on demand, in written order and once each: asking for argument 2 first translates
    // 0 and 1. Once matters because translating can change state, such as the lateral list and the
    // conversion counter. It returns a copy, since a later push_back may move the elements.
    auto arg = [&](size_t i) -> Ex {
        while (args.size() <= i)
            args.push_back(expr(*n.kids[args.size()], scope));
        return args[i];
    };
    auto allArgs = [&]() {
        for (size_t i = 0; i < n.kids.size(); ++i)
            arg(i);
    };
    auto joined = [&](const std::vector<Ex>& list) {
        QStringList s;
        for (const Ex& e : list)
            s << e.sql;
        return s.join(QStringLiteral(", "));
    };
    auto textArg = [&](size_t i) { return toText(arg(i)).sql; };
    auto numArg = [&](size_t i) { return toNumber(arg(i)).sql; };
    auto fnCall = [&](const char* f, const QStringList& a) { return m_backend.function(QString::fromLatin1(f), a); };

    const bool windowCapable = isAggregateName(fn) || fn == QLatin1String("ROW_NUMBER") || fn == QLatin1String("RANK")
        || fn == QLatin1String("DENSE_RANK") || fn == QLatin1String("LAG") || fn == QLatin1String("LEAD")
        || fn == QLatin1String("FIRST_VALUE") || fn == QLatin1String("LAST_VALUE") || fn == QLatin1String("NTILE");
    // WM_CONCAT passes as window capable because it is an aggregate name, so it has to be refused
    // by name.
    if (n.over && (!windowCapable || fn == QLatin1String("WM_CONCAT")))
        unimplemented(QStringLiteral("%1 as an analytic function").arg(fn));
    if (n.distinct && !isAggregateName(fn))
        oraRaise("ORA-30482", QStringLiteral("DISTINCT option not allowed for this function"));
    if (n.starArg && fn != QLatin1String("COUNT"))
        oraRaise(ora::missingExpression, QStringLiteral("missing expression"));

    // Translated before the guard below exists, so the window's own expressions do not fall under
    // it.
    const QString over = n.over ? window(*n.over, scope, isAggregateName(fn), fn == QLatin1String("ROW_NUMBER")) : QString();
    const QString distinct = n.distinct ? QStringLiteral("DISTINCT ") : QString();
    // Has to exist before the first arg() and last until the return, because the branches
    // translate their arguments under it. A call with OVER is left out: in a grouping query it
    // works on the finished groups, not on the rows inside them.
    const GroupFree aggregateArguments(scope, !n.over && isAggregateName(fn));

    if (fn == QLatin1String("COUNT")) {
        // Returns before checkArgs(), which would refuse the star.
        if (n.starArg)
            return Ex{QStringLiteral("count(*)") + over, VK::Number};
        checkArgs(n, fn, 1, 1);
        return Ex{QStringLiteral("count(") + distinct + arg(0).sql + QLatin1Char(')') + over, VK::Number};
    }
    if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
        // The server's own sums: whole numbers exact, the rest decimal.
        checkArgs(n, fn, 1, 1);
        return Ex{m_backend.sumOrAvg(fn.toLower(), distinct, numArg(0), over), VK::Number};
    }
    if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) {
        checkArgs(n, fn, 1, 1);
        // The argument is not converted, so text is compared as text, and the result keeps the
        // argument's kind.
        return Ex{fn.toLower() + QLatin1Char('(') + distinct + arg(0).sql + QLatin1Char(')') + over, arg(0).kind};
    }
    if (fn == QLatin1String("WM_CONCAT")) {
        checkArgs(n, fn, 1, 1);
        return Ex{m_backend.wmConcat(distinct, textArg(0)), VK::Text};
    }
    if (fn == QLatin1String("ROW_NUMBER") || fn == QLatin1String("RANK") || fn == QLatin1String("DENSE_RANK")) {
        checkArgs(n, fn, 0, 0);
        if (!n.over)
            oraRaise("ORA-30484", QStringLiteral("this function needs an OVER clause"));
        return Ex{fn.toLower() + QStringLiteral("()") + over, VK::Number};
    }
    if (fn == QLatin1String("LAG") || fn == QLatin1String("LEAD") || fn == QLatin1String("FIRST_VALUE")
        || fn == QLatin1String("LAST_VALUE") || fn == QLatin1String("NTILE")) {
        const bool shift = fn == QLatin1String("LAG") || fn == QLatin1String("LEAD");
        // LAG and LEAD may add an offset and a default value; the others here take exactly one
        // argument.
        checkArgs(n, fn, 1, shift ? 3 : 1);
        if (!n.over)
            oraRaise("ORA-30484", QStringLiteral("this function needs an OVER clause"));
        // Fills args, which the next two lines read directly.
        allArgs();
        const VK kind = fn == QLatin1String("NTILE") ? VK::Number : args[0].kind;
        return Ex{fn.toLower() + QLatin1Char('(') + joined(args) + QLatin1Char(')') + over, kind};
    }
    if (n.over)
        unimplemented(QStringLiteral("%1 as an analytic function").arg(fn));

    if (fn == QLatin1String("DECODE"))
        return decode(n, scope);
    if (fn == QLatin1String("NVL") || fn == QLatin1String("COALESCE")) {
        checkArgs(n, fn, fn == QLatin1String("NVL") ? 2 : 1, fn == QLatin1String("NVL") ? 2 : 255);
        // NVL(NVL(a, b), c) is COALESCE(a, b, c): nested ones become one call.
        // Each value takes the kind of the first one whose kind is known.
        std::vector<const Node*> leaves;
        coalesceLeaves(n, scope, leaves);
        // Null-kind values leave k alone, an unknown kind holds until a known one comes, and from
        // then on values are converted to it. NVL(NULL, 5) goes from Null to Number; values before
        // the first known kind stay unconverted.
        VK k = VK::Null;
        QStringList parts;
        for (const Node* leaf : leaves) {
            Ex e = expr(*leaf, scope);
            if (k == VK::Null || k == VK::Unknown)
                k = e.kind == VK::Null ? k : e.kind;
            else
                e = coerce(e, k);
            parts << e.sql;
        }
        // COALESCE(x) is just x; SQLite's coalesce needs at least two arguments.
        if (parts.size() == 1)
            return Ex{parts[0], k};
        // Flattened calls can hold more than 100 values, which variadicCall() splits.
        return Ex{variadicCall(QStringLiteral("coalesce"), parts), k};
    }
    if (fn == QLatin1String("NVL2")) {
        checkArgs(n, fn, 3, 3);
        Ex b = arg(1), c = arg(2);
        // The third argument follows the kind of the second, unless that kind is null or unknown.
        if (b.kind != VK::Null && b.kind != VK::Unknown)
            c = coerce(c, b.kind);
        // The test is for null, so the third argument comes before the second in the CASE.
        return Ex{QStringLiteral("CASE WHEN %1 IS NULL THEN %2 ELSE %3 END").arg(arg(0).sql, c.sql, b.sql), b.kind};
    }
    if (fn == QLatin1String("NULLIF")) {
        checkArgs(n, fn, 2, 2);
        return Ex{QStringLiteral("nullif(%1, %2)").arg(arg(0).sql, arg(1).sql), arg(0).kind};
    }
    if (fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST")) {
        checkArgs(n, fn, 1, 255);
        allArgs();
        // One value is its own extreme, and in SQLite a max() or min() of one argument would be an
        // aggregate.
        if (args.size() == 1)
            return args[0];
        const VK k = args[0].kind;
        // The first argument decides the kind in which all are compared.
        for (size_t i = 1; i < args.size(); ++i)
            args[i] = coerce(args[i], k);
        QStringList list;
        for (const Ex& a : args)
            list << a.sql;
        return Ex{m_backend.extreme(fn == QLatin1String("GREATEST"), list), k};
    }
    if (fn == QLatin1String("TO_CHAR")) {
        checkArgs(n, fn, 1, 2);
        const Ex a = arg(0);
        // A missing format is written as NULL, so the mode stays the third argument.
        const QString fmt = n.kids.size() > 1 ? textArg(1) : QStringLiteral("NULL");
        return Ex{fnCall("korva_to_char", {a.sql, fmt, QString::number(conversionMode(a.kind))}), VK::Text};
    }
    if (fn == QLatin1String("TO_NUMBER")) {
        checkArgs(n, fn, 1, 2);
        // Refused while translating, before any row is read.
        if (arg(0).kind == VK::Date)
            inconsistent(VK::Number, VK::Date);
        // scalarSubquery() compares this counter before and after translating a subquery, and
        // leaves the subquery in place if it grew.
        ++m_failingConversions; // may fail like an implicit one
        QStringList a{arg(0).sql};
        if (n.kids.size() > 1)
            a << textArg(1);
        return Ex{fnCall("korva_to_number", a), VK::Number};
    }
    if (fn == QLatin1String("TO_DATE")) {
        checkArgs(n, fn, 1, 2);
        ++m_failingConversions; // may fail like an implicit one
        // A date is turned into text first and then read back with the format.
        QStringList a{arg(0).kind == VK::Date ? toText(arg(0)).sql : arg(0).sql};
        if (n.kids.size() > 1)
            a << textArg(1);
        // Text for certain is read with the format, even when it looks like a date value.
        if (arg(0).kind == VK::Text || arg(0).kind == VK::Date) {
            // Fills the format's place so that the flag comes third: one text argument gives
            // (text, NULL, 1). An argument of unknown kind gets no flag.
            if (n.kids.size() == 1)
                a << QStringLiteral("NULL");
            a << QStringLiteral("1");
        }
        return Ex{fnCall("korva_to_date", a), VK::Date};
    }
    if (fn == QLatin1String("TRUNC") || fn == QLatin1String("ROUND")) {
        checkArgs(n, fn, 1, 2);
        const Ex a = arg(0);
        const int mode = conversionMode(a.kind == VK::Text ? VK::Number : a.kind);
        QString second = QStringLiteral("NULL");
        // For a date the second argument is a format and is converted to text; otherwise it is
        // passed on as translated.
        if (n.kids.size() > 1)
            second = a.kind == VK::Date ? textArg(1) : arg(1).sql;
        // An unknown kind stays unknown, so that an enclosing conversion does not take the result
        // for a number.
        const VK k = a.kind == VK::Date ? VK::Date : a.kind == VK::Unknown ? VK::Unknown : VK::Number;
        return Ex{m_backend.function(QStringLiteral("korva_") + fn.toLower(), {a.sql, second, QString::number(mode)}), k};
    }
    if (fn == QLatin1String("CHR")) {
        checkArgs(n, fn, 1, 1);
        return Ex{fnCall("korva_chr", {numArg(0)}), VK::Text};
    }
    if (fn == QLatin1String("ASCII")) {
        checkArgs(n, fn, 1, 1);
        return Ex{fnCall("korva_ascii", {textArg(0)}), VK::Number};
    }
    if (fn == QLatin1String("SUBSTR")) {
        checkArgs(n, fn, 2, 3);
        QStringList a{textArg(0), numArg(1)};
        if (n.kids.size() > 2)
            a << numArg(2);
        return Ex{fnCall("korva_substr", a), VK::Text};
    }
    if (fn == QLatin1String("INSTR")) {
        checkArgs(n, fn, 2, 4);
        QStringList a{textArg(0), textArg(1)};
        // The optional start position and occurrence are both numbers.
        for (size_t i = 2; i < n.kids.size(); ++i)
            a << numArg(i);
        return Ex{fnCall("korva_instr", a), VK::Number};
    }
    if (fn == QLatin1String("LENGTH")) {
        checkArgs(n, fn, 1, 1);
        return Ex{fnCall("korva_length", {textArg(0)}), VK::Number};
    }
    if (fn == QLatin1String("UPPER") || fn == QLatin1String("LOWER") || fn == QLatin1String("INITCAP")) {
        checkArgs(n, fn, 1, 1);
        const char* f = fn == QLatin1String("UPPER") ? "upper" : fn == QLatin1String("LOWER") ? "lower" : "korva_initcap";
        return Ex{fnCall(f, {textArg(0)}), VK::Text};
    }
    if (fn == QLatin1String("LTRIM") || fn == QLatin1String("RTRIM") || fn == QLatin1String("TRIM")) {
        // Only LTRIM and RTRIM accept a second argument, the characters to strip.
        checkArgs(n, fn, 1, fn == QLatin1String("TRIM") ? 1 : 2);
        QStringList a{textArg(0)};
        if (n.kids.size() > 1)
            a << textArg(1);
        return Ex{m_backend.function(QStringLiteral("korva_") + fn.toLower(), a), VK::Text};
    }
    if (fn == QLatin1String("LPAD") || fn == QLatin1String("RPAD")) {
        checkArgs(n, fn, 2, 3);
        QStringList a{textArg(0), numArg(1)};
        if (n.kids.size() > 2)
            a << textArg(2);
        return Ex{m_backend.function(QStringLiteral("korva_") + fn.toLower(), a), VK::Text};
    }
    if (fn == QLatin1String("REPLACE")) {
        checkArgs(n, fn, 2, 3);
        QStringList a{textArg(0), textArg(1)};
        if (n.kids.size() > 2)
            a << textArg(2);
        return Ex{fnCall("korva_replace", a), VK::Text};
    }
    if (fn == QLatin1String("CONCAT")) {
        checkArgs(n, fn, 2, 2);
        // Oracle counts a null side as empty text, while the || of SQLite and PostgreSQL gives
        // null if either side is null.
        return Ex{fnCall("korva_concat", {textArg(0), textArg(1)}), VK::Text};
    }
    if (fn == QLatin1String("ABS") || fn == QLatin1String("SIGN")) {
        checkArgs(n, fn, 1, 1);
        return Ex{m_backend.function(fn.toLower(), {numArg(0)}), VK::Number};
    }
    if (fn == QLatin1String("MOD") || fn == QLatin1String("POWER")) {
        checkArgs(n, fn, 2, 2);
        return Ex{fnCall(fn == QLatin1String("MOD") ? "korva_mod" : "korva_power", {numArg(0), numArg(1)}), VK::Number};
    }
    if (fn == QLatin1String("FLOOR") || fn == QLatin1String("CEIL")) {
        checkArgs(n, fn, 1, 1);
        return Ex{fnCall(fn == QLatin1String("FLOOR") ? "korva_floor" : "korva_ceil", {numArg(0)}), VK::Number};
    }
    if (fn == QLatin1String("ADD_MONTHS")) {
        checkArgs(n, fn, 2, 2);
        return Ex{fnCall("korva_add_months", {toDate(arg(0)).sql, numArg(1)}), VK::Date};
    }
    if (fn == QLatin1String("LAST_DAY")) {
        checkArgs(n, fn, 1, 1);
        return Ex{fnCall("korva_last_day", {toDate(arg(0)).sql}), VK::Date};
    }
    // Reached by a single name that no branch knows.
    oraRaise(ora::invalidIdentifier, QStringLiteral("\"%1\": invalid identifier").arg(fn));
}

// The argument counts match those call() checks, so a malformed nested call is not flattened. In
// NVL(NVL(a), b) the inner call stays one value and raises its own error when translated.
bool Translator::isCoalesce(const Node& n)
{
    return n.kind == NK::Call && n.name.size() == 1 && !n.over && !n.distinct && !n.starArg
        && (n.name[0].name() == QLatin1String("NVL") || n.name[0].name() == QLatin1String("COALESCE"))
        && (n.name[0].name() == QLatin1String("NVL") ? n.kids.size() == 2 : !n.kids.empty() && n.kids.size() <= 255);
}

void Translator::coalesceLeaves(const Node& n, const Scope& scope, std::vector<const Node*>& out)
{
    for (const NodeP& k : n.kids) {
        // A nested call that is itself a GROUP BY term stays whole. With GROUP BY NVL(a, b),
        // splitting NVL(NVL(a, b), 0) would leave a and b outside any grouped expression. Order is
        // kept, as coalesce takes the first value that is not null.
        if (isCoalesce(*k) && !isGroupTerm(*k, scope))
            coalesceLeaves(*k, scope, out);
        else
            out.push_back(k.get());
    }
}

Ex Translator::decode(const Node& n, Scope& scope)
{
    // At least three arguments, so a[1] and a[2] below exist.
    checkArgs(n, QStringLiteral("DECODE"), 3, 255);
    std::vector<Ex> a;
    for (const NodeP& k : n.kids)
        a.push_back(expr(*k, scope));
    // Leaves out the subject and halves the rest. DECODE(x, 1, 'A', 2, 'B', 'C') has six
    // arguments: 5 / 2 gives two pairs, and the remainder of 1 is the default.
    const size_t pairs = (a.size() - 1) / 2;
    const bool hasDefault = (a.size() - 1) % 2 == 1;
    // Searches compare in the type of the first search, results take the type
    // of the first result; a null first result means text.
    const VK searchKind = a[1].kind == VK::Null ? VK::Text : a[1].kind;
    const VK resultKind = a[2].kind == VK::Null ? VK::Text : a[2].kind;
    Ex subject = a[0];
    // A subject of null or unknown kind is compared as it is. Its SQL is repeated in each WHEN.
    if (searchKind != VK::Unknown && subject.kind != VK::Null && subject.kind != VK::Unknown && subject.kind != searchKind)
        subject = coerce(subject, searchKind);
    QString out = QStringLiteral("CASE");
    for (size_t i = 0; i < pairs; ++i) {
        Ex search = a[1 + 2 * i];
        if (searchKind != VK::Unknown)
            search = coerce(search, searchKind);
        Ex result = a[2 + 2 * i];
        if (resultKind != VK::Unknown)
            result = coerce(result, resultKind);
        // DECODE matches null with null, which a plain = would not, so the backend writes the
        // comparison.
        out += QStringLiteral(" WHEN %1 THEN %2").arg(m_backend.same(subject.sql, search.sql), result.sql);
    }
    // Without a default, the CASE has no ELSE and gives null when nothing matches, as DECODE does.
    if (hasDefault) {
        Ex d = a.back();
        if (resultKind != VK::Unknown)
            d = coerce(d, resultKind);
        out += QStringLiteral(" ELSE ") + d.sql;
    }
    out += QStringLiteral(" END");
    return Ex{out, resultKind};
}

} // namespace server::dialect
