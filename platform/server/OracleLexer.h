#pragma once

// Internal: the tokens of Oracle SQL text and the words that never name anything.

#include <QSet>
#include <QString>
#include <vector>

namespace server::sql {

enum class T { End, Ident, QIdent, String, Number, Param, Op };

struct Tok {
    T t = T::End;
    QString text; // identifier, string contents, number, parameter name with its colon, operator
    QString up;   // upper-case text of an unquoted identifier
    int pos = 0;
};

// Tokens of a statement, ending with an End token; ORA- errors for bad text.
std::vector<Tok> lex(const QString& s);

// Words that never name a column, a table or an alias.
const QSet<QString>& reserved();

} // namespace server::sql
