// How the server reports errors: SQLite's failures as the matching Oracle
// codes, and pkg_erro.mensagem_erro's readable Portuguese messages.

#include "platform/server/OraError.h"
#include "platform/server/SessionState.h"

#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

namespace server {

namespace {

// Turns failures into what a client of an Oracle database expects to read. A SQLite result code
// and message go in and come out as a DatabaseError whose text carries an ORA code; result codes
// are tried before message wording, and a failure that fits no test ends as ORA-00600. The other
// half starts from a text that already holds an ORA code and swaps the code for a Portuguese
// sentence, or gives back the error's own words. Both halves depend on the "ORA-nnnnn: text" shape
// that the helpers here build, and they share no changing state.
core::DatabaseError oraError(const char* code, const QString& text)
{
    const QString c = QString::fromLatin1(code);
    return core::DatabaseError(c, c + QStringLiteral(": ") + text);
}

// Quotes and uppercases each dotted part by itself, as Oracle prints identifiers: t.nome becomes
// "T"."NOME", and a name with no dot gives a single quoted part.
QString quotedParts(const QString& name)
{
    QStringList parts;
    for (const QString& p : name.split(QLatin1Char('.')))
        parts << QLatin1Char('"') + p.trimmed().toUpper() + QLatin1Char('"');
    return parts.join(QLatin1Char('.'));
}

// Cuts at the first occurrence of prefix and trims the rest: "UNIQUE constraint failed: t.id" with
// "failed:" gives "t.id". The message has to contain the prefix, since the position of the cut is
// counted from where it is found.
QString after(const QString& message, const QString& prefix)
{
    return message.mid(message.indexOf(prefix) + prefix.size()).trimmed();
}

} // namespace

// The first test that fits wins, so a new case must go above any broader one that would also
// accept its message. The state may be null; it only helps to choose between the two answers for a
// denied access.
core::DatabaseError mapSqliteError(int code, const QString& message, const SessionState* state)
{
    // An error raised inside one of the server's own SQL functions travels through SQLite as
    // message text and arrives here with its ORA code in front. It passes through untouched,
    // whatever the result code says.
    static const QRegularExpression oraPrefix(QStringLiteral("^(ORA-\\d{5}):"));
    const auto m = oraPrefix.match(message);
    if (m.hasMatch())
        return core::DatabaseError(m.captured(1), message);

    // Extended result codes keep the primary code in their low byte: 2067, a unique violation,
    // gives 2067 & 0xff = 19, which is SQLITE_CONSTRAINT.
    const int primary = code & 0xff;
    // The wording is tested besides the code, so a refusal that arrives under another result code
    // is still reported as one.
    if (primary == SQLITE_AUTH || message.contains(QLatin1String("is prohibited")) || message == QLatin1String("not authorized")) {
        // With a denied object on record, the answer is the same as for a table that does not
        // exist, so the caller does not learn that it is there. Without one, the refusal is
        // reported as a lack of privileges.
        if (state && !state->deniedObject.isEmpty())
            return oraError(ora::noTable, QStringLiteral("table or view does not exist"));
        return oraError(ora::insufficientPrivileges, QStringLiteral("insufficient privileges"));
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return oraError("ORA-00054", QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    if (primary == SQLITE_INTERRUPT)
        return oraError("ORA-01013", QStringLiteral("user requested cancel of current operation"));
    if (primary == SQLITE_NOMEM)
        return oraError("ORA-04030", QStringLiteral("out of process memory"));
    if (primary == SQLITE_READONLY)
        return oraError("ORA-16000", QStringLiteral("database or pluggable database open for read-only access"));
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return oraError("ORA-01578", QStringLiteral("data block corrupted"));
    if (primary == SQLITE_FULL)
        return oraError("ORA-01653", QStringLiteral("unable to extend table"));
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
        return oraError("ORA-01115", QStringLiteral("IO error reading block from file"));
    if (primary == SQLITE_TOOBIG)
        return oraError("ORA-01489", QStringLiteral("result of string concatenation is too long"));
    // The primary code is the same for each kind of constraint, so the kind is read from the
    // message. Whatever is neither a key, a NOT NULL nor a foreign key counts as a check
    // constraint.
    if (primary == SQLITE_CONSTRAINT) {
        if (message.contains(QLatin1String("UNIQUE")) || message.contains(QLatin1String("PRIMARY KEY")))
            return oraError("ORA-00001", QStringLiteral("unique constraint (%1) violated").arg(after(message, QStringLiteral("failed:"))));
        if (message.contains(QLatin1String("NOT NULL"))) {
            // "NOT NULL constraint failed: t.nome" becomes ORA-01400: cannot insert NULL into
            // ("T"."NOME").
            const QString col = after(message, QStringLiteral("failed:"));
            return oraError("ORA-01400", QStringLiteral("cannot insert NULL into (%1)").arg(quotedParts(col)));
        }
        if (message.contains(QLatin1String("FOREIGN KEY")))
            return oraError("ORA-02291", QStringLiteral("integrity constraint violated - parent key not found"));
        return oraError("ORA-02290", QStringLiteral("check constraint violated"));
    }
    // From here on the result code no longer helps, and the message wording alone tells the errors
    // apart. The tests therefore depend on SQLite's English texts and need checking when the
    // library is upgraded.
    if (message.startsWith(QLatin1String("no such table")))
        return oraError(ora::noTable, QStringLiteral("table or view does not exist"));
    if (message.startsWith(QLatin1String("no such column")))
        return oraError(ora::invalidIdentifier, QStringLiteral("%1: invalid identifier").arg(quotedParts(after(message, QStringLiteral(":")))));
    // An unknown function is reported like an unknown column, as an invalid identifier: "no such
    // function: foo" gives "FOO": invalid identifier.
    if (message.startsWith(QLatin1String("no such function"))) {
        QString name = after(message, QStringLiteral(":"));
        return oraError(ora::invalidIdentifier, QStringLiteral("%1: invalid identifier").arg(quotedParts(name)));
    }
    if (message.startsWith(QLatin1String("wrong number of arguments")))
        return oraError(ora::invalidArgCount, QStringLiteral("invalid number of arguments"));
    if (message.startsWith(QLatin1String("ambiguous column name")))
        return oraError("ORA-00918", QStringLiteral("column ambiguously defined"));
    if (message.startsWith(QLatin1String("misuse of aggregate")))
        return oraError("ORA-00934", QStringLiteral("group function is not allowed here"));
    if (message.startsWith(QLatin1String("misuse of window function")) || message.contains(QLatin1String("window function")))
        return oraError("ORA-30483", QStringLiteral("window functions are not allowed here"));
    if (message.contains(QLatin1String("ORDER BY term")))
        return oraError("ORA-01785", QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
    if (message.startsWith(QLatin1String("sub-select returns")) || message.startsWith(QLatin1String("row value misused")))
        return oraError("ORA-00913", QStringLiteral("too many values"));
    if (message.contains(QLatin1String("is a view")))
        return oraError("ORA-01732", QStringLiteral("data manipulation operation not legal on this view"));
    // Looked for anywhere in the message, because SQLite puts the offending token first, as in:
    // near "x": syntax error.
    if (message.contains(QLatin1String("incomplete input")) || message.contains(QLatin1String("syntax error")))
        return oraError(ora::invalidStatement, QStringLiteral("invalid SQL statement"));
    // Limits of the statement as SQLite parses it, named as such.
    if (message.contains(QLatin1String("parser stack overflow")))
        return oraError(ora::unimplemented, QStringLiteral("unimplemented feature: nesting this deep (the server's parser holds "
                                                           "100 levels; each parenthesis, call, CASE or subquery takes one or more)"));
    if (message.contains(QLatin1String("Expression tree is too large")))
        return oraError(ora::unimplemented, QStringLiteral("unimplemented feature: expressions of more than 1000 levels"));
    if (message.startsWith(QLatin1String("too many arguments on function")))
        return oraError("ORA-00939", QStringLiteral("too many arguments for function"));
    if (message.contains(QLatin1String("integer overflow")))
        return oraError("ORA-01426", QStringLiteral("numeric overflow"));
    if (message.contains(QLatin1String("too many columns")) || message.contains(QLatin1String("too many terms")))
        return oraError("ORA-01792", QStringLiteral("maximum number of columns in a table or view is 1000"));
    // The code fills %1 first and the message goes in last, so a percent sign followed by a digit
    // inside the message is not taken for a place marker. The full code is shown, with its
    // extended bits.
    return oraError("ORA-00600", QStringLiteral("internal error code, arguments: [sqlite %1], [%2]").arg(code).arg(message));
}

// Works from the first ORA code found anywhere in the text, so in a stack of errors the topmost
// one decides. A text without such a code comes back unchanged.
QString mensagemErro(const QString& text)
{
    static const QRegularExpression codeRe(QStringLiteral("ORA-(\\d{5})"));
    const auto m = codeRe.match(text);
    if (!m.hasMatch())
        return text;
    const int number = m.captured(1).toInt();
    // The error's own words: what follows "ORA-nnnnn: " up to the next ORA- line.
    QString own = text.mid(m.capturedEnd());
    // The colon is optional: "ORA-01403 no data" and "ORA-01403: no data" leave the same words
    // after the trim below.
    if (own.startsWith(QLatin1Char(':')))
        own = own.mid(1);
    // A following error counts only at the start of a new line, so an ORA code quoted in the
    // middle of a sentence does not cut the message short.
    static const QRegularExpression nextError(QStringLiteral("[\\r\\n]+\\s*ORA-\\d{5}"));
    const auto next = nextError.match(own);
    if (next.hasMatch())
        own = own.left(next.capturedStart());
    own = own.trimmed();

    // Oracle leaves 20000 to 20999 to applications, whose messages are already written for the
    // user. They are returned without the code and without the lines stacked below.
    if (number >= 20000 && number <= 20999)
        return own;

    // Keyed by the code as a plain number, so ORA-00001 is looked up as 1 and ORA-00942 as 942.
    // Built once, on the first call that gets this far.
    static const QHash<int, QString> known = {
        {1, QStringLiteral("Já existe um registro com esta chave. O registro não foi gravado.")},
        {54, QStringLiteral("O registro está sendo alterado por outro usuário. Tente novamente em instantes.")},
        {60, QStringLiteral("Conflito de bloqueio entre sessões. Tente novamente.")},
        {900, QStringLiteral("Comando SQL inválido.")},
        {904, QStringLiteral("O comando faz referência a uma coluna ou identificador inexistente.")},
        {905, QStringLiteral("Comando SQL inválido.")},
        {907, QStringLiteral("Comando SQL inválido.")},
        {911, QStringLiteral("Comando SQL inválido.")},
        {913, QStringLiteral("Comando SQL inválido: há mais valores do que colunas.")},
        {920, QStringLiteral("Comando SQL inválido.")},
        {923, QStringLiteral("Comando SQL inválido.")},
        {932, QStringLiteral("Tipos de dados incompatíveis.")},
        {933, QStringLiteral("Comando SQL inválido.")},
        {936, QStringLiteral("Comando SQL inválido.")},
        {942, QStringLiteral("Tabela ou visão inexistente, ou sem permissão de acesso.")},
        {947, QStringLiteral("Comando SQL inválido: faltam valores.")},
        {1013, QStringLiteral("Operação cancelada pelo usuário.")},
        {1017, QStringLiteral("Usuário ou senha inválidos.")},
        {1031, QStringLiteral("Privilégios insuficientes para executar a operação.")},
        {1400, QStringLiteral("Campo obrigatório não preenchido.")},
        {1407, QStringLiteral("Campo obrigatório não preenchido.")},
        {1438, QStringLiteral("Valor maior que o permitido para o campo.")},
        {1476, QStringLiteral("Divisão por zero.")},
        {1722, QStringLiteral("Número inválido.")},
        {1830, QStringLiteral("Data inválida.")},
        {1840, QStringLiteral("Data inválida.")},
        {1841, QStringLiteral("Data inválida.")},
        {1843, QStringLiteral("Data inválida: mês inválido.")},
        {1847, QStringLiteral("Data inválida: dia do mês inválido.")},
        {1858, QStringLiteral("Data inválida.")},
        {1861, QStringLiteral("Data inválida.")},
        {1979, QStringLiteral("Senha do papel da aplicação inválida.")},
        {2290, QStringLiteral("Valor não permitido para o campo.")},
        {2291, QStringLiteral("Registro relacionado não encontrado.")},
        {2292, QStringLiteral("O registro possui registros dependentes e não pode ser excluído.")},
        {3001, QStringLiteral("Recurso não suportado pelo servidor.")},
        {3113, QStringLiteral("A conexão com o banco de dados foi perdida.")},
        {3114, QStringLiteral("Não há conexão com o banco de dados.")},
        {12154, QStringLiteral("Não foi possível localizar o banco de dados.")},
        {12899, QStringLiteral("Valor maior que o tamanho do campo.")},
    };
    auto it = known.constFind(number);
    if (it != known.constEnd())
        return it.value();
    // A code with no sentence of its own still loses its ORA prefix and the lines below it.
    return own;
}

} // namespace server
