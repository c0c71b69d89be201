// The asset and instalment detail statements and the events that tie them to
// the itemised statement.

#include "NotasDb.h"

#include "platform/core/Errors.h"
#include "platform/server/Testing.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Gathers the codes into a set, which loses order and repeats; a test that checks order must read
// the rows itself. The statement ends at eof and has to be reopened before the next read.
QSet<qint64> bens(db::Query& q)
{
    QSet<qint64> codigos;
    for (const Linha& l : leTudo(q))
        codigos << qint64(l.numero(QStringLiteral("CODIGO_BEM")));
    return codigos;
}

// Moves the itemised statement to the first row of the invoice.
void vaiParaNota(db::Query& itens, qint64 sequencial)
{
    // Rewinding first lets the search start from any position, even past an earlier match.
    itens.first();
    while (!itens.eof() && itens.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asInteger() != sequencial)
        itens.next();
    // A failed ASSERT leaves only this helper; the calling test goes on with the statement at eof.
    ASSERT_FALSE(itens.eof()) << "invoice " << sequencial << " not listed";
}

// GoogleTest creates a new fixture object for each test, so each one starts from its own NotasDb
// holding the basic rows and materials 10 and 20. Any other material code has no material row
// behind it.
class Detalhes : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.basico();
        db.material(10, QStringLiteral("Trator"), QStringLiteral("UN"));
        db.material(20, QStringLiteral("Arado"), QStringLiteral("UN"));
    }

    // Opening the itemised statement also opens Q_DadosPatrimonial and Q_Vencimentos for its first
    // row. Rows must be added before this call, because consultas() is what commits them.
    std::unique_ptr<NotasQueries> abreItens()
    {
        auto holder = db.consultas();
        NotasQueries::vinculaFiltros(holder->Q_NotasItens, NotasDb::anoTodo());
        holder->Q_NotasItens.open();
        return holder;
    }

    NotasDb db;
};

TEST_F(Detalhes, AssetRecordsOfEveryMatchingItemAcrossInvoices)
{
    const qint64 a = db.nota({.numero = 1});
    const qint64 b = db.nota({.numero = 2});
    const qint64 c = db.nota({.numero = 3});
    // Assets are matched on material, almoxarifado and unit value at four decimals. 5000.0 and
    // 5000.00004 both become 5000.0000 and share their assets, while 5000.00006 becomes 5000.0001
    // and stands apart. The other two items each differ from the first in a single key,
    // almoxarifado or material.
    const qint64 ia = db.item(a, {.material = 10, .valorUnitario = 5000.0});
    const qint64 ib = db.item(b, {.material = 10, .valorUnitario = 5000.00004});
    const qint64 outroAlmox = db.item(b, {.material = 10, .almoxarifado = 2, .valorUnitario = 5000.0});
    const qint64 outroValor = db.item(c, {.material = 10, .valorUnitario = 5000.00006});
    const qint64 outroMaterial = db.item(c, {.material = 20, .valorUnitario = 5000.0});
    db.bem(1, QStringLiteral("Trator 1"), ia);
    db.bem(2, QStringLiteral("Trator 2"), ib);
    db.bem(3, QStringLiteral("Trator almoxarifado 2"), outroAlmox);
    db.bem(4, QStringLiteral("Trator mais caro"), outroValor);
    db.bem(5, QStringLiteral("Arado"), outroMaterial);

    auto q = abreItens();
    ASSERT_TRUE(q->Q_DadosPatrimonial.active());
    EXPECT_EQ(q->Q_DadosPatrimonial.fieldNames(), (QStringList{QStringLiteral("CODIGO_BEM"), QStringLiteral("DESCRICAO")}));
    // The first row is invoice a's item: both invoices' matching items list their assets.
    EXPECT_EQ(q->Q_NotasItens.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asInteger(), a);
    EXPECT_EQ(bens(q->Q_DadosPatrimonial), (QSet<qint64>{1, 2}));

    // The layout reopens the asset statement on each item row (rows of one
    // material and invoice come in no defined order).
    QSet<QString> porLinha;
    while (true) {
        // Advances before reading, because the first row was checked above and bens() has already
        // used up its assets.
        q->Q_NotasItens.next();
        if (q->Q_NotasItens.eof())
            break;
        // The parameters are taken from the current item row when the statement opens, so moving
        // the items alone would leave the previous row's assets in place.
        q->Q_DadosPatrimonial.close();
        q->Q_DadosPatrimonial.open();
        QList<qint64> codigos = bens(q->Q_DadosPatrimonial).values();
        // A QSet has no defined order; sorting makes the label read "1,2" and never "2,1".
        std::sort(codigos.begin(), codigos.end());
        QStringList texto;
        for (qint64 c : codigos)
            texto << QString::number(c);
        porLinha << QStringLiteral("%1/%2/%3:%4")
                        .arg(q->Q_NotasItens.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asInteger())
                        .arg(q->Q_NotasItens.fieldByName(QStringLiteral("CODIGO_MATERIAL")).asInteger())
                        .arg(q->Q_NotasItens.fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).asInteger())
                        .arg(texto.join(QLatin1Char(',')));
    }
    // Each label is invoice/material/almoxarifado:assets. Five items less the first row leave four
    // labels, and comparing sets accepts them in any row order. Invoice b's first label lists
    // asset 1 as well, although that asset hangs on invoice a's item.
    EXPECT_EQ(porLinha, (QSet<QString>{QStringLiteral("%1/10/1:1,2").arg(b), QStringLiteral("%1/10/2:3").arg(b),
                                       QStringLiteral("%1/10/1:4").arg(c), QStringLiteral("%1/20/1:5").arg(c)}));
}

