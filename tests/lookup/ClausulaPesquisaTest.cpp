/*
 * Checks the text functions that turn a lookup's column, operator and typed word into SQL, and
 * those that put the result into a list of statement lines. A value is trimmed, quoted and joined
 * to its operator by Predicado, and CondicaoPesquisa adds the column and the letter case to form a
 * whole WHERE line. SubstituiCondicao and SubstituiOrdenacao then place such lines after two
 * marker lines, which must survive each call so that the next search or sort finds its place
 * again. No database is needed: the tests compare strings and lists exactly, blanks included.
 */
#include "module/lookup/ClausulaPesquisa.h"

#include "support/QtPrinters.h"

#include "module/lookup/TF_PesquisaGlobal2.h"
#include "module/lookup/TF_PesquisaMultiplaSelecao.h"

#include <gtest/gtest.h>

namespace {

struct CasoPredicado {
    QString operador;
    QString valor;
    QString esperado;
};

TEST(Predicado, EveryOperatorWritesOneLiteralEndingWithABlank)
{
    // The value '' shows the quoting best: its two quotes are doubled to four, and the enclosing
    // pair makes six. An empty value still yields a complete literal, '%%' or ''.
    const CasoPredicado casos[] = {
        {QStringLiteral("Contendo"), QStringLiteral("abc"), QStringLiteral("LIKE '%abc%' ")},
        {QStringLiteral("Iniciado"), QStringLiteral("abc"), QStringLiteral("LIKE 'abc%' ")},
        {QStringLiteral("Finalizado"), QStringLiteral("abc"), QStringLiteral("LIKE '%abc' ")},
        {QStringLiteral("="), QStringLiteral("abc"), QStringLiteral("= 'abc' ")},
        {QStringLiteral("<"), QStringLiteral("5"), QStringLiteral("< '5' ")},
        {QStringLiteral("<="), QStringLiteral("5"), QStringLiteral("<= '5' ")},
        {QStringLiteral(">"), QStringLiteral("5"), QStringLiteral("> '5' ")},
        {QStringLiteral(">="), QStringLiteral("5"), QStringLiteral(">= '5' ")},
        {QStringLiteral("<>"), QStringLiteral("5"), QStringLiteral("<> '5' ")},
        // Trimmed of blanks and control characters, quotes doubled, wildcards kept.
        {QStringLiteral("Contendo"), QStringLiteral(" \t d'avila \r\n"), QStringLiteral("LIKE '%d''avila%' ")},
        {QStringLiteral("="), QStringLiteral("''"), QStringLiteral("= '''''' ")},
        {QStringLiteral("Iniciado"), QStringLiteral("5%_x"), QStringLiteral("LIKE '5%_x%' ")},
        {QStringLiteral("Contendo"), QString(), QStringLiteral("LIKE '%%' ")},
        {QStringLiteral("="), QString(), QStringLiteral("= '' ")},
    };
    // The free function and the static ones of both windows must give the same text, so a change
    // to one of them alone fails here.
    for (const CasoPredicado& c : casos) {
        EXPECT_EQ(Predicado(c.operador, c.valor), c.esperado) << c.operador.toStdString() << " / " << c.valor.toStdString();
        EXPECT_EQ(TF_PesquisaGlobal2::Predicado(c.operador, c.valor), c.esperado);
        EXPECT_EQ(TF_PesquisaMultiplaSelecao::Predicado(c.operador, c.valor), c.esperado);
    }
}

TEST(CondicaoPesquisa, CaseButtonsChangeTheValueAndTheColumnExpression)
{
    // Value and column have to change case together, or the comparison would miss rows. The value
    // d'Ávila becomes D'ÁVILA and then, with its quote doubled, D''ÁVILA.
    EXPECT_EQ(CondicaoPesquisa(QStringLiteral("Razão Social"), QStringLiteral("Contendo"), QStringLiteral("d'Ávila"),
                               CasoPesquisa::Maiusculas),
              QStringLiteral("WHERE Upper(\"Razão Social\") LIKE '%D''ÁVILA%' "));
    EXPECT_EQ(CondicaoPesquisa(QStringLiteral("Razão Social"), QStringLiteral("="), QStringLiteral("d'Ávila"),
                               CasoPesquisa::Minusculas),
              QStringLiteral("WHERE Lower(\"Razão Social\") = 'd''ávila' "));
    // Identico leaves both sides as they are. The column is a quoted identifier, so the double
    // quotes inside its name are doubled too.
    EXPECT_EQ(CondicaoPesquisa(QStringLiteral("Diz \"oi\""), QStringLiteral("Finalizado"), QStringLiteral("d'Ávila"),
                               CasoPesquisa::Identico),
              QStringLiteral("WHERE \"Diz \"\"oi\"\"\" LIKE '%d''Ávila' "));
}

// The wrapping layouts after a run of searches and re-sorts.
QStringList layout()
{
    // MarcadorWhere is at index 3 and MarcadorOrderBy at index 4. The condition belongs between
    // them and the ordering after the second.
    return {QStringLiteral("SELECT * FROM ("), QStringLiteral("SELECT a \"A\" FROM t"), QStringLiteral(")"),
            MarcadorWhere, MarcadorOrderBy};
}

TEST(ClausulaPesquisa, SearchesReplaceTheConditionAndKeepTheOrdering)
{
    QStringList linhas = layout();
    SubstituiCondicao(linhas, QStringLiteral("WHERE c1"));
    SubstituiCondicao(linhas, QStringLiteral("WHERE c2"));
    // mid(0, 4) is everything up to and including MarcadorWhere. WHERE c1 must be gone, not
    // followed by WHERE c2.
    EXPECT_EQ(linhas, (layout().mid(0, 4) << QStringLiteral("WHERE c2") << MarcadorOrderBy));
    SubstituiOrdenacao(linhas, QStringLiteral("ORDER BY \"A\""));
    SubstituiOrdenacao(linhas, QStringLiteral("ORDER BY \"B\""));
    // A search made after a sort may replace only what stands between the markers, so ORDER BY "B"
    // has to remain.
    SubstituiCondicao(linhas, QStringLiteral("WHERE c3"));
    EXPECT_EQ(linhas, (layout().mid(0, 4) << QStringLiteral("WHERE c3") << MarcadorOrderBy
                                                       << QStringLiteral("ORDER BY \"B\"")));
}

TEST(ClausulaPesquisa, AMarkerTypedIntoAValueDoesNotMoveTheCut)
{
    QStringList linhas = layout();
    // This single condition line contains both marker texts inside its literal. Code that took any
    // line containing a marker for the marker itself would cut in the wrong place.
    const QString armadilha = CondicaoPesquisa(QStringLiteral("A"), QStringLiteral("="),
                                               MarcadorWhere + QLatin1Char(' ') + MarcadorOrderBy, CasoPesquisa::Identico);
    SubstituiCondicao(linhas, armadilha);
    SubstituiOrdenacao(linhas, QStringLiteral("ORDER BY \"A\""));
    EXPECT_EQ(linhas, (layout().mid(0, 4) << armadilha << MarcadorOrderBy << QStringLiteral("ORDER BY \"A\"")));
    // Replacing the condition once more must remove the whole line with the marker texts and keep
    // the ordering after it.
    SubstituiCondicao(linhas, QStringLiteral("WHERE c2"));
    EXPECT_EQ(linhas, (layout().mid(0, 4) << QStringLiteral("WHERE c2") << MarcadorOrderBy
                                                       << QStringLiteral("ORDER BY \"A\"")));
}

TEST(ClausulaPesquisa, TrimTakesBlanksAndControlCharactersFromBothEndsOnly)
{
    // The blank between a and b stays, while the control character \x01 at the end goes along with
    // the line break. A value of blanks only becomes empty.
    EXPECT_EQ(TrimTexto(QStringLiteral("\t a b \r\n\x01")), QStringLiteral("a b"));
    EXPECT_EQ(TrimTexto(QStringLiteral("   ")), QString());
    EXPECT_EQ(IdentificadorSql(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(LiteralSql(QStringLiteral("a'b")), QStringLiteral("'a''b'"));
}

} // namespace
