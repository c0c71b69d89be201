// The parser's entry: text in, syntax tree out. The lexer and the rules are
// in OracleLexer, OracleParseQuery and OracleParseExpr.

#include "platform/server/OracleSql.h"

#include "platform/server/OracleParser.h"

#include <QStringList>

namespace server::sql {

QString chainName(const IdentChain& chain)
{
    QStringList parts;
    for (const Ident& i : chain)
        parts << i.name();
    return parts.join(QLatin1Char('.'));
}

StatementP parse(const QString& text)
{
    Parser p(text);
    return p.statement();
}

} // namespace server::sql
