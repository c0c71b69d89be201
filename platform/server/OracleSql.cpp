#include "platform/server/OracleSql.h"

#include "platform/server/OraError.h"

#include <QSet>
#include <QStringList>

namespace server::sql {

QString chainName(const IdentChain& chain)
{
    QStringList parts;
    for (const Ident& i : chain)
        parts << i.name();
    return parts.join(QLatin1Char('.'));
}

namespace {

enum class T { End, Ident, QIdent, String, Number, Param, Op };

struct Tok {
    T t = T::End;
    QString text; // identifier, string contents, number, parameter name with its colon, operator
    QString up;   // upper-case text of an unquoted identifier
    int pos = 0;
};

// The server's limits: names of at most 128 bytes, literals of at most 4,000.
constexpr int kMaxNameBytes = 128;
constexpr int kMaxLiteralBytes = 4000;
constexpr int kMaxListItems = 1000;

void checkName(const QString& name)
{
    if (name.size() > kMaxNameBytes / 3 && name.toUtf8().size() > kMaxNameBytes)
        oraRaise("ORA-00972", QStringLiteral("identifier is too long"));
}

bool identChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

std::vector<Tok> lex(const QString& s)
{
    std::vector<Tok> out;
    const int n = int(s.size());
    int i = 0;
    auto push = [&](T t, QString text, int pos) {
        Tok tok;
        tok.t = t;
        tok.text = std::move(text);
        tok.pos = pos;
        if (t == T::Ident)
            tok.up = tok.text.toUpper();
        out.push_back(std::move(tok));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                oraRaise("ORA-01742", QStringLiteral("comment not properly terminated"));
            i = end + 2;
            continue;
        }
        const int start = i;
        if (c.isLetter()) {
            // N'...' is a national string; q'[...]' alternative quoting is not offered.
            if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                const QChar u = c.toUpper();
                if (u == QLatin1Char('N')) {
                    ++i;
                    goto string_literal;
                }
                if (u == QLatin1Char('Q'))
                    oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: alternative quoting (q'...')"));
            }
            while (i < n && identChar(s[i]))
                ++i;
            push(T::Ident, s.mid(start, i - start), start);
            checkName(out.back().text);
            continue;
        }
        if (c == QLatin1Char('"')) {
            const int end = s.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                oraRaise("ORA-01740", QStringLiteral("missing double quote in identifier"));
            if (end == i + 1)
                oraRaise("ORA-01741", QStringLiteral("illegal zero-length identifier"));
            push(T::QIdent, s.mid(i + 1, end - i - 1), start);
            checkName(out.back().text);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('\'')) {
        string_literal:
            QString value;
            ++i;
            for (;;) {
                if (i >= n)
                    oraRaise("ORA-01756", QStringLiteral("quoted string not properly terminated"));
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            if (value.size() > kMaxLiteralBytes / 3 && value.toUtf8().size() > kMaxLiteralBytes)
                oraRaise("ORA-01704", QStringLiteral("string literal too long"));
            push(T::String, value, start);
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && s[i].isDigit())
                ++i;
            if (i < n && s[i] == QLatin1Char('.') && !(i + 1 < n && s[i + 1] == QLatin1Char('.'))) {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(T::Number, s.mid(start, i - start), start);
            continue;
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && s[i + 1] == QLatin1Char('=')) {
                push(T::Op, QStringLiteral(":="), start);
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && identChar(s[j]))
                ++j;
            if (j == i + 1)
                oraRaise(ora::invalidCharacter, QStringLiteral("invalid character"));
            push(T::Param, s.mid(i, j - i), start);
            checkName(s.mid(i + 1, j - i - 1));
            i = j;
            continue;
        }
        static const char* twoChar[] = {"||", "<>", "!=", "^=", "~=", "<=", ">=", "=>"};
        bool matched = false;
        for (const char* op : twoChar) {
            if (i + 1 < n && s[i] == QLatin1Char(op[0]) && s[i + 1] == QLatin1Char(op[1])) {
                push(T::Op, QString::fromLatin1(op), start);
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (QStringLiteral("(),.;+-*/=<>").contains(c)) {
            push(T::Op, QString(c), start);
            ++i;
            continue;
        }
        oraRaise(ora::invalidCharacter, QStringLiteral("invalid character"));
    }
    Tok end;
    end.t = T::End;
    end.pos = n;
    out.push_back(end);
    return out;
}

// Words that never name a column, a table or an alias.
const QSet<QString>& reserved()
{
    static const QSet<QString> words = {
        QStringLiteral("ACCESS"), QStringLiteral("ADD"), QStringLiteral("ALL"), QStringLiteral("ALTER"),
        QStringLiteral("AND"), QStringLiteral("ANY"), QStringLiteral("AS"), QStringLiteral("ASC"),
        QStringLiteral("AUDIT"), QStringLiteral("BETWEEN"), QStringLiteral("BY"), QStringLiteral("CHECK"),
        QStringLiteral("CLUSTER"), QStringLiteral("COLUMN"), QStringLiteral("COMMENT"), QStringLiteral("COMPRESS"),
        QStringLiteral("CONNECT"), QStringLiteral("CREATE"), QStringLiteral("CURRENT"), QStringLiteral("DEFAULT"),
        QStringLiteral("DELETE"), QStringLiteral("DESC"), QStringLiteral("DISTINCT"), QStringLiteral("DROP"),
        QStringLiteral("ELSE"), QStringLiteral("EXCLUSIVE"), QStringLiteral("EXISTS"), QStringLiteral("FILE"),
        QStringLiteral("FOR"), QStringLiteral("FROM"), QStringLiteral("GRANT"), QStringLiteral("GROUP"),
        QStringLiteral("HAVING"), QStringLiteral("IDENTIFIED"), QStringLiteral("IMMEDIATE"), QStringLiteral("IN"),
        QStringLiteral("INCREMENT"), QStringLiteral("INDEX"), QStringLiteral("INITIAL"), QStringLiteral("INSERT"),
        QStringLiteral("INTERSECT"), QStringLiteral("INTO"), QStringLiteral("IS"), QStringLiteral("LEVEL"),
        QStringLiteral("LIKE"), QStringLiteral("LOCK"), QStringLiteral("MINUS"), QStringLiteral("MODE"),
        QStringLiteral("MODIFY"), QStringLiteral("NOAUDIT"), QStringLiteral("NOCOMPRESS"), QStringLiteral("NOT"),
        QStringLiteral("NOWAIT"), QStringLiteral("NULL"), QStringLiteral("OF"), QStringLiteral("OFFLINE"),
        QStringLiteral("ON"), QStringLiteral("ONLINE"), QStringLiteral("OPTION"), QStringLiteral("OR"),
        QStringLiteral("ORDER"), QStringLiteral("PCTFREE"), QStringLiteral("PRIOR"), QStringLiteral("PUBLIC"),
        QStringLiteral("RENAME"), QStringLiteral("RESOURCE"), QStringLiteral("REVOKE"), QStringLiteral("ROW"),
        QStringLiteral("ROWS"), QStringLiteral("SELECT"), QStringLiteral("SESSION"), QStringLiteral("SET"),
        QStringLiteral("SHARE"), QStringLiteral("SIZE"), QStringLiteral("START"), QStringLiteral("SUCCESSFUL"),
        QStringLiteral("SYNONYM"), QStringLiteral("TABLE"), QStringLiteral("THEN"), QStringLiteral("TO"),
        QStringLiteral("TRIGGER"), QStringLiteral("UNION"), QStringLiteral("UNIQUE"), QStringLiteral("UPDATE"),
        QStringLiteral("VALIDATE"), QStringLiteral("VALUES"), QStringLiteral("VIEW"), QStringLiteral("WHENEVER"),
        QStringLiteral("WHERE"), QStringLiteral("WITH"),
        // not reserved by the server, but they end an expression or a table reference here
        QStringLiteral("JOIN"), QStringLiteral("INNER"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
        QStringLiteral("FULL"), QStringLiteral("OUTER"), QStringLiteral("CROSS"), QStringLiteral("NATURAL"),
        QStringLiteral("USING"), QStringLiteral("WHEN"), QStringLiteral("END"), QStringLiteral("CASE"),
        QStringLiteral("NULLS"), QStringLiteral("OVER"), QStringLiteral("ESCAPE"), QStringLiteral("FETCH"),
        QStringLiteral("OFFSET"), QStringLiteral("RETURNING"), QStringLiteral("PARTITION"),
    };
    return words;
}

// Bounds the nesting of the text, so a hostile statement cannot exhaust the stack.
constexpr int kMaxDepth = 250;
constexpr int kMaxOperators = 400;

class Parser {
public:
    explicit Parser(const QString& text) : m_src(text), m_toks(lex(text)) {}

    StatementP statement()
    {
        if (cur().t == T::End)
            oraRaise(ora::invalidStatement, QStringLiteral("invalid SQL statement"));
        StatementP st;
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
    void advance()
    {
        if (m_p + 1 < m_toks.size())
            ++m_p;
    }
    bool isKwAt(size_t i, const char* w) const
    {
        const Tok& t = at(i);
        return t.t == T::Ident && t.up == QLatin1String(w);
    }
    bool isKw(const char* w) const { return isKwAt(m_p, w); }
    bool acceptKw(const char* w)
    {
        if (!isKw(w))
            return false;
        advance();
        return true;
    }
    void expectKw(const char* w)
    {
        if (!acceptKw(w))
            oraRaise(ora::missingKeyword, QStringLiteral("missing keyword"));
    }
    bool isOpAt(size_t i, const char* op) const
    {
        const Tok& t = at(i);
        return t.t == T::Op && t.text == QLatin1String(op);
    }
    bool isOp(const char* op) const { return isOpAt(m_p, op); }
    bool acceptOp(const char* op)
    {
        if (!isOp(op))
            return false;
        advance();
        return true;
    }
    void expectRightParen()
    {
        if (!acceptOp(")"))
            oraRaise(ora::missingRightParen, QStringLiteral("missing right parenthesis"));
    }
    void expectLeftParen()
    {
        if (!acceptOp("("))
            oraRaise(ora::missingLeftParen, QStringLiteral("missing left parenthesis"));
    }
    bool startsQueryAt(size_t i) const
    {
        while (isOpAt(i, "("))
            ++i;
        return isKwAt(i, "SELECT") || isKwAt(i, "WITH");
    }
    bool isNameToken(const Tok& t) const
    {
        return t.t == T::QIdent || (t.t == T::Ident && !reserved().contains(t.up));
    }
    Ident ident(const Tok& t) const { return Ident{t.text, t.t == T::QIdent}; }
    Ident expectName(const char* code, const QString& text)
    {
        if (!isNameToken(cur()))
            oraRaise(code, text);
        Ident id = ident(cur());
        advance();
        return id;
    }

    QString symbol(const Tok& t) const
    {
        switch (t.t) {
        case T::End: return QStringLiteral("end-of-file");
        case T::String: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
        case T::QIdent: return QLatin1Char('"') + t.text + QLatin1Char('"');
        default: return t.t == T::Ident ? t.up : t.text;
        }
    }
    void lineColumn(int pos, int& line, int& column) const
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
    [[noreturn]] void plsError(const Tok& t, const QString& text) const
    {
        int line, column;
        lineColumn(t.pos, line, column);
        oraRaise(ora::plsql, QStringLiteral("line %1, column %2:\n%3").arg(line).arg(column).arg(text));
    }

    // Oracle's default column name: the expression's text in upper case, blanks removed.
    QString sourceText(size_t from, size_t to) const
    {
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

    // ---- queries ----

    std::unique_ptr<Query> query()
    {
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

    QueryTerm term()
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

    std::vector<OrderItem> orderList()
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

    std::unique_ptr<Core> core()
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
        if (!acceptKw("FROM"))
            oraRaise(ora::fromNotFound, QStringLiteral("FROM keyword not found where expected"));
        do {
            c->from.push_back(tableRef());
        } while (acceptOp(","));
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

    SelectItem selectItem()
    {
        SelectItem item;
        if (acceptOp("*")) {
            item.star = true;
            return item;
        }
        // T.* and S.T.*
        {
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

    TableRefP tableRef()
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

    TableRefP tablePrimary()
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
        if (isKw("AS"))
            oraRaise(ora::notProperlyEnded, QStringLiteral("SQL command not properly ended"));
        if (isNameToken(cur())) {
            ref->alias = ident(cur());
            ref->hasAlias = true;
            advance();
        }
        return ref;
    }

    // ---- conditions ----

    NodeP condition()
    {
        Deeper guard(*this);
        return orCondition();
    }

    NodeP orCondition()
    {
        NodeP left = andCondition();
        if (!isKw("OR"))
            return left;
        auto n = std::make_unique<Node>(NK::Or, left->pos);
        n->kids.push_back(std::move(left));
        while (acceptKw("OR"))
            n->kids.push_back(andCondition());
        return n;
    }

    NodeP andCondition()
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

    NodeP notCondition()
    {
        Deeper guard(*this);
        if (isKw("NOT") && !isKwAt(m_p + 1, "IN") && !isKwAt(m_p + 1, "LIKE") && !isKwAt(m_p + 1, "BETWEEN")) {
            auto n = std::make_unique<Node>(NK::Not, cur().pos);
            advance();
            n->kids.push_back(notCondition());
            return n;
        }
        return predicate();
    }

    NodeP predicate()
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
            try {
                advance();
                NodeP inner = condition();
                expectRightParen();
                if (!startsComparison())
                    return inner;
            } catch (const core::DatabaseError&) {
            }
            m_p = save;
        }
        NodeP left = expr();
        return comparisonRest(std::move(left));
    }

    bool startsComparison() const
    {
        static const char* ops[] = {"=", "<>", "!=", "^=", "~=", "<", ">", "<=", ">="};
        for (const char* op : ops)
            if (isOp(op))
                return true;
        return isKw("IN") || isKw("LIKE") || isKw("BETWEEN") || isKw("IS")
            || (isKw("NOT") && (isKwAt(m_p + 1, "IN") || isKwAt(m_p + 1, "LIKE") || isKwAt(m_p + 1, "BETWEEN")));
    }

    NodeP comparisonRest(NodeP left)
    {
        const int pos = left->pos;
        static const char* ops[] = {"=", "<>", "!=", "^=", "~=", "<=", ">=", "<", ">"};
        for (const char* op : ops) {
            if (isOp(op)) {
                advance();
                if (isKw("ANY") || isKw("SOME") || isKw("ALL"))
                    oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: %1 comparisons").arg(cur().up));
                auto n = std::make_unique<Node>(NK::Compare, pos);
                QString o = QString::fromLatin1(op);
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
                if (int(n->kids.size()) > kMaxListItems)
                    oraRaise("ORA-01795", QStringLiteral("maximum number of expressions in a list is 1000"));
                n->kids.push_back(expr());
            } while (acceptOp(","));
            expectRightParen();
            return n;
        }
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
                n->hasEscape = true;
                n->kids.push_back(expr());
            }
            return n;
        }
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
        oraRaise(ora::invalidRelOp, QStringLiteral("invalid relational operator"));
    }

    // ---- expressions ----

    NodeP expr()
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
            if (++operators > kMaxOperators)
                oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: more than %1 operators in one expression").arg(kMaxOperators));
            advance();
            NodeP right = multiplicative();
            if (op == QLatin1String("||")) {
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

    NodeP multiplicative()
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

    NodeP unary()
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

    NodeP primary()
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
            oraRaise(ora::missingExpression, QStringLiteral("missing expression"));
        case T::End:
            oraRaise(ora::missingExpression, QStringLiteral("missing expression"));
        case T::Ident:
            if (t.up == QLatin1String("NULL")) {
                advance();
                return std::make_unique<Node>(NK::Null, pos);
            }
            if (t.up == QLatin1String("CASE"))
                return caseExpr();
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
        case T::QIdent:
            return nameOrCall();
        }
        oraRaise(ora::missingExpression, QStringLiteral("missing expression"));
    }

    NodeP nameOrCall()
    {
        const int pos = cur().pos;
        IdentChain chain;
        chain.push_back(ident(cur()));
        advance();
        while (isOp(".") && isNameToken(at(m_p + 1))) {
            advance();
            chain.push_back(ident(cur()));
            advance();
        }
        if (isOp("(") && isOpAt(m_p + 1, "+") && isOpAt(m_p + 2, ")"))
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: the (+) outer-join operator; use ANSI joins"));
        if (!isOp("(")) {
            auto n = std::make_unique<Node>(NK::Name, pos);
            n->name = std::move(chain);
            return n;
        }
        auto n = std::make_unique<Node>(NK::Call, pos);
        n->name = std::move(chain);
        n->hasParens = true;
        advance();
        if (acceptOp("*")) {
            n->starArg = true;
        } else if (!isOp(")")) {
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

    std::unique_ptr<WindowSpec> windowSpec()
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

    QString frameBound()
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

    QString frameClause()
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

    NodeP caseExpr()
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

    NodeP castExpr()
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
            while (!isOp(")") && cur().t != T::End)
                advance();
            expectRightParen();
        }
        expectRightParen();
        return n;
    }

    // ---- DML ----

    void targetTable(Statement& st)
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

    StatementP insertStatement()
    {
        auto st = std::make_unique<Statement>();
        st->kind = Statement::Kind::Insert;
        st->pos = cur().pos;
        advance();
        if (isKw("ALL") || isKw("FIRST"))
            oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: multi-table INSERT"));
        expectKw("INTO");
        targetTable(*st);
        if (isOp("(") && !startsQueryAt(m_p + 1)) {
            advance();
            do {
                st->columns.push_back(expectName(ora::invalidIdentifier, QStringLiteral("invalid identifier")));
                while (acceptOp("."))
                    st->columns.back() = expectName(ora::invalidIdentifier, QStringLiteral("invalid identifier"));
            } while (acceptOp(","));
            expectRightParen();
        }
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

    StatementP updateStatement()
    {
        auto st = std::make_unique<Statement>();
        st->kind = Statement::Kind::Update;
        st->pos = cur().pos;
        advance();
        targetTable(*st);
        expectKw("SET");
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

    StatementP deleteStatement()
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

    // ---- PL/SQL ----

    StatementP block()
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

    StatementP blockStatement()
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
                if (st->call->over)
                    plsError(start, QStringLiteral("PLS-00103: Encountered the symbol \"OVER\""));
            } else {
                plsError(start, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(symbol(start)));
            }
        } catch (const core::DatabaseError& e) {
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

    StatementP setRole()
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
            st->password = cur().text;
            advance();
        }
        return st;
    }
};

} // namespace

StatementP parse(const QString& text)
{
    Parser p(text);
    return p.statement();
}

} // namespace server::sql
