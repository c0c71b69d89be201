/*
 * Builds a search condition from a column, an operator word, a typed value and a case choice, and
 * edits a statement's line list around its two marker lines. CondicaoPesquisa quotes the column
 * and changes the value's case; Predicado then trims the value and makes it a literal. The two
 * Substitui functions change the caller's list in place and find their position through
 * LinhaMarcador, so each marker must stay on a line of its own.
 */
#include "module/lookup/ClausulaPesquisa.h"

#include <algorithm>

QString TrimTexto(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    // Compares code units up to U+0020, so a no-break space stays. An all-blank text ends with
    // inicio equal to fim and gives an empty string.
    while (inicio < fim && texto.at(inicio).unicode() <= u' ')
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= u' ')
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QString LiteralSql(const QString& texto)
{
    QString doubled = texto;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString IdentificadorSql(const QString& nome)
{
    QString doubled = nome;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// Wildcards are joined on after trimming and before quoting, so they touch the value and sit
// inside the literal: "Iniciado" with "d'agua " gives LIKE 'd''agua%'.
QString Predicado(const QString& operador, const QString& valor)
{
    const QString v = TrimTexto(valor);
    const QString percent = QStringLiteral("%");
    if (operador == QLatin1String("Contendo"))
        return QStringLiteral("LIKE ") + LiteralSql(percent + v + percent) + QLatin1Char(' ');
    if (operador == QLatin1String("Iniciado"))
        return QStringLiteral("LIKE ") + LiteralSql(v + percent) + QLatin1Char(' ');
    if (operador == QLatin1String("Finalizado"))
        return QStringLiteral("LIKE ") + LiteralSql(percent + v) + QLatin1Char(' ');
    // The operator goes in unquoted, so it must come from a fixed list, not from typed text.
    return operador + QLatin1Char(' ') + LiteralSql(v) + QLatin1Char(' ');
}

QString CondicaoPesquisa(const QString& coluna, const QString& operador, const QString& valor, CasoPesquisa caso)
{
    const QString nome = IdentificadorSql(coluna);
    QString expressao;
    QString texto;
    // Column and value must be folded the same way or nothing would match: " Silva" with
    // "Contendo" and Maiusculas on Nome gives WHERE Upper("Nome") LIKE '%SILVA%'.
    switch (caso) {
    case CasoPesquisa::Maiusculas:
        texto = valor.toUpper();
        expressao = QStringLiteral("Upper(%1)").arg(nome);
        break;
    case CasoPesquisa::Minusculas:
        texto = valor.toLower();
        expressao = QStringLiteral("Lower(%1)").arg(nome);
        break;
    case CasoPesquisa::Identico:
        texto = valor;
        expressao = nome;
        break;
    }
    return QStringLiteral("WHERE ") + expressao + QLatin1Char(' ') + Predicado(operador, texto);
}

int LinhaMarcador(const QStringList& linhas, const QString& marcador)
{
    // Whole lines only: a typed value holding the marker's text sits inside
    // the condition line and must not move the cut.
    for (qsizetype i = linhas.size() - 1; i >= 0; --i)
        if (linhas.at(i) == marcador)
            return int(i);
    return 0;
}

void SubstituiCondicao(QStringList& linhas, const QString& condicao)
{
    int where = LinhaMarcador(linhas, MarcadorWhere);
    const int orderBy = LinhaMarcador(linhas, MarcadorOrderBy);
    if (orderBy > where)
        linhas.remove(where, orderBy - where);
    where = std::min<int>(where, int(linhas.size()));
    linhas.insert(where, MarcadorWhere);
    linhas.insert(where + 1, condicao);
}

void SubstituiOrdenacao(QStringList& linhas, const QString& ordenacao)
{
    const int orderBy = LinhaMarcador(linhas, MarcadorOrderBy);
    linhas.remove(orderBy, linhas.size() - orderBy);
    linhas.append(MarcadorOrderBy);
    linhas.append(ordenacao);
}
