// Expressions and conditions, with the server's implicit conversions between
// numbers, texts and dates.

#include "platform/server/DialectTranslator.h"

#include "platform/server/OraError.h"
#include "platform/server/Decimal.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

namespace server::dialect {

// Turns parsed expression and condition trees into SQL text for the target engine, with a kind
// beside each value that decides which implicit conversion applies. condition() handles the
// truth-valued nodes and calls expr() for their operands; expr() picks by node kind and recurses
// through arith(), concatPieces() and caseExpr(). Conversions from text to number or date raise
// m_failingConversions, and condition() compares that counter before and after its operands to
// choose between plain AND/OR and helper calls. The scope passed along carries the GROUP BY terms,
// so a node that matches one is translated with the grouping check off.
Ex Translator::toNumber(const Ex& e) const
{
    if (e.kind == VK::Number || e.kind == VK::Null)
        return e;
    if (e.kind == VK::Date)
        inconsistent(VK::Number, VK::Date);
    // Text and Unknown both reach this point. The count goes up even if the value later turns out
    // to convert, because condition() needs to know that a failure is possible, not that one
    // happened.
    ++m_failingConversions;
    return Ex{m_backend.textToNumber(e.sql), VK::Number};
}

Ex Translator::toText(const Ex& e) const
{
    // Unlike toNumber and toDate, nothing here touches m_failingConversions, so a conversion to
    // text alone does not make condition() switch to the helper calls. Unknown takes the number
    // route.
    switch (e.kind) {
    case VK::Text:
    case VK::Null: return e;
    case VK::Date: return Ex{m_backend.dateToText(e.sql), VK::Text};
    default: return Ex{m_backend.numberToText(e.sql), VK::Text};
    }
}

Ex Translator::toDate(const Ex& e) const
{
    if (e.kind == VK::Date || e.kind == VK::Null)
        return e;
    // A number has no implicit reading as a date, so it is refused before the counter is touched;
    // what remains is Text or Unknown.
    if (e.kind == VK::Number)
        inconsistent(VK::Date, VK::Number);
    ++m_failingConversions;
    return Ex{m_backend.textToDate(e.sql), VK::Date};
}

// Converts a value to the kind it is stored as or compared with, as the server does implicitly.
Ex Translator::coerce(const Ex& e, VK target) const
{
    // An Unknown value is returned unchanged for every target, whereas toNumber, toText and toDate
    // called directly would wrap it in a conversion. Null also passes as it is.
    switch (target) {
    case VK::Number:
        if (e.kind == VK::Text || e.kind == VK::Date)
            return toNumber(e);
        return e;
    case VK::Text:
        if (e.kind == VK::Number || e.kind == VK::Date)
            return toText(e);
        return e;
    case VK::Date:
        if (e.kind == VK::Text || e.kind == VK::Number)
            return toDate(e);
        return e;
    default:
        return e;
    }
}

// Both sides of a comparison, converted the way the server converts them.
void Translator::balance(Ex& a, Ex& b) const
{
    // Text gives way to the other side: for a number column against '10' the literal becomes a
    // number, and for a text column against 10 the column does. Pairs with Null or Unknown match
    // no branch and stay as written, as do equal kinds.
    if (a.kind == VK::Number && b.kind == VK::Text)
        b = toNumber(b);
    else if (a.kind == VK::Text && b.kind == VK::Number)
        a = toNumber(a);
    else if (a.kind == VK::Date && b.kind == VK::Text)
        b = toDate(b);
    else if (a.kind == VK::Text && b.kind == VK::Date)
        a = toDate(a);
    else if (a.kind == VK::Date && b.kind == VK::Number)
        inconsistent(VK::Date, VK::Number);
    else if (a.kind == VK::Number && b.kind == VK::Date)
        inconsistent(VK::Number, VK::Date);
}

// The operands of a || chain, parenthesised runs included; the leading
// operands that form a GROUP BY term stay one, free of the grouping check.
void Translator::concatPieces(const Node& n, Scope& scope, std::vector<Ex>& parts)
{
    // 0 when no leading run matches a term, otherwise at least 2. With GROUP BY a || b, the chain
    // a || b || c gives 2, so a and b skip the grouping check while c is still checked on its own.
    const size_t grouped = groupedConcatPrefix(n, scope);
    size_t first = 0;
    // An engine that groups by form has to meet the same expression it was given in GROUP BY, so
    // the prefix becomes a concat call of its own instead of melting into the longer one.
    if (grouped >= 2 && m_backend.groupsByForm()) {
        // The grouped leading operands as the GROUP BY term is written.
        std::vector<Ex> prefix;
        const GroupFree groupTerm(scope, true);
        for (size_t i = 0; i < grouped; ++i) {
            Ex e = expr(*n.kids[i], scope);
            // Dates are made text here; numbers and Unknown values go to the backend's concat with
            // their kind.
            if (e.kind == VK::Date)
                e = toText(e);
            prefix.push_back(e);
        }
        parts.push_back(Ex{m_backend.concat(prefix), VK::Text});
        first = grouped;
    }
    for (size_t i = first; i < n.kids.size(); ++i) {
        const Node& k = *n.kids[i];
        // A nested run that is itself a GROUP BY term must not be split: its columns alone would
        // fail the grouping check. It goes through expr() instead, which recognises it as a whole.
        if (i >= grouped && k.kind == NK::Concat && !isGroupTerm(k, scope)) {
            concatPieces(k, scope, parts);
            continue;
        }
        // On engines that do not group by form, the grouped prefix is still written operand by
        // operand here, so the check has to be lifted for exactly those first operands.
        const GroupFree groupTerm(scope, i < grouped);
        Ex e = expr(k, scope);
        if (e.kind == VK::Date)
            e = toText(e);
        parts.push_back(e);
    }
}

// The operands of nested nodes of one kind, in order: (a AND (b AND c)).
void Translator::flatten(const Node& n, NK kind, std::vector<const Node*>& out)
{
    // The pointers refer into the parsed tree, which must outlive the list.
    for (const NodeP& k : n.kids) {
        if (k->kind == kind)
            flatten(*k, kind, out);
        else
            out.push_back(k.get());
    }
}

// Text literals are fixed-length text to the server, compared as if the
// shorter were filled with blanks: 'a ' = 'a'. Only when every operand is
// a (non-empty) literal; a column or a bound value compares as it is.
void Translator::blankPadded(std::initializer_list<const Node*> nodes, std::initializer_list<Ex*> values)
{
    // The two lists run in parallel, one value per node. Every node is examined before any value
    // is written, so a single column or parameter leaves all of them untouched.
    qsizetype width = 0;
    for (const Node* node : nodes) {
        if (node->kind != NK::String || node->text.isEmpty())
            return;
        width = std::max(width, node->text.size());
    }
    auto value = values.begin();
    // Only the SQL is replaced; the kind stays Text. 'a' against 'abc' has width 3 and is written
    // as 'a' plus two blanks, which makes < and > come out right as well as =.
    for (const Node* node : nodes)
        (*value++)->sql = quoteText(node->text.leftJustified(width, QLatin1Char(' ')));
}

QString Translator::condition(const Node& n, Scope& scope)
{
    switch (n.kind) {
    case NK::And:
    case NK::Or: {
        std::vector<const Node*> terms;
        flatten(n, n.kind, terms);
        QStringList parts;
        // The counter is never reset here, so only the difference counts. Conversions deep inside
        // a nested condition or subexpression show up too, which makes each enclosing AND or OR
        // use the helper as well.
        const int conversions = m_failingConversions;
        for (const Node* k : terms)
            parts << condition(*k, scope);
        // A conversion that may fail is tried on every row the condition is
        // tried on, whatever its other terms give and in whatever order the
        // engine takes them: both sides of AND and OR are worked out, and the
        // result follows Oracle's three-valued logic.
        if (m_failingConversions != conversions)
            return m_backend.function(n.kind == NK::And ? QStringLiteral("korva_all") : QStringLiteral("korva_any"), parts) + QStringLiteral(" = 1");
        return QLatin1Char('(') + parts.join(n.kind == NK::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    case NK::Not: {
        // NOT NOT c is c, unknown included: a run of NOTs is one or none.
        const Node* inner = &n;
        // NOT NOT NOT c counts 3 and gives a single NOT.
        int nots = 0;
        while (inner->kind == NK::Not) {
            inner = inner->kids[0].get();
            ++nots;
        }
        const QString c = condition(*inner, scope);
        // No extra parentheses are needed: NOT binds more loosely than =, so in front of a helper
        // call it negates the whole "... = 1" comparison.
        return nots % 2 == 0 ? c : QStringLiteral("NOT ") + c;
    }
    case NK::Compare: {
        if (containsRownum(n))
            unimplemented(QStringLiteral("ROWNUM outside a simple ROWNUM <= n condition of the WHERE clause"));
        Ex a = expr(*n.kids[0], scope);
        Ex b = expr(*n.kids[1], scope);
        // Conversion comes before padding. The two cannot collide, since padding applies only when
        // both sides are text literals, and balance leaves such a pair alone.
        balance(a, b);
        blankPadded({n.kids[0].get(), n.kids[1].get()}, {&a, &b});
        return QLatin1Char('(') + a.sql + QLatin1Char(' ') + n.text + QLatin1Char(' ') + b.sql + QLatin1Char(')');
    }
    case NK::IsNull: {
        const Ex a = expr(*n.kids[0], scope);
        return QLatin1Char('(') + a.sql + (n.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
    }
    case NK::Between: {
        const int conversions = m_failingConversions;
        Ex a = expr(*n.kids[0], scope);
        Ex lo = expr(*n.kids[1], scope);
        Ex hi = expr(*n.kids[2], scope);
        // Each bound is balanced against its own copy, because either one may require the tested
        // value to be converted. For a text column BETWEEN 1 AND 5 the first copy already holds
        // the number form, and that one is used for both bounds.
        Ex a1 = a, a2 = a;
        balance(a1, lo);
        balance(a2, hi);
        if (a1.sql != a.sql)
            a = a1;
        else if (a2.sql != a.sql)
            a = a2;
        blankPadded({n.kids[0].get(), n.kids[1].get(), n.kids[2].get()}, {&a, &lo, &hi});
        // Both bounds are tried, as AND and OR try every term (see above).
        if (m_failingConversions != conversions) {
            // Split into the two comparisons BETWEEN stands for: x NOT BETWEEN 1 AND 5 becomes x <
            // 1 or x > 5, hence the "any" helper when negated and "all" otherwise.
            const QStringList sides = n.negated ? QStringList{a.sql + QStringLiteral(" < ") + lo.sql, a.sql + QStringLiteral(" > ") + hi.sql}
                                                : QStringList{a.sql + QStringLiteral(" >= ") + lo.sql, a.sql + QStringLiteral(" <= ") + hi.sql};
            return m_backend.function(n.negated ? QStringLiteral("korva_any") : QStringLiteral("korva_all"), sides) + QStringLiteral(" = 1");
        }
        // The arguments go in with one arg() call, which fills all markers at once. Chained calls
        // would scan the SQL already inserted and replace a %1 or %2 found inside a text literal.
        return QStringLiteral("(%1 %2BETWEEN %3 AND %4)").arg(a.sql, n.negated ? QStringLiteral("NOT ") : QString(), lo.sql, hi.sql);
    }
    case NK::Like: {
        Ex a = expr(*n.kids[0], scope);
        if (a.kind == VK::Date)
            a = toText(a);
        Ex p = expr(*n.kids[1], scope);
        if (p.kind == VK::Date)
            p = toText(p);
        // The single arg() call matters most here: a pattern such as '%1%' is ordinary LIKE text
        // and must not be taken for a marker.
        QString out = QStringLiteral("(%1 %2LIKE %3").arg(a.sql, n.negated ? QStringLiteral("NOT ") : QString(), p.sql);
        if (n.hasEscape)
            out += QStringLiteral(" ESCAPE ") + toText(expr(*n.kids[2], scope)).sql;
        else if (m_backend.target() == Target::Postgres)
            // PostgreSQL's LIKE takes a backslash as its escape unless told
            // otherwise; the server's has none, so "S.A\." in a search stays literal.
            out += QStringLiteral(" ESCAPE ''");
        return out + QLatin1Char(')');
    }
    case NK::InList: {
        Ex a = expr(*n.kids[0], scope);
        QStringList items;
        for (size_t i = 1; i < n.kids.size(); ++i) {
            // A fresh copy per item shows whether this item asks for the left side to be
            // converted. If so, the converted form is kept, and the items after it are balanced
            // against that.
            Ex aa = a;
            Ex b = expr(*n.kids[i], scope);
            balance(aa, b);
            if (aa.sql != a.sql)
                a = aa;
            items << b.sql;
        }
        // Equality of blank-padded literals is equality without their trailing blanks.
        if (std::all_of(n.kids.begin(), n.kids.end(), [](const NodeP& k) { return k->kind == NK::String && !k->text.isEmpty(); })) {
            auto unpadded = [](const QString& t) {
                qsizetype end = t.size();
                while (end > 0 && t[end - 1] == QLatin1Char(' '))
                    --end;
                return quoteText(t.left(end));
            };
            a.sql = unpadded(n.kids[0]->text);
            // kids[0] is the left side, so kids[i] belongs to items[i - 1].
            for (size_t i = 1; i < n.kids.size(); ++i)
                items[qsizetype(i - 1)] = unpadded(n.kids[i]->text);
        }
        return QStringLiteral("(%1 %2IN (%3))").arg(a.sql, n.negated ? QStringLiteral("NOT ") : QString(), items.join(QStringLiteral(", ")));
    }
    case NK::InQuery: {
        Ex a = expr(*n.kids[0], scope);
        std::vector<Col> cols;
        const QString sub = query(*n.query, &scope, &cols, nullptr);
        // A tuple counts its members: (A, B) IN (SELECT X, Y ...) has width 2. Anything else is
        // one value, and the subquery must return exactly that many columns.
        const size_t width = n.kids[0]->kind == NK::Tuple ? n.kids[0]->kids.size() : 1;
        if (cols.size() > width)
            oraRaise("ORA-00913", QStringLiteral("too many values"));
        if (cols.size() < width)
            oraRaise("ORA-00947", QStringLiteral("not enough values"));
        if (width == 1 && !cols.empty()) {
            Ex b{QString(), cols[0].kind};
            Ex aa = a;
            balance(aa, b);
            a = aa;
        }
        return QStringLiteral("(%1 %2IN (%3))").arg(a.sql, n.negated ? QStringLiteral("NOT ") : QString(), sub);
    }
    case NK::Exists: {
        std::vector<Col> cols;
        return QStringLiteral("EXISTS (") + query(*n.query, &scope, &cols, nullptr) + QLatin1Char(')');
    }
    default:
        oraRaise(ora::invalidRelOp, QStringLiteral("invalid relational operator"));
    }
}

Ex Translator::expr(const Node& n, Scope& scope)
{
    // Lasts for the whole call, so columns anywhere below a matched GROUP BY term pass the check.
    // isGroupTerm answers false while the scope is already free, so inner nodes are not matched
    // again.
    const GroupFree groupTerm(scope, isGroupTerm(n, scope));
    switch (n.kind) {
    case NK::Number: {
        // ".5" is written as 0.5 and "5." as 5.
        QString t = n.text;
        if (t.startsWith(QLatin1Char('.')))
            t.prepend(QLatin1Char('0'));
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
        // NUMBER's range: 1e400 overflows; what lies below its smallest value is 0.
        const double value = t.toDouble();
        checkNumberRange(value);
        if (value == 0.0)
            return Ex{QStringLiteral("0"), VK::Number};
        return Ex{t, VK::Number};
    }
    case NK::String:
        // The server keeps no empty text: '' is null.
        if (n.text.isEmpty())
            return Ex{QStringLiteral("NULL"), VK::Null};
        return Ex{quoteText(n.text), VK::Text};
    case NK::Null: return Ex{QStringLiteral("NULL"), VK::Null};
    case NK::Param: return paramExpr(n);
    case NK::DateLiteral: return Ex{m_backend.dateLiteral(dateLiteral(n.text)), VK::Date};
    case NK::Name: return name(n, scope);
    case NK::Neg: {
        // A run of signs is one sign or none, so it does not nest.
        const Node* inner = &n;
        int signs = 0;
        // The run stops at an inner sign that is a GROUP BY term, leaving that term to be
        // translated whole. The first node is always consumed, so expr() is not called again on
        // the node it started from.
        while (inner->kind == NK::Neg && (inner == &n || !isGroupTerm(*inner, scope))) {
            inner = inner->kids[0].get();
            ++signs;
        }
        const Ex a = expr(*inner, scope);
        // An even run cancels out but still makes its operand a number, so - - '5' is not left as
        // text.
        if (signs % 2 == 0)
            return toNumber(a);
        // The parentheses keep a minus written in front from forming "--", which would start an
        // SQL comment.
        if (a.kind == VK::Number || a.kind == VK::Null)
            return Ex{QStringLiteral("(-") + a.sql + QLatin1Char(')'), VK::Number};
        return Ex{m_backend.negate(a), VK::Number};
    }
    case NK::Arith: return arith(n, scope);
    case NK::Concat: {
        // Parenthesised runs join the one call: a || (b || (c || d)).
        std::vector<Ex> parts;
        concatPieces(n, scope, parts);
        return Ex{m_backend.concat(parts), VK::Text};
    }
    case NK::Call: return call(n, scope);
    case NK::Case: return caseExpr(n, scope);
    case NK::Subquery: return scalarSubquery(n, scope);
    // The kind is Unknown, so balance and coerce leave a tuple alone.
    case NK::Tuple: {
        QStringList parts;
        for (const NodeP& k : n.kids)
            parts << expr(*k, scope).sql;
        return Ex{QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')'), VK::Unknown};
    }
    case NK::Cast: {
        const Ex a = expr(*n.kids[0], scope);
        // Type names are compared as upper-case text, so the node must already hold them that way;
        // a name not listed ends in ORA-00902.
        const QString t = n.text;
        if (t == QLatin1String("NUMBER") || t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL") || t == QLatin1String("FLOAT"))
            return toNumber(a);
        // The integer types also round, after the value has been made a number.
        if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") || t == QLatin1String("SMALLINT"))
            return Ex{m_backend.function(QStringLiteral("korva_round"), {toNumber(a).sql, QStringLiteral("NULL"), QStringLiteral("0")}), VK::Number};
        if (t == QLatin1String("VARCHAR2") || t == QLatin1String("VARCHAR") || t == QLatin1String("CHAR")
            || t == QLatin1String("NVARCHAR2") || t == QLatin1String("NCHAR"))
            return toText(a);
        if (t == QLatin1String("DATE"))
            return toDate(a);
        oraRaise("ORA-00902", QStringLiteral("invalid datatype"));
    }
    default:
        oraRaise(ora::missingExpression, QStringLiteral("missing expression"));
    }
}

// DATE 'YYYY-MM-DD' as "YYYY-MM-DD", with the server's errors for a bad one.
QString Translator::dateLiteral(const QString& text)
{
    // One or two digits are accepted for month and day and up to four for the year, so 2024-2-9 is
    // valid and comes back as 2024-02-09. The digit limits also keep the toInt calls below from
    // overflowing.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        oraRaise("ORA-01861", QStringLiteral("literal does not match format string"));
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
    // The form allows no sign, so 0 is the only year caught here.
    if (year < 1)
        oraRaise("ORA-01841", QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    if (month < 1 || month > 12)
        oraRaise("ORA-01843", QStringLiteral("not a valid month"));
    // Relies on the month having been checked, since QDate knows no length for an invalid one. For
    // 2023-02-30 the limit is 28.
    if (day < 1 || day > QDate(year, month, 1).daysInMonth())
        oraRaise("ORA-01847", QStringLiteral("day of month must be between 1 and last day of month"));
    return QDate(year, month, day).toString(QStringLiteral("yyyy-MM-dd"));
}

// One operator; the server's helpers give each result its decimal value.
Ex Translator::binary(const Ex& a, const Ex& b, QChar op) const
{
    if (op == QLatin1Char('/') || op == QLatin1Char('*')) {
        if (a.kind == VK::Date || b.kind == VK::Date)
            inconsistent(VK::Number, VK::Date);
        return Ex{m_backend.arith(op, a, b), VK::Number};
    }
    // Only + and - pass Unknown on, as either side might still be a date; a product or quotient is
    // a number whatever its operands were.
    const VK k = (a.kind == VK::Unknown || b.kind == VK::Unknown) ? VK::Unknown : VK::Number;
    if (op == QLatin1Char('+')) {
        if (a.kind == VK::Date && b.kind == VK::Date)
            oraRaise("ORA-00975", QStringLiteral("date + date not allowed"));
        if (a.kind == VK::Date)
            return Ex{m_backend.dateAdd(a.sql, toNumber(b).sql), VK::Date};
        if (b.kind == VK::Date)
            return Ex{m_backend.dateAdd(b.sql, toNumber(a).sql), VK::Date};
        return Ex{m_backend.arith(op, a, b), k};
    }
    // Has to come before the next test, which would send the second date to toNumber and have it
    // refused.
    if (a.kind == VK::Date && b.kind == VK::Date)
        return Ex{m_backend.dateDiff(a.sql, b.sql), VK::Number};
    // Subtracting days is adding their negative. The parentheses keep a right side that starts
    // with a minus from producing "--".
    if (a.kind == VK::Date)
        return Ex{m_backend.dateAdd(a.sql, QStringLiteral("-(%1)").arg(toNumber(b).sql)), VK::Date};
    if (b.kind == VK::Date)
        inconsistent(VK::Number, VK::Date);
    return Ex{m_backend.arith(op, a, b), k};
}

Ex Translator::arith(const Node& n, Scope& scope)
{
    // The run of operators of one precedence, a + b - c + ..., left to
    // right; a long one becomes one flat call instead of nested ones.
    const auto additive = [](const Node& x) { return x.text == QLatin1String("+") || x.text == QLatin1String("-"); };
    const bool sum = additive(n);
    std::vector<const Node*> operands;
    QString ops;
    const Node* left = &n;
    // Walks down the left spine, so operators and operands are met last to first. For a + b - c
    // the operators are prepended to "+-" and the operands collected as c, b, a, then reversed. A
    // right-hand group such as a - (b - c) stays one operand, and a GROUP BY term ends the run.
    while (left->kind == NK::Arith && additive(*left) == sum && (left == &n || !isGroupTerm(*left, scope))) {
        ops.prepend(left->text[0]);
        operands.push_back(left->kids[1].get());
        left = left->kids[0].get();
    }
    operands.push_back(left);
    std::reverse(operands.begin(), operands.end());
    std::vector<Ex> xs;
    bool dates = false;
    for (const Node* o : operands) {
        xs.push_back(expr(*o, scope));
        dates = dates || xs.back().kind == VK::Date;
    }
    // Dates go step by step because the kind can change on the way: date + 1 is a date, and
    // subtracting another date from that gives a number. Operator i always joins operands i and i
    // + 1.
    if (dates || ops.size() == 1) {
        Ex acc = xs[0];
        for (qsizetype i = 0; i < ops.size(); ++i)
            acc = binary(acc, xs[size_t(i) + 1], ops[i]);
        return acc;
    }
    // Follows the same rule as binary(): an Unknown operand makes a sum Unknown but leaves a
    // product a number.
    VK kind = VK::Number;
    for (const Ex& x : xs) {
        if (!sum && x.kind == VK::Date)
            inconsistent(VK::Number, VK::Date);
        if (sum && x.kind == VK::Unknown)
            kind = VK::Unknown;
    }
    return Ex{m_backend.chain(ops, xs), kind};
}

Ex Translator::caseExpr(const Node& n, Scope& scope)
{
    QString out = QStringLiteral("CASE");
    Ex operand;
    if (n.hasOperand) {
        operand = expr(*n.kids[0], scope);
        out += QLatin1Char(' ') + operand.sql;
    }
    // A CASE in the ELSE of one of its kind adds its branches to this one:
    // ... ELSE CASE WHEN b THEN y ELSE z END END is ... WHEN b THEN y ELSE z END.
    std::vector<std::pair<const Node*, const Node*>> branches;
    const Node* otherwise = nullptr;
    for (const Node* c = &n; c;) {
        // Children are laid out as optional operand, WHEN/THEN pairs, optional ELSE. With an
        // operand, two pairs and an ELSE there are 6, so first is 1, whenEnd is 5 and the pairs
        // start at 1 and 3.
        const size_t first = c->hasOperand ? 1 : 0;
        const size_t whenEnd = c->kids.size() - (c->hasElse ? 1 : 0);
        for (size_t i = first; i + 1 < whenEnd; i += 2)
            branches.emplace_back(c->kids[i].get(), c->kids[i + 1].get());
        const Node* next = c->hasElse ? c->kids.back().get() : nullptr;
        otherwise = next;
        c = nullptr;
        // Merging needs the same sort of CASE and, with an operand, identical operand SQL;
        // otherwise the inner branches would be tested against the wrong value. A nested CASE that
        // is a GROUP BY term stays whole as the ELSE.
        if (next && next->kind == NK::Case && next->hasOperand == n.hasOperand && !isGroupTerm(*next, scope)
            && (!n.hasOperand || expr(*next->kids[0], scope).sql == operand.sql))
            c = next;
    }
    VK resultKind = VK::Null;
    std::vector<Ex> results;
    QStringList whens;
    for (const auto& [when, then] : branches) {
        if (n.hasOperand) {
            Ex a = operand;
            Ex v = expr(*when, scope);
            balance(a, v);
            whens << v.sql;
        } else {
            whens << condition(*when, scope);
        }
        results.push_back(expr(*then, scope));
    }
    if (otherwise)
        results.push_back(expr(*otherwise, scope));
    // The first branch with a known kind sets the result, and a later one of another known kind is
    // an error: THEN 1 ELSE 'x' is refused. Null and Unknown fit with anything.
    for (const Ex& r : results) {
        if (r.kind == VK::Null || r.kind == VK::Unknown)
            continue;
        if (resultKind == VK::Null)
            resultKind = r.kind;
        else if (r.kind != resultKind)
            inconsistent(resultKind, r.kind);
    }
    // One result was added per branch in the same order, so index w matches both lists; the ELSE
    // value, if there is one, is the extra last entry.
    for (int w = 0; w < whens.size(); ++w)
        out += QStringLiteral(" WHEN ") + whens[w] + QStringLiteral(" THEN ") + results[size_t(w)].sql;
    if (otherwise)
        out += QStringLiteral(" ELSE ") + results.back().sql;
    out += QStringLiteral(" END");
    // With no known kind in any branch the result is Unknown, so later comparisons do not convert
    // it.
    return Ex{out, resultKind == VK::Null ? VK::Unknown : resultKind};
}

QString Translator::window(const WindowSpec& w, Scope& scope, bool wholePartition, bool rowNumber)
{
    QStringList parts;
    QStringList p;
    if (!w.partition.empty()) {
        for (const NodeP& e : w.partition)
            p << expr(*e, scope).sql;
        parts << QStringLiteral("PARTITION BY ") + p.join(QStringLiteral(", "));
        // The partition's expressions are recorded and the mark carries their index in that list,
        // so the first recorded window has 0. The push must come before the mark is built, since
        // the index is taken from the new size.
        if (wholePartition && w.order.empty() && m_sortableWindows) {
            m_sortableWindows->push_back(p);
            return QStringLiteral(" OVER (") + parts.join(QLatin1Char(' ')) + windowMark(int(m_sortableWindows->size()) - 1) + QLatin1Char(')');
        }
    }
    if (!w.order.empty()) {
        QStringList o;
        // Stays true only if each ORDER BY expression also appears in PARTITION BY, compared as
        // translated SQL. Such an order is constant within a partition and decides nothing between
        // its rows: PARTITION BY A ORDER BY A is marked, ORDER BY A, B is not.
        bool open = rowNumber && m_numbersGroups;
        for (const OrderItem& item : w.order) {
            const QString e = expr(*item.expr, scope).sql;
            open = open && p.contains(e);
            o << e + orderSuffix(item);
        }
        parts << QStringLiteral("ORDER BY ") + o.join(QStringLiteral(", ")) + (open ? groupOrderMark() : QString());
        // A frame is written only together with an ORDER BY.
        if (!w.frame.isEmpty())
            parts << w.frame;
    }
    return QStringLiteral(" OVER (") + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace server::dialect