TEST_F(Detalhes, AssetRecordsComeInTheOrderOfTheirCodes)
{
    const qint64 a = db.nota({.numero = 1});
    const qint64 b = db.nota({.numero = 2});
    const qint64 ia = db.item(a, {.material = 10, .valorUnitario = 70.0});
    const qint64 ib = db.item(b, {.material = 10, .valorUnitario = 70.0});
    // Codes go in as 9, 3, 5 and alternate between the invoices, so neither insertion order nor
    // grouping by invoice would give the expected 3, 5, 9.
    db.bem(9, QStringLiteral("Nove"), ia);
    db.bem(3, QStringLiteral("Tres"), ib);
    db.bem(5, QStringLiteral("Cinco"), ia);
    auto q = abreItens();
    ASSERT_TRUE(q->Q_DadosPatrimonial.active());
    QList<qint64> codigos;
    // Reads through leTudo() because bens() would discard the order under test.
    for (const Linha& l : leTudo(q->Q_DadosPatrimonial))
        codigos << qint64(l.numero(QStringLiteral("CODIGO_BEM")));
    EXPECT_EQ(codigos, (QList<qint64>{3, 5, 9}));
}

TEST_F(Detalhes, AssetStatementBindsFromTheCurrentItemRow)
{
    const qint64 n = db.nota({});
    db.item(n, {.material = 20, .almoxarifado = 3, .valorUnitario = 12.345678});
    auto q = abreItens();
    // With the statement closed and one parameter cleared, the handler is called directly. The 20
    // expected below can then only come from the handler, not from the earlier open.
    q->Q_DadosPatrimonial.close();
    q->Q_DadosPatrimonial.paramByName(QStringLiteral("CODIGO_MATERIAL")).clear();
    q->Q_DadosPatrimonialBeforeOpen(q->Q_DadosPatrimonial);
    db::Query& d = q->Q_DadosPatrimonial;
    EXPECT_DOUBLE_EQ(d.paramByName(QStringLiteral("CODIGO_MATERIAL")).value().toDouble(), 20.0);
    EXPECT_EQ(d.paramByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).type(), db::ParamType::Text);
    // The unit is not part of the item added above; "UN" comes from the row of material 20 made in
    // SetUp().
    EXPECT_EQ(d.paramByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).value().toText(), QStringLiteral("UN"));
    EXPECT_DOUBLE_EQ(d.paramByName(QStringLiteral("CODIGO_ALMOXARIFADO")).value().toDouble(), 3.0);
    // The unit value is bound rounded to four decimals: 12.345678 becomes 12.3457.
    EXPECT_DOUBLE_EQ(d.paramByName(QStringLiteral("VALOR_UNITARIO")).value().toDouble(), 12.3457);
}

TEST_F(Detalhes, ItemWithoutMaterialRowListsNoAssets)
{
    const qint64 n = db.nota({});
    // Material 99 has no row in SetUp(). The item is still listed, but with a null unit, and the
    // asset statement finds nothing even though asset 1 is attached to this very item.
    const qint64 i = db.item(n, {.material = 99, .valorUnitario = 1.0});
    db.bem(1, QStringLiteral("Sem cadastro"), i);
    auto q = abreItens();
    EXPECT_TRUE(q->Q_NotasItens.fieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).isNull());
    EXPECT_TRUE(q->Q_DadosPatrimonial.active());
    EXPECT_TRUE(q->Q_DadosPatrimonial.isEmpty());
}

