#pragma once

// Internal: the recursive-descent parser of Oracle SQL. Its rules are cut
// into OracleParseQuery (queries, DML, blocks) and OracleParseExpr
// (conditions and expressions).

#include "platform/server/OraError.h"
#include "platform/server/OracleLexer.h"
#include "platform/server/OracleSql.h"

#include <algorithm>

namespace server::sql {

// The server's limits: names of at most 128 bytes, literals of at most 4,000.
inline constexpr int kMaxListItems = 1000;
// Bounds the nesting of the text, so a hostile statement cannot exhaust the stack.
inline constexpr int kMaxDepth = 250;
inline constexpr int kMaxOperators = 400;

class Parser {
public:
    explicit Parser(const QString& text) : m_src(text), m_toks(lex(text)) {}
    StatementP statement();

private:
    const QString& m_src;
    std::vector<Tok> m_toks;
    size_t m_p = 0;
    int m_depth = 0;
    class Deeper {
    public:
        explicit Deeper(Parser& p) : m_p(p)
        {
            if (++m_p.m_depth > kMaxDepth)
                oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: statements nested more than %1 levels deep").arg(kMaxDepth));
        }
        ~Deeper() { --m_p.m_depth; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
    private:
        Parser& m_p;
    };
    const Tok& cur() const { return m_toks[m_p]; }
    const Tok& at(size_t i) const { return m_toks[std::min(i, m_toks.size() - 1)]; }
    void advance();
    bool isKwAt(size_t i, const char* w) const;
    bool isKw(const char* w) const { return isKwAt(m_p, w); }
    bool acceptKw(const char* w);
    void expectKw(const char* w);
    bool isOpAt(size_t i, const char* op) const;
    bool isOp(const char* op) const { return isOpAt(m_p, op); }
    bool acceptOp(const char* op);
    void expectRightParen();
    void expectLeftParen();
    bool startsQueryAt(size_t i) const;
    bool isNameToken(const Tok& t) const;
    Ident ident(const Tok& t) const { return Ident{t.text, t.t == T::QIdent}; }
    Ident expectName(const char* code, const QString& text);
    QString symbol(const Tok& t) const;
    void lineColumn(int pos, int& line, int& column) const;
    [[noreturn]] void plsError(const Tok& t, const QString& text) const;
    // Oracle's default column name: the expression's text in upper case, blanks removed.
    QString sourceText(size_t from, size_t to) const;

    // ---- queries ----
    std::unique_ptr<Query> query();
    QueryTerm term();
    std::vector<OrderItem> orderList();
    std::unique_ptr<Core> core();
    SelectItem selectItem();
    TableRefP tableRef();
    TableRefP tablePrimary();

    // ---- conditions ----
    NodeP condition();
    NodeP orCondition();
    NodeP andCondition();
    NodeP notCondition();
    NodeP predicate();
    bool startsComparison() const;
    NodeP comparisonRest(NodeP left);

    // ---- expressions ----
    NodeP expr();
    NodeP multiplicative();
    NodeP unary();
    NodeP primary();
    NodeP nameOrCall();
    std::unique_ptr<WindowSpec> windowSpec();
    QString frameBound();
    QString frameClause();
    NodeP caseExpr();
    NodeP castExpr();

    // ---- DML ----
    void targetTable(Statement& st);
    StatementP insertStatement();
    StatementP updateStatement();
    StatementP deleteStatement();

    // ---- PL/SQL ----
    StatementP block();
    StatementP blockStatement();
    StatementP setRole();
};

} // namespace server::sql
