// Name resolution: tables and views of the catalog, scopes and their sources,
// column references and their kinds, parameters.

#include "platform/server/DialectTranslator.h"

#include "platform/server/OraError.h"

namespace server::dialect {

// Turns the names in a parsed statement into catalog tables, typed sources and quoted SQL.
// targetTable and targetSource serve a statement's target table, while tableSource turns a FROM
// entry into a Source plus its text. Column references then go through name, which asks columnKind
// to walk the scopes from the innermost outwards and raises Oracle's error when the name certainly
// exists nowhere. Sources must therefore be in the scope before expressions over them are
// translated. A source not marked known makes the lookups answer "cannot tell" instead of raising
// an error.
const CatalogTable& Translator::targetTable(const Statement& st)
{
    // Only a two-part name reaches the catalog here; tableSource also takes a single part.
    if (st.table.size() != 2)
        oraRaise(ora::noTable, QStringLiteral("table or view does not exist"));
    const CatalogTable* t = m_catalog.find(chainName(st.table));
    if (!t)
        oraRaise(ora::noTable, QStringLiteral("table or view does not exist"));
    if (t->isView)
        oraRaise("ORA-01732", QStringLiteral("data manipulation operation not legal on this view"));
    return *t;
}

Source Translator::targetSource(const Statement& st, const CatalogTable& t)
{
    Source s;
    // An alias replaces the table's own name, so a column qualified by the table name no longer
    // matches this source.
    s.name = st.hasAlias ? st.alias.name() : st.table.back().name();
    s.known = true;
    for (const CatalogColumn& c : t.columns)
        s.cols.push_back(Col{c.name, c.kind});
    return s;
}

const CatalogColumn* Translator::findColumn(const CatalogTable& t, const QString& name)
{
    for (const CatalogColumn& c : t.columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

// A one-part name is tried against the named queries of this scope and its parents before the
// catalog, so an inner WITH name hides an outer one and a table alike. Scope may be null, which
// leaves only the catalog. On return sql holds the FROM text, always with an AS, so that the
// qualifiers written by name() match it.
Source Translator::tableSource(const TableRef& ref, Scope* scope, QString& sql)
{
    Source s;
    if (ref.name.size() == 1) {
        const QString name = ref.name[0].name();
        for (Scope* sc = scope; sc; sc = sc->parent) {
            auto it = sc->ctes.constFind(name);
            if (it != sc->ctes.constEnd()) {
                s.name = ref.hasAlias ? ref.alias.name() : name;
                s.known = true;
                s.cols = it.value();
                sql = quoteIdent(name) + QStringLiteral(" AS ") + quoteIdent(s.name);
                return s;
            }
        }
    }
    // Three or more parts never reach the catalog and end in the same error as an unknown table.
    const CatalogTable* t = ref.name.size() <= 2 ? m_catalog.find(chainName(ref.name)) : nullptr;
    if (!t)
        oraRaise(ora::noTable, QStringLiteral("table or view does not exist"));
    s.name = ref.hasAlias ? ref.alias.name() : ref.name.back().name();
    s.known = true;
    s.key = t->key;
    for (const CatalogColumn& c : t->columns)
        s.cols.push_back(Col{c.name, c.kind});
    sql = t->sqlRef + QStringLiteral(" AS ") + quoteIdent(s.name);
    return s;
}

// The source of this scope a column name stands for, or -1 (outer, unknown,
// ambiguous or not a column).
int Translator::localSource(const IdentChain& chain, const Scope& scope, QString& column)
{
    column = chain.back().name();
    if (chain.size() >= 2) {
        const QString qualifier = chain[chain.size() - 2].name();
        for (size_t i = 0; i < scope.sources.size(); ++i) {
            const Source& s = scope.sources[i];
            if (s.name != qualifier)
                continue;
            if (!s.known)
                return -1;
            for (const Col& c : s.cols)
                if (c.name == column)
                    return int(i);
            // The first source with the qualifier's name decides; a later one of the same name is
            // not tried.
            return -1;
        }
        return -1;
    }
    int found = -1;
    for (size_t i = 0; i < scope.sources.size(); ++i) {
        const Source& s = scope.sources[i];
        // An unknown source might hold the column too, so a match found elsewhere would prove
        // nothing.
        if (!s.known)
            return -1;
        for (const Col& c : s.cols) {
            if (c.name != column)
                continue;
            if (found >= 0)
                return -1;
            found = int(i);
        }
    }
    return found;
}

// The kind of a column reference, or whether it certainly names nothing.
VK Translator::columnKind(const IdentChain& chain, const Scope& scope, bool& missing, const Scope** owner) const
{
    missing = false;
    if (owner)
        *owner = nullptr;
    if (chain.size() == 1) {
        const QString name = chain[0].name();
        bool allKnown = true;
        for (const Scope* sc = &scope; sc; sc = sc->parent) {
            // Aliases win over source columns of the same name, and return before an owner is set,
            // so name() makes no grouping check for them.
            if (sc->selectAliases) {
                for (const Col& c : *sc->selectAliases)
                    if (c.name == name)
                        return c.kind;
            }
            int hits = 0;
            VK kind = VK::Unknown;
            for (const Source& s : sc->sources) {
                if (!s.known) {
                    allKnown = false;
                    continue;
                }
                for (const Col& c : s.cols) {
                    if (c.name == name) {
                        ++hits;
                        kind = c.kind;
                        // Each source counts at most once, so two hits mean two different sources.
                        break;
                    }
                }
            }
            if (hits == 1) {
                // With an unknown source in this or an inner scope, the column might belong there
                // instead; the kind is still returned, but no owner is claimed.
                if (owner && allKnown)
                    *owner = sc;
                return kind;
            }
            if (hits > 1)
                return VK::Unknown;
        }
        missing = allKnown;
        return VK::Unknown;
    }
    const QString qualifier = chain[chain.size() - 2].name();
    const QString name = chain.back().name();
    for (const Scope* sc = &scope; sc; sc = sc->parent) {
        for (const Source& s : sc->sources) {
            if (s.name != qualifier)
                continue;
            if (!s.known)
                return VK::Unknown;
            for (const Col& c : s.cols) {
                if (c.name == name) {
                    if (owner)
                        *owner = sc;
                    return c.kind;
                }
            }
            // The search stops at the nearest source with this name, even if an outer scope has
            // another of that name with the column.
            missing = true;
            return VK::Unknown;
        }
    }
    // A qualifier that names no source in reach (a sequence's NEXTVAL among them).
    missing = true;
    return VK::Unknown;
}

Ex Translator::name(const Node& n, Scope& scope)
{
    const IdentChain& chain = n.name;
    // Quoted names skip these words: "SYSDATE" in quotes is looked up as an ordinary column.
    if (chain.size() == 1 && !chain[0].quoted) {
        const QString w = chain[0].name();
        if (w == QLatin1String("SYSDATE"))
            return Ex{m_backend.sysdate(), VK::Date};
        if (w == QLatin1String("USER"))
            return Ex{m_backend.user(), VK::Text};
        if (w == QLatin1String("ROWNUM")) {
            if (!m_inSelectList)
                unimplemented(QStringLiteral("ROWNUM outside the select list and a simple ROWNUM <= n condition"));
            return Ex{QStringLiteral("row_number() OVER ()"), VK::Number};
        }
        if (w == QLatin1String("SYSTIMESTAMP") || w == QLatin1String("ROWID") || w == QLatin1String("UID")
            || w == QLatin1String("CURRENT_TIMESTAMP") || w == QLatin1String("LOCALTIMESTAMP"))
            unimplemented(w);
    }
    // Routines come before columns, so a dotted name that matches a routine is a call without
    // parentheses, even if a source has such a column. It can pass no arguments, hence the argc
    // check.
    if (chain.size() >= 2) {
        if (const Routine* r = findRoutine(chainName(chain))) {
            if (r->procedure)
                oraRaise(ora::invalidIdentifier, QStringLiteral("%1: invalid identifier").arg(oracleQuotedName(chain)));
            if (r->argc != 0)
                oraRaise(ora::wrongArguments, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(chain.back().name()));
            return Ex{m_backend.routine(*r, {}), r->result};
        }
    }
    if (chain.size() > 3)
        oraRaise(ora::invalidIdentifier, QStringLiteral("%1: invalid identifier").arg(oracleQuotedName(chain)));
    bool missing = false;
    const Scope* owner = nullptr;
    const VK kind = columnKind(chain, scope, missing, &owner);
    if (missing)
        oraRaise(ora::invalidIdentifier, QStringLiteral("%1: invalid identifier").arg(oracleQuotedName(chain)));
    if (owner)
        checkGrouped(n, *owner);
    // Found in an enclosing scope, so this is a correlated read; the counter is mutable because
    // owner is a pointer to const.
    if (owner && owner != &scope)
        ++owner->readsFromInside;
    QString sql;
    if (chain.size() == 1)
        sql = quoteIdent(chain[0].name());
    else
        sql = quoteIdent(chain[chain.size() - 2].name()) + QLatin1Char('.') + quoteIdent(chain.back().name());
    return Ex{sql, kind};
}

Ex Translator::paramExpr(const Node& n) const
{
    VK kind = VK::Unknown;
    // Drops the leading colon and upper-cases the rest, so :id is looked up as ID; the types must
    // be keyed in upper case. A parameter without an entry has kind Unknown, and the backend still
    // gets the spelling as written.
    const QString key = n.text.mid(1).toUpper();
    switch (m_types.value(key, db::ParamType::Unknown)) {
    case db::ParamType::Integer:
    case db::ParamType::Float: kind = VK::Number; break;
    case db::ParamType::Text: kind = VK::Text; break;
    case db::ParamType::Date: kind = VK::Date; break;
    case db::ParamType::Blob: kind = VK::Blob; break;
    case db::ParamType::Unknown: kind = VK::Unknown; break;
    }
    return Ex{m_backend.param(n.text, kind), kind};
}

} // namespace server::dialect
