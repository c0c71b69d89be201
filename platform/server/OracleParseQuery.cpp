// Parser rules of statements: queries and their clauses, DML, PL/SQL blocks,
// SET ROLE; the token helpers they share.

#include "platform/server/OracleParser.h"

#include <QStringList>

namespace server::sql {

// Builds one Statement tree from the token list by recursive descent: the first keyword picks a
// rule, and the rules share the index m_p, moving it past what they accept. Queries nest through
// query(), term() and core(), with FROM sources built by tableRef(); blocks nest through block()
// and blockStatement(). Rules look ahead with isKwAt() and isOpAt() before they consume. A rule
// stops at the first token it cannot use and leaves it to its caller, in the end to statement(),
// to reject it. Errors leave by oraRaise, so no partial tree is returned.
StatementP Parser::statement()
{
    if (cur().t == T::End)
        oraRaise(ora::invalidStatement, QStringLiteral("invalid SQL statement"));
    StatementP st;
    // The parenthesis is tested but left unread, since term() has to see it to build the nested
    // query of (SELECT ...) UNION (SELECT ...).
    if (isKw("SELECT") || isKw("WITH") || (isOp("(") && startsQueryAt(m_p + 1))) {
        st = std::make_unique<Statement>();
        st->kind = Statement::Kind::Select;
        st->pos = cur().pos;
        st->query = query();
    } else if (isKw("INSERT")) {
        st = insertStatement();
    } else if (isKw("UPDATE")) {
        st = updateStatement();
    } else if (isKw("DELETE")) {
        st = deleteStatement();
    } else if (isKw("BEGIN")) {
        st = block();
        // The semicolon after END belongs to the block and may be missing here; other statements
        // reach the check below, where a trailing semicolon is an error. The early return keeps
        // errors after a block in the PL/SQL form with line and column.
        acceptOp(";");
        if (cur().t != T::End)
            plsError(cur(), QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(symbol(cur())));
        return st;
    } else if (isKw("DECLARE")) {
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: DECLARE sections in anonymous blocks"));
    } else if (isKw("SET")) {
        st = setRole();
    } else if (isKw("COMMIT") || isKw("ROLLBACK")) {
        // Every statement commits on its own here, as in the suite's shared autocommit mode.
        advance();
        acceptKw("WORK");
        st = std::make_unique<Statement>();
        st->kind = Statement::Kind::NoOp;
    } else if (isKw("CREATE") || isKw("DROP") || isKw("ALTER") || isKw("GRANT") || isKw("REVOKE")
               || isKw("TRUNCATE") || isKw("RENAME") || isKw("COMMENT") || isKw("AUDIT")) {
        oraRaise(ora::insufficientPrivileges, QStringLiteral("insufficient privileges"));
    } else if (isKw("MERGE") || isKw("SAVEPOINT") || isKw("LOCK") || isKw("EXPLAIN") || isKw("CALL")) {
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: %1").arg(cur().up));
    } else {
        oraRaise(ora::invalidStatement, QStringLiteral("invalid SQL statement"));
    }
    if (isOp(";"))
        oraRaise(ora::invalidCharacter, QStringLiteral("invalid character"));
    if (cur().t != T::End)
        oraRaise(ora::notProperlyEnded, QStringLiteral("SQL command not properly ended"));
    return st;
}

// Stays on the last token instead of running off the list, so cur() remains valid after any number
// of calls. The rules rely on that token being the End mark, which matches no keyword and no
// operator.
void Parser::advance()
{
    if (m_p + 1 < m_toks.size())
        ++m_p;
}

// Compares the folded form of an unquoted word, so w has to be given in upper case. A quoted name
// is a QIdent token and never matches. An index past the end is clamped by at().
bool Parser::isKwAt(size_t i, const char* w) const
{
    const Tok& t = at(i);
    return t.t == T::Ident && t.up == QLatin1String(w);
}

bool Parser::acceptKw(const char* w)
{
    if (!isKw(w))
        return false;
    advance();
    return true;
}

void Parser::expectKw(const char* w)
{
    if (!acceptKw(w))
        oraRaise(ora::missingKeyword, QStringLiteral("missing keyword"));
}

bool Parser::isOpAt(size_t i, const char* op) const
{
    const Tok& t = at(i);
    return t.t == T::Op && t.text == QLatin1String(op);
}

bool Parser::acceptOp(const char* op)
{
    if (!isOp(op))
        return false;
    advance();
    return true;
}

void Parser::expectRightParen()
{
    if (!acceptOp(")"))
        oraRaise(ora::missingRightParen, QStringLiteral("missing right parenthesis"));
}

void Parser::expectLeftParen()
{
    if (!acceptOp("("))
        oraRaise(ora::missingLeftParen, QStringLiteral("missing left parenthesis"));
}

// Skips a run of opening parentheses, so ((SELECT ... is recognised too, and consumes nothing. The
// rules here pass the index after a parenthesis to tell a subquery from a column list or a
// parenthesised join.
bool Parser::startsQueryAt(size_t i) const
{
    while (isOpAt(i, "("))
        ++i;
    return isKwAt(i, "SELECT") || isKwAt(i, "WITH");
}

// A quoted word is a name whatever it spells; an unquoted one must not be in reserved(). Optional
// aliases depend on this: tablePrimary() takes a name token after a table as its alias, so words
// that may follow there, such as WHERE, LEFT or ON, have to be reserved or they would be
// swallowed.
bool Parser::isNameToken(const Tok& t) const
{
    return t.t == T::QIdent || (t.t == T::Ident && !reserved().contains(t.up));
}

Ident Parser::expectName(const char* code, const QString& text)
{
    if (!isNameToken(cur()))
        oraRaise(code, text);
    Ident id = ident(cur());
    advance();
    return id;
}

QString Parser::symbol(const Tok& t) const
{
    switch (t.t) {
    case T::End: return QStringLiteral("end-of-file");
    case T::String: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
    case T::QIdent: return QLatin1Char('"') + t.text + QLatin1Char('"');
    default: return t.t == T::Ident ? t.up : t.text;
    }
}

void Parser::lineColumn(int pos, int& line, int& column) const
{
    line = 1;
    column = 1;
    for (int i = 0; i < pos && i < m_src.size(); ++i) {
        if (m_src[i] == QLatin1Char('\n')) {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

[[noreturn]] void Parser::plsError(const Tok& t, const QString& text) const
{
    int line, column;
    lineColumn(t.pos, line, column);
    oraRaise(ora::plsql, QStringLiteral("line %1, column %2:\n%3").arg(line).arg(column).arg(text));
}

// Oracle's default column name: the expression's text in upper case, blanks removed.
QString Parser::sourceText(size_t from, size_t to) const
{
    // Joining the tokens of the half-open range drops the blanks between them: nvl(a, 'x y')
    // becomes NVL(A,'x y'). String values keep their case and get their inner quotes doubled
    // again. The range must lie inside m_toks, which is indexed directly.
    QString s;
    for (size_t i = from; i < to; ++i) {
        const Tok& t = m_toks[i];
        switch (t.t) {
        case T::Ident: s += t.up; break;
        case T::QIdent: s += QLatin1Char('"') + t.text + QLatin1Char('"'); break;
        case T::String: s += QLatin1Char('\'') + QString(t.text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); break;
        case T::Param: s += t.text.toUpper(); break;
        default: s += t.text; break;
        }
    }
    return s;
}

std::unique_ptr<Query> Parser::query()
{
    // Counts this level until the call ends, also when an error unwinds it. WITH members, derived
    // tables and parenthesised terms all come through here and share the limit of kMaxDepth
    // levels.
    Deeper guard(*this);
    auto q = std::make_unique<Query>();
    if (acceptKw("WITH")) {
        do {
            Ident name = expectName(ora::missingExpression, QStringLiteral("missing expression"));
            expectKw("AS");
            expectLeftParen();
            auto sub = query();
            expectRightParen();
            q->with.emplace_back(name, std::move(sub));
        } while (acceptOp(","));
    }
    q->terms.push_back(term());
    // Terms and operators form a flat list in written order: ops[i] stands between terms[i] and
    // terms[i + 1], so there is one more term than operators. No operator gets precedence over
    // another here; grouping comes from parentheses, through term().
    for (;;) {
        QString op;
        if (acceptKw("UNION"))
            op = acceptKw("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION");
        else if (acceptKw("INTERSECT"))
            op = QStringLiteral("INTERSECT");
        else if (acceptKw("MINUS"))
            op = QStringLiteral("MINUS");
        else
            break;
        q->ops.push_back(op);
        q->terms.push_back(term());
    }
    // Read after all terms because it sorts the combined result; core() stops at ORDER and leaves
    // it. A parenthesised term can still have its own ORDER BY, since it is a full query.
    if (isKw("ORDER")) {
        advance();
        expectKw("BY");
        q->orderBy = orderList();
    }
    if (isKw("FOR"))
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: FOR UPDATE"));
    if (isKw("OFFSET") || isKw("FETCH"))
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: row limiting clause"));
    return q;
}

QueryTerm Parser::term()
{
    QueryTerm t;
    if (isOp("(")) {
        advance();
        t.nested = query();
        expectRightParen();
    } else if (isKw("SELECT")) {
        t.core = core();
    } else {
        oraRaise(ora::missingSelect, QStringLiteral("missing SELECT keyword"));
    }
    return t;
}

std::vector<OrderItem> Parser::orderList()
{
    std::vector<OrderItem> items;
    do {
        OrderItem item;
        item.expr = expr();
        if (acceptKw("DESC"))
            item.desc = true;
        else
            acceptKw("ASC");
        if (acceptKw("NULLS")) {
            if (acceptKw("FIRST"))
                item.nulls = 1;
            else if (acceptKw("LAST"))
                item.nulls = 2;
            else
                oraRaise(ora::missingKeyword, QStringLiteral("missing keyword"));
        }
        items.push_back(std::move(item));
    } while (acceptOp(","));
    return items;
}

std::unique_ptr<Core> Parser::core()
{
    auto c = std::make_unique<Core>();
    c->pos = cur().pos;
    expectKw("SELECT");
    if (acceptKw("DISTINCT") || acceptKw("UNIQUE"))
        c->distinct = true;
    else
        acceptKw("ALL");
    do {
        c->items.push_back(selectItem());
    } while (acceptOp(","));
    // A SELECT without FROM is refused, so constants need a source such as DUAL. Leftovers of the
    // select list also end up here: in SELECT A B C FROM T, B is taken as the alias and C fails
    // this check.
    if (!acceptKw("FROM"))
        oraRaise(ora::fromNotFound, QStringLiteral("FROM keyword not found where expected"));
    do {
        c->from.push_back(tableRef());
    } while (acceptOp(","));
    // Accepts the clauses in any order but each one once: a filled field disables its branch, so a
    // second WHERE breaks the loop and is left for the caller to reject.
    for (;;) {
        if (!c->where && acceptKw("WHERE")) {
            c->where = condition();
        } else if (c->groupBy.empty() && isKw("GROUP")) {
            advance();
            expectKw("BY");
            do {
                c->groupBy.push_back(expr());
            } while (acceptOp(","));
        } else if (!c->having && acceptKw("HAVING")) {
            c->having = condition();
        } else if (isKw("CONNECT") || isKw("START")) {
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: hierarchical queries"));
        } else {
            break;
        }
    }
    return c;
}

SelectItem Parser::selectItem()
{
    SelectItem item;
    if (acceptOp("*")) {
        item.star = true;
        return item;
    }
    // T.* and S.T.*
    {
        // Looks ahead with a local index and moves m_p when a star is really found. For S.T.* the
        // chain collects S and T and i lands on the star; for T.COL the loop ends at COL, m_p is
        // unchanged and expr() reads the name from its start.
        size_t i = m_p;
        IdentChain chain;
        while (isNameToken(at(i)) && isOpAt(i + 1, ".")) {
            chain.push_back(ident(at(i)));
            i += 2;
            if (isOpAt(i, "*")) {
                m_p = i + 1;
                item.star = true;
                item.starQualifier = chain;
                return item;
            }
        }
    }
    const size_t start = m_p;
    item.expr = expr();
    // Has to run before the alias is read, as m_p still marks the end of the expression. A plain
    // column is called by its last part, so T.Price gives PRICE; other expressions take their
    // text, so a + 1 gives A+1. A source already set is kept.
    if (item.expr->source.isEmpty())
        item.expr->source = item.expr->kind == NK::Name ? item.expr->name.back().name() : sourceText(start, m_p);
    if (acceptKw("AS")) {
        item.alias = expectName(ora::fromNotFound, QStringLiteral("FROM keyword not found where expected"));
        item.hasAlias = true;
    } else if (isNameToken(cur())) {
        item.alias = ident(cur());
        item.hasAlias = true;
        advance();
    }
    return item;
}

// Builds joins left-deep: A JOIN B ON x LEFT JOIN C ON y becomes a LEFT JOIN whose left side is
// the join of A and B. Each round wraps the tree so far and reads one more primary for the right
// side.
TableRefP Parser::tableRef()
{
    TableRefP left = tablePrimary();
    for (;;) {
        QString type;
        if (isKw("JOIN")) {
            type = QStringLiteral("JOIN");
            advance();
        } else if (isKw("INNER") && isKwAt(m_p + 1, "JOIN")) {
            type = QStringLiteral("JOIN");
            m_p += 2;
        } else if (isKw("LEFT") || isKw("RIGHT") || isKw("FULL")) {
            type = cur().up + QStringLiteral(" JOIN");
            advance();
            acceptKw("OUTER");
            expectKw("JOIN");
        } else if (isKw("CROSS")) {
            advance();
            expectKw("JOIN");
            type = QStringLiteral("CROSS JOIN");
        } else if (isKw("NATURAL")) {
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: NATURAL JOIN"));
        } else {
            break;
        }
        auto join = std::make_unique<TableRef>();
        join->kind = TableRef::Kind::Join;
        // Copied before left is moved into the join, because left is null afterwards.
        join->pos = left->pos;
        join->joinType = type;
        join->left = std::move(left);
        join->right = tablePrimary();
        if (type != QLatin1String("CROSS JOIN")) {
            if (acceptKw("ON")) {
                join->on = condition();
            } else if (acceptKw("USING")) {
                expectLeftParen();
                do {
                    join->usingCols.push_back(expectName(ora::invalidIdentifier, QStringLiteral("invalid identifier")));
                } while (acceptOp(","));
                expectRightParen();
            } else {
                oraRaise(ora::missingKeyword, QStringLiteral("missing keyword"));
            }
        }
        left = std::move(join);
    }
    return left;
}

TableRefP Parser::tablePrimary()
{
    auto ref = std::make_unique<TableRef>();
    ref->pos = cur().pos;
    if (isOp("(")) {
        if (!startsQueryAt(m_p + 1))
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: parenthesised joins"));
        advance();
        ref->kind = TableRef::Kind::Derived;
        ref->sub = query();
        expectRightParen();
    } else if (isKw("TABLE") || isKw("LATERAL")) {
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: %1 expressions in FROM").arg(cur().up));
    } else {
        ref->kind = TableRef::Kind::Table;
        ref->name.push_back(expectName(ora::noTable, QStringLiteral("table or view does not exist")));
        while (acceptOp("."))
            ref->name.push_back(expectName(ora::noTable, QStringLiteral("table or view does not exist")));
    }
    // Oracle allows AS before a column alias but not before a table alias: FROM T X is right, FROM
    // T AS X is an error. targetTable() keeps the same rule.
    if (isKw("AS"))
        oraRaise(ora::notProperlyEnded, QStringLiteral("SQL command not properly ended"));
    if (isNameToken(cur())) {
        ref->alias = ident(cur());
        ref->hasAlias = true;
        advance();
    }
    return ref;
}

// Reads the target that INSERT, UPDATE and DELETE share. Words that may follow it directly, such
// as SET, VALUES or WHERE, have to be reserved, or they would be read as the alias.
void Parser::targetTable(Statement& st)
{
    st.table.push_back(expectName(ora::noTable, QStringLiteral("table or view does not exist")));
    while (acceptOp("."))
        st.table.push_back(expectName(ora::noTable, QStringLiteral("table or view does not exist")));
    if (isKw("AS"))
        oraRaise(ora::notProperlyEnded, QStringLiteral("SQL command not properly ended"));
    if (isNameToken(cur())) {
        st.alias = ident(cur());
        st.hasAlias = true;
        advance();
    }
}

StatementP Parser::insertStatement()
{
    auto st = std::make_unique<Statement>();
    st->kind = Statement::Kind::Insert;
    st->pos = cur().pos;
    advance();
    if (isKw("ALL") || isKw("FIRST"))
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: multi-table INSERT"));
    expectKw("INTO");
    targetTable(*st);
    // A parenthesis after the table opens either the column list or a query, as in INSERT INTO T
    // (SELECT ...). The lookahead decides before anything is consumed.
    if (isOp("(") && !startsQueryAt(m_p + 1)) {
        advance();
        do {
            st->columns.push_back(expectName(ora::invalidIdentifier, QStringLiteral("invalid identifier")));
            // Each further part overwrites the one before, so T.A is stored as A.
            while (acceptOp("."))
                st->columns.back() = expectName(ora::invalidIdentifier, QStringLiteral("invalid identifier"));
        } while (acceptOp(","));
        expectRightParen();
    }
    // The number of values is not compared with the number of columns here; without a column list,
    // columns stays empty.
    if (acceptKw("VALUES")) {
        expectLeftParen();
        do {
            st->values.push_back(expr());
        } while (acceptOp(","));
        expectRightParen();
    } else if (isKw("SELECT") || isKw("WITH") || isOp("(")) {
        st->query = query();
    } else {
        oraRaise("ORA-00926", QStringLiteral("missing VALUES keyword"));
    }
    if (isKw("RETURNING"))
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: RETURNING"));
    return st;
}

StatementP Parser::updateStatement()
{
    auto st = std::make_unique<Statement>();
    st->kind = Statement::Kind::Update;
    st->pos = cur().pos;
    advance();
    targetTable(*st);
    expectKw("SET");
    // Pairs are stored in written order, with qualifiers dropped as in INSERT. A column named
    // twice yields two entries.
    do {
        if (isOp("("))
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: multi-column SET"));
        Ident col = expectName(ora::invalidIdentifier, QStringLiteral("invalid identifier"));
        while (acceptOp("."))
            col = expectName(ora::invalidIdentifier, QStringLiteral("invalid identifier"));
        if (!acceptOp("="))
            oraRaise("ORA-00927", QStringLiteral("missing equal sign"));
        st->sets.emplace_back(col, expr());
    } while (acceptOp(","));
    if (acceptKw("WHERE"))
        st->where = condition();
    if (isKw("RETURNING"))
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: RETURNING"));
    return st;
}

StatementP Parser::deleteStatement()
{
    auto st = std::make_unique<Statement>();
    st->kind = Statement::Kind::Delete;
    st->pos = cur().pos;
    advance();
    acceptKw("FROM");
    targetTable(*st);
    if (acceptKw("WHERE"))
        st->where = condition();
    if (isKw("RETURNING"))
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: RETURNING"));
    return st;
}

// Expects BEGIN as the current token and consumes through END, but not the semicolon after it:
// blockStatement() requires one behind a nested block, statement() accepts one behind the outer
// block.
StatementP Parser::block()
{
    auto st = std::make_unique<Statement>();
    st->kind = Statement::Kind::Block;
    st->pos = cur().pos;
    advance(); // BEGIN
    while (!isKw("END")) {
        if (cur().t == T::End)
            plsError(cur(), QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\""));
        st->body.push_back(blockStatement());
    }
    if (st->body.empty())
        plsError(cur(), QStringLiteral("PLS-00103: Encountered the symbol \"END\""));
    advance(); // END
    return st;
}

// Parses one statement of a block with its closing semicolon. The DML rules are the same as at top
// level, so their errors are caught here and given the position where this statement starts; start
// is copied because m_p moves on.
StatementP Parser::blockStatement()
{
    const Tok start = cur();
    StatementP st;
    try {
        if (isKw("NULL")) {
            advance();
            st = std::make_unique<Statement>();
            st->kind = Statement::Kind::NoOp;
        } else if (isKw("BEGIN")) {
            st = block();
        } else if (isKw("INSERT")) {
            st = insertStatement();
        } else if (isKw("UPDATE")) {
            st = updateStatement();
        } else if (isKw("DELETE")) {
            st = deleteStatement();
        } else if (isKw("COMMIT") || isKw("ROLLBACK")) {
            advance();
            acceptKw("WORK");
            st = std::make_unique<Statement>();
            st->kind = Statement::Kind::NoOp;
        } else if (isKw("SELECT")) {
            plsError(start, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"));
        } else if (isNameToken(cur())) {
            st = std::make_unique<Statement>();
            st->kind = Statement::Kind::Call;
            st->pos = start.pos;
            st->call = nameOrCall();
            // nameOrCall() also reads a window clause, which a procedure call cannot have.
            if (st->call->over)
                plsError(start, QStringLiteral("PLS-00103: Encountered the symbol \"OVER\""));
        } else {
            plsError(start, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(symbol(start)));
        }
    } catch (const core::DatabaseError& e) {
        // Errors that already have the PL/SQL code, such as those from a nested block, pass
        // unchanged; wrapping them again would put a second, less exact position in front.
        if (e.code() == QLatin1String(ora::plsql))
            throw;
        // Inside a block the server reports SQL errors as compilation errors of the block.
        int line, column;
        lineColumn(start.pos, line, column);
        oraRaise(ora::plsql, QStringLiteral("line %1, column %2:\nPL/SQL: %3").arg(line).arg(column).arg(e.message()));
    }
    if (!acceptOp(";"))
        plsError(cur(), QStringLiteral("PLS-00103: Encountered the symbol \"%1\" when expecting \";\"").arg(symbol(cur())));
    return st;
}

StatementP Parser::setRole()
{
    // Nothing of this statement is ever quoted in an error: it carries a password.
    advance(); // SET
    if (!acceptKw("ROLE"))
        oraRaise("ORA-00922", QStringLiteral("missing or invalid option"));
    auto st = std::make_unique<Statement>();
    st->kind = Statement::Kind::SetRole;
    if (acceptKw("NONE"))
        return st;
    if (isKw("ALL"))
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: SET ROLE ALL"));
    // Tested by token kind and not with isNameToken(), so a reserved word is accepted as a role
    // name, and likewise as a password below.
    if (cur().t != T::Ident && cur().t != T::QIdent)
        oraRaise("ORA-01919", QStringLiteral("role does not exist"));
    st->role = ident(cur()).name();
    advance();
    if (isOp(","))
        oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: several roles in one SET ROLE"));
    if (acceptKw("IDENTIFIED")) {
        expectKw("BY");
        if (cur().t != T::Ident && cur().t != T::QIdent)
            oraRaise("ORA-00988", QStringLiteral("missing or invalid password(s)"));
        // Kept as written, while the role name above goes through name() and folds to upper case
        // unless quoted.
        st->password = cur().text;
        advance();
    }
    return st;
}

} // namespace server::sql
