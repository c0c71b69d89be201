// The dialect adapter's entry and the helpers its stages share. The stages
// are described in DialectTranslator.h and in this folder's README.

#include "platform/server/Dialect.h"

#include "platform/server/DialectTranslator.h"
#include "platform/server/OraError.h"
#include "platform/server/OracleSql.h"

#include <QRegularExpression>

namespace server {

// Reads declared column types into kinds and sizes, supplies the quoting, tree-walking and error
// helpers the translation stages call, and runs the translation itself. translate() parses first
// and only then picks the backend and lets a Translator write the text, so a syntax error is the
// same for both engines. kindOfDeclaredType() looks for parts of type names and the first matching
// group wins: "character varying(60)" is text through CHAR.
ValueKind kindOfDeclaredType(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIMESTAMP")))
        return ValueKind::Date;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return ValueKind::Text;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("RAW")))
        return ValueKind::Blob;
    if (t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("INT")) || t.contains(QLatin1String("DEC"))
        || t.contains(QLatin1String("FLOAT")) || t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("DOUBLE")))
        return ValueKind::Number;
    return ValueKind::Unknown;
}

CatalogColumn declaredColumn(const QString& name, const QString& declared, ValueKind kind)
{
    CatalogColumn c;
    c.name = name;
    c.kind = kind;
    static const QRegularExpression sizes(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\)"));
    const QRegularExpressionMatch m = sizes.match(declared);
    // Without a size in parentheses the zeros stay, which mean any length or precision.
    if (!m.hasMatch())
        return c;
    if (kind == ValueKind::Text && !declared.contains(QLatin1String("CLOB"), Qt::CaseInsensitive))
        c.length = m.captured(1).toInt();
    if (kind == ValueKind::Number) {
        c.precision = m.captured(1).toInt();
        // "NUMBER(15,2)" gives 15 and 2. "NUMBER(10)" has no second capture, and the empty text
        // converts to 0, so the scale is 0.
        c.scale = m.captured(2).toInt();
    }
    return c;
}

namespace dialect {

using VK = ValueKind;

QString quoteIdent(const QString& name)
{
    // A quote inside the name is doubled, so a"b becomes "a""b". The copy is needed because
    // replace() changes the string it is called on.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString quoteText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Keeps each call to at most 100 arguments by nesting: the first takes 100, each further one takes
// the call so far plus 99 more. 250 arguments make three calls, of 100, 1 + 99 and 1 + 51. Only
// for functions where f(f(a, b), c) equals f(a, b, c), such as coalesce.
QString variadicCall(const QString& function, const QStringList& args)
{
    constexpr int chunk = 100;
    QString out = function + QLatin1Char('(') + args.mid(0, chunk).join(QStringLiteral(", ")) + QLatin1Char(')');
    for (qsizetype i = chunk; i < args.size(); i += chunk - 1)
        out = function + QLatin1Char('(') + out + QStringLiteral(", ") + args.mid(i, chunk - 1).join(QStringLiteral(", ")) + QLatin1Char(')');
    return out;
}

QString oracleQuotedName(const IdentChain& chain)
{
    // Unlike quoteIdent(), this leaves quotes inside a name as they are, which suits error texts
    // but not SQL.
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
    // A quoted "ROWNUM" is an ordinary column name.
    return n.kind == NK::Name && n.name.size() == 1 && !n.name[0].quoted && n.name[0].name() == QLatin1String("ROWNUM");
}

bool containsRownum(const Node& n)
{
    if (isRownum(n))
        return true;
    // Only the operands are searched, not a subquery's own query, whose ROWNUM counts that query's
    // rows.
    for (const NodeP& k : n.kids)
        if (k && containsRownum(*k))
            return true;
    return false;
}

bool containsAggregate(const Node& n)
{
    // A call with OVER is no aggregate itself, but its arguments are still searched: SUM(COUNT(*))
    // OVER () contains one.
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


} // namespace dialect

QString translate(const QString& oracleText, const QHash<QString, db::ParamType>& types, const Catalog& catalog, Target target)
{
    // PostgreSQL would take the statement's text to end at a U+0000.
    if (oracleText.contains(QChar(0)))
        oraRaise(ora::invalidCharacter, QStringLiteral("invalid character (U+0000 in the statement)"));
    const sql::StatementP st = sql::parse(oracleText);
    const std::unique_ptr<dialect::Backend> backend = target == Target::Postgres ? dialect::postgresBackend() : dialect::sqliteBackend();
    // The translator gets the backend by reference, so the backend is declared first and destroyed
    // last.
    dialect::Translator translator(catalog, types, oracleText, *backend);
    return translator.statement(*st);
}

} // namespace server
