// The itemised statement on small databases.

#include "NotasDb.h"

#include "platform/core/Errors.h"

#include <gtest/gtest.h>

namespace {

// Pins how the statement Q_NotasItens merges, values, orders, captions and filters invoice items.
// The fixture prepares a database with basic rows and three materials; a test adds invoices, items
// and tax lines, then calls itens to run the statement and get its rows. Items of an invoice that
// agree in material, warehouse and rounded unit value share a row, and an invoice without items
// still has one. Data and code lists must be written before itens, which queries the database as
// it is at that moment.
const QString kItens = QStringLiteral("Q_NotasItens");

// GoogleTest builds a new fixture object for each test, so db starts afresh and no test sees
// another's invoices.
class NotasItens : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.basico();
        // Tests may refer to materials 10, 20 and 30 without creating them; an item with another
        // code needs its own material first.
        db.material(10, QStringLiteral("Parafuso"), QStringLiteral("UN"));
        db.material(20, QStringLiteral("Arruela"), QStringLiteral("CX"));
        db.material(30, QStringLiteral("Porca"), QStringLiteral("PC"));
    }

    // The default argument covers the whole year, so tests that are not about filters call this
    // with none.
    std::vector<Linha> itens(const FiltroNotas& f = NotasDb::anoTodo()) { return db.executa(kItens, f); }

    NotasDb db;
};

// The merge key uses the unit value after rounding, not as stored, so tiny differences in the
// price do not split a row but larger ones do.
TEST_F(NotasItens, ItemsMergeOnUnitValueRoundedToFourDecimals)
{
    const qint64 a = db.nota({.numero = 1});
    // 1.23451 and 1.23449 both round to 1.2345 and become one row, with quantity 2 + 3 = 5 and
    // value 2.47 + 3.70 = 6.17.
    db.item(a, {.material = 10, .quantidade = 2, .valorUnitario = 1.23451, .mercadoria = 2.47});
    db.item(a, {.material = 10, .quantidade = 3, .valorUnitario = 1.23449, .mercadoria = 3.70});
    const qint64 b = db.nota({.numero = 2});
    // These two lie just as close together but round to different values, 1.2346 and 1.2344, so
    // they stay apart.
    db.item(b, {.material = 10, .quantidade = 1, .valorUnitario = 1.23456, .mercadoria = 1.23});
    db.item(b, {.material = 10, .quantidade = 1, .valorUnitario = 1.23444, .mercadoria = 1.23});
    // Another warehouse is another row even at the same value.
    db.item(b, {.material = 10, .almoxarifado = 2, .quantidade = 1, .valorUnitario = 1.23456, .mercadoria = 1.23});

    const auto linhas = itens();
    ASSERT_EQ(linhas.size(), 4u);
    const Linha& fundida = linhas[0];
    EXPECT_EQ(fundida.numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), a);
    EXPECT_DOUBLE_EQ(fundida.numero(QStringLiteral("VALOR_UNITARIO")), 1.2345);
    EXPECT_DOUBLE_EQ(fundida.numero(QStringLiteral("QUANTIDADE")), 5.0);
    EXPECT_NEAR(fundida.numero(QStringLiteral("VALOR_TOTAL_ITEM")), 6.17, 1e-9);

    QList<double> valores;
    for (size_t i = 1; i < linhas.size(); ++i) {
        EXPECT_EQ(linhas[i].numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), b);
        EXPECT_DOUBLE_EQ(linhas[i].numero(QStringLiteral("QUANTIDADE")), 1.0);
        // Unit value and warehouse are packed into one number so that the pairs can be sorted and
        // compared together: 1.2346 in warehouse 2 becomes 12.346 + 2.
        valores << linhas[i].numero(QStringLiteral("VALOR_UNITARIO")) * 10 + linhas[i].numero(QStringLiteral("CODIGO_ALMOXARIFADO"));
    }
    std::sort(valores.begin(), valores.end());
    ASSERT_EQ(valores.size(), 3);
    EXPECT_NEAR(valores[0], 12.344 + 1, 1e-9);
    EXPECT_NEAR(valores[1], 12.346 + 1, 1e-9);
    EXPECT_NEAR(valores[2], 12.346 + 2, 1e-9);
}

