#pragma once

// Internal to the dialect adapter. One statement goes through these stages:
//   parse      OracleSql      Oracle text -> syntax tree
//   resolve    DialectResolve names -> the catalog's tables and columns, scopes, value kinds
//   plan       DialectPlan    FROM and joins, ROWNUM as a row limit, grouping checks, DML targets
//   calls      DialectCalls   built-in functions and the suite's routines
//   expressions DialectExpr   operators, conditions, the server's implicit conversions
//   emit       Backend        the engine's own text: DialectSqlite, DialectPostgres
// Resolution, planning and the checks are shared, so what is refused is refused
// alike on every engine; only the text a Backend writes differs.

#include "platform/server/Dialect.h"
#include "platform/server/OracleSql.h"
#include "platform/server/Routines.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <vector>

namespace server::dialect {

using namespace sql;
using VK = ValueKind;

QString quoteIdent(const QString& name);
QString quoteText(const QString& text);
// Oracle's spelling of a name in an error: "N"."COLUNA".
QString oracleQuotedName(const IdentChain& chain);
bool isAggregateName(const QString& name);
bool isRownum(const Node& n);
bool containsRownum(const Node& n);
bool containsAggregate(const Node& n);
[[noreturn]] void unimplemented(const QString& what);
[[noreturn]] void inconsistent(VK expected, VK got);
// SQLite takes at most 127 arguments in a call and PostgreSQL 100: a longer
// list is folded into calls of 100, each the first argument of the next.
QString variadicCall(const QString& function, const QStringList& args);

// An expression as the engine's text, with the kind of value it yields.
struct Ex {
    QString sql;
    VK kind = VK::Unknown;
};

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
    // Columns of this scope read from a subquery inside it, so far.
    mutable int readsFromInside = 0;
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

// The emission stage: every piece of text that differs between engines. The
// shared stages have already checked and typed the operands.
class Backend {
public:
    virtual ~Backend() = default;

