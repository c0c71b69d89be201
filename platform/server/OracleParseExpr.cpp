// Parser rules of conditions and expressions: precedence, calls, analytic
// windows, CASE and CAST.

#include "platform/server/OracleParser.h"

#include <QStringList>

namespace server::sql {

// Entry point for a whole condition, going down through OR, AND, NOT and predicate. Nesting in
// these rules passes through condition, notCondition, expr or unary, and each of them holds a
// Deeper guard until it returns; a new recursive rule should keep that true.
NodeP Parser::condition()
{
    Deeper guard(*this);
    return orCondition();
}

// OR binds loosest, so its operands are whole AND groups: a OR b AND c becomes Or(a, And(b, c)). A
// single operand is returned without a node around it.
NodeP Parser::orCondition()
{
    NodeP left = andCondition();
    if (!isKw("OR"))
        return left;
    auto n = std::make_unique<Node>(NK::Or, left->pos);
    n->kids.push_back(std::move(left));
    // Operands are collected in one flat node, so a OR b OR c has three kids and a long chain does
    // not deepen the tree.
    while (acceptKw("OR"))
        n->kids.push_back(andCondition());
    return n;
}

NodeP Parser::andCondition()
{
    NodeP left = notCondition();
    if (!isKw("AND"))
        return left;
    auto n = std::make_unique<Node>(NK::And, left->pos);
    n->kids.push_back(std::move(left));
    while (acceptKw("AND"))
        n->kids.push_back(notCondition());
    return n;
}

// NOT binds tighter than AND: NOT a AND b is And(Not(a), b). It calls itself, so NOT NOT a gives
// two nested nodes.
NodeP Parser::notCondition()
{
    Deeper guard(*this);
    // NOT before IN, LIKE or BETWEEN belongs to a comparison and is handled in comparisonRest.
    // With no left operand before it, it reaches primary, which rejects it as a reserved word.
    if (isKw("NOT") && !isKwAt(m_p + 1, "IN") && !isKwAt(m_p + 1, "LIKE") && !isKwAt(m_p + 1, "BETWEEN")) {
        auto n = std::make_unique<Node>(NK::Not, cur().pos);
        advance();
        n->kids.push_back(notCondition());
        return n;
    }
    return predicate();
}

NodeP Parser::predicate()
{
    const int pos = cur().pos;
    if (isKw("EXISTS")) {
        advance();
        expectLeftParen();
        auto n = std::make_unique<Node>(NK::Exists, pos);
        n->query = query();
        expectRightParen();
        return n;
    }
    if (isOp("(") && !startsQueryAt(m_p + 1)) {
        // A parenthesised condition, or a comparison whose left side starts with '('.
        const size_t save = m_p;
        // The condition is tried first. For (a = 1) it succeeds and is returned; for (a + 1) * 2 >
        // 5 it fails at the ")" because no comparison follows a + 1. The catch drops that error,
        // so if the second reading fails too, the caller sees the second error.
        try {
            advance();
            NodeP inner = condition();
            expectRightParen();
            // A comparison after the closing parenthesis means the group was a left operand, so
            // the parsed condition is dropped and the text read again.
            if (!startsComparison())
                return inner;
        } catch (const core::DatabaseError&) {
        }
        // Going back to the "(" lets expr read the same tokens again as a group or a tuple, as in
        // (a, b) IN (...). Nodes from the first attempt are freed by their unique_ptr.
        m_p = save;
    }
    NodeP left = expr();
    return comparisonRest(std::move(left));
}

// Looks ahead without consuming anything. It has to list the same starts as comparisonRest
// accepts, or predicate would choose the wrong reading of a parenthesis.
bool Parser::startsComparison() const
{
    static const char* ops[] = {"=", "<>", "!=", "^=", "~=", "<", ">", "<=", ">="};
    for (const char* op : ops)
        if (isOp(op))
            return true;
    return isKw("IN") || isKw("LIKE") || isKw("BETWEEN") || isKw("IS")
        || (isKw("NOT") && (isKwAt(m_p + 1, "IN") || isKwAt(m_p + 1, "LIKE") || isKwAt(m_p + 1, "BETWEEN")));
}

// Takes over the parsed left operand and reads one comparison; there is no chaining, so the caller
// has to deal with whatever follows. The left operand is always the first kid.
NodeP Parser::comparisonRest(NodeP left)
{
    const int pos = left->pos;
    static const char* ops[] = {"=", "<>", "!=", "^=", "~=", "<=", ">=", "<", ">"};
    for (const char* op : ops) {
        if (isOp(op)) {
            advance();
            // Checked before expr, which would report ANY and ALL as a missing expression and read
            // SOME as an ordinary name.
            if (isKw("ANY") || isKw("SOME") || isKw("ALL"))
                oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: %1 comparisons").arg(cur().up));
            auto n = std::make_unique<Node>(NK::Compare, pos);
            QString o = QString::fromLatin1(op);
            // The other spellings of "not equal" are stored as "<>", so users of the node have one
            // form to test: a ^= b gives a Compare with the text "<>".
            if (o == QLatin1String("!=") || o == QLatin1String("^=") || o == QLatin1String("~="))
                o = QStringLiteral("<>");
            n->text = o;
            n->kids.push_back(std::move(left));
            n->kids.push_back(expr());
            return n;
        }
    }
    bool negated = false;
    if (isKw("NOT")) {
        negated = true;
        advance();
    }
    if (acceptKw("IN")) {
        expectLeftParen();
        if (startsQueryAt(m_p)) {
            auto n = std::make_unique<Node>(NK::InQuery, pos);
            n->negated = negated;
            n->kids.push_back(std::move(left));
            n->query = query();
            expectRightParen();
            return n;
        }
        auto n = std::make_unique<Node>(NK::InList, pos);
        n->negated = negated;
        n->kids.push_back(std::move(left));
        do {
            // The first kid is the left operand, so size() is one more than the items read. At a
            // limit of 1000, as the message has it, 1000 items make the size 1001 and the next one
            // is refused before it is parsed.
            if (int(n->kids.size()) > kMaxListItems)
                oraRaise("ORA-01795", QStringLiteral("maximum number of expressions in a list is 1000"));
            n->kids.push_back(expr());
        } while (acceptOp(","));
        expectRightParen();
        return n;
    }
    // The bounds are read with expr, not condition, so the AND between them is not taken as a
    // logical one. The kids are the value, the lower bound and the upper bound.
    if (acceptKw("BETWEEN")) {
        auto n = std::make_unique<Node>(NK::Between, pos);
        n->negated = negated;
        n->kids.push_back(std::move(left));
        n->kids.push_back(expr());
        expectKw("AND");
        n->kids.push_back(expr());
        return n;
    }
    if (acceptKw("LIKE")) {
        auto n = std::make_unique<Node>(NK::Like, pos);
        n->negated = negated;
        n->kids.push_back(std::move(left));
        n->kids.push_back(expr());
        if (acceptKw("ESCAPE")) {
            // The flag tells that a third kid, the escape, follows the value and the pattern.
            n->hasEscape = true;
            n->kids.push_back(expr());
        }
        return n;
    }
    // A NOT was consumed but none of IN, BETWEEN or LIKE followed, as in a NOT = 1.
    if (negated)
        oraRaise(ora::invalidRelOp, QStringLiteral("invalid relational operator"));
    if (acceptKw("IS")) {
        auto n = std::make_unique<Node>(NK::IsNull, pos);
        n->negated = acceptKw("NOT");
        if (!acceptKw("NULL"))
            oraRaise(ora::missingKeyword, QStringLiteral("missing NULL keyword"));
        n->kids.push_back(std::move(left));
        return n;
    }
    // Besides reporting a bare expression, this error is what sends predicate back when a
    // parenthesis holds an expression instead of a condition.
    oraRaise(ora::invalidRelOp, QStringLiteral("invalid relational operator"));
}

// Reads +, - and || at one level, grouping from the left: a - b - c is (a - b) - c, and a || b + c
// adds c to the concatenation.
NodeP Parser::expr()
{
    Deeper guard(*this);
    NodeP left = multiplicative();
    int operators = 0;
    for (;;) {
        QString op;
        if (isOp("+") || isOp("-") || isOp("||"))
            op = cur().text;
        else
            break;
        // Each turn puts the tree so far under a new node or widens a Concat. The loop does not
        // recurse, so the one guard above does not grow with it and the count has to limit the
        // chain.
        if (++operators > kMaxOperators)
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: more than %1 operators in one expression").arg(kMaxOperators));
        advance();
        NodeP right = multiplicative();
        if (op == QLatin1String("||")) {
            // A chain of || shares one node, so a || b || c has three kids. A group on the left is
            // merged as well, as parentheses leave no mark; a group on the right stays a nested
            // node.
            if (left->kind == NK::Concat) {
                left->kids.push_back(std::move(right));
            } else {
                auto n = std::make_unique<Node>(NK::Concat, left->pos);
                n->kids.push_back(std::move(left));
                n->kids.push_back(std::move(right));
                left = std::move(n);
            }
        } else {
            auto n = std::make_unique<Node>(NK::Arith, left->pos);
            n->text = op;
            n->kids.push_back(std::move(left));
            n->kids.push_back(std::move(right));
            left = std::move(n);
        }
    }
    return left;
}

// Operands come from unary, so * and / bind tighter than the operators in expr. Grouping is from
// the left: 8 / 4 * 2 is (8 / 4) * 2, which is 4.
NodeP Parser::multiplicative()
{
    NodeP left = unary();
    int operators = 0;
    while (isOp("*") || isOp("/")) {
        if (++operators > kMaxOperators)
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: more than %1 operators in one expression").arg(kMaxOperators));
        auto n = std::make_unique<Node>(NK::Arith, left->pos);
        n->text = cur().text;
        advance();
        n->kids.push_back(std::move(left));
        n->kids.push_back(unary());
        left = std::move(n);
    }
    return left;
}

// A minus becomes a Neg node, so -5 is Neg over the number 5; a plus is dropped. It binds tighter
// than *, so -a * b is (-a) * b.
NodeP Parser::unary()
{
    Deeper guard(*this);
    if (isOp("-")) {
        auto n = std::make_unique<Node>(NK::Neg, cur().pos);
        advance();
        n->kids.push_back(unary());
        return n;
    }
    if (acceptOp("+"))
        return unary();
    return primary();
}

NodeP Parser::primary()
{
    const Tok& t = cur();
    const int pos = t.pos;
    switch (t.t) {
    case T::Number: {
        auto n = std::make_unique<Node>(NK::Number, pos);
        n->text = t.text;
        advance();
        return n;
    }
    case T::String: {
        auto n = std::make_unique<Node>(NK::String, pos);
        n->text = t.text;
        advance();
        return n;
    }
    case T::Param: {
        auto n = std::make_unique<Node>(NK::Param, pos);
        n->text = t.text;
        advance();
        return n;
    }
    case T::Op:
        // After "(" comes a subquery, a tuple if a comma follows the first expression, or a plain
        // group. A group returns its inner expression with no node of its own.
        if (t.text == QLatin1String("(")) {
            advance();
            if (startsQueryAt(m_p)) {
                auto n = std::make_unique<Node>(NK::Subquery, pos);
                n->query = query();
                expectRightParen();
                return n;
            }
            NodeP first = expr();
            if (isOp(",")) {
                auto n = std::make_unique<Node>(NK::Tuple, pos);
                n->kids.push_back(std::move(first));
                while (acceptOp(","))
                    n->kids.push_back(expr());
                expectRightParen();
                return n;
            }
            expectRightParen();
            return first;
        }
        // oraRaise is declared noreturn, so control does not run on into the next case.
        oraRaise(ora::missingExpression, QStringLiteral("missing expression"));
    case T::End:
        oraRaise(ora::missingExpression, QStringLiteral("missing expression"));
    case T::Ident:
        // NULL and CASE are in reserved(), so they have to be handled before the test below that
        // refuses such words.
        if (t.up == QLatin1String("NULL")) {
            advance();
            return std::make_unique<Node>(NK::Null, pos);
        }
        if (t.up == QLatin1String("CASE"))
            return caseExpr();
        // DATE is special only with a string after it; otherwise it goes on as an ordinary name.
        // The string is stored as written, without a check that it is a date.
        if (t.up == QLatin1String("DATE") && at(m_p + 1).t == T::String) {
            auto n = std::make_unique<Node>(NK::DateLiteral, pos);
            advance();
            n->text = cur().text;
            advance();
            return n;
        }
        if (t.up == QLatin1String("CAST") && isOpAt(m_p + 1, "("))
            return castExpr();
        if (t.up == QLatin1String("PRIOR") || t.up == QLatin1String("LEVEL") || t.up == QLatin1String("CONNECT_BY_ROOT"))
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: hierarchical queries"));
        if (t.up == QLatin1String("INTERVAL") && at(m_p + 1).t == T::String)
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: INTERVAL literals"));
        if (t.up == QLatin1String("EXTRACT") && isOpAt(m_p + 1, "("))
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: EXTRACT"));
        if (reserved().contains(t.up))
            oraRaise(ora::missingExpression, QStringLiteral("missing expression"));
        return nameOrCall();
    // A quoted name skips the keyword tests, so "LEVEL" in double quotes is a plain name.
    case T::QIdent:
        return nameOrCall();
    }
    oraRaise(ora::missingExpression, QStringLiteral("missing expression"));
}

NodeP Parser::nameOrCall()
{
    const int pos = cur().pos;
    IdentChain chain;
    chain.push_back(ident(cur()));
    advance();
    // A point is taken only when a name follows; otherwise it stays unread for the caller.
    while (isOp(".") && isNameToken(at(m_p + 1))) {
        advance();
        chain.push_back(ident(cur()));
        advance();
    }
    // Must come before the call branch, which would take the "(" as the start of arguments and
    // report a missing expression at the ")".
    if (isOp("(") && isOpAt(m_p + 1, "+") && isOpAt(m_p + 2, ")"))
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: the (+) outer-join operator; use ANSI joins"));
    if (!isOp("(")) {
        auto n = std::make_unique<Node>(NK::Name, pos);
        n->name = std::move(chain);
        return n;
    }
    auto n = std::make_unique<Node>(NK::Call, pos);
    n->name = std::move(chain);
    // Keeps f() apart from other forms, since a call without arguments has no kids.
    n->hasParens = true;
    advance();
    if (acceptOp("*")) {
        n->starArg = true;
    } else if (!isOp(")")) {
        // ALL is the default, so it is accepted and leaves no trace in the node.
        if (acceptKw("DISTINCT") || acceptKw("UNIQUE"))
            n->distinct = true;
        else
            acceptKw("ALL");
        do {
            if (isOp(")") || isOp(","))
                oraRaise(ora::missingExpression, QStringLiteral("missing expression"));
            n->kids.push_back(expr());
            if (isOp("=>"))
                oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: named arguments"));
        } while (acceptOp(","));
    }
    expectRightParen();
    if (isKw("OVER")) {
        advance();
        n->over = windowSpec();
    } else if (isKw("WITHIN") || isKw("KEEP")) {
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: %1 clauses").arg(cur().up));
    }
    return n;
}

// Both parts are optional, but PARTITION BY has to come before ORDER BY, and a frame is read only
// after an ORDER BY.
std::unique_ptr<WindowSpec> Parser::windowSpec()
{
    auto w = std::make_unique<WindowSpec>();
    expectLeftParen();
    if (isKw("PARTITION")) {
        advance();
        expectKw("BY");
        do {
            w->partition.push_back(expr());
        } while (acceptOp(","));
    }
    if (isKw("ORDER")) {
        advance();
        expectKw("BY");
        w->order = orderList();
        if (isKw("ROWS") || isKw("RANGE"))
            w->frame = frameClause();
    }
    expectRightParen();
    return w;
}

// Returns the bound as upper-case text with single blanks, not as a node. An offset has to be a
// number literal; a parameter or an expression is refused.
QString Parser::frameBound()
{
    if (acceptKw("UNBOUNDED")) {
        if (acceptKw("PRECEDING"))
            return QStringLiteral("UNBOUNDED PRECEDING");
        if (acceptKw("FOLLOWING"))
            return QStringLiteral("UNBOUNDED FOLLOWING");
        oraRaise(ora::missingKeyword, QStringLiteral("missing keyword"));
    }
    if (acceptKw("CURRENT")) {
        expectKw("ROW");
        return QStringLiteral("CURRENT ROW");
    }
    if (cur().t == T::Number) {
        const QString n = cur().text;
        advance();
        if (acceptKw("PRECEDING"))
            return n + QStringLiteral(" PRECEDING");
        if (acceptKw("FOLLOWING"))
            return n + QStringLiteral(" FOLLOWING");
        oraRaise(ora::missingKeyword, QStringLiteral("missing keyword"));
    }
    oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: window frame bound"));
}

// Rebuilds the frame in one fixed spelling: "rows between 1 preceding and current row" gives "ROWS
// BETWEEN 1 PRECEDING AND CURRENT ROW". A single bound is kept without BETWEEN.
QString Parser::frameClause()
{
    QString f = cur().up;
    advance();
    if (acceptKw("BETWEEN")) {
        f += QStringLiteral(" BETWEEN ") + frameBound();
        expectKw("AND");
        f += QStringLiteral(" AND ") + frameBound();
    } else {
        f += QLatin1Char(' ') + frameBound();
    }
    return f;
}

// The kids are the operand if hasOperand, then WHEN and THEN in pairs, then the ELSE value if
// hasElse. CASE x WHEN 1 THEN 'a' ELSE 'b' END gives x, 1, 'a', 'b', so the flags are needed to
// tell the kids apart.
NodeP Parser::caseExpr()
{
    auto n = std::make_unique<Node>(NK::Case, cur().pos);
    advance();
    if (!isKw("WHEN")) {
        n->hasOperand = true;
        n->kids.push_back(expr());
    }
    if (!isKw("WHEN"))
        oraRaise(ora::missingKeyword, QStringLiteral("missing keyword"));
    while (acceptKw("WHEN")) {
        // With an operand, WHEN holds a value to compare with it; without one, it holds a full
        // condition.
        n->kids.push_back(n->hasOperand ? expr() : condition());
        expectKw("THEN");
        n->kids.push_back(expr());
    }
    if (acceptKw("ELSE")) {
        n->hasElse = true;
        n->kids.push_back(expr());
    }
    expectKw("END");
    return n;
}

NodeP Parser::castExpr()
{
    auto n = std::make_unique<Node>(NK::Cast, cur().pos);
    advance();
    expectLeftParen();
    n->kids.push_back(expr());
    expectKw("AS");
    if (cur().t != T::Ident)
        oraRaise("ORA-00902", QStringLiteral("invalid datatype"));
    n->text = cur().up;
    advance();
    if (acceptOp("(")) {
        // A length or precision is skipped, not stored: for NUMBER(5,2) the text is NUMBER. The
        // test for End stops the loop when the ")" is absent, and expectRightParen then deals with
        // it.
        while (!isOp(")") && cur().t != T::End)
            advance();
        expectRightParen();
    }
    expectRightParen();
    return n;
}

} // namespace server::sql
