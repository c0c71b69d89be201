#include "platform/server/Dialect.h"

#include "platform/server/Decimal.h"
#include "platform/server/OraError.h"
#include "platform/server/OracleSql.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

namespace server {

using namespace sql;
using VK = ValueKind;

ValueKind kindOfDeclaredType(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIMESTAMP")))
        return VK::Date;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return VK::Text;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("RAW")))
        return VK::Blob;
    if (t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("INT")) || t.contains(QLatin1String("DEC"))
        || t.contains(QLatin1String("FLOAT")) || t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("DOUBLE")))
        return VK::Number;
    return VK::Unknown;
}

namespace {

QString quoteIdent(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString quoteText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

struct Ex {
    QString sql;
    VK kind = VK::Unknown;
};

// SQLite takes at most 127 arguments in a call: a longer list is folded into
// calls of 100, each the first argument of the next.
QString variadicCall(const QString& function, const QStringList& args)
{
    constexpr int chunk = 100;
    QString out = function + QLatin1Char('(') + args.mid(0, chunk).join(QStringLiteral(", ")) + QLatin1Char(')');
    for (qsizetype i = chunk; i < args.size(); i += chunk - 1)
        out = function + QLatin1Char('(') + out + QStringLiteral(", ") + args.mid(i, chunk - 1).join(QStringLiteral(", ")) + QLatin1Char(')');
    return out;
}

struct Col {
    QString name;
    VK kind = VK::Unknown;
};

struct Source {
    QString name; // alias, or the table's own name
    bool known = false;
    std::vector<Col> cols;
    QString key; // single-column primary key of a stored table, or empty
};

// A join or filter condition "keyed.key = other.column": for each value of the
// other column at most one row of the keyed source belongs to a result row.
struct KeyLink {
    int keyed = -1;
    int other = -1;
    QString column;
};

struct Scope {
    Scope* parent = nullptr;
    std::vector<Source> sources;
    std::vector<KeyLink> keyLinks; // between this scope's sources
    QHash<QString, std::vector<Col>> ctes;
    const std::vector<Col>* selectAliases = nullptr; // visible in ORDER BY
    // While the select list, HAVING and ORDER BY of a grouping query are
    // translated: the forms of its GROUP BY terms, the error a column outside
    // them raises, and how deep the translation is inside an aggregate or a
    // grouping term (where every column may appear).
    const QSet<QString>* groupTerms = nullptr;
    const char* groupError = nullptr;
    int groupFree = 0;
};

// Marks the translation of an expression whose columns need not be grouped.
class GroupFree {
public:
    GroupFree(Scope& scope, bool active) : m_scope(active ? &scope : nullptr)
    {
        if (m_scope)
            ++m_scope->groupFree;
    }
    ~GroupFree()
    {
        if (m_scope)
            --m_scope->groupFree;
    }
    GroupFree(const GroupFree&) = delete;
    GroupFree& operator=(const GroupFree&) = delete;

private:
    Scope* m_scope;
};

struct Routine {
    const char* name;
    const char* function;
    int argc;
    bool procedure;
    VK result;
    VK arg;
};

const Routine kRoutines[] = {
    {"KORVA.PKG_KORVA.GET_EMPRESA", "korva_get_empresa", 0, false, VK::Number, VK::Unknown},
    {"KORVA.PKG_KORVA.SET_EMPRESA", "korva_set_empresa", 1, true, VK::Null, VK::Number},
    {"KORVA.SET_NLS_PARAMETERS", "korva_set_nls_parameters", 0, true, VK::Null, VK::Unknown},
    {"KORVA.PKG_ERRO.MENSAGEM_ERRO", "korva_mensagem_erro", 1, false, VK::Text, VK::Text},
    {"KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", "korva_grava_inconsistencia", 0, true, VK::Null, VK::Unknown},
    {"KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", "korva_zera_inconsistencia", 0, true, VK::Null, VK::Unknown},
    {"KORVA_MAT.CUSTO_TOTAL_NOTA", "korva_custo_total_nota", 1, false, VK::Number, VK::Number},
    {"KORVA.PERMISSAO_EMPRESA", "korva_permissao_empresa", 1, false, VK::Number, VK::Number},
};

const Routine* findRoutine(const QString& name)
{
    for (const Routine& r : kRoutines)
        if (name == QLatin1String(r.name))
            return &r;
    return nullptr;
}

QString oracleQuotedName(const IdentChain& chain)
{
    QStringList parts;
    for (const Ident& i : chain)
        parts << QLatin1Char('"') + i.name() + QLatin1Char('"');
    return parts.join(QLatin1Char('.'));
}

bool isAggregateName(const QString& n)
{
    return n == QLatin1String("COUNT") || n == QLatin1String("SUM") || n == QLatin1String("AVG")
        || n == QLatin1String("MIN") || n == QLatin1String("MAX") || n == QLatin1String("WM_CONCAT");
}

bool isRownum(const Node& n)
{
    return n.kind == NK::Name && n.name.size() == 1 && !n.name[0].quoted && n.name[0].name() == QLatin1String("ROWNUM");
}

bool containsRownum(const Node& n)
{
    if (isRownum(n))
        return true;
    for (const NodeP& k : n.kids)
        if (k && containsRownum(*k))
            return true;
    return false;
}

bool containsAggregate(const Node& n)
{
    if (n.kind == NK::Call && n.name.size() == 1 && !n.over && isAggregateName(n.name[0].name()))
        return true;
    for (const NodeP& k : n.kids)
        if (k && containsAggregate(*k))
            return true;
    return false;
}

[[noreturn]] void unimplemented(const QString& what)
{
    oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: ") + what);
}

[[noreturn]] void inconsistent(VK expected, VK got)
{
    auto name = [](VK k) {
        switch (k) {
        case VK::Number: return QStringLiteral("NUMBER");
        case VK::Date: return QStringLiteral("DATE");
        case VK::Blob: return QStringLiteral("BLOB");
        default: return QStringLiteral("CHAR");
        }
    };
    oraRaise(ora::inconsistentTypes, QStringLiteral("inconsistent datatypes: expected %1 got %2").arg(name(expected), name(got)));
}

class Emitter {
public:
    Emitter(const Catalog& catalog, const QHash<QString, db::ParamType>& types, const QString& text)
        : m_catalog(catalog), m_types(types), m_text(text)
    {
    }

    QString statement(const Statement& st)
    {
        switch (st.kind) {
        case Statement::Kind::Select: {
            std::vector<Col> cols;
            m_hoistAllowed = true;
            const QString out = query(*st.query, nullptr, &cols, nullptr);
            if (m_hoisted.isEmpty())
                return out;
            return QStringLiteral("WITH ") + m_hoisted.join(QStringLiteral(", ")) + QLatin1Char(' ') + out;
        }
        case Statement::Kind::Insert: return insert(st);
        case Statement::Kind::Update: return update(st);
        case Statement::Kind::Delete: return remove(st);
        case Statement::Kind::SetRole: {
            if (st.role.isEmpty())
                return QStringLiteral("SELECT korva_set_role(NULL, NULL)");
            return QStringLiteral("SELECT korva_set_role(%1, %2)").arg(quoteText(st.role), quoteText(st.password));
        }
        case Statement::Kind::NoOp: return noOp();
        case Statement::Kind::Block: {
            QStringList calls, statements;
            bool onlyCalls = true;
            blockBody(st, calls, statements, onlyCalls);
            if (statements.isEmpty())
                return noOp();
            if (onlyCalls)
                return QStringLiteral("SELECT ") + calls.join(QStringLiteral(", "));
            // The block is one call for the server: a failure undoes its statements.
            return QStringLiteral("SAVEPOINT korva_block;\n") + statements.join(QStringLiteral(";\n"))
                + QStringLiteral(";\nRELEASE korva_block");
        }
        case Statement::Kind::Call: break;
        }
        oraRaise(ora::invalidStatement, QStringLiteral("invalid SQL statement"));
    }

private:
    const Catalog& m_catalog;
    const QHash<QString, db::ParamType>& m_types;
    const QString& m_text;
    bool m_inSelectList = false;
    // Inline views nested deeper than SQLite's parser follows become named
    // ones ahead of the statement (only where they cannot see an outer query).
    bool m_hoistAllowed = false;
    int m_derivedDepth = 0;
    QStringList m_hoisted;

    // "line L, column C" of an offset in the statement, as PL/SQL errors give it.
    QString where(int pos) const
    {
        int line = 1, column = 1;
        for (int i = 0; i < pos && i < m_text.size(); ++i) {
            if (m_text[i] == QLatin1Char('\n')) {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return QStringLiteral("line %1, column %2:").arg(line).arg(column);
    }

    static QString noOp() { return QStringLiteral("SELECT NULL WHERE 0"); }

    // ---- PL/SQL blocks ----

    void blockBody(const Statement& block, QStringList& calls, QStringList& statements, bool& onlyCalls)
    {
        for (const StatementP& s : block.body) {
            switch (s->kind) {
            case Statement::Kind::NoOp: break;
            case Statement::Kind::Block: blockBody(*s, calls, statements, onlyCalls); break;
            case Statement::Kind::Call: {
                const QString call = procedureCall(*s);
                calls << call;
                statements << QStringLiteral("SELECT ") + call;
                break;
            }
            default:
                onlyCalls = false;
                try {
                    statements << statement(*s);
                } catch (const core::DatabaseError& e) {
                    // Inside a block the server reports a statement's fault as the block's compilation error.
                    oraRaise(ora::plsql, where(s->pos) + QStringLiteral("\nPL/SQL: ") + e.message());
                }
                break;
            }
        }
    }

    QString procedureCall(const Statement& s)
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

    QString routineCall(const Routine& r, const Node& n, Scope& scope)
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
        return QString::fromLatin1(r.function) + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    // ---- DML ----

    const CatalogTable& targetTable(const Statement& st)
    {
        if (st.table.size() != 2)
            oraRaise(ora::noTable, QStringLiteral("table or view does not exist"));
        const CatalogTable* t = m_catalog.find(chainName(st.table));
        if (!t)
            oraRaise(ora::noTable, QStringLiteral("table or view does not exist"));
        if (t->isView)
            oraRaise("ORA-01732", QStringLiteral("data manipulation operation not legal on this view"));
        return *t;
    }

    Source targetSource(const Statement& st, const CatalogTable& t)
    {
        Source s;
        s.name = st.hasAlias ? st.alias.name() : st.table.back().name();
        s.known = true;
        for (const CatalogColumn& c : t.columns)
            s.cols.push_back(Col{c.name, c.kind});
        return s;
    }

    static const CatalogColumn* findColumn(const CatalogTable& t, const QString& name)
    {
        for (const CatalogColumn& c : t.columns)
            if (c.name == name)
                return &c;
        return nullptr;
    }

    QString insert(const Statement& st)
    {
        const CatalogTable& t = targetTable(st);
        std::vector<const CatalogColumn*> cols;
        if (st.columns.empty()) {
            for (const CatalogColumn& c : t.columns)
                cols.push_back(&c);
        } else {
            for (const Ident& id : st.columns) {
                const CatalogColumn* c = findColumn(t, id.name());
                if (!c)
                    oraRaise(ora::invalidIdentifier, QStringLiteral("\"%1\": invalid identifier").arg(id.name()));
                cols.push_back(c);
            }
        }
        QStringList names;
        std::vector<VK> kinds;
        for (const CatalogColumn* c : cols) {
            names << quoteIdent(c->name);
            kinds.push_back(c->kind);
        }
        QString out = QStringLiteral("INSERT INTO %1 (%2) ").arg(t.sqlRef, names.join(QStringLiteral(", ")));
        if (st.query) {
            std::vector<Col> outCols;
            out += query(*st.query, nullptr, &outCols, &kinds);
            if (outCols.size() < cols.size())
                oraRaise("ORA-00947", QStringLiteral("not enough values"));
            if (outCols.size() > cols.size())
                oraRaise("ORA-00913", QStringLiteral("too many values"));
            return out;
        }
        if (st.values.size() < cols.size())
            oraRaise("ORA-00947", QStringLiteral("not enough values"));
        if (st.values.size() > cols.size())
            oraRaise("ORA-00913", QStringLiteral("too many values"));
        Scope scope;
        QStringList values;
        for (size_t i = 0; i < st.values.size(); ++i)
            values << coerce(expr(*st.values[i], scope), kinds[i]).sql;
        return out + QStringLiteral("VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    QString update(const Statement& st)
    {
        const CatalogTable& t = targetTable(st);
        Scope scope;
        scope.sources.push_back(targetSource(st, t));
        QStringList sets;
        for (const auto& [col, value] : st.sets) {
            const CatalogColumn* c = findColumn(t, col.name());
            if (!c)
                oraRaise(ora::invalidIdentifier, QStringLiteral("\"%1\": invalid identifier").arg(col.name()));
            sets << quoteIdent(c->name) + QStringLiteral(" = ") + coerce(expr(*value, scope), c->kind).sql;
        }
        QString out = QStringLiteral("UPDATE %1 AS %2 SET %3").arg(t.sqlRef, quoteIdent(scope.sources[0].name), sets.join(QStringLiteral(", ")));
        if (st.where)
            out += QStringLiteral(" WHERE ") + condition(*st.where, scope);
        return out;
    }

    QString remove(const Statement& st)
    {
        const CatalogTable& t = targetTable(st);
        Scope scope;
        scope.sources.push_back(targetSource(st, t));
        QString out = QStringLiteral("DELETE FROM %1 AS %2").arg(t.sqlRef, quoteIdent(scope.sources[0].name));
        if (st.where)
            out += QStringLiteral(" WHERE ") + condition(*st.where, scope);
        return out;
    }

    // ---- queries ----

    QString query(const Query& q, Scope* outer, std::vector<Col>* outCols, const std::vector<VK>* targetKinds)
    {
        Scope withScope;
        withScope.parent = outer;
        Scope* scope = outer;
        QString out;
        if (!q.with.empty()) {
            scope = &withScope;
            QStringList ctes;
            for (const auto& [name, sub] : q.with) {
                std::vector<Col> cols;
                const QString sql = query(*sub, scope, &cols, nullptr);
                withScope.ctes.insert(name.name(), cols);
                ctes << quoteIdent(name.name()) + QStringLiteral(" AS (") + sql + QLatin1Char(')');
            }
            out = QStringLiteral("WITH ") + ctes.join(QStringLiteral(", ")) + QLatin1Char(' ');
        }
        const bool single = q.terms.size() == 1 && q.terms[0].core;
        if (single) {
            out += core(*q.terms[0].core, scope, q.orderBy.empty() ? nullptr : &q.orderBy, true, outCols, targetKinds);
            return out;
        }
        QStringList parts;
        std::vector<VK> kinds; // each column's kind, from the first term that fixes it
        for (size_t i = 0; i < q.terms.size(); ++i) {
            std::vector<Col> cols;
            QString sql;
            if (q.terms[i].core) {
                sql = core(*q.terms[i].core, scope, nullptr, false, &cols, targetKinds);
            } else {
                sql = QStringLiteral("SELECT * FROM (") + query(*q.terms[i].nested, scope, &cols, targetKinds) + QLatin1Char(')');
            }
            if (i == 0) {
                *outCols = cols;
            } else {
                if (cols.size() != outCols->size())
                    oraRaise("ORA-01789", QStringLiteral("query block has incorrect number of result columns"));
            }
            // The server converts nothing between the terms of a compound query.
            kinds.resize(cols.size(), VK::Unknown);
            for (size_t c = 0; c < cols.size(); ++c) {
                const VK k = cols[c].kind;
                if (k == VK::Unknown || k == VK::Null)
                    continue;
                if (kinds[c] == VK::Unknown)
                    kinds[c] = k;
                else if (kinds[c] != k)
                    oraRaise("ORA-01790", QStringLiteral("expression must have same datatype as corresponding expression"));
            }
            if (i > 0) {
                QString op = q.ops[i - 1];
                if (op == QLatin1String("MINUS"))
                    op = QStringLiteral("EXCEPT");
                parts << op;
            }
            parts << sql;
        }
        out += parts.join(QLatin1Char(' '));
        if (!q.orderBy.empty()) {
            QStringList items;
            for (const OrderItem& item : q.orderBy) {
                QString e;
                const Node& n = *item.expr;
                if (n.kind == NK::Number) {
                    e = n.text;
                } else if (n.kind == NK::Name) {
                    e = quoteIdent(n.name.back().name());
                } else {
                    oraRaise("ORA-01785", QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
                }
                items << e + orderSuffix(item);
            }
            out += QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
        }
        return out;
    }

    static QString orderSuffix(const OrderItem& item)
    {
        QString s = item.desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        // The server sorts nulls last when ascending and first when descending.
        int nulls = item.nulls;
        if (nulls == 0)
            nulls = item.desc ? 1 : 2;
        s += nulls == 1 ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        return s;
    }

    struct Limit {
        QStringList parts; // each a row count; the smallest applies
    };

    void rownumLimit(const Node& c, Scope& scope, Limit& limit)
    {
        if (c.kind != NK::Compare)
            unimplemented(QStringLiteral("ROWNUM outside a simple ROWNUM <= n condition"));
        const Node* left = c.kids[0].get();
        const Node* right = c.kids[1].get();
        QString op = c.text;
        if (!isRownum(*left)) {
            std::swap(left, right);
            static const QHash<QString, QString> flip = {
                {QStringLiteral("<"), QStringLiteral(">")}, {QStringLiteral(">"), QStringLiteral("<")},
                {QStringLiteral("<="), QStringLiteral(">=")}, {QStringLiteral(">="), QStringLiteral("<=")},
                {QStringLiteral("="), QStringLiteral("=")}, {QStringLiteral("<>"), QStringLiteral("<>")}};
            op = flip.value(op);
        }
        if (!isRownum(*left) || containsRownum(*right))
            unimplemented(QStringLiteral("ROWNUM outside a simple ROWNUM <= n condition"));
        if (right->kind == NK::Number) {
            const double n = right->text.toDouble();
            if (op == QLatin1String("<="))
                limit.parts << QString::number(std::max<qint64>(0, qint64(std::floor(n))));
            else if (op == QLatin1String("<"))
                limit.parts << QString::number(std::max<qint64>(0, qint64(std::ceil(n)) - 1));
            else if (op == QLatin1String("="))
                limit.parts << (n == 1.0 ? QStringLiteral("1") : QStringLiteral("0"));
            else if (op == QLatin1String(">")) {
                if (n >= 1.0)
                    limit.parts << QStringLiteral("0");
            } else if (op == QLatin1String(">=")) {
                if (n > 1.0)
                    limit.parts << QStringLiteral("0");
            }
            else
                unimplemented(QStringLiteral("ROWNUM <> n"));
            return;
        }
        if (right->kind == NK::Param) {
            const QString p = toNumber(expr(*right, scope)).sql;
            if (op == QLatin1String("<="))
                limit.parts << QStringLiteral("max(0, CAST(%1 AS INTEGER))").arg(p);
            else if (op == QLatin1String("<"))
                limit.parts << QStringLiteral("max(0, CAST(%1 AS INTEGER) - 1)").arg(p);
            else if (op == QLatin1String("="))
                limit.parts << QStringLiteral("CASE WHEN %1 = 1 THEN 1 ELSE 0 END").arg(p);
            else
                unimplemented(QStringLiteral("ROWNUM compared with a parameter this way"));
            return;
        }
        unimplemented(QStringLiteral("ROWNUM compared with an expression"));
    }

    Source tableSource(const TableRef& ref, Scope* scope, QString& sql)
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

    QString fromItem(const TableRef& ref, Scope& scope)
    {
        switch (ref.kind) {
        case TableRef::Kind::Table: {
            QString sql;
            scope.sources.push_back(tableSource(ref, &scope, sql));
            return sql;
        }
        case TableRef::Kind::Derived: {
            std::vector<Col> cols;
            // A derived table sees the enclosing query's outer scopes, not its siblings.
            ++m_derivedDepth;
            const QString body = query(*ref.sub, scope.parent, &cols, nullptr);
            --m_derivedDepth;
            QString sql;
            if (m_hoistAllowed && !scope.parent && m_derivedDepth >= 2) {
                sql = QStringLiteral("\"korva_view_%1\"").arg(m_hoisted.size() + 1);
                m_hoisted << sql + QStringLiteral(" AS (") + body + QLatin1Char(')');
            } else {
                sql = QLatin1Char('(') + body + QLatin1Char(')');
            }
            Source s;
            s.known = true;
            s.cols = cols;
            if (ref.hasAlias) {
                s.name = ref.alias.name();
                sql += QStringLiteral(" AS ") + quoteIdent(s.name);
            }
            scope.sources.push_back(s);
            return sql;
        }
        case TableRef::Kind::Join: {
            QString left = fromItem(*ref.left, scope);
            const int rightFirst = int(scope.sources.size());
            QString right = fromItem(*ref.right, scope);
            QString sql = left + QLatin1Char(' ') + ref.joinType + QLatin1Char(' ') + right;
            if (ref.on) {
                sql += QStringLiteral(" ON ") + condition(*ref.on, scope);
                // An inner join pins rows on either side; an outer join only on
                // the side it fills with nulls.
                if (ref.joinType == QLatin1String("JOIN"))
                    collectKeyLinks(*ref.on, scope, 0);
                else if (ref.joinType == QLatin1String("LEFT JOIN"))
                    collectKeyLinks(*ref.on, scope, rightFirst);
            } else if (!ref.usingCols.empty()) {
                QStringList cols;
                for (const Ident& c : ref.usingCols)
                    cols << quoteIdent(c.name());
                sql += QStringLiteral(" USING (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            return sql;
        }
        }
        return {};
    }

    // The source of this scope a column name stands for, or -1 (outer, unknown,
    // ambiguous or not a column).
    static int localSource(const IdentChain& chain, const Scope& scope, QString& column)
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
                return -1;
            }
            return -1;
        }
        int found = -1;
        for (size_t i = 0; i < scope.sources.size(); ++i) {
            const Source& s = scope.sources[i];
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

    // ---- grouping ----

    // A structural form of an expression for matching it against GROUP BY
    // terms: columns of this scope by source and name, so "N.A" and "A" agree;
    // case and blanks do not matter. Empty for what never matches (subqueries,
    // analytic calls).
    static bool appendForm(const Node& n, const Scope& scope, QString& out, size_t kidCount)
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

    static QString groupForm(const Node& n, const Scope& scope, size_t kidCount)
    {
        QString out;
        return appendForm(n, scope, out, kidCount) ? out : QString();
    }

    static QString groupForm(const Node& n, const Scope& scope) { return groupForm(n, scope, n.kids.size()); }

    // Whether an expression of the scope is one of its GROUP BY terms.
    static bool isGroupTerm(const Node& n, const Scope& scope)
    {
        return scope.groupTerms && scope.groupFree == 0 && scope.groupTerms->contains(groupForm(n, scope));
    }

    // How many leading operands of a concatenation form a GROUP BY term: the
    // server reads "a || b || c" as "(a || b) || c", so "a || b" is one.
    static size_t groupedConcatPrefix(const Node& n, const Scope& scope)
    {
        if (!scope.groupTerms || scope.groupFree != 0)
            return 0;
        for (size_t count = n.kids.size() - 1; count >= 2; --count)
            if (scope.groupTerms->contains(groupForm(n, scope, count)))
                return count;
        return 0;
    }

    // A column of a grouping query outside its GROUP BY terms and aggregates.
    static void checkGrouped(const Node& column, const Scope& owner)
    {
        if (!owner.groupTerms || owner.groupFree != 0 || owner.groupTerms->contains(groupForm(column, owner)))
            return;
        notGrouped(owner);
    }

    [[noreturn]] static void notGrouped(const Scope& scope)
    {
        if (qstrcmp(scope.groupError, "ORA-00937") == 0)
            oraRaise("ORA-00937", QStringLiteral("not a single-group group function"));
        oraRaise("ORA-00979", QStringLiteral("not a GROUP BY expression"));
    }

    // "*" in a grouping query: each column it stands for must be grouped.
    static void checkStarGrouped(const Source& source, const Scope& scope)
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
    static void collectKeyLinks(const Node& cond, Scope& scope, int keyedFrom)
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
    static bool isPlainFunction(const QString& name)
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
    static bool readsColumnsOnly(const Node& n, const Scope& scope, QSet<int>& sources)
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
    // may describe is still seen.
    QStringList groupBy(const std::vector<NodeP>& terms, Scope& scope)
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
            if (!info[i].droppable || isKeyTerm(info[i]))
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

    QString core(const Core& c, Scope* outer, const std::vector<OrderItem>* orderBy, bool alone,
                 std::vector<Col>* outCols, const std::vector<VK>* targetKinds)
    {
        const bool savedInSelectList = m_inSelectList;
        m_inSelectList = false;
        QString out = coreBody(c, outer, orderBy, alone, outCols, targetKinds);
        m_inSelectList = savedInSelectList;
        return out;
    }

    QString coreBody(const Core& c, Scope* outer, const std::vector<OrderItem>* orderBy, bool alone,
                     std::vector<Col>* outCols, const std::vector<VK>* targetKinds)
    {
        Scope scope;
        scope.parent = outer;

        QStringList from;
        for (const TableRefP& ref : c.from)
            from << fromItem(*ref, scope);

        bool aggregates = !c.groupBy.empty() || c.having;
        for (const SelectItem& item : c.items)
            if (item.expr && containsAggregate(*item.expr))
                aggregates = true;

        // WHERE, with ROWNUM conditions turned into a row limit.
        Limit limit;
        QStringList conditions;
        if (c.where) {
            std::vector<const Node*> conjuncts;
            if (c.where->kind == NK::And) {
                for (const NodeP& k : c.where->kids)
                    conjuncts.push_back(k.get());
            } else {
                conjuncts.push_back(c.where.get());
            }
            for (const Node* conj : conjuncts) {
                if (containsRownum(*conj)) {
                    if (!alone || orderBy || aggregates || c.distinct)
                        unimplemented(QStringLiteral("ROWNUM in a query that sorts, groups, aggregates or is combined with another"));
                    rownumLimit(*conj, scope, limit);
                } else {
                    conditions << condition(*conj, scope);
                    collectKeyLinks(*conj, scope, 0);
                }
            }
        }

        // In a grouping query the select list, HAVING and ORDER BY may read
        // columns only through GROUP BY terms and aggregates.
        QSet<QString> groupTerms;
        if (aggregates) {
            for (const NodeP& g : c.groupBy) {
                const QString form = groupForm(*g, scope);
                if (!form.isEmpty())
                    groupTerms.insert(form);
            }
            scope.groupTerms = &groupTerms;
            scope.groupError = c.groupBy.empty() ? "ORA-00937" : "ORA-00979";
        }

        // Select list.
        QStringList items;
        std::vector<Col> cols;
        bool colsKnown = true;
        for (size_t i = 0; i < c.items.size(); ++i) {
            const SelectItem& item = c.items[i];
            if (item.star) {
                if (item.starQualifier.empty()) {
                    items << QStringLiteral("*");
                    for (const Source& s : scope.sources) {
                        if (!s.known)
                            colsKnown = false;
                        cols.insert(cols.end(), s.cols.begin(), s.cols.end());
                        checkStarGrouped(s, scope);
                    }
                } else {
                    const QString q = item.starQualifier.back().name();
                    const Source* src = nullptr;
                    for (const Source& s : scope.sources)
                        if (s.name == q)
                            src = &s;
                    if (!src)
                        oraRaise(ora::invalidIdentifier, QStringLiteral("%1: invalid identifier").arg(oracleQuotedName(item.starQualifier)));
                    items << quoteIdent(q) + QStringLiteral(".*");
                    if (!src->known)
                        colsKnown = false;
                    cols.insert(cols.end(), src->cols.begin(), src->cols.end());
                    checkStarGrouped(*src, scope);
                }
                continue;
            }
            if (containsRownum(*item.expr) && aggregates)
                unimplemented(QStringLiteral("ROWNUM in a query that groups or aggregates"));
            m_inSelectList = true;
            Ex e = expr(*item.expr, scope);
            m_inSelectList = false;
            if (targetKinds && i < targetKinds->size())
                e = coerce(e, (*targetKinds)[i]);
            const QString name = item.hasAlias ? item.alias.name() : item.expr->source;
            items << e.sql + QStringLiteral(" AS ") + quoteIdent(name);
            cols.push_back(Col{name, e.kind});
        }
        if (!colsKnown)
            for (Col& col : cols)
                col.kind = VK::Unknown;
        if (outCols)
            *outCols = cols;

        QString out = QStringLiteral("SELECT ");
        if (c.distinct)
            out += QStringLiteral("DISTINCT ");
        out += items.join(QStringLiteral(", "));
        out += QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
        if (!conditions.isEmpty())
            out += QStringLiteral(" WHERE ") + (conditions.size() == 1 ? conditions[0] : conditions.join(QStringLiteral(" AND ")));
        if (!c.groupBy.empty()) {
            const QSet<QString>* terms = std::exchange(scope.groupTerms, nullptr);
            out += QStringLiteral(" GROUP BY ") + groupBy(c.groupBy, scope).join(QStringLiteral(", "));
            scope.groupTerms = terms;
        }
        if (c.having) {
            if (containsRownum(*c.having))
                unimplemented(QStringLiteral("ROWNUM in HAVING"));
            out += QStringLiteral(" HAVING ") + condition(*c.having, scope);
        }
        if (orderBy) {
            scope.selectAliases = &cols;
            QStringList order;
            for (const OrderItem& item : *orderBy) {
                if (containsRownum(*item.expr))
                    unimplemented(QStringLiteral("ROWNUM in ORDER BY"));
                const QString e = item.expr->kind == NK::Number ? item.expr->text : expr(*item.expr, scope).sql;
                order << e + orderSuffix(item);
            }
            scope.selectAliases = nullptr;
            out += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        }
        if (!limit.parts.isEmpty())
            out += QStringLiteral(" LIMIT ") + (limit.parts.size() == 1 ? limit.parts[0] : QStringLiteral("min(") + limit.parts.join(QStringLiteral(", ")) + QLatin1Char(')'));
        return out;
    }

    // ---- names ----

    // The kind of a column reference, or whether it certainly names nothing.
    VK columnKind(const IdentChain& chain, const Scope& scope, bool& missing, const Scope** owner = nullptr) const
    {
        missing = false;
        if (owner)
            *owner = nullptr;
        if (chain.size() == 1) {
            const QString name = chain[0].name();
            bool allKnown = true;
            for (const Scope* sc = &scope; sc; sc = sc->parent) {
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
                            break;
                        }
                    }
                }
                if (hits == 1) {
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
                missing = true;
                return VK::Unknown;
            }
        }
        return VK::Unknown;
    }

    Ex name(const Node& n, Scope& scope)
    {
        const IdentChain& chain = n.name;
        if (chain.size() == 1 && !chain[0].quoted) {
            const QString w = chain[0].name();
            if (w == QLatin1String("SYSDATE"))
                return Ex{QStringLiteral("korva_sysdate()"), VK::Date};
            if (w == QLatin1String("USER"))
                return Ex{QStringLiteral("korva_user()"), VK::Text};
            if (w == QLatin1String("ROWNUM")) {
                if (!m_inSelectList)
                    unimplemented(QStringLiteral("ROWNUM outside the select list and a simple ROWNUM <= n condition"));
                return Ex{QStringLiteral("row_number() OVER ()"), VK::Number};
            }
            if (w == QLatin1String("SYSTIMESTAMP") || w == QLatin1String("ROWID") || w == QLatin1String("UID")
                || w == QLatin1String("CURRENT_TIMESTAMP") || w == QLatin1String("LOCALTIMESTAMP"))
                unimplemented(w);
        }
        if (chain.size() >= 2) {
            if (const Routine* r = findRoutine(chainName(chain))) {
                if (r->procedure)
                    oraRaise(ora::invalidIdentifier, QStringLiteral("%1: invalid identifier").arg(oracleQuotedName(chain)));
                if (r->argc != 0)
                    oraRaise(ora::wrongArguments, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(chain.back().name()));
                return Ex{QString::fromLatin1(r->function) + QStringLiteral("()"), r->result};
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
        QString sql;
        if (chain.size() == 1)
            sql = quoteIdent(chain[0].name());
        else
            sql = quoteIdent(chain[chain.size() - 2].name()) + QLatin1Char('.') + quoteIdent(chain.back().name());
        return Ex{sql, kind};
    }

    // ---- conversions ----

    static Ex toNumber(const Ex& e)
    {
        if (e.kind == VK::Number || e.kind == VK::Null)
            return e;
        if (e.kind == VK::Date)
            inconsistent(VK::Number, VK::Date);
        return Ex{QStringLiteral("korva_to_number(%1)").arg(e.sql), VK::Number};
    }

    static Ex toText(const Ex& e)
    {
        switch (e.kind) {
        case VK::Text:
        case VK::Null: return e;
        case VK::Date: return Ex{QStringLiteral("korva_date_text(%1)").arg(e.sql), VK::Text};
        default: return Ex{QStringLiteral("korva_to_char(%1, NULL, 0)").arg(e.sql), VK::Text};
        }
    }

    static Ex toDate(const Ex& e)
    {
        if (e.kind == VK::Date || e.kind == VK::Null)
            return e;
        if (e.kind == VK::Number)
            inconsistent(VK::Date, VK::Number);
        return Ex{QStringLiteral("korva_to_date(%1)").arg(e.sql), VK::Date};
    }

    // Converts a value to the kind it is stored as or compared with, as the server does implicitly.
    static Ex coerce(const Ex& e, VK target)
    {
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
    static void balance(Ex& a, Ex& b)
    {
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
    void concatPieces(const Node& n, Scope& scope, QStringList& parts)
    {
        const size_t grouped = groupedConcatPrefix(n, scope);
        for (size_t i = 0; i < n.kids.size(); ++i) {
            const Node& k = *n.kids[i];
            if (i >= grouped && k.kind == NK::Concat && !isGroupTerm(k, scope)) {
                concatPieces(k, scope, parts);
                continue;
            }
            const GroupFree groupTerm(scope, i < grouped);
            Ex e = expr(k, scope);
            if (e.kind == VK::Date)
                e = toText(e);
            parts << e.sql;
        }
    }

    // The operands of nested nodes of one kind, in order: (a AND (b AND c)).
    static void flatten(const Node& n, NK kind, std::vector<const Node*>& out)
    {
        for (const NodeP& k : n.kids) {
            if (k->kind == kind)
                flatten(*k, kind, out);
            else
                out.push_back(k.get());
        }
    }

    // ---- conditions ----

    // Text literals are fixed-length text to the server, compared as if the
    // shorter were filled with blanks: 'a ' = 'a'. Only when every operand is
    // a (non-empty) literal; a column or a bound value compares as it is.
    static void blankPadded(std::initializer_list<const Node*> nodes, std::initializer_list<Ex*> values)
    {
        qsizetype width = 0;
        for (const Node* node : nodes) {
            if (node->kind != NK::String || node->text.isEmpty())
                return;
            width = std::max(width, node->text.size());
        }
        auto value = values.begin();
        for (const Node* node : nodes)
            (*value++)->sql = quoteText(node->text.leftJustified(width, QLatin1Char(' ')));
    }

    QString condition(const Node& n, Scope& scope)
    {
        switch (n.kind) {
        case NK::And:
        case NK::Or: {
            std::vector<const Node*> terms;
            flatten(n, n.kind, terms);
            QStringList parts;
            for (const Node* k : terms)
                parts << condition(*k, scope);
            return QLatin1Char('(') + parts.join(n.kind == NK::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + QLatin1Char(')');
        }
        case NK::Not: {
            // NOT NOT c is c, unknown included: a run of NOTs is one or none.
            const Node* inner = &n;
            int nots = 0;
            while (inner->kind == NK::Not) {
                inner = inner->kids[0].get();
                ++nots;
            }
            const QString c = condition(*inner, scope);
            return nots % 2 == 0 ? c : QStringLiteral("NOT ") + c;
        }
        case NK::Compare: {
            if (containsRownum(n))
                unimplemented(QStringLiteral("ROWNUM outside a simple ROWNUM <= n condition of the WHERE clause"));
            Ex a = expr(*n.kids[0], scope);
            Ex b = expr(*n.kids[1], scope);
            balance(a, b);
            blankPadded({n.kids[0].get(), n.kids[1].get()}, {&a, &b});
            return QLatin1Char('(') + a.sql + QLatin1Char(' ') + n.text + QLatin1Char(' ') + b.sql + QLatin1Char(')');
        }
        case NK::IsNull: {
            const Ex a = expr(*n.kids[0], scope);
            return QLatin1Char('(') + a.sql + (n.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
        }
        case NK::Between: {
            Ex a = expr(*n.kids[0], scope);
            Ex lo = expr(*n.kids[1], scope);
            Ex hi = expr(*n.kids[2], scope);
            Ex a1 = a, a2 = a;
            balance(a1, lo);
            balance(a2, hi);
            if (a1.sql != a.sql)
                a = a1;
            else if (a2.sql != a.sql)
                a = a2;
            blankPadded({n.kids[0].get(), n.kids[1].get(), n.kids[2].get()}, {&a, &lo, &hi});
            return QStringLiteral("(%1 %2BETWEEN %3 AND %4)").arg(a.sql, n.negated ? QStringLiteral("NOT ") : QString(), lo.sql, hi.sql);
        }
        case NK::Like: {
            Ex a = expr(*n.kids[0], scope);
            if (a.kind == VK::Date)
                a = toText(a);
            Ex p = expr(*n.kids[1], scope);
            if (p.kind == VK::Date)
                p = toText(p);
            QString out = QStringLiteral("(%1 %2LIKE %3").arg(a.sql, n.negated ? QStringLiteral("NOT ") : QString(), p.sql);
            if (n.hasEscape)
                out += QStringLiteral(" ESCAPE ") + toText(expr(*n.kids[2], scope)).sql;
            return out + QLatin1Char(')');
        }
        case NK::InList: {
            Ex a = expr(*n.kids[0], scope);
            QStringList items;
            for (size_t i = 1; i < n.kids.size(); ++i) {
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
                for (size_t i = 1; i < n.kids.size(); ++i)
                    items[qsizetype(i - 1)] = unpadded(n.kids[i]->text);
            }
            return QStringLiteral("(%1 %2IN (%3))").arg(a.sql, n.negated ? QStringLiteral("NOT ") : QString(), items.join(QStringLiteral(", ")));
        }
        case NK::InQuery: {
            Ex a = expr(*n.kids[0], scope);
            std::vector<Col> cols;
            const QString sub = query(*n.query, &scope, &cols, nullptr);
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

    // ---- expressions ----

    Ex paramExpr(const Node& n) const
    {
        VK kind = VK::Unknown;
        const QString key = n.text.mid(1).toUpper();
        switch (m_types.value(key, db::ParamType::Unknown)) {
        case db::ParamType::Integer:
        case db::ParamType::Float: kind = VK::Number; break;
        case db::ParamType::Text: kind = VK::Text; break;
        case db::ParamType::Date: kind = VK::Date; break;
        case db::ParamType::Blob: kind = VK::Blob; break;
        case db::ParamType::Unknown: kind = VK::Unknown; break;
        }
        return Ex{n.text, kind};
    }

    Ex expr(const Node& n, Scope& scope)
    {
        const GroupFree groupTerm(scope, isGroupTerm(n, scope));
        switch (n.kind) {
        case NK::Number: {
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
        case NK::DateLiteral: return Ex{quoteText(dateLiteral(n.text) + QStringLiteral(" 00:00:00")), VK::Date};
        case NK::Name: return name(n, scope);
        case NK::Neg: {
            // A run of signs is one sign or none, so it does not nest.
            const Node* inner = &n;
            int signs = 0;
            while (inner->kind == NK::Neg && (inner == &n || !isGroupTerm(*inner, scope))) {
                inner = inner->kids[0].get();
                ++signs;
            }
            const Ex a = expr(*inner, scope);
            if (signs % 2 == 0)
                return toNumber(a);
            if (a.kind == VK::Number || a.kind == VK::Null)
                return Ex{QStringLiteral("(-") + a.sql + QLatin1Char(')'), VK::Number};
            return Ex{QStringLiteral("korva_mul(-1, %1)").arg(a.sql), VK::Number};
        }
        case NK::Arith: return arith(n, scope);
        case NK::Concat: {
            // Parenthesised runs join the one call: a || (b || (c || d)).
            QStringList parts;
            concatPieces(n, scope, parts);
            return Ex{variadicCall(QStringLiteral("korva_concat"), parts), VK::Text};
        }
        case NK::Call: return call(n, scope);
        case NK::Case: return caseExpr(n, scope);
        case NK::Subquery: {
            std::vector<Col> cols;
            const QString sub = query(*n.query, &scope, &cols, nullptr);
            if (cols.size() > 1)
                oraRaise("ORA-00913", QStringLiteral("too many values"));
            return Ex{QLatin1Char('(') + sub + QLatin1Char(')'), cols.empty() ? VK::Unknown : cols[0].kind};
        }
        case NK::Tuple: {
            QStringList parts;
            for (const NodeP& k : n.kids)
                parts << expr(*k, scope).sql;
            return Ex{QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')'), VK::Unknown};
        }
        case NK::Cast: {
            const Ex a = expr(*n.kids[0], scope);
            const QString t = n.text;
            if (t == QLatin1String("NUMBER") || t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL") || t == QLatin1String("FLOAT"))
                return toNumber(a);
            if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") || t == QLatin1String("SMALLINT"))
                return Ex{QStringLiteral("korva_round(%1, NULL, 0)").arg(toNumber(a).sql), VK::Number};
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
    static QString dateLiteral(const QString& text)
    {
        static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
        const QRegularExpressionMatch m = form.match(text);
        if (!m.hasMatch())
            oraRaise("ORA-01861", QStringLiteral("literal does not match format string"));
        const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
        if (year < 1)
            oraRaise("ORA-01841", QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
        if (month < 1 || month > 12)
            oraRaise("ORA-01843", QStringLiteral("not a valid month"));
        if (day < 1 || day > QDate(year, month, 1).daysInMonth())
            oraRaise("ORA-01847", QStringLiteral("day of month must be between 1 and last day of month"));
        return QDate(year, month, day).toString(QStringLiteral("yyyy-MM-dd"));
    }

    // One operator; the server's helpers give each result its decimal value.
    static Ex binary(const Ex& a, const Ex& b, QChar op)
    {
        if (op == QLatin1Char('/') || op == QLatin1Char('*')) {
            if (a.kind == VK::Date || b.kind == VK::Date)
                inconsistent(VK::Number, VK::Date);
            const char* f = op == QLatin1Char('/') ? "korva_div" : "korva_mul";
            return Ex{QStringLiteral("%1(%2, %3)").arg(QLatin1String(f), a.sql, b.sql), VK::Number};
        }
        const VK k = (a.kind == VK::Unknown || b.kind == VK::Unknown) ? VK::Unknown : VK::Number;
        if (op == QLatin1Char('+')) {
            if (a.kind == VK::Date && b.kind == VK::Date)
                oraRaise("ORA-00975", QStringLiteral("date + date not allowed"));
            if (a.kind == VK::Date)
                return Ex{QStringLiteral("korva_date_add(%1, %2)").arg(a.sql, toNumber(b).sql), VK::Date};
            if (b.kind == VK::Date)
                return Ex{QStringLiteral("korva_date_add(%1, %2)").arg(b.sql, toNumber(a).sql), VK::Date};
            return Ex{QStringLiteral("korva_add(%1, %2)").arg(a.sql, b.sql), k};
        }
        if (a.kind == VK::Date && b.kind == VK::Date)
            return Ex{QStringLiteral("korva_date_diff(%1, %2)").arg(a.sql, b.sql), VK::Number};
        if (a.kind == VK::Date)
            return Ex{QStringLiteral("korva_date_add(%1, -(%2))").arg(a.sql, toNumber(b).sql), VK::Date};
        if (b.kind == VK::Date)
            inconsistent(VK::Number, VK::Date);
        return Ex{QStringLiteral("korva_sub(%1, %2)").arg(a.sql, b.sql), k};
    }

    Ex arith(const Node& n, Scope& scope)
    {
        // The run of operators of one precedence, a + b - c + ..., left to
        // right; a long one becomes one flat call instead of nested ones.
        const auto additive = [](const Node& x) { return x.text == QLatin1String("+") || x.text == QLatin1String("-"); };
        const bool sum = additive(n);
        std::vector<const Node*> operands;
        QString ops;
        const Node* left = &n;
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
        if (dates || ops.size() == 1) {
            Ex acc = xs[0];
            for (qsizetype i = 0; i < ops.size(); ++i)
                acc = binary(acc, xs[size_t(i) + 1], ops[i]);
            return acc;
        }
        VK kind = VK::Number;
        for (const Ex& x : xs) {
            if (!sum && x.kind == VK::Date)
                inconsistent(VK::Number, VK::Date);
            if (sum && x.kind == VK::Unknown)
                kind = VK::Unknown;
        }
        // korva_chain('+-', a, b, c), at most 100 operands a call.
        constexpr qsizetype chunk = 100;
        QString acc = xs[0].sql;
        for (qsizetype from = 0; from < ops.size(); from += chunk - 1) {
            const QString part = ops.mid(from, chunk - 1);
            QStringList args{quoteText(part), acc};
            for (qsizetype i = 0; i < part.size(); ++i)
                args << xs[size_t(from + i) + 1].sql;
            acc = QStringLiteral("korva_chain(") + args.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        return Ex{acc, kind};
    }

    Ex caseExpr(const Node& n, Scope& scope)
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
            const size_t first = c->hasOperand ? 1 : 0;
            const size_t whenEnd = c->kids.size() - (c->hasElse ? 1 : 0);
            for (size_t i = first; i + 1 < whenEnd; i += 2)
                branches.emplace_back(c->kids[i].get(), c->kids[i + 1].get());
            const Node* next = c->hasElse ? c->kids.back().get() : nullptr;
            otherwise = next;
            c = nullptr;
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
        for (const Ex& r : results) {
            if (r.kind == VK::Null || r.kind == VK::Unknown)
                continue;
            if (resultKind == VK::Null)
                resultKind = r.kind;
            else if (r.kind != resultKind)
                inconsistent(resultKind, r.kind);
        }
        for (int w = 0; w < whens.size(); ++w)
            out += QStringLiteral(" WHEN ") + whens[w] + QStringLiteral(" THEN ") + results[size_t(w)].sql;
        if (otherwise)
            out += QStringLiteral(" ELSE ") + results.back().sql;
        out += QStringLiteral(" END");
        return Ex{out, resultKind == VK::Null ? VK::Unknown : resultKind};
    }

    QString window(const WindowSpec& w, Scope& scope)
    {
        QStringList parts;
        if (!w.partition.empty()) {
            QStringList p;
            for (const NodeP& e : w.partition)
                p << expr(*e, scope).sql;
            parts << QStringLiteral("PARTITION BY ") + p.join(QStringLiteral(", "));
        }
        if (!w.order.empty()) {
            QStringList o;
            for (const OrderItem& item : w.order)
                o << expr(*item.expr, scope).sql + orderSuffix(item);
            parts << QStringLiteral("ORDER BY ") + o.join(QStringLiteral(", "));
            if (!w.frame.isEmpty())
                parts << w.frame;
        }
        return QStringLiteral(" OVER (") + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
    }

    static void checkArgs(const Node& n, const QString& name, int minArgs, int maxArgs)
    {
        const int count = int(n.kids.size());
        if (n.starArg || count < minArgs || count > maxArgs) {
            if (name == QLatin1String("DECODE") && count < minArgs)
                oraRaise("ORA-00938", QStringLiteral("not enough arguments for function"));
            oraRaise(ora::invalidArgCount, QStringLiteral("invalid number of arguments"));
        }
    }

    static int conversionMode(VK kind)
    {
        // 1: a date; 2: not known, decided by the value; 0: not a date.
        return kind == VK::Date ? 1 : kind == VK::Unknown ? 2 : 0;
    }

    Ex call(const Node& n, Scope& scope)
    {
        if (n.name.size() > 1) {
            const QString full = chainName(n.name);
            const Routine* r = findRoutine(full);
            if (!r || r->procedure)
                oraRaise(ora::invalidIdentifier, QStringLiteral("%1: invalid identifier").arg(oracleQuotedName(n.name)));
            if (int(n.kids.size()) != r->argc || n.starArg || n.over)
                oraRaise(ora::wrongArguments, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(n.name.back().name()));
            return Ex{routineCall(*r, n, scope), r->result};
        }
        const QString fn = n.name[0].name();
        std::vector<Ex> args;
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
        auto fnCall = [](const char* f, const QStringList& a) { return QString::fromLatin1(f) + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')'); };

        const bool windowCapable = isAggregateName(fn) || fn == QLatin1String("ROW_NUMBER") || fn == QLatin1String("RANK")
            || fn == QLatin1String("DENSE_RANK") || fn == QLatin1String("LAG") || fn == QLatin1String("LEAD")
            || fn == QLatin1String("FIRST_VALUE") || fn == QLatin1String("LAST_VALUE") || fn == QLatin1String("NTILE");
        if (n.over && (!windowCapable || fn == QLatin1String("WM_CONCAT")))
            unimplemented(QStringLiteral("%1 as an analytic function").arg(fn));
        if (n.distinct && !isAggregateName(fn))
            oraRaise("ORA-30482", QStringLiteral("DISTINCT option not allowed for this function"));
        if (n.starArg && fn != QLatin1String("COUNT"))
            oraRaise(ora::missingExpression, QStringLiteral("missing expression"));

        const QString over = n.over ? window(*n.over, scope) : QString();
        const QString distinct = n.distinct ? QStringLiteral("DISTINCT ") : QString();
        const GroupFree aggregateArguments(scope, !n.over && isAggregateName(fn));

        if (fn == QLatin1String("COUNT")) {
            if (n.starArg)
                return Ex{QStringLiteral("count(*)") + over, VK::Number};
            checkArgs(n, fn, 1, 1);
            return Ex{QStringLiteral("count(") + distinct + arg(0).sql + QLatin1Char(')') + over, VK::Number};
        }
        if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
            // The server's own sums: whole numbers exact, the rest decimal.
            checkArgs(n, fn, 1, 1);
            return Ex{QStringLiteral("korva_") + fn.toLower() + QLatin1Char('(') + distinct + numArg(0) + QLatin1Char(')') + over, VK::Number};
        }
        if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) {
            checkArgs(n, fn, 1, 1);
            return Ex{fn.toLower() + QLatin1Char('(') + distinct + arg(0).sql + QLatin1Char(')') + over, arg(0).kind};
        }
        if (fn == QLatin1String("WM_CONCAT")) {
            checkArgs(n, fn, 1, 1);
            return Ex{QStringLiteral("wm_concat(") + distinct + textArg(0) + QLatin1Char(')'), VK::Text};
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
            checkArgs(n, fn, 1, shift ? 3 : 1);
            if (!n.over)
                oraRaise("ORA-30484", QStringLiteral("this function needs an OVER clause"));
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
            if (parts.size() == 1)
                return Ex{parts[0], k};
            return Ex{variadicCall(QStringLiteral("coalesce"), parts), k};
        }
        if (fn == QLatin1String("NVL2")) {
            checkArgs(n, fn, 3, 3);
            Ex b = arg(1), c = arg(2);
            if (b.kind != VK::Null && b.kind != VK::Unknown)
                c = coerce(c, b.kind);
            return Ex{QStringLiteral("CASE WHEN %1 IS NULL THEN %2 ELSE %3 END").arg(arg(0).sql, c.sql, b.sql), b.kind};
        }
        if (fn == QLatin1String("NULLIF")) {
            checkArgs(n, fn, 2, 2);
            return Ex{QStringLiteral("nullif(%1, %2)").arg(arg(0).sql, arg(1).sql), arg(0).kind};
        }
        if (fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST")) {
            checkArgs(n, fn, 1, 255);
            allArgs();
            if (args.size() == 1)
                return args[0];
            const VK k = args[0].kind;
            for (size_t i = 1; i < args.size(); ++i)
                args[i] = coerce(args[i], k);
            QStringList list;
            for (const Ex& a : args)
                list << a.sql;
            return Ex{variadicCall(fn == QLatin1String("GREATEST") ? QStringLiteral("max") : QStringLiteral("min"), list), k};
        }
        if (fn == QLatin1String("TO_CHAR")) {
            checkArgs(n, fn, 1, 2);
            const Ex a = arg(0);
            const QString fmt = n.kids.size() > 1 ? textArg(1) : QStringLiteral("NULL");
            return Ex{QStringLiteral("korva_to_char(") + a.sql + QStringLiteral(", ") + fmt + QStringLiteral(", ")
                          + QString::number(conversionMode(a.kind)) + QLatin1Char(')'), VK::Text};
        }
        if (fn == QLatin1String("TO_NUMBER")) {
            checkArgs(n, fn, 1, 2);
            if (arg(0).kind == VK::Date)
                inconsistent(VK::Number, VK::Date);
            QStringList a{arg(0).sql};
            if (n.kids.size() > 1)
                a << textArg(1);
            return Ex{fnCall("korva_to_number", a), VK::Number};
        }
        if (fn == QLatin1String("TO_DATE")) {
            checkArgs(n, fn, 1, 2);
            QStringList a{arg(0).kind == VK::Date ? toText(arg(0)).sql : arg(0).sql};
            if (n.kids.size() > 1)
                a << textArg(1);
            // Text for certain is read with the format, even when it looks like a date value.
            if (arg(0).kind == VK::Text || arg(0).kind == VK::Date) {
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
            if (n.kids.size() > 1)
                second = a.kind == VK::Date ? textArg(1) : arg(1).sql;
            const VK k = a.kind == VK::Date ? VK::Date : a.kind == VK::Unknown ? VK::Unknown : VK::Number;
            return Ex{QStringLiteral("korva_") + fn.toLower() + QLatin1Char('(') + a.sql + QStringLiteral(", ") + second
                          + QStringLiteral(", ") + QString::number(mode) + QLatin1Char(')'), k};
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
            checkArgs(n, fn, 1, fn == QLatin1String("TRIM") ? 1 : 2);
            QStringList a{textArg(0)};
            if (n.kids.size() > 1)
                a << textArg(1);
            const QString f = QStringLiteral("korva_") + fn.toLower();
            return Ex{f + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')'), VK::Text};
        }
        if (fn == QLatin1String("LPAD") || fn == QLatin1String("RPAD")) {
            checkArgs(n, fn, 2, 3);
            QStringList a{textArg(0), numArg(1)};
            if (n.kids.size() > 2)
                a << textArg(2);
            const QString f = QStringLiteral("korva_") + fn.toLower();
            return Ex{f + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')'), VK::Text};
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
            return Ex{fnCall("korva_concat", {textArg(0), textArg(1)}), VK::Text};
        }
        if (fn == QLatin1String("ABS") || fn == QLatin1String("SIGN")) {
            checkArgs(n, fn, 1, 1);
            return Ex{fn.toLower() + QLatin1Char('(') + numArg(0) + QLatin1Char(')'), VK::Number};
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
        oraRaise(ora::invalidIdentifier, QStringLiteral("\"%1\": invalid identifier").arg(fn));
    }

    static bool isCoalesce(const Node& n)
    {
        return n.kind == NK::Call && n.name.size() == 1 && !n.over && !n.distinct && !n.starArg
            && (n.name[0].name() == QLatin1String("NVL") || n.name[0].name() == QLatin1String("COALESCE"))
            && (n.name[0].name() == QLatin1String("NVL") ? n.kids.size() == 2 : !n.kids.empty() && n.kids.size() <= 255);
    }

    static void coalesceLeaves(const Node& n, const Scope& scope, std::vector<const Node*>& out)
    {
        for (const NodeP& k : n.kids) {
            if (isCoalesce(*k) && !isGroupTerm(*k, scope))
                coalesceLeaves(*k, scope, out);
            else
                out.push_back(k.get());
        }
    }

    Ex decode(const Node& n, Scope& scope)
    {
        checkArgs(n, QStringLiteral("DECODE"), 3, 255);
        std::vector<Ex> a;
        for (const NodeP& k : n.kids)
            a.push_back(expr(*k, scope));
        const size_t pairs = (a.size() - 1) / 2;
        const bool hasDefault = (a.size() - 1) % 2 == 1;
        // Searches compare in the type of the first search, results take the type
        // of the first result; a null first result means text.
        const VK searchKind = a[1].kind == VK::Null ? VK::Text : a[1].kind;
        const VK resultKind = a[2].kind == VK::Null ? VK::Text : a[2].kind;
        Ex subject = a[0];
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
            out += QStringLiteral(" WHEN %1 IS %2 THEN %3").arg(subject.sql, search.sql, result.sql);
        }
        if (hasDefault) {
            Ex d = a.back();
            if (resultKind != VK::Unknown)
                d = coerce(d, resultKind);
            out += QStringLiteral(" ELSE ") + d.sql;
        }
        out += QStringLiteral(" END");
        return Ex{out, resultKind};
    }
};

} // namespace

QString translate(const QString& oracleText, const QHash<QString, db::ParamType>& types, const Catalog& catalog)
{
    const StatementP st = sql::parse(oracleText);
    Emitter emitter(catalog, types, oracleText);
    return emitter.statement(*st);
}

} // namespace server