// Rows that tie on the report's order (twin invoices of one number, date,
// company and supplier; one material in two warehouses or at two values)
// come in the order of their keys, whatever order they were written in: the
// same on every run and on both servers.
TEST_F(NotasItens, TiesInTheOrderAreBrokenByTheRowsKeys)
{
    // Invoices and items are written against the expected order, with the higher key first, so a
    // result in order of writing would fail.
    const qint64 tarde = db.nota({.numero = 5, .sequencial = 900});
    const qint64 cedo = db.nota({.numero = 5, .sequencial = 800});
    db.item(tarde, {.material = 10, .almoxarifado = 2, .valorUnitario = 1.5, .mercadoria = 1.5});
    db.item(tarde, {.material = 10, .almoxarifado = 1, .valorUnitario = 2.0, .mercadoria = 2.0});
    db.item(tarde, {.material = 10, .almoxarifado = 1, .valorUnitario = 1.0, .mercadoria = 1.0});
    db.item(cedo, {.material = 10, .almoxarifado = 1, .valorUnitario = 1.0, .mercadoria = 1.0});
    db.item(cedo, {.material = 20, .almoxarifado = 3, .valorUnitario = 9.0, .mercadoria = 9.0});

    QStringList ordem;
    // Number formatting drops trailing zeros, so a unit value of 1.0 appears as "1" in these
    // texts.
    for (const Linha& l : itens())
        ordem << QStringLiteral("%1/%2/%3/%4")
                     .arg(l.numero(QStringLiteral("CODIGO_MATERIAL")))
                     .arg(l.numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")))
                     .arg(l.numero(QStringLiteral("CODIGO_ALMOXARIFADO")))
                     .arg(l.numero(QStringLiteral("VALOR_UNITARIO")));
    // Material comes before the invoice key, so the items of the twins mix: both have material 10
    // listed before material 20 of invoice 800. Within an invoice the warehouse decides next, and
    // then the unit value.
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("10/800/1/1"), QStringLiteral("10/900/1/1"), QStringLiteral("10/900/1/2"),
                                  QStringLiteral("10/900/2/1.5"), QStringLiteral("20/800/3/9")}));
}

TEST_F(NotasItens, QuantitiesAndValueOfMergedItems)
{
    const qint64 n = db.nota({});
    // The value of this item is 20 + 1 + 2 - 3 = 20: surcharge and IPI are added to the goods and
    // the discount is taken off.
    db.item(n, {.material = 10, .quantidade = 2, .quantidadeConferida = 2, .valorUnitario = 10, .mercadoria = 20, .acrescimo = 1, .ipi = 2, .desconto = 3});
    db.item(n, {.material = 10, .quantidade = 3, .quantidadeCaixa = 6, .valorUnitario = 10, .mercadoria = 30});
    // A zero quantity counts as one in the value's factor.
    db.item(n, {.material = 20, .quantidade = 0, .valorUnitario = 7, .mercadoria = 7});
    const auto linhas = itens();
    ASSERT_EQ(linhas.size(), 2u);
    const Linha& m10 = linhas[0];
    EXPECT_EQ(m10.numero(QStringLiteral("CODIGO_MATERIAL")), 10);
    EXPECT_EQ(m10.texto(QStringLiteral("NOME_MATERIAL")), QStringLiteral("Parafuso"));
    EXPECT_EQ(m10.texto(QStringLiteral("CODIGO_UNIDADE_MEDIDA")), QStringLiteral("UN"));
    EXPECT_EQ(m10.numero(QStringLiteral("CODIGO_ALMOXARIFADO")), 1);
    EXPECT_DOUBLE_EQ(m10.numero(QStringLiteral("QUANTIDADE")), 5.0);
    // An item without a box quantity contributes its plain quantity, hence 2 + 6 = 8.
    EXPECT_DOUBLE_EQ(m10.numero(QStringLiteral("QUANTIDADE_CAIXA")), 8.0);
    // The second item has no checked quantity; the null is skipped and does not wipe out the 2 of
    // the first.
    EXPECT_DOUBLE_EQ(m10.numero(QStringLiteral("QUANTIDADE_CONFERIDA")), 2.0);
    // The two items are worth 20 and 30, so merging them leaves their values summed.
    EXPECT_DOUBLE_EQ(m10.numero(QStringLiteral("VALOR_TOTAL_ITEM")), 50.0);
    const Linha& m20 = linhas[1];
    EXPECT_EQ(m20.numero(QStringLiteral("CODIGO_MATERIAL")), 20);
    EXPECT_DOUBLE_EQ(m20.numero(QStringLiteral("QUANTIDADE")), 0.0);
    EXPECT_DOUBLE_EQ(m20.numero(QStringLiteral("QUANTIDADE_CAIXA")), 0.0);
    // When no item of the row has a checked quantity the column is null, not 0.
    EXPECT_TRUE(m20.nulo(QStringLiteral("QUANTIDADE_CONFERIDA")));
    EXPECT_DOUBLE_EQ(m20.numero(QStringLiteral("VALOR_TOTAL_ITEM")), 7.0);
}