    virtual Target target() const = 0;
    // A statement that does nothing and returns no row.
    virtual QString noOp() const = 0;
    // A block's statements run as one call: a failure undoes them all.
    virtual QString block(const QStringList& statements) const = 0;
    // SET ROLE; an empty role for SET ROLE NONE.
    virtual QString setRole(const QString& role, const QString& password) const = 0;
    // One of the suite's routines with its converted arguments.
    virtual QString routine(const Routine& r, const QStringList& args) const = 0;
    // A named parameter ":NAME" of a known kind.
    virtual QString param(const QString& written, VK kind) const = 0;
    // DATE 'YYYY-MM-DD', given as "YYYY-MM-DD".
    virtual QString dateLiteral(const QString& iso) const = 0;
    virtual QString sysdate() const = 0;
    virtual QString user() const = 0;
    // Implicit conversions of the server, in the session's national settings.
    virtual QString textToNumber(const QString& sql) const = 0;
    virtual QString dateToText(const QString& sql) const = 0;
    virtual QString numberToText(const QString& sql) const = 0;
    virtual QString textToDate(const QString& sql) const = 0;
    // a || b || ...: null counts as empty, and an empty result is null.
    virtual QString concat(const std::vector<Ex>& parts) const = 0;
    // One arithmetic operator: '+', '-', '*', '/', of numbers.
    virtual QString arith(QChar op, const Ex& a, const Ex& b) const = 0;
    // A run of + and - of numbers, left to right: ops[i] joins operand i and i+1.
    virtual QString chain(const QString& ops, const std::vector<Ex>& operands) const = 0;
    virtual QString negate(const Ex& a) const = 0;
    // date + days (days may be negative or fractional), date - date in days.
    virtual QString dateAdd(const QString& date, const QString& days) const = 0;
    virtual QString dateDiff(const QString& a, const QString& b) const = 0;
    // "a IS b" of DECODE: equal, or both null.
    virtual QString same(const QString& a, const QString& b) const = 0;
    // The row limit of ROWNUM conditions: the smallest of the counts.
    virtual QString limit(const QStringList& counts) const = 0;
    // ROWNUM <= p, ROWNUM < p, ROWNUM = p for a bound p, as a row count.
    virtual QString limitAtMost(const QString& p) const = 0;
    virtual QString limitBelow(const QString& p) const = 0;
    virtual QString limitOne(const QString& p) const = 0;
    // An inline view without an alias, where the engine needs one.
    virtual QString derivedAlias(int number) const = 0;
    // The built-in functions: the name the shared stage uses for the
    // server's own helper (korva_substr, korva_to_char ...) and its arguments,
    // already converted to the kinds the helper takes.
    virtual QString function(const QString& helper, const QStringList& args) const = 0;
    // The aggregates SUM and AVG ("sum", "avg"), with DISTINCT and a window.
    virtual QString sumOrAvg(const QString& fn, const QString& distinct, const QString& arg, const QString& over) const = 0;
    virtual QString wmConcat(const QString& distinct, const QString& arg) const = 0;
    // Whether the engine checks a grouping query's select list against its
    // GROUP BY terms by their form: then every term stays, and an expression
    // that is a term is written as the term is.
    virtual bool groupsByForm() const = 0;
    // GREATEST / LEAST: null when any value is null.
    virtual QString extreme(bool greatest, const QStringList& args) const = 0;
    // Whether an aggregate over whole partitions is better sorted as the
    // query is, when the query's order starts with the partition: one sort
    // then serves the window and the query.
    virtual bool sortsWindowsAsTheQuery() const { return false; }
    // Whether a routine's text (as routine() wrote it for args) reads other
    // tables by the row's columns, and is better worked out once per row of
    // the query's tables, beside them, than once per row of its result (a
    // grouped result, or one that joins more rows to each).
    virtual bool readsBesideTheRow(const Routine&, const QStringList&) const { return false; }
    // Whether a grouping query's subquery of one row that cannot fail, over
    // its grouped columns, is better worked out beside the rows of the
    // query's tables, where the server can keep its value for rows that
    // repeat its columns, than once per group.
    virtual bool readsSubqueriesBesideTheRow() const { return false; }
    // Whether ROW_NUMBER over a grouping query's rows, ordered by nothing
    // more than its partition, numbers them as the embedded server does: in
    // the order of the GROUP BY terms (nulls first), where the statement
    // leaves the order open.
    virtual bool numbersGroupsInTheirOrder() const { return false; }
};

// Where a window's ORDER BY may go, once the query's order is known.
inline QString windowMark(int number)
{
    return QStringLiteral("\x01window %1\x01").arg(number);
}
// Where a ROW_NUMBER's order takes the GROUP BY terms, once they are known.
inline QString groupOrderMark()
{
    return QStringLiteral("\x01group order\x01");
}

std::unique_ptr<Backend> sqliteBackend();
std::unique_ptr<Backend> postgresBackend();

// Resolves, plans and translates one parsed statement.
class Translator {
public:
    Translator(const Catalog& catalog, const QHash<QString, db::ParamType>& types, const QString& text, const Backend& backend)
        : m_catalog(catalog), m_types(types), m_text(text), m_backend(backend)
    {
    }

    QString statement(const Statement& st);

private:
    const Catalog& m_catalog;
    const QHash<QString, db::ParamType>& m_types;
    const QString& m_text;
    const Backend& m_backend;
    bool m_inSelectList = false;
    // The partitions of the current select list's windows that may take the
    // query's order, each left as a mark in the text to finish once the
    // query's ORDER BY is known.
    std::vector<QStringList>* m_sortableWindows = nullptr;
    // orderExprs: the query's ORDER BY terms; order: the same with their directions.
    void sortWindowsAsTheQuery(QString& text, const std::vector<QStringList>& partitions, const QStringList& orderExprs,
                               const QStringList& order) const;
    // The current select list's routine texts to work out beside the rows
    // of its query's tables, in a lateral item of its FROM.
    QStringList* m_besideTheRow = nullptr;
    // How many implicit conversions that may fail (text to number or date)
    // have been written so far.
    mutable int m_failingConversions = 0;
    // The current select list is a grouping query's, whose ROW_NUMBER order
    // may take its GROUP BY terms.
    bool m_numbersGroups = false;
    // Inline views nested deeper than SQLite's parser follows become named
    // ones ahead of the statement (only where they cannot see an outer query).
    bool m_hoistAllowed = false;
    int m_derivedDepth = 0;
    QStringList m_hoisted;
    int m_unnamedViews = 0;

    struct Limit {
        QStringList parts; // each a row count; the smallest applies
    };

    // ---- planning: statements, blocks, DML (DialectPlan) ----
    QString where(int pos) const;
    void blockBody(const Statement& block, QStringList& calls, QStringList& statements, bool& onlyCalls);
    QString insert(const Statement& st);
    QString update(const Statement& st);
    // The statement's target table as Oracle names it in an error, and a
    // value fitted to one of its columns.
    QString m_target;
    Ex fit(const Ex& e, const CatalogColumn& c) const;
    QString remove(const Statement& st);

