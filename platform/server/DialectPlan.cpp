// Query planning: statements and blocks, DML targets, FROM and joins, ROWNUM
// as a row limit, the select list and the clauses of a query block.

#include "platform/server/DialectTranslator.h"

#include "platform/server/OraError.h"
#include "platform/server/Decimal.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <utility>

namespace server::dialect {

// Turns a parsed statement into SQL text for the backend's server, raising Oracle's own errors
// where the statement breaks a rule. Queries pass through query(), core() and fromItem(), which
// call each other for nested queries, with each Scope's parent leading names outward. INSERT and
// UPDATE send the values they write through coerce() and then fit(). coreBody() translates FROM
// first, because that fills the scope the later clauses resolve names in. What the select list
// can't know yet is left as marks in the text, replaced once GROUP BY or ORDER BY has been
// translated.
QString Translator::statement(const Statement& st)
{
    switch (st.kind) {
    case Statement::Kind::Select: {
        std::vector<Col> cols;
        // fromItem() may move derived tables into m_hoisted while the query is translated, so the
        // flag is set before query() runs and the list is read only after it.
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
        return m_backend.setRole(st.role, st.password);
    }
    case Statement::Kind::NoOp: return m_backend.noOp();
    case Statement::Kind::Block: {
        QStringList calls, statements;
        bool onlyCalls = true;
        blockBody(st, calls, statements, onlyCalls);
        // A block of nothing but no-ops leaves onlyCalls true, so this test has to come first;
        // otherwise the result would be a SELECT with no columns.
        if (statements.isEmpty())
            return m_backend.noOp();
        // Two calls a and b become SELECT a, b, a single statement that needs no block around it.
        if (onlyCalls)
            return QStringLiteral("SELECT ") + calls.join(QStringLiteral(", "));
        // The block is one call for the server: a failure undoes its statements.
        return m_backend.block(statements);
    }
    // A call is translated only inside a block, by blockBody(); one that arrives here on its own
    // falls through to the error.
    case Statement::Kind::Call: break;
    }
    oraRaise(ora::invalidStatement, QStringLiteral("invalid SQL statement"));
}

// "line L, column C" of an offset in the statement, as PL/SQL errors give it.
QString Translator::where(int pos) const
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

// Writes each call twice, bare into calls and as a SELECT into statements, because only after the
// whole tree is walked does the caller know which form it needs. Nested blocks are flattened into
// the same lists in the order written. The caller passes onlyCalls as true, and it can only change
// to false.
void Translator::blockBody(const Statement& block, QStringList& calls, QStringList& statements, bool& onlyCalls)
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
            // Nested blocks are walked outside this try, so a fault is wrapped once, with the
            // position of the innermost statement that raised it.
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

QString Translator::insert(const Statement& st)
{
    const CatalogTable& t = targetTable(st);
    std::vector<const CatalogColumn*> cols;
    // The order of cols decides which value goes where: the name list, the query's items and the
    // VALUES list are all matched to it by position. Without a column list it is the catalog's
    // order.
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
    for (const CatalogColumn* c : cols)
        names << quoteIdent(c->name);
    // fit() writes m_target into the text it builds, so it must be set before a value is
    // translated.
    m_target = oracleQuotedName(st.table);
    QString out = QStringLiteral("INSERT INTO %1 (%2) ").arg(t.sqlRef, names.join(QStringLiteral(", ")));
    if (st.query) {
        std::vector<Col> outCols;
        // Passing cols down lets core() convert and fit the select-list expressions as it writes
        // them. The counts can be compared only afterwards, when outCols has been filled.
        out += query(*st.query, nullptr, &outCols, &cols);
        if (outCols.size() < cols.size())
            oraRaise("ORA-00947", QStringLiteral("not enough values"));
        if (outCols.size() > cols.size())
            oraRaise("ORA-00913", QStringLiteral("too many values"));
        return out;
    }
    // Both counts are checked before the loop, which indexes cols by the position of the value.
    if (st.values.size() < cols.size())
        oraRaise("ORA-00947", QStringLiteral("not enough values"));
    if (st.values.size() > cols.size())
        oraRaise("ORA-00913", QStringLiteral("too many values"));
    // The scope has neither sources nor a parent, so an expression in VALUES finds no columns of a
    // table to read.
    Scope scope;
    QStringList values;
    // coerce() brings the value to the column's kind first, because fit() chooses its helper by
    // that kind and expects a value of it.
    for (size_t i = 0; i < st.values.size(); ++i)
        values << fit(coerce(expr(*st.values[i], scope), cols[i]->kind), *cols[i]).sql;
    return out + QStringLiteral("VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString Translator::update(const Statement& st)
{
    const CatalogTable& t = targetTable(st);
    Scope scope;
    // The target is the only source, so SET values and WHERE both resolve against it, and its name
    // is the alias written after UPDATE.
    scope.sources.push_back(targetSource(st, t));
    m_target = oracleQuotedName(st.table);
    QStringList sets;
    for (const auto& [col, value] : st.sets) {
        const CatalogColumn* c = findColumn(t, col.name());
        if (!c)
            oraRaise(ora::invalidIdentifier, QStringLiteral("\"%1\": invalid identifier").arg(col.name()));
        // The assigned column stands without the alias, since PostgreSQL accepts no table name
        // before it in SET.
        sets << quoteIdent(c->name) + QStringLiteral(" = ") + fit(coerce(expr(*value, scope), c->kind), *c).sql;
    }
    QString out = QStringLiteral("UPDATE %1 AS %2 SET %3").arg(t.sqlRef, quoteIdent(scope.sources[0].name), sets.join(QStringLiteral(", ")));
    if (st.where)
        out += QStringLiteral(" WHERE ") + condition(*st.where, scope);
    return out;
}

// A value written to a column: a text no longer than the column's length
// (ORA-12899), a number rounded to the column's scale and within its
// precision (ORA-01438), as the server stores them.
Ex Translator::fit(const Ex& e, const CatalogColumn& c) const
{
    // A literal NULL has nothing to measure. A value that only turns out null at run time still
    // goes through the helper.
    if (e.kind == VK::Null)
        return e;
    // The column's full name is passed to the text helper as a quoted literal, such as "T"."C" for
    // column C when m_target is "T".
    const QString column = m_target + QStringLiteral(".\"") + c.name + QLatin1Char('"');
    // A length of 0, or a precision of 0 below, means no declared limit, and the value is returned
    // unchanged. NUMBER(5,2) passes 5 and 2 to the number helper.
    if (c.kind == VK::Text && c.length > 0)
        return Ex{m_backend.function(QStringLiteral("korva_fit_text"), {e.sql, QString::number(c.length), quoteText(column)}), e.kind};
    if (c.kind == VK::Number && c.precision > 0)
        return Ex{m_backend.function(QStringLiteral("korva_fit_number"), {e.sql, QString::number(c.precision), QString::number(c.scale)}), e.kind};
    return e;
}

QString Translator::remove(const Statement& st)
{
    const CatalogTable& t = targetTable(st);
    Scope scope;
    scope.sources.push_back(targetSource(st, t));
    QString out = QStringLiteral("DELETE FROM %1 AS %2").arg(t.sqlRef, quoteIdent(scope.sources[0].name));
    if (st.where)
        out += QStringLiteral(" WHERE ") + condition(*st.where, scope);
    return out;
}

// Translates a whole query, with outer as the enclosing scope or null. A lone core takes ORDER BY
// with it into core(), which can sort by expressions; a compound query gets its ORDER BY here,
// after the last term. outCols must not be null for a compound query, which writes to it directly.
QString Translator::query(const Query& q, Scope* outer, std::vector<Col>* outCols, const std::vector<const CatalogColumn*>* targetColumns)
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
            // The subquery is translated before its own name is registered, so it can read the
            // WITH entries before it but not itself.
            const QString sql = query(*sub, scope, &cols, nullptr);
            withScope.ctes.insert(name.name(), cols);
            ctes << quoteIdent(name.name()) + QStringLiteral(" AS (") + sql + QLatin1Char(')');
        }
        out = QStringLiteral("WITH ") + ctes.join(QStringLiteral(", ")) + QLatin1Char(' ');
    }
    const bool single = q.terms.size() == 1 && q.terms[0].core;
    if (single) {
        out += core(*q.terms[0].core, scope, q.orderBy.empty() ? nullptr : &q.orderBy, true, outCols, targetColumns);
        return out;
    }
    QStringList parts;
    std::vector<VK> kinds; // each column's kind, from the first term that fixes it
    for (size_t i = 0; i < q.terms.size(); ++i) {
        std::vector<Col> cols;
        QString sql;
        if (q.terms[i].core) {
            sql = core(*q.terms[i].core, scope, nullptr, false, &cols, targetColumns);
        } else {
            sql = QStringLiteral("SELECT * FROM (") + query(*q.terms[i].nested, scope, &cols, targetColumns) + QLatin1Char(')');
        }
        // The first term gives the result its column names; later terms only have to match its
        // number of columns.
        if (i == 0) {
            *outCols = cols;
        } else {
            if (cols.size() != outCols->size())
                oraRaise("ORA-01789", QStringLiteral("query block has incorrect number of result columns"));
        }
        // The server converts nothing between the terms of a compound query.
        kinds.resize(cols.size(), VK::Unknown);
        // NULL and unknown kinds fit anything and fix nothing. With the terms NULL, 1 and 'x', the
        // second fixes the column as a number and the third raises ORA-01790.
        for (size_t c = 0; c < cols.size(); ++c) {
            const VK k = cols[c].kind;
            if (k == VK::Unknown || k == VK::Null)
                continue;
            if (kinds[c] == VK::Unknown)
                kinds[c] = k;
            else if (kinds[c] != k)
                oraRaise("ORA-01790", QStringLiteral("expression must have same datatype as corresponding expression"));
        }
        // ops[i - 1] stands between term i - 1 and term i, so there is one operator fewer than
        // terms. EXCEPT is the standard name for Oracle's MINUS.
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
            // Only the result's columns can be sorted on here: a number stays a position, and a
            // name keeps its last part, so T.A becomes "A".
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

QString Translator::orderSuffix(const OrderItem& item)
{
    QString s = item.desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    // The server sorts nulls last when ascending and first when descending.
    int nulls = item.nulls;
    // item.nulls is 0 when the statement says nothing, 1 for first and 2 for last. A plain DESC
    // therefore becomes DESC NULLS FIRST, while an explicit choice is kept.
    if (nulls == 0)
        nulls = item.desc ? 1 : 2;
    s += nulls == 1 ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
    return s;
}

// Adds a row count to limit.parts for the condition, or nothing when it holds for each row.
// Several conditions add several counts, which the backend's limit() combines into one. Literals
// are worked out here; a parameter's value is unknown until the statement runs, so the backend
// writes an expression for it.
void Translator::rownumLimit(const Node& c, Scope& scope, Limit& limit)
{
    if (c.kind != NK::Compare)
        unimplemented(QStringLiteral("ROWNUM outside a simple ROWNUM <= n condition"));
    const Node* left = c.kids[0].get();
    const Node* right = c.kids[1].get();
    QString op = c.text;
    // Puts ROWNUM on the left so that the cases below handle one direction only: 10 >= ROWNUM
    // becomes ROWNUM <= 10. If neither side is ROWNUM, the check after the swap refuses the
    // condition.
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
        // ROWNUM is a whole number from 1 up, so fractions are rounded to fit: <= 2.5 gives floor
        // 2, < 2.5 gives 3 - 1 = 2, and < 3 also gives 2. Negative results become 0, because a
        // LIMIT can't be negative.
        const double n = right->text.toDouble();
        if (op == QLatin1String("<="))
            limit.parts << QString::number(std::max<qint64>(0, qint64(std::floor(n))));
        else if (op == QLatin1String("<"))
            limit.parts << QString::number(std::max<qint64>(0, qint64(std::ceil(n)) - 1));
        else if (op == QLatin1String("="))
            limit.parts << (n == 1.0 ? QStringLiteral("1") : QStringLiteral("0"));
        else if (op == QLatin1String(">")) {
            // Oracle numbers a row only once it passes, so if row 1 is refused no row ever becomes
            // number 2. ROWNUM > 1 therefore gives no rows, while ROWNUM > 0 holds for each row
            // and adds no limit.
            if (n >= 1.0)
                limit.parts << QStringLiteral("0");
        } else if (op == QLatin1String(">=")) {
            // The same rule one step on: >= 1 is true of each row, and >= 2 can never be met by
            // the first.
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
            limit.parts << m_backend.limitAtMost(p);
        else if (op == QLatin1String("<"))
            limit.parts << m_backend.limitBelow(p);
        else if (op == QLatin1String("="))
            limit.parts << m_backend.limitOne(p);
        else
            unimplemented(QStringLiteral("ROWNUM compared with a parameter this way"));
        return;
    }
    unimplemented(QStringLiteral("ROWNUM compared with an expression"));
}

// Returns the text of one FROM item and adds its sources to the scope from left to right. That
// order matters: joins find their right side by index, and the columns of SELECT * follow it.
QString Translator::fromItem(const TableRef& ref, Scope& scope)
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
        // After the decrement the depth counts the derived tables around this one, so 2 means the
        // third level down. A query with an outer scope stays in place, because at the front of
        // the statement it could no longer read that scope's names. Inner views are finished first
        // and so stand in the list before the views that read them, as WITH requires.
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
        } else {
            sql += m_backend.derivedAlias(++m_unnamedViews);
        }
        scope.sources.push_back(s);
        return sql;
    }
    case TableRef::Kind::Join: {
        QString left = fromItem(*ref.left, scope);
        // The right side's sources start at this index. If A JOIN B is the left side in an empty
        // scope, a LEFT JOIN to C gives 2, and the key links are collected for C alone.
        const int rightFirst = int(scope.sources.size());
        QString right = fromItem(*ref.right, scope);
        QString sql = left + QLatin1Char(' ') + ref.joinType + QLatin1Char(' ') + right;
        if (ref.on) {
            // Translated after both sides, since the condition may name columns of either.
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

QString Translator::core(const Core& c, Scope* outer, const std::vector<OrderItem>* orderBy, bool alone,
             std::vector<Col>* outCols, const std::vector<const CatalogColumn*>* targetColumns)
{
    // A subquery in a select list starts with the flag off, and the enclosing select list gets its
    // value back on return, also when an error is thrown.
    const QScopedValueRollback<bool> inSelectList(m_inSelectList, false);
    return coreBody(c, outer, orderBy, alone, outCols, targetColumns);
}

QString Translator::coreBody(const Core& c, Scope* outer, const std::vector<OrderItem>* orderBy, bool alone,
                 std::vector<Col>* outCols, const std::vector<const CatalogColumn*>* targetColumns)
{
    Scope scope;
    scope.parent = outer;
    // Windows and routines of inner queries are theirs, not this select list's.
    const QScopedValueRollback<std::vector<QStringList>*> sortableWindows(m_sortableWindows, nullptr);
    const QScopedValueRollback<QStringList*> besideTheRow(m_besideTheRow, nullptr);
    const QScopedValueRollback<bool> numbersGroups(m_numbersGroups, false);
    QStringList lateral;
    std::vector<QStringList> windowPartitions;
    // True only if each ORDER BY item is a qualified name such as T.A. A single item like 2 or
    // TOTAL turns the shared sort off for the whole query.
    bool queryOrderNamesColumns = orderBy && m_backend.sortsWindowsAsTheQuery();
    if (orderBy)
        for (const OrderItem& item : *orderBy)
            if (item.expr->kind != NK::Name || item.expr->name.size() < 2)
                queryOrderNamesColumns = false; // a position or a select-list alias: not for a window

    QStringList from;
    for (const TableRefP& ref : c.from)
        from << fromItem(*ref, scope);

    // Settled before WHERE is translated, because whether a ROWNUM condition can be accepted there
    // depends on it.
    bool aggregates = !c.groupBy.empty() || c.having;
    for (const SelectItem& item : c.items)
        if (item.expr && containsAggregate(*item.expr))
            aggregates = true;

    // WHERE, with ROWNUM conditions turned into a row limit.
    Limit limit;
    QStringList conditions;
    // The counter is compared again straight after WHERE, so conversions added later by the select
    // list don't count.
    const int conversions = m_failingConversions;
    if (c.where) {
        // Only the terms of the top AND are separated: A = 1 AND ROWNUM <= 5 becomes a condition
        // and a limit. ROWNUM under an OR arrives as one term, which rownumLimit() refuses.
        std::vector<const Node*> conjuncts;
        if (c.where->kind == NK::And) {
            for (const NodeP& k : c.where->kids)
                conjuncts.push_back(k.get());
        } else {
            conjuncts.push_back(c.where.get());
        }
        for (const Node* conj : conjuncts) {
            if (containsRownum(*conj)) {
                // Oracle numbers rows before it sorts, groups or removes duplicates, while LIMIT
                // cuts after all of that. The two agree only where none of it takes place.
                if (!alone || orderBy || aggregates || c.distinct)
                    unimplemented(QStringLiteral("ROWNUM in a query that sorts, groups, aggregates or is combined with another"));
                rownumLimit(*conj, scope, limit);
            } else {
                conditions << condition(*conj, scope);
                collectKeyLinks(*conj, scope, 0);
            }
        }
    }
    const bool whereConverts = m_failingConversions != conversions;

    // In a grouping query the select list, HAVING and ORDER BY may read
    // columns only through GROUP BY terms and aggregates.
    QSet<QString> groupTerms;
    if (aggregates) {
        for (const NodeP& g : c.groupBy) {
            const QString form = groupForm(*g, scope);
            if (!form.isEmpty())
                groupTerms.insert(form);
        }
        // Set only now, after FROM and WHERE, which may read any column. The error differs:
        // without GROUP BY a bare column beside an aggregate is ORA-00937, with it ORA-00979.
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
        // These members tell expr() what it may do inside a select-list item. They are cleared
        // right after the call so that GROUP BY, HAVING and ORDER BY are translated without them.
        m_inSelectList = true;
        m_sortableWindows = queryOrderNamesColumns ? &windowPartitions : nullptr;
        // Not in a query that stops at a row count: the select list then works
        // out only the rows it gives.
        m_besideTheRow = !c.from.empty() && limit.parts.isEmpty() ? &lateral : nullptr;
        m_numbersGroups = !c.groupBy.empty() && m_backend.numbersGroupsInTheirOrder();
        Ex e = expr(*item.expr, scope);
        m_numbersGroups = false;
        m_besideTheRow = nullptr;
        m_sortableWindows = nullptr;
        m_inSelectList = false;
        // In an INSERT from a query, item i is converted for target column i. Items beyond the
        // last column are left alone, and insert() then reports the count.
        if (targetColumns && i < targetColumns->size())
            e = fit(coerce(e, (*targetColumns)[i]->kind), *(*targetColumns)[i]);
        // Oracle names a column without an alias after its own text, so SUM(X) is called SUM(X).
        const QString name = item.hasAlias ? item.alias.name() : item.expr->source;
        items << e.sql + QStringLiteral(" AS ") + quoteIdent(name);
        cols.push_back(Col{name, e.kind});
    }
    // A star over a source with unknown columns leaves the kinds in this list unreliable, so all
    // are dropped and query() makes no type comparison with them.
    if (!colsKnown)
        for (Col& col : cols)
            col.kind = VK::Unknown;
    if (outCols)
        *outCols = cols;

    if (!lateral.isEmpty()) {
        // LATERAL sees only the FROM items to its left, so this one is added last. The first
        // expression is named korva_v1, the second korva_v2.
        QStringList values;
        for (int i = 0; i < lateral.size(); ++i)
            values << lateral[i] + QStringLiteral(" AS korva_v%1").arg(i + 1);
        // OFFSET 0 keeps it a subquery of its own, joined to the rows it reads,
        // not merged into the select list again.
        from << QStringLiteral("LATERAL (SELECT %1 OFFSET 0) AS korva_lateral").arg(values.join(QStringLiteral(", ")));
    }
    QString out = QStringLiteral("SELECT ");
    if (c.distinct)
        out += QStringLiteral("DISTINCT ");
    out += items.join(QStringLiteral(", "));
    out += QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
    // A conversion that may fail is tried on every row the WHERE is tried
    // on, whichever of its terms the engine takes first (see condition()).
    if (conditions.size() > 1 && whereConverts)
        out += QStringLiteral(" WHERE ") + m_backend.function(QStringLiteral("korva_all"), conditions) + QStringLiteral(" = 1");
    else if (!conditions.isEmpty())
        out += QStringLiteral(" WHERE ") + (conditions.size() == 1 ? conditions[0] : conditions.join(QStringLiteral(" AND ")));
    if (!c.groupBy.empty()) {
        // The grouping rule is lifted while the GROUP BY terms themselves are translated, since
        // they are what defines it, and restored for HAVING and ORDER BY.
        const QSet<QString>* terms = std::exchange(scope.groupTerms, nullptr);
        const QStringList grouped = groupBy(c.groupBy, scope);
        scope.groupTerms = terms;
        if (m_backend.numbersGroupsInTheirOrder()) {
            // The select list was written before these terms were known. Grouping by A and B turns
            // each mark into ", A ASC NULLS FIRST, B ASC NULLS FIRST", the leading comma
            // continuing the sort list the mark stands in.
            QString order;
            for (const QString& term : grouped)
                order += QStringLiteral(", ") + term + QStringLiteral(" ASC NULLS FIRST");
            out.replace(groupOrderMark(), order);
        }
        out += QStringLiteral(" GROUP BY ") + grouped.join(QStringLiteral(", "));
    }
    if (c.having) {
        if (containsRownum(*c.having))
            unimplemented(QStringLiteral("ROWNUM in HAVING"));
        out += QStringLiteral(" HAVING ") + condition(*c.having, scope);
    }
    QStringList orderExprs, order;
    if (orderBy) {
        // ORDER BY may name select-list aliases, so they are visible only while its items are
        // translated.
        scope.selectAliases = &cols;
        for (const OrderItem& item : *orderBy) {
            if (containsRownum(*item.expr))
                unimplemented(QStringLiteral("ROWNUM in ORDER BY"));
            // A bare number is a position in the select list, so its text is copied instead of
            // being translated as a value.
            const QString e = item.expr->kind == NK::Number ? item.expr->text : expr(*item.expr, scope).sql;
            orderExprs << e;
            order << e + orderSuffix(item);
        }
        scope.selectAliases = nullptr;
        out += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }
    // Has to follow ORDER BY, whose terms it needs, and come before the text is returned, as it
    // also removes the marks of windows that can't share the sort.
    sortWindowsAsTheQuery(out, windowPartitions, orderExprs, order);
    if (!limit.parts.isEmpty())
        out += QStringLiteral(" LIMIT ") + m_backend.limit(limit.parts);
    return out;
}

// A window over whole partitions whose query is ordered first by the
// partition's terms takes the query's order, its frame still the whole
// partition: the server sorts once for both, where it sorted twice.
void Translator::sortWindowsAsTheQuery(QString& text, const std::vector<QStringList>& partitions, const QStringList& orderExprs,
                                       const QStringList& order) const
{
    for (int i = 0; i < int(partitions.size()); ++i) {
        QStringList terms = partitions[size_t(i)];
        QStringList leading = orderExprs.mid(0, terms.size());
        // The order of terms within a partition doesn't matter, so both lists are sorted before
        // comparing. PARTITION BY B, A matches ORDER BY A, B, C, whose first two terms are A and
        // B; ORDER BY C, A, B starts with C and A and doesn't.
        terms.sort();
        leading.sort();
        const bool sortedAsTheQuery = terms.size() <= orderExprs.size() && leading == terms;
        // The frame is spelled out because a window with ORDER BY otherwise ends at the current
        // row and its peers, which would turn a partition total into a running one. Without a
        // match the mark is simply removed.
        text.replace(windowMark(i), sortedAsTheQuery ? QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "))
                                                           + QStringLiteral(" ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING")
                                                     : QString());
    }
}

} // namespace server::dialect