// A merged row can end with quantity 0 and still have a value. That value must come from the sum
// of the items and may not turn null or 0 because of the quantity.
TEST_F(NotasItens, ItemsNettingToZeroQuantityAreValuedAtTheSumOfTheirValues)
{
    // An item and its reversal, one reversed for less than it was worth, and
    // ordinary items around them.
    const qint64 n = db.nota({.numero = 1});
    db.item(n, {.material = 10, .quantidade = 1, .valorUnitario = 5, .mercadoria = 5});
    db.item(n, {.material = 10, .quantidade = -1, .valorUnitario = 5, .mercadoria = -5});
    db.item(n, {.material = 20, .quantidade = 2, .valorUnitario = 4, .mercadoria = 8, .ipi = 1});
    // The reversal is worth -8 - 0.5 = -8.5 against 9 for the item before it, which leaves 0.5 on
    // a row of quantity 0.
    db.item(n, {.material = 20, .quantidade = -2, .valorUnitario = 4, .mercadoria = -8, .desconto = 0.5});
    db.item(n, {.material = 30, .quantidade = 3, .valorUnitario = 7, .mercadoria = 21, .acrescimo = 0.3});
    // An item of quantity 0 joins a row with a non-zero sum: the quantity stays 3, and the value
    // is 21 + 0.3 + 7 = 28.3.
    db.item(n, {.material = 30, .quantidade = 0, .valorUnitario = 7, .mercadoria = 7});
    const qint64 outra = db.nota({.numero = 2});
    db.item(outra, {.material = 10, .quantidade = 4, .valorUnitario = 2.5, .mercadoria = 10});

    const auto linhas = itens();
    ASSERT_EQ(linhas.size(), 4u);
    struct Esperado {
        qint64 nota;
        qint64 material;
        double quantidade;
        double valor;
    };
    const Esperado esperados[] = {
        {n, 10, 0.0, 0.0},          // 5 - 5
        {n, 20, 0.0, 0.5},          // 8 + 1 - 8 - 0.5
        {n, 30, 3.0, 28.3},         // 3 * 28.3 / 3, as before
        {outra, 10, 4.0, 10.0},
    };
    // The expected rows are matched by position, so this loop also checks the order: invoice 1
    // with its materials ascending, then invoice 2.
    for (size_t i = 0; i < linhas.size(); ++i) {
        const Esperado& e = esperados[i];
        EXPECT_EQ(linhas[i].numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), e.nota) << i;
        EXPECT_EQ(linhas[i].numero(QStringLiteral("CODIGO_MATERIAL")), e.material) << i;
        EXPECT_DOUBLE_EQ(linhas[i].numero(QStringLiteral("QUANTIDADE")), e.quantidade) << i;
        EXPECT_FALSE(linhas[i].nulo(QStringLiteral("VALOR_TOTAL_ITEM"))) << i;
        EXPECT_NEAR(linhas[i].numero(QStringLiteral("VALOR_TOTAL_ITEM")), e.valor, 1e-9) << i;
    }
}

TEST_F(NotasItens, InvoiceWithoutItemsIsOneRowWithEmptyItemColumns)
{
    const qint64 n = db.nota({.numero = 42, .valorTotal = 99.9});
    const auto linhas = itens();
    ASSERT_EQ(linhas.size(), 1u);
    const Linha& l = linhas[0];
    EXPECT_EQ(l.numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), n);
    EXPECT_EQ(l.numero(QStringLiteral("NOTA_ENTRADA")), 42);
    EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("TOTAL_NOTA")), 99.9);
    // Unlike the tax statements, which show 0 for missing amounts, item columns are null when the
    // invoice has no items.
    for (const char* c : {"CODIGO_MATERIAL", "NOME_MATERIAL", "CODIGO_UNIDADE_MEDIDA", "CODIGO_ALMOXARIFADO", "QUANTIDADE",
                          "QUANTIDADE_CAIXA", "QUANTIDADE_CONFERIDA", "VALOR_UNITARIO", "VALOR_TOTAL_ITEM", "NATUREZA"})
        EXPECT_TRUE(l.nulo(QString::fromLatin1(c))) << c;
}

