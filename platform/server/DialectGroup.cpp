// Grouping: which expressions a grouping query may read outside aggregates,
// and which GROUP BY terms the engine needs to form the same groups.

#include "platform/server/DialectTranslator.h"

#include "platform/server/OraError.h"

namespace server::dialect {

// A structural form of an expression for matching it against GROUP BY
// terms: columns of this scope by source and name, so "N.A" and "A" agree;
// case and blanks do not matter. Empty for what never matches (subqueries,
// analytic calls).
bool Translator::appendForm(const Node& n, const Scope& scope, QString& out, size_t kidCount)
{
    if (n.query || n.over)
        return false;
    out += QString::number(int(n.kind)) + QLatin1Char('(');
    switch (n.kind) {
    case NK::Name: {
        QString column;
        const int s = localSource(n.name, scope, column);
        out += s >= 0 ? QStringLiteral("C%1.%2").arg(s).arg(column) : QStringLiteral("N") + chainName(n.name);
        break;
    }
    case NK::Call:
        out += chainName(n.name);
        break;
    case NK::Param:
        out += n.text.toUpper();
        break;
    default:
        out += QString::number(n.text.size()) + QLatin1Char(':') + n.text;
        break;
    }
    const char flags[] = {n.negated ? 'n' : '-', n.distinct ? 'd' : '-', n.starArg ? '*' : '-',
                          n.hasOperand ? 'o' : '-', n.hasElse ? 'e' : '-', n.hasEscape ? 's' : '-', '\0'};
    out += QLatin1String(flags);
    for (size_t i = 0; i < kidCount && i < n.kids.size(); ++i) {
        out += QLatin1Char(',');
        if (!n.kids[i] || !appendForm(*n.kids[i], scope, out, n.kids[i]->kids.size()))
            return false;
    }
    out += QLatin1Char(')');
    return true;
}

QString Translator::groupForm(const Node& n, const Scope& scope, size_t kidCount)
{
    QString out;
    return appendForm(n, scope, out, kidCount) ? out : QString();
}

// Whether an expression of the scope is one of its GROUP BY terms.
bool Translator::isGroupTerm(const Node& n, const Scope& scope)
{
    return scope.groupTerms && scope.groupFree == 0 && scope.groupTerms->contains(groupForm(n, scope));
}

// How many leading operands of a concatenation form a GROUP BY term: the
// server reads "a || b || c" as "(a || b) || c", so "a || b" is one.
size_t Translator::groupedConcatPrefix(const Node& n, const Scope& scope)
{
    if (!scope.groupTerms || scope.groupFree != 0)
        return 0;
    for (size_t count = n.kids.size() - 1; count >= 2; --count)
        if (scope.groupTerms->contains(groupForm(n, scope, count)))
            return count;
    return 0;
}

// A column of a grouping query outside its GROUP BY terms and aggregates.
void Translator::checkGrouped(const Node& column, const Scope& owner)
{
    if (!owner.groupTerms || owner.groupFree != 0 || owner.groupTerms->contains(groupForm(column, owner)))
        return;
    notGrouped(owner);
}

[[noreturn]] void Translator::notGrouped(const Scope& scope)
{
    if (qstrcmp(scope.groupError, "ORA-00937") == 0)
        oraRaise("ORA-00937", QStringLiteral("not a single-group group function"));
    oraRaise("ORA-00979", QStringLiteral("not a GROUP BY expression"));
}

// "*" in a grouping query: each column it stands for must be grouped.
void Translator::checkStarGrouped(const Source& source, const Scope& scope)
{
    if (!scope.groupTerms || !source.known)
        return;
    const int index = int(&source - scope.sources.data());
    for (const Col& col : source.cols) {
        // The form appendForm gives a bare column of this source.
        const QString form = QString::number(int(NK::Name)) + QStringLiteral("(C%1.%2------)").arg(index).arg(col.name);
        if (!scope.groupTerms->contains(form))
            notGrouped(scope);
    }
}

// Records "X.key = Y.column" equalities among the conjuncts of a condition;
// only sources from keyedFrom on may be the keyed side.
void Translator::collectKeyLinks(const Node& cond, Scope& scope, int keyedFrom)
{
    if (cond.kind == NK::And) {
        for (const NodeP& k : cond.kids)
            if (k)
                collectKeyLinks(*k, scope, keyedFrom);
        return;
    }
    if (cond.kind != NK::Compare || cond.text != QLatin1String("=") || cond.kids.size() != 2
        || cond.kids[0]->kind != NK::Name || cond.kids[1]->kind != NK::Name)
        return;
    QString columnA, columnB;
    const int a = localSource(cond.kids[0]->name, scope, columnA);
    const int b = localSource(cond.kids[1]->name, scope, columnB);
    if (a < 0 || b < 0 || a == b)
        return;
    auto link = [&](int keyed, const QString& keyColumn, int other, const QString& otherColumn) {
        if (keyed >= keyedFrom && !scope.sources[size_t(keyed)].key.isEmpty() && scope.sources[size_t(keyed)].key == keyColumn)
            scope.keyLinks.push_back(KeyLink{keyed, other, otherColumn});
    };
    link(a, columnA, b, columnB);
    link(b, columnB, a, columnA);
}

// Functions whose result depends on their arguments alone.
bool Translator::isPlainFunction(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("TO_CHAR"), QStringLiteral("TO_NUMBER"), QStringLiteral("TO_DATE"), QStringLiteral("ROUND"),
        QStringLiteral("TRUNC"), QStringLiteral("NVL"), QStringLiteral("NVL2"), QStringLiteral("DECODE"),
        QStringLiteral("COALESCE"), QStringLiteral("SUBSTR"), QStringLiteral("UPPER"), QStringLiteral("LOWER"),
        QStringLiteral("TRIM"), QStringLiteral("LTRIM"), QStringLiteral("RTRIM"), QStringLiteral("LPAD"),
        QStringLiteral("RPAD"), QStringLiteral("CHR"), QStringLiteral("LENGTH"), QStringLiteral("INSTR"),
        QStringLiteral("REPLACE"), QStringLiteral("ABS"), QStringLiteral("MOD"), QStringLiteral("FLOOR"),
        QStringLiteral("CEIL"), QStringLiteral("SIGN"), QStringLiteral("GREATEST"), QStringLiteral("LEAST")};
    return names.contains(name);
}

