#pragma once

// Syntax tree and parser of the Oracle SQL the suite's statements are written in.
// The parser accepts the subset the dialect adapter can run with Oracle's meaning
// and rejects anything else with an Oracle-style error (core::DatabaseError).

#include <QString>
#include <memory>
#include <vector>

namespace server::sql {

struct Ident {
    QString text;  // as written (without the quotes of a quoted name)
    bool quoted = false;
    // Oracle's name: unquoted names fold to upper case.
    QString name() const { return quoted ? text : text.toUpper(); }
};
using IdentChain = std::vector<Ident>;

QString chainName(const IdentChain& chain); // "A.B.C" of the Oracle names

struct Query;
struct Node;
using NodeP = std::unique_ptr<Node>;

struct OrderItem {
    NodeP expr;
    bool desc = false;
    int nulls = 0; // 0 default, 1 first, 2 last
};

struct WindowSpec {
    std::vector<NodeP> partition;
    std::vector<OrderItem> order;
    QString frame; // already validated and normalised frame clause, or empty
};

enum class NK {
    // values
    Number, String, Null, Param, Name, Neg, Arith, Concat, Call, Case, Subquery, Tuple, DateLiteral, Cast,
    // conditions
    And, Or, Not, Compare, IsNull, Between, Like, InList, InQuery, Exists,
};

struct Node {
    NK kind;
    int pos = 0;          // offset in the statement text
    QString text;         // number text, string value, parameter name, operator, cast type
    IdentChain name;      // Name and Call
    std::vector<NodeP> kids;
    std::unique_ptr<Query> query; // Subquery, InQuery, Exists
    bool negated = false; // NOT IN, NOT LIKE, NOT BETWEEN, IS NOT NULL
    bool distinct = false;
    bool starArg = false;     // COUNT(*)
    bool hasParens = false;   // a call written with parentheses
    bool hasOperand = false;  // simple CASE
    bool hasElse = false;
    bool hasEscape = false;
    std::unique_ptr<WindowSpec> over;
    QString source; // Oracle's default column name for this expression

    explicit Node(NK k, int p = 0) : kind(k), pos(p) {}
};

struct SelectItem {
    NodeP expr;
    bool star = false;
    IdentChain starQualifier; // T.* ; empty for *
    bool hasAlias = false;
    Ident alias;
};

struct TableRef {
    enum class Kind { Table, Derived, Join } kind = Kind::Table;
    int pos = 0;
    IdentChain name;
    std::unique_ptr<Query> sub;
    bool hasAlias = false;
    Ident alias;
    // joins
    QString joinType; // "JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN", "CROSS JOIN"
    std::unique_ptr<TableRef> left, right;
    NodeP on;
    std::vector<Ident> usingCols;
};
using TableRefP = std::unique_ptr<TableRef>;

struct Core {
    int pos = 0;
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<TableRefP> from;
    NodeP where;
    std::vector<NodeP> groupBy;
    NodeP having;
};

struct QueryTerm {
    std::unique_ptr<Core> core;     // either a plain SELECT
    std::unique_ptr<Query> nested;  // or a parenthesised query
};

struct Query {
    std::vector<std::pair<Ident, std::unique_ptr<Query>>> with;
    std::vector<QueryTerm> terms;
    std::vector<QString> ops; // between terms: "UNION", "UNION ALL", "INTERSECT", "MINUS"
    std::vector<OrderItem> orderBy;
};

struct Statement;
using StatementP = std::unique_ptr<Statement>;

struct Statement {
    enum class Kind { Select, Insert, Update, Delete, Block, Call, SetRole, NoOp } kind = Kind::NoOp;
    int pos = 0;
    std::unique_ptr<Query> query;       // Select, or the source of INSERT ... SELECT
    IdentChain table;                   // Insert / Update / Delete target
    bool hasAlias = false;
    Ident alias;
    std::vector<Ident> columns;         // Insert
    std::vector<NodeP> values;          // Insert VALUES
    std::vector<std::pair<Ident, NodeP>> sets; // Update
    NodeP where;                        // Update / Delete
    std::vector<StatementP> body;       // Block
    NodeP call;                         // Call: a Name or Call node
    QString role;                       // SetRole; empty for NONE
    QString password;                   // SetRole
};

// Parses one statement of Oracle SQL (or an anonymous block). Raises
// core::DatabaseError with an ORA- code for malformed or unsupported text.
StatementP parse(const QString& text);

} // namespace server::sql
