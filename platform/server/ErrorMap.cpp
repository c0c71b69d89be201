// How the server reports errors: SQLite's failures as the matching Oracle
// codes (the SQLite driver's mapping, and what only the session knows), and
// pkg_erro.mensagem_erro's readable Portuguese messages.

#include "platform/server/OraError.h"
#include "platform/server/SessionState.h"

#include "platform/db/drivers/SqliteErrors.h"

#include <QRegularExpression>
#include <QStringList>

namespace server {

core::DatabaseError mapSqliteError(int code, const QString& message, const SessionState* state)
{
    static const QRegularExpression oraPrefix(QStringLiteral("^ORA-\\d{5}:"));
    // A schema object the session may not read is, as on the real server, one it cannot see.
    if (state && !state->deniedObject.isEmpty() && db::sqliteAccessDenied(code, message) && !oraPrefix.match(message).hasMatch())
        return core::DatabaseError(QString::fromLatin1(ora::noTable), QString::fromLatin1(ora::noTable) + QStringLiteral(": table or view does not exist"));
    return db::sqliteErrorAsOracle(code, message);
}

QString mensagemErro(const QString& text)
{
    static const QRegularExpression codeRe(QStringLiteral("ORA-(\\d{5})"));
    const auto m = codeRe.match(text);
    if (!m.hasMatch())
        return text;
    const int number = m.captured(1).toInt();
    // The error's own words: what follows "ORA-nnnnn: " up to the next ORA- line.
    QString own = text.mid(m.capturedEnd());
    if (own.startsWith(QLatin1Char(':')))
        own = own.mid(1);
    static const QRegularExpression nextError(QStringLiteral("[\\r\\n]+\\s*ORA-\\d{5}"));
    const auto next = nextError.match(own);
    if (next.hasMatch())
        own = own.left(next.capturedStart());
    own = own.trimmed();

    if (number >= 20000 && number <= 20999)
        return own;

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
    return own;
}

} // namespace server
