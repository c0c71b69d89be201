// Values a select list would work out once per row of its result, worked
// out instead beside the rows of its query's tables, in one lateral item of
// the FROM, where the engine can do it once per row it reads (or once per
// distinct input, caching it).

#include "platform/server/DialectTranslator.h"

#include "platform/server/OraError.h"

namespace server::dialect {

namespace {

bool queryRaisesNothing(const Query& q);
bool givesOneRowAtMost(const Query& q);

// An expression that cannot raise an error whatever the row: columns,
// constants, comparisons and the conditions made of them, aggregates that
// only count or pick, and subqueries of the same. Comparisons between kinds
// that need a conversion are caught where the conversion is written.
bool raisesNothing(const Node& n)
{
    switch (n.kind) {
    case NK::Number:
    case NK::String:
    case NK::Null:
    case NK::Param:
    case NK::Name:
    case NK::DateLiteral:
        return true;
    case NK::And:
    case NK::Or:
    case NK::Not:
    case NK::Compare:
    case NK::IsNull:
    case NK::Between:
    case NK::InList:
    case NK::InQuery:
    case NK::Exists:
    case NK::Subquery:
        break;
    case NK::Call: {
        if (n.name.size() != 1 || n.over)
            return false;
        const QString fn = n.name[0].name();
        if (fn != QLatin1String("COUNT") && fn != QLatin1String("MIN") && fn != QLatin1String("MAX"))
            return false;
        break;
    }
    default:
        return false;
    }
    for (const NodeP& k : n.kids)
        if (k && !raisesNothing(*k))
            return false;
    // A scalar subquery of several rows fails; IN and EXISTS take any number.
    return !n.query || (queryRaisesNothing(*n.query) && (n.kind != NK::Subquery || givesOneRowAtMost(*n.query)));
}

bool tableRaisesNothing(const TableRef& t)
{
    switch (t.kind) {
    case TableRef::Kind::Table: return true;
    case TableRef::Kind::Derived: return t.sub && queryRaisesNothing(*t.sub);
    case TableRef::Kind::Join:
        return tableRaisesNothing(*t.left) && tableRaisesNothing(*t.right) && (!t.on || raisesNothing(*t.on));
    }
    return false;
}

bool coreRaisesNothing(const Core& c)
{
    for (const SelectItem& item : c.items)
        if (!item.star && !raisesNothing(*item.expr))
            return false;
    for (const TableRefP& t : c.from)
        if (!tableRaisesNothing(*t))
            return false;
    for (const NodeP& g : c.groupBy)
        if (!raisesNothing(*g))
            return false;
    return (!c.where || raisesNothing(*c.where)) && (!c.having || raisesNothing(*c.having));
}

bool queryRaisesNothing(const Query& q)
{
    if (!q.with.empty())
        return false;
    for (const QueryTerm& t : q.terms)
        if (t.core ? !coreRaisesNothing(*t.core) : !(t.nested && queryRaisesNothing(*t.nested)))
            return false;
    for (const OrderItem& o : q.orderBy)
        if (!raisesNothing(*o.expr))
            return false;
    return true;
}

// ROWNUM <= 1, ROWNUM < 2, ROWNUM = n, either way round.
bool limitsToOneRow(const Node& n)
{
    if (n.kind != NK::Compare || n.kids.size() != 2)
        return false;
    const bool rownumLeft = isRownum(*n.kids[0]);
    const Node& count = *n.kids[rownumLeft ? 1 : 0];
    if (!(rownumLeft || isRownum(*n.kids[1])) || count.kind != NK::Number)
        return false;
    const QString op = n.text;
    const double v = count.text.toDouble();
    if (op == QLatin1String("="))
        return true;
    if (op == (rownumLeft ? QLatin1String("<=") : QLatin1String(">=")))
        return v < 2;
    if (op == (rownumLeft ? QLatin1String("<") : QLatin1String(">")))
        return v <= 2;
    return false;
}

bool givesOneRowAtMost(const Query& q)
{
    if (!q.with.empty() || q.terms.size() != 1 || !q.terms[0].core)
        return false;
    const Core& c = *q.terms[0].core;
    if (!c.groupBy.empty())
        return false;
    if (c.where) {
        std::vector<const Node*> pending{c.where.get()};
        while (!pending.empty()) {
            const Node* n = pending.back();
            pending.pop_back();
            if (n->kind == NK::And)
                for (const NodeP& k : n->kids)
                    pending.push_back(k.get());
            else if (limitsToOneRow(*n))
                return true;
        }
    }
    // Aggregates without GROUP BY: one row.
    if (c.having || c.items.empty())
        return false;
    for (const SelectItem& item : c.items)
        if (item.star || !containsAggregate(*item.expr) || item.expr->kind != NK::Call)
            return false;
    return true;
}

} // namespace

QString Translator::besideTheRow(QStringList& lateral, const QString& sql, const Scope& scope) const
{
    // Worked out once per row of the tables, where the select list would
    // work it out once per row of the result: in a grouping query its
    // columns are grouped, so its value is the group's.
    lateral.append(sql);
    const QString value = QStringLiteral("korva_lateral.korva_v%1").arg(lateral.size());
    return scope.groupTerms && scope.groupFree == 0 ? QStringLiteral("min(%1)").arg(value) : value;
}

Ex Translator::scalarSubquery(const Node& n, Scope& scope)
{
    const int conversions = m_failingConversions;
    const int readsFromInside = scope.readsFromInside;
    std::vector<Col> cols;
    const QString sub = query(*n.query, &scope, &cols, nullptr);
    if (cols.size() > 1)
        oraRaise("ORA-00913", QStringLiteral("too many values"));
    Ex e{QLatin1Char('(') + sub + QLatin1Char(')'), cols.empty() ? VK::Unknown : cols[0].kind};

    // Per group, a subquery over the group's columns (its ROWNUM = 1 lookup,
    // say) runs once for every group, though many groups share those
    // columns. Beside the rows it runs for rows the grouping query would
    // have left out too, so only a subquery that cannot fail on any row
    // and gives one row at most moves there.
    const bool grouped = scope.groupTerms && scope.groupFree == 0;
    const bool correlated = scope.readsFromInside != readsFromInside;
    const bool plainValue = e.kind == VK::Number || e.kind == VK::Text || e.kind == VK::Date;
    if (m_besideTheRow && m_inSelectList && grouped && correlated && plainValue && m_failingConversions == conversions
        && m_backend.readsSubqueriesBesideTheRow() && givesOneRowAtMost(*n.query) && queryRaisesNothing(*n.query))
        e.sql = besideTheRow(*m_besideTheRow, e.sql, scope);
    return e;
}

} // namespace server::dialect