// Whether an expression is made of this scope's columns, constants and
// plain functions only; collects the sources it reads.
bool Translator::readsColumnsOnly(const Node& n, const Scope& scope, QSet<int>& sources)
{
    switch (n.kind) {
    case NK::Number:
    case NK::String:
    case NK::Null:
    case NK::Param:
    case NK::DateLiteral:
        return true;
    case NK::Name: {
        QString column;
        const int s = localSource(n.name, scope, column);
        if (s < 0)
            return false;
        sources.insert(s);
        return true;
    }
    case NK::Call:
        if (n.name.size() != 1 || n.over || n.starArg || n.distinct || !isPlainFunction(n.name[0].name()))
            return false;
        break;
    case NK::Subquery:
    case NK::InQuery:
    case NK::Exists:
        return false;
    default:
        break;
    }
    if (n.query)
        return false;
    for (const NodeP& k : n.kids)
        if (k && !readsColumnsOnly(*k, scope, sources))
            return false;
    return true;
}

// The GROUP BY terms as SQLite runs them. A term over sources reached only
// through key joins from other terms ("MATERIAL.NOME" beside
// "ITEM.CODIGO_MATERIAL" with MATERIAL joined on its key) cannot split a
// group, so it is left out: the groups are the same, and the server can then
// group rows in the order an index delivers them instead of sorting them.
// Terms over sources grouped on their own key stay, so the index order they
// may describe is still seen. Only where the engine lets the select list
// read such a column without grouping on it (SQLite; PostgreSQL does not).
QStringList Translator::groupBy(const std::vector<NodeP>& terms, Scope& scope)
{
    struct Term {
        QString sql;
        bool droppable = false;
        QSet<int> sources;
        int plainSource = -1; // a bare column
        QString plainColumn;
    };
    std::vector<Term> info;
    for (const NodeP& g : terms) {
        if (containsRownum(*g))
            unimplemented(QStringLiteral("ROWNUM in GROUP BY"));
        Term t;
        t.sql = expr(*g, scope).sql;
        // A constant groups every row alike, as the server means it; both
        // engines would read a bare number as a select-list position.
        if (g->kind == NK::Number || g->kind == NK::String)
            t.sql = QStringLiteral("CASE WHEN 1 = 1 THEN %1 END").arg(t.sql);
        t.droppable = readsColumnsOnly(*g, scope, t.sources) && !t.sources.isEmpty();
        if (g->kind == NK::Name)
            t.plainSource = localSource(g->name, scope, t.plainColumn);
        info.push_back(t);
    }
    const size_t n = scope.sources.size();
    std::vector<bool> kept(info.size(), true);
    auto isKeyTerm = [&](const Term& t) {
        return t.plainSource >= 0 && t.plainColumn == scope.sources[size_t(t.plainSource)].key;
    };
    // Sources whose row is fixed within a group by the kept terms; keyed
    // marks those fixed by grouping on their own key.
    auto fixedSources = [&](std::vector<bool>& fixed, std::vector<bool>& keyed) {
        fixed.assign(n, false);
        keyed.assign(n, false);
        for (size_t i = 0; i < info.size(); ++i)
            if (kept[i] && isKeyTerm(info[i]))
                fixed[size_t(info[i].plainSource)] = keyed[size_t(info[i].plainSource)] = true;
        auto grouped = [&](int source, const QString& column) {
            for (size_t i = 0; i < info.size(); ++i)
                if (kept[i] && info[i].plainSource == source && info[i].plainColumn == column)
                    return true;
            return false;
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (const KeyLink& l : scope.keyLinks) {
                if (!fixed[size_t(l.keyed)] && (fixed[size_t(l.other)] || grouped(l.other, l.column))) {
                    fixed[size_t(l.keyed)] = true;
                    changed = true;
                }
            }
        }
    };
    std::vector<bool> fixed, keyed;
    for (size_t i = 0; i < info.size(); ++i) {
        if (!info[i].droppable || isKeyTerm(info[i]) || m_backend.groupsByForm())
            continue;
        kept[i] = false;
        fixedSources(fixed, keyed);
        bool allFixed = true, allKeyed = true;
        for (int s : std::as_const(info[i].sources)) {
            allFixed = allFixed && fixed[size_t(s)];
            allKeyed = allKeyed && keyed[size_t(s)];
        }
        kept[i] = !allFixed || allKeyed;
    }
    QStringList out;
    for (size_t i = 0; i < info.size(); ++i)
        if (kept[i])
            out << info[i].sql;
    return out;
}

} // namespace server::dialect