TEST_F(Detalhes, EmptyItemisedResultLeavesTheDetailsOpenAndEmpty)
{
    // No invoice is added, so the itemised statement has no current row, yet its open must still
    // open both details.
    auto q = abreItens();
    EXPECT_TRUE(q->Q_NotasItens.isEmpty());
    EXPECT_TRUE(q->Q_DadosPatrimonial.active());
    EXPECT_TRUE(q->Q_DadosPatrimonial.isEmpty());
    EXPECT_TRUE(q->Q_Vencimentos.active());
    EXPECT_TRUE(q->Q_Vencimentos.isEmpty());
    // Without a current row the invoice key is bound as 0, and the result is empty.
    EXPECT_DOUBLE_EQ(q->Q_Vencimentos.paramByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).value().toDouble(), 0.0);
}

TEST_F(Detalhes, InstalmentsOfTitlesAndLinksByDueDate)
{
    const qint64 a = db.nota({.numero = 1});
    const qint64 b = db.nota({.numero = 2});
    const qint64 semTitulos = db.nota({.numero = 3});
    const qint64 t1 = db.titulo(a, 100.0, QDate(2026, 4, 10));
    const qint64 t2 = db.titulo(a, 200.0, QDate(2026, 5, 10));
    // A title of a that another invoice's link claims is not a's own.
    const qint64 t3 = db.titulo(a, 300.0, QDate(2026, 4, 1));
    db.vencimentoNota(b, t3, 300.0);
    // A title reached through a's link only; the link carries a's share.
    const qint64 t4 = db.titulo(std::nullopt, 1000.0, QDate(2026, 4, 20));
    db.vencimentoNota(a, t4, 30.0);
    db.vencimentoNota(b, t4, 70.0);
    // Every invoice needs an item, since the itemised statement lists items and vaiParaNota()
    // could not otherwise stop on it.
    for (qint64 n : {a, b, semTitulos})
        db.item(n, {.material = 10});

    auto q = abreItens();
    db::Query& v = q->Q_Vencimentos;
    ASSERT_TRUE(v.active());
    const QStringList campos = v.fieldNames();
    // Four columns named below plus the two at the end make six; the check also keeps the size() -
    // 2 index valid.
    ASSERT_GE(campos.size(), 6);
    EXPECT_EQ(campos.at(campos.size() - 2).toUpper(), QStringLiteral("VALOR_TITULO"));
    EXPECT_EQ(campos.at(campos.size() - 1).toUpper(), QStringLiteral("VALOR_TOTAL"));
    for (const char* c : {"SEQUENCIAL_TITULO_PAGAR", "SEQUENCIAL_NOTA_ENTRADA", "VALOR", "DATA_VENCIMENTO"})
        EXPECT_GE(v.fieldIndex(QString::fromLatin1(c)), 0) << c;

    // valor is the title's full amount and valorTitulo the part that falls to the invoice: t4 is
    // worth 1000.0, of which a carries 30.0 and b 70.0. valorTotal adds those parts separately for
    // own titles and for links, so a shows 100 + 200 = 300 on t1 and t2 but 30 on t4.
    struct Esperado {
        qint64 titulo;
        double valor, valorTitulo, valorTotal;
        QDate vencimento;
    };
    auto confere = [&](const std::vector<Esperado>& esperado) {
        const auto linhas = leTudo(v);
        // Stops the lambda before the loop could index past the shorter list; the test itself
        // continues. Each call reads v to its end, so v is reopened before the next one.
        ASSERT_EQ(linhas.size(), esperado.size());
        for (size_t i = 0; i < linhas.size(); ++i) {
            EXPECT_EQ(linhas[i].numero(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")), esperado[i].titulo) << i;
            EXPECT_DOUBLE_EQ(linhas[i].numero(QStringLiteral("VALOR")), esperado[i].valor) << i;
            EXPECT_DOUBLE_EQ(linhas[i].numero(QStringLiteral("VALOR_TITULO")), esperado[i].valorTitulo) << i;
            EXPECT_DOUBLE_EQ(linhas[i].numero(QStringLiteral("VALOR_TOTAL")), esperado[i].valorTotal) << i;
            EXPECT_EQ(linhas[i].valor(QStringLiteral("DATA_VENCIMENTO")).toDateTime().date(), esperado[i].vencimento) << i;
        }
    };
    // Opened with the itemised statement, on invoice a's first item.
    confere({{t1, 100.0, 100.0, 300.0, QDate(2026, 4, 10)},
             {t4, 1000.0, 30.0, 30.0, QDate(2026, 4, 20)},
             {t2, 200.0, 200.0, 300.0, QDate(2026, 5, 10)}});

    // The layout reopens it at each invoice's header.
    vaiParaNota(q->Q_NotasItens, b);
    v.close();
    v.open();
    // Both of b's titles come through links, so they share one total: 300 + 70 = 370. t3 appears
    // here and not under a, because the link claims it.
    confere({{t3, 300.0, 300.0, 370.0, QDate(2026, 4, 1)}, {t4, 1000.0, 70.0, 370.0, QDate(2026, 4, 20)}});

    vaiParaNota(q->Q_NotasItens, semTitulos);
    v.close();
    v.open();
    // Reopening on an invoice without titles must give an empty result, not the rows of the
    // invoice before.
    EXPECT_TRUE(v.isEmpty());
}

TEST_F(Detalhes, ClosingTheItemsClosesOnlyTheAssetStatement)
{
    const qint64 a = db.nota({.numero = 1});
    const qint64 b = db.nota({.numero = 2});
    db.item(a, {.material = 10});
    db.item(b, {.material = 10});
    db.titulo(a, 10.0, QDate(2026, 4, 1));
    db.titulo(b, 20.0, QDate(2026, 4, 1));
    db.titulo(b, 30.0, QDate(2026, 4, 2));

    auto q = abreItens();
    EXPECT_EQ(q->Q_Vencimentos.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asInteger(), a);
    // Closing the items takes the asset statement with it but leaves the instalments open on
    // invoice a.
    q->Q_NotasItens.close();
    EXPECT_FALSE(q->Q_DadosPatrimonial.active());
    EXPECT_TRUE(q->Q_Vencimentos.active());

    // A new run on invoice b alone: the instalments keep the old rows until reopened.
    FiltroNotas f = NotasDb::anoTodo();
    // 2 is the number invoice b was added with, whereas the variable b holds its internal key.
    f.nota = 2;
    NotasQueries::vinculaFiltros(q->Q_NotasItens, f);
    q->Q_NotasItens.open();
    EXPECT_TRUE(q->Q_DadosPatrimonial.active());
    // One row is a's single title: opening the items again did not refresh the instalments, which
    // were still active. After the explicit reopen the two titles of b appear.
    EXPECT_EQ(leTudo(q->Q_Vencimentos).size(), 1u);
    q->Q_Vencimentos.close();
    q->Q_Vencimentos.open();
    EXPECT_EQ(leTudo(q->Q_Vencimentos).size(), 2u);
}

TEST_F(Detalhes, FailingDetailLeavesTheItemisedStatementOpen)
{
    const qint64 a = db.nota({});
    db.item(a, {.material = 10});
    // Uses consultas() instead of abreItens(), because the failure has to be armed after the
    // holder exists and before the items open.
    auto q = db.consultas();
    NotasQueries::vinculaFiltros(q->Q_NotasItens, NotasDb::anoTodo());
    // The last argument ties the failure to a statement that mentions V_TITULO_PAGAR, so the
    // itemised and asset statements run normally and the instalments fail.
    server::testing::failNextStatement(db.database().connection(),
                                       QStringLiteral("ORA-00942: table or view does not exist"),
                                       QStringLiteral("V_TITULO_PAGAR"));
    try {
        q->Q_NotasItens.open();
        FAIL() << "the instalment statement did not fail";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-00942"));
    }
    // The error travels out through Q_NotasItens.open(), yet that statement stays open, as does
    // the asset statement; only the instalments remain closed.
    EXPECT_TRUE(q->Q_NotasItens.active());
    EXPECT_TRUE(q->Q_DadosPatrimonial.active());
    EXPECT_FALSE(q->Q_Vencimentos.active());
}

TEST_F(Detalhes, ReleasingTheHolderWithOpenStatements)
{
    const qint64 a = db.nota({});
    db.item(a, {.material = 10});
    auto q = abreItens();
    ASSERT_TRUE(q->Q_Vencimentos.active());
    // Destroys the holder while its statements are still open. The connection belongs to db and
    // not to the holder, so the next abreItens() runs on the same session.
    q.reset();
    // The session is still usable afterwards.
    auto again = abreItens();
    EXPECT_FALSE(again->Q_NotasItens.isEmpty());
}

} // namespace