    // ---- planning: queries (DialectPlan) ----
    QString query(const Query& q, Scope* outer, std::vector<Col>* outCols, const std::vector<const CatalogColumn*>* targetColumns);
    static QString orderSuffix(const OrderItem& item);
    void rownumLimit(const Node& c, Scope& scope, Limit& limit);
    QString fromItem(const TableRef& ref, Scope& scope);
    QString core(const Core& c, Scope* outer, const std::vector<OrderItem>* orderBy, bool alone,
                 std::vector<Col>* outCols, const std::vector<const CatalogColumn*>* targetColumns);
    QString coreBody(const Core& c, Scope* outer, const std::vector<OrderItem>* orderBy, bool alone,
                     std::vector<Col>* outCols, const std::vector<const CatalogColumn*>* targetColumns);

    // ---- planning: grouping (DialectGroup) ----
    static bool appendForm(const Node& n, const Scope& scope, QString& out, size_t kidCount);
    static QString groupForm(const Node& n, const Scope& scope, size_t kidCount);
    static QString groupForm(const Node& n, const Scope& scope) { return groupForm(n, scope, n.kids.size()); }
    static bool isGroupTerm(const Node& n, const Scope& scope);
    static size_t groupedConcatPrefix(const Node& n, const Scope& scope);
    static void checkGrouped(const Node& column, const Scope& owner);
    [[noreturn]] static void notGrouped(const Scope& scope);
    static void checkStarGrouped(const Source& source, const Scope& scope);
    static void collectKeyLinks(const Node& cond, Scope& scope, int keyedFrom);
    static bool isPlainFunction(const QString& name);
    static bool readsColumnsOnly(const Node& n, const Scope& scope, QSet<int>& sources);
    QStringList groupBy(const std::vector<NodeP>& terms, Scope& scope);

    // ---- name resolution (DialectResolve) ----
    const CatalogTable& targetTable(const Statement& st);
    Source targetSource(const Statement& st, const CatalogTable& t);
    static const CatalogColumn* findColumn(const CatalogTable& t, const QString& name);
    Source tableSource(const TableRef& ref, Scope* scope, QString& sql);
    static int localSource(const IdentChain& chain, const Scope& scope, QString& column);
    VK columnKind(const IdentChain& chain, const Scope& scope, bool& missing, const Scope** owner = nullptr) const;
    Ex name(const Node& n, Scope& scope);
    Ex paramExpr(const Node& n) const;

    // ---- conversions, conditions, expressions (DialectExpr) ----
    Ex toNumber(const Ex& e) const;
    Ex toText(const Ex& e) const;
    Ex toDate(const Ex& e) const;
    Ex coerce(const Ex& e, VK target) const;
    void balance(Ex& a, Ex& b) const;
    void concatPieces(const Node& n, Scope& scope, std::vector<Ex>& parts);
    static void flatten(const Node& n, NK kind, std::vector<const Node*>& out);
    static void blankPadded(std::initializer_list<const Node*> nodes, std::initializer_list<Ex*> values);
    QString condition(const Node& n, Scope& scope);
    Ex expr(const Node& n, Scope& scope);
    static QString dateLiteral(const QString& text);
    Ex binary(const Ex& a, const Ex& b, QChar op) const;
    Ex arith(const Node& n, Scope& scope);
    Ex caseExpr(const Node& n, Scope& scope);
    // wholePartition: an aggregate whose value is its whole partition's,
    // whatever the rows' order.
    // rowNumber: ROW_NUMBER, whose numbers follow the rows' order.
    QString window(const WindowSpec& w, Scope& scope, bool wholePartition = false, bool rowNumber = false);

    // ---- values worked out beside the rows of a query's tables (DialectBeside) ----
    QString besideTheRow(QStringList& lateral, const QString& sql, const Scope& scope) const;
    Ex scalarSubquery(const Node& n, Scope& scope);

    // ---- function calls (DialectCalls) ----
    QString procedureCall(const Statement& s);
    QString routineCall(const Routine& r, const Node& n, Scope& scope);
    static void checkArgs(const Node& n, const QString& name, int minArgs, int maxArgs);
    static int conversionMode(VK kind);
    Ex call(const Node& n, Scope& scope);
    static bool isCoalesce(const Node& n);
    static void coalesceLeaves(const Node& n, const Scope& scope, std::vector<const Node*>& out);
    Ex decode(const Node& n, Scope& scope);
};

} // namespace server::dialect