// Codes inside the texts are padded to eight digits behind a blank sign position. A code of nine
// digits does not fit and is shown as nine # characters, while the name after it stays readable.
TEST_F(NotasItens, EightDigitCodesWithSignPositionAndOverflow)
{
    db.fornecedor(123, QStringLiteral("Cooperativa"), QStringLiteral("33.333.333/0001-33"));
    db.fornecedor(123456789, QStringLiteral("Grande"), QStringLiteral("44.444.444/0001-44"));
    db.propriedade(45, QStringLiteral("Sítio Alegre"));
    db.categoria(9, QStringLiteral("Insumos"));
    db.categoria(987654321, QStringLiteral("Longa"));
    db.nota({.numero = 1, .fornecedor = 123, .categoria = 9});
    db.nota({.numero = 2, .fornecedor = 123, .propriedade = 45, .categoria = 9});
    db.nota({.numero = 3, .fornecedor = 123456789, .categoria = 987654321});
    const auto linhas = itens();
    ASSERT_EQ(linhas.size(), 3u);
    // The map holds pointers into linhas, so the vector must stay alive and unchanged while they
    // are used.
    QHash<int, const Linha*> porNumero;
    for (const Linha& l : linhas)
        porNumero.insert(int(l.numero(QStringLiteral("NOTA_ENTRADA"))), &l);
    // operator[] would insert a null pointer for an absent number and the checks below would
    // dereference it, so the count is asserted first.
    ASSERT_EQ(porNumero.size(), 3);
    EXPECT_EQ(porNumero[1]->texto(QStringLiteral("FORNECEDOR")), QStringLiteral(" 00000123 - Cooperativa"));
    EXPECT_EQ(porNumero[1]->texto(QStringLiteral("CATEGORIA")), QStringLiteral(" 00000009 - Insumos"));
    // The property follows the supplier in the same column, after a lone carriage return and with
    // its own padded code.
    EXPECT_EQ(porNumero[2]->texto(QStringLiteral("FORNECEDOR")),
              QStringLiteral(" 00000123 - Cooperativa\r 00000045 - Sítio Alegre"));
    EXPECT_EQ(porNumero[3]->texto(QStringLiteral("FORNECEDOR")), QStringLiteral("######### - Grande"));
    EXPECT_EQ(porNumero[3]->texto(QStringLiteral("CATEGORIA")), QStringLiteral("######### - Longa"));
}

// NATUREZA takes a code from the invoice's tax lines only if that code is registered. Here 1102
// is, while 5555 is not and must not be shown.
TEST_F(NotasItens, NatureIsACodeOfTheTaxLinesThatExists)
{
    db.natureza(1102);
    const qint64 a = db.nota({.numero = 1});
    db.tributo(a, {.natureza = 5555});
    db.tributo(a, {.natureza = 1102});
    db.tributo(a, {.natureza = std::nullopt});
    const qint64 b = db.nota({.numero = 2});
    db.tributo(b, {.natureza = 5555});
    db.item(a, {.material = 10});
    db.item(a, {.material = 20});
    const auto linhas = itens();
    // Invoice 1 has three tax lines and two items but only two rows, so the lookup of the nature
    // must not multiply items. Invoice 2 adds the third row, without items.
    ASSERT_EQ(linhas.size(), 3u);
    for (const Linha& l : linhas) {
        if (l.numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")) == a) {
            EXPECT_EQ(l.numero(QStringLiteral("NATUREZA")), 1102);
        } else {
            EXPECT_TRUE(l.nulo(QStringLiteral("NATUREZA")));
        }
    }
}

// Rows are ordered by entry date, company, supplier registration, invoice number and material. The
// invoices are set up so that each level is needed to reach the expected order.
TEST_F(NotasItens, InvoiceValuesRepeatOnEveryItemInTheLayoutOrder)
{
    db.empresa(2, QStringLiteral("Beta Agro"));
    db.fornecedor(2, QStringLiteral("Fornecedor Dois"), QStringLiteral("00.000.000/0001-00"));
    const qint64 tarde = db.nota({.numero = 1, .entrada = QDate(2026, 6, 2)});
    const qint64 empresa2 = db.nota({.numero = 2, .entrada = QDate(2026, 6, 1), .empresa = 2});
    // Number 9 is the highest of all, yet its supplier's lower registration puts it ahead of
    // numbers 3 and 4.
    const qint64 cgcMenor = db.nota({.numero = 9, .fornecedor = 2, .entrada = QDate(2026, 6, 1), .valorTotal = 77.0});
    const qint64 numeroMenor = db.nota({.numero = 3, .entrada = QDate(2026, 6, 1), .objetoCusto = 4, .empenho = 5});
    const qint64 numeroMaior = db.nota({.numero = 4, .entrada = QDate(2026, 6, 1)});
    for (qint64 n : {tarde, empresa2, cgcMenor, numeroMenor, numeroMaior})
        db.item(n, {.material = 10});
    // Material 30 is written before 20, so the ascending order cannot come from the order of
    // writing.
    db.item(cgcMenor, {.material = 30, .valorUnitario = 3, .mercadoria = 3});
    db.item(cgcMenor, {.material = 20, .valorUnitario = 2, .mercadoria = 2});
    db.tributo(cgcMenor, {.base = 15.0, .imposto = 1.5});

    const auto linhas = itens();
    const std::pair<qint64, qint64> ordem[] = {{cgcMenor, 10}, {cgcMenor, 20}, {cgcMenor, 30}, {numeroMenor, 10},
                                               {numeroMaior, 10}, {empresa2, 10}, {tarde, 10}};
    // The loop indexes both sequences with one counter, so their lengths must agree first.
    ASSERT_EQ(linhas.size(), std::size(ordem));
    for (size_t i = 0; i < linhas.size(); ++i) {
        EXPECT_EQ(linhas[i].numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), ordem[i].first) << i;
        EXPECT_EQ(linhas[i].numero(QStringLiteral("CODIGO_MATERIAL")), ordem[i].second) << i;
    }
    // The cost is the value of the three items less the credited tax: 10 + 3 + 2 - 1.5 = 13.5. It
    // is separate from the declared invoice total of 77.
    const double custo = db.custoNota(cgcMenor);
    // The first three rows belong to one invoice, and its values are filled on each of them, where
    // the tax statements blank them after the first.
    for (size_t i = 0; i < 3; ++i) {
        const Linha& l = linhas[i];
        EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("TOTAL_NOTA")), 77.0);
        EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("VALOR_TOTAL")), custo);
        EXPECT_EQ(l.texto(QStringLiteral("SERIE")), QStringLiteral("1"));
        EXPECT_EQ(l.texto(QStringLiteral("CGC_FORNECEDOR")), QStringLiteral("00.000.000/0001-00"));
        EXPECT_EQ(l.texto(QStringLiteral("RAZAO_SOCIAL_EMPRESA")), QStringLiteral("Agro Sul Ltda"));
        EXPECT_EQ(l.valor(QStringLiteral("DATA_EMISSAO")).toDateTime().date(), QDate(2026, 3, 8));
        EXPECT_EQ(l.texto(QStringLiteral("USUARIO")), db.usuario());
    }
    EXPECT_DOUBLE_EQ(custo, 10.0 + 3.0 + 2.0 - 1.5);
    EXPECT_EQ(linhas[3].numero(QStringLiteral("CODIGO_OBJETO_CUSTO")), 4);
    EXPECT_EQ(linhas[3].numero(QStringLiteral("CODIGO_EMPENHO")), 5);
    EXPECT_EQ(linhas[5].numero(QStringLiteral("CODIGO_EMPRESA")), 2);
}

// Two captions differ from those of the tax statements: the invoice appears as its plain number
// without the complement, and the supplier with a padded code and its property on a second line.
TEST_F(NotasItens, CaptionsShowThePlainNumberAndTheSupplierWithItsProperty)
{
    db.propriedade(45, QStringLiteral("Sítio Alegre"));
    db.nota({.numero = 100, .complemento = 2, .propriedade = 45});
    FiltroNotas f;
    f.inicial = core::DateTime::fromParts(1990, 1, 1);
    f.dataFinal = core::DateTime::fromParts(2026, 12, 31);
    auto linhas = itens(f);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].texto(QStringLiteral("P_EMPRESA")), QStringLiteral("< Todas >"));
    EXPECT_EQ(linhas[0].texto(QStringLiteral("P_FORNECEDOR")), QStringLiteral("< Todos >"));
    EXPECT_EQ(linhas[0].texto(QStringLiteral("P_NOTA")), QStringLiteral("< Todas >"));
    EXPECT_EQ(linhas[0].texto(QStringLiteral("P_PERIODO")), QStringLiteral("01/01/1990 à 31/12/2026"));
    EXPECT_EQ(linhas[0].texto(QStringLiteral("P_CATEGORIA")), QStringLiteral("< Todas >"));
    EXPECT_EQ(linhas[0].texto(QStringLiteral("P_EMPENHO")), QStringLiteral("< Todos >"));

    db.clausulaIn(1, {1});
    db.clausulaIn(2, {8, 9});
    // The 1 is the key of the invoice created above, whose returned key was not kept, so the test
    // relies on the first invoice getting key 1. Without this cost object the commitment filter
    // would find nothing.
    db.objetoCustoItem(1, 9);
    f.empresa = 1;
    f.fornecedor = 1;
    f.nota = 100;
    f.categoria = 1;
    f.empenho = 1;
    linhas = itens(f);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].texto(QStringLiteral("P_EMPRESA")), QStringLiteral("1 - Agro Sul Ltda"));
    EXPECT_EQ(linhas[0].texto(QStringLiteral("P_FORNECEDOR")), QStringLiteral(" 00000001 - Fornecedor Um\r 00000045 - Sítio Alegre"));
    EXPECT_EQ(linhas[0].texto(QStringLiteral("P_NOTA")), QStringLiteral("100"));
    EXPECT_EQ(linhas[0].texto(QStringLiteral("P_CATEGORIA")), QStringLiteral("1"));
    // The caption lists all codes of the stored list, including 8, which the invoice does not
    // have.
    const QString empenhos = linhas[0].texto(QStringLiteral("P_EMPENHO"));
    EXPECT_TRUE(empenhos == QLatin1String("8,9") || empenhos == QLatin1String("9,8")) << empenhos.toStdString();
}

TEST_F(NotasItens, FiltersAreTheSameAsTheTaxBreakdown)
{
    db.empresa(2, QStringLiteral("Filial Proibida"), false);
    db.categoria(9, QStringLiteral("Devolução"), 1);
    db.fornecedor(2, QStringLiteral("Fornecedor Dois"), QStringLiteral("22.222.222/0001-22"));
    db.nota({.numero = 1});
    db.nota({.numero = 2, .fornecedor = 2, .origem = QStringLiteral("D")});
    db.nota({.numero = 3, .origem = QStringLiteral("X")});
    db.nota({.numero = 4, .situacao = QStringLiteral("C")});
    db.nota({.numero = 5, .situacao = QStringLiteral("R")});
    db.nota({.numero = 6, .categoria = 9});
    db.devolucaoCliente(db.nota({.numero = 7}));
    db.nota({.numero = 8, .empresa = 2});
    db.nota({.numero = 9, .entrada = QDate(2027, 1, 1)});
    // The only invoice with a commitment; it is created in the inner call, and its key ties cost
    // object 55 to it.
    db.objetoCustoItem(db.nota({.numero = 10}), 55);

    struct Caso {
        qint64 empresa, fornecedor, nota, categoria, empenho;
        QList<qint64> chave2;
        QList<qint64> esperado;
    };
    // The commitment filter finds invoice 10 when its list holds 55 and nothing when the list is
    // empty. Number -1 and the company without permission also give empty results.
    const Caso casos[] = {
        {0, 0, 0, 0, 0, {}, {1, 2, 10}},  {2, 0, 0, 0, 0, {}, {}},     {0, 2, 0, 0, 0, {}, {2}},
        {0, 0, 10, 0, 0, {}, {10}},       {0, 0, -1, 0, 0, {}, {}},    {0, 0, 0, 0, 1, {}, {}},
        {0, 0, 0, 0, 1, {55}, {10}},      {0, 0, 0, 1, 0, {}, {}},
    };
    for (const Caso& c : casos) {
        // List 1 is emptied for each case, which is why the category case expects no invoice at
        // all.
        db.clausulaIn(1, {});
        db.clausulaIn(2, c.chave2);
        FiltroNotas f = NotasDb::anoTodo();
        f.empresa = c.empresa;
        f.fornecedor = c.fornecedor;
        f.nota = c.nota;
        f.categoria = c.categoria;
        f.empenho = c.empenho;
        // Repeated numbers are kept here, so an invoice listed twice would fail the comparison.
        QList<qint64> numeros;
        for (const Linha& l : itens(f))
            numeros << qint64(l.numero(QStringLiteral("NOTA_ENTRADA")));
        std::sort(numeros.begin(), numeros.end());
        EXPECT_EQ(numeros, c.esperado) << c.empresa << "/" << c.fornecedor << "/" << c.nota << "/" << c.categoria << "/" << c.empenho;
    }
}

} // namespace
