// The three tax-breakdown statements on small databases.

#include "NotasDb.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Checks the rows, sums, captions, filters and order that three report statements return for
// invoices and their tax lines. A test fills its own NotasDb, passes a statement name and a filter
// to executa, and reads the returned Linha rows by column name. Tests on the Impostos fixture run
// once per statement name and hold what the three have in common, branching on the name where they
// differ. The plain tests after the instantiation pin the grouping and order of a single
// statement. The data has to be written before executa is called, and the row count is asserted
// before rows are indexed.
QDate dataDe(const Linha& l, const QString& coluna)
{
    // The column is read as a date-time and cut down to its day, so a time part cannot disturb a
    // comparison with a QDate. A value that does not convert gives an invalid date, which equals
    // no real one.
    return l.valor(coluna).toDateTime().date();
}

// The invoice-level columns that only the first row of an invoice carries.
QStringList colunasDaNota(const QString& nome)
{
    // The invoice's key, number and entry date are left out of this list because they repeat on
    // the later rows too; the tests use them there to tell whose row it is.
    QStringList c = {QStringLiteral("SERIE"),       QStringLiteral("FORNECEDOR"),     QStringLiteral("TOTAL_NOTA"),
                     QStringLiteral("CATEGORIA"),   QStringLiteral("VALOR_TOTAL"),    QStringLiteral("CODIGO_EMPRESA"),
                     QStringLiteral("NOTA_ENTRADA_COMPLEMENTO")};
    // Only Q_NotasData is held to blanking the property. In Q_NotasFornecedor the column of this
    // name holds the bare description beside ID_PROPRIEDADE_RURAL, and its own test covers it.
    if (nome == QLatin1String("Q_NotasData"))
        c << QStringLiteral("PROPRIEDADE_RURAL");
    return c;
}

// The parameter is the name of the statement to run, so a test written once against nome() has to
// hold for each name in the instantiation further down.
class Impostos : public ::testing::TestWithParam<const char*> {
protected:
    QString nome() const { return QString::fromLatin1(GetParam()); }
};

// An invoice must not drop out of the report because it has no tax lines. It keeps one row, with
// the tax description columns null and the amounts at zero.
TEST_P(Impostos, InvoiceWithoutTaxLinesIsOneRowWithZeroSums)
{
    NotasDb db;
    db.basico();
    // nota returns the key of the new invoice, which is what the statements give back as
    // SEQUENCIAL_NOTA_ENTRADA; the invoice number 321 is a separate value.
    const qint64 seq = db.nota({.numero = 321, .valorTotal = 250.5});
    const auto linhas = db.executa(nome(), NotasDb::anoTodo());
    ASSERT_EQ(linhas.size(), 1u);
    const Linha& l = linhas[0];
    EXPECT_EQ(l.numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), seq);
    EXPECT_EQ(l.numero(QStringLiteral("NOTA_ENTRADA")), 321);
    // Without a complement the text is the number alone; with complement 2 the next test expects
    // "100 A 2".
    EXPECT_EQ(l.texto(QStringLiteral("NOTA_ENTRADA_COMPLEMENTO")), QStringLiteral("321"));
    EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("TOTAL_NOTA")), 250.5);
    for (const char* vazia : {"TIPO_IMPOSTO", "CODIGO_NATUREZA_OPERACAO", "ALIQUOTA"})
        EXPECT_TRUE(l.nulo(QString::fromLatin1(vazia))) << vazia;
    for (const char* zero : {"BASE_CALCULO", "IMPOSTO_CREDITADO", "ISENTAS", "OUTRAS", "SUB_BASE_CALCULO_ICMS",
                             "TOTAL_BASE_CALCULO_ICMS", "SUB_IMPOSTO_CREDITADO_IPI", "TOTAL_OUTRAS_IPI"}) {
        // Null is tested apart from the value, so a sum left null fails here even if reading it as
        // a number would give 0.
        EXPECT_FALSE(l.nulo(QString::fromLatin1(zero))) << zero;
        EXPECT_EQ(l.numero(QString::fromLatin1(zero)), 0.0) << zero;
    }
}

// One invoice with three tax groups gives three rows, and the invoice-level columns are filled on
// the first only. A reader who adds up TOTAL_NOTA over the rows then gets 1500 and not 4500.
TEST_P(Impostos, InvoiceLevelValuesOnlyOnTheFirstOfThreeTaxRows)
{
    NotasDb db;
    db.basico();
    db.propriedade(7, QStringLiteral("Fazenda Boa Vista"));
    const qint64 seq = db.nota({.numero = 100, .complemento = 2, .propriedade = 7, .valorTotal = 1500.0});
    // The three lines stay apart because they differ in type or rate: type 1 at 18 and at 12, then
    // type 2 at 5. Equal nature, type and rate would merge them into one row.
    db.tributo(seq, {.natureza = 1102, .tipoImposto = 1, .aliquota = 18.0, .base = 1000.0, .imposto = 180.0});
    db.tributo(seq, {.natureza = 1102, .tipoImposto = 1, .aliquota = 12.0, .base = 500.0, .imposto = 60.0});
    db.tributo(seq, {.natureza = 1102, .tipoImposto = 2, .aliquota = 5.0, .base = 1500.0, .imposto = 75.0});
    const auto linhas = db.executa(nome(), NotasDb::anoTodo());
    ASSERT_EQ(linhas.size(), 3u);

    const Linha& primeira = linhas[0];
    EXPECT_EQ(primeira.texto(QStringLiteral("SERIE")), QStringLiteral("1"));
    EXPECT_EQ(primeira.texto(QStringLiteral("FORNECEDOR")), QStringLiteral("1 - Fornecedor Um"));
    EXPECT_DOUBLE_EQ(primeira.numero(QStringLiteral("TOTAL_NOTA")), 1500.0);
    EXPECT_EQ(primeira.texto(QStringLiteral("CATEGORIA")), QStringLiteral("1 - Compras"));
    // Only the presence of the value is checked here; the itemised statement's tests compare
    // VALOR_TOTAL with the result of custoNota.
    EXPECT_FALSE(primeira.nulo(QStringLiteral("VALOR_TOTAL")));
    EXPECT_EQ(primeira.numero(QStringLiteral("CODIGO_EMPRESA")), 1);
    EXPECT_EQ(primeira.texto(QStringLiteral("NOTA_ENTRADA_COMPLEMENTO")), QStringLiteral("100 A 2"));
    if (nome() == QLatin1String("Q_NotasData")) {
        EXPECT_EQ(primeira.texto(QStringLiteral("PROPRIEDADE_RURAL")), QStringLiteral("7 - Fazenda Boa Vista"));
    }

    // The order of the tax rows inside the invoice is not part of this test, so they are gathered
    // in a set. With three rows and three distinct expected texts, each group must appear exactly
    // once.
    QSet<QString> tributos;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const Linha& l = linhas[i];
        // Row 0 is the one that carries the invoice-level values, so the null check starts at the
        // second row.
        if (i > 0) {
            for (const QString& c : colunasDaNota(nome()))
                EXPECT_TRUE(l.nulo(c)) << "row " << i << " " << c.toStdString();
        }
        EXPECT_EQ(l.numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), seq);
        // The nota call above sets no entry date, so this is the default that NotasDb gives;
        // changing that default breaks this line.
        EXPECT_EQ(dataDe(l, QStringLiteral("DATA_ENTRADA")), QDate(2026, 3, 10));
        EXPECT_EQ(l.numero(QStringLiteral("NOTA_ENTRADA")), 100);
        EXPECT_EQ(l.numero(QStringLiteral("CODIGO_NATUREZA_OPERACAO")), 1102);
        // Type, rate, base and credit are joined into one text, such as "ICMS/18/1000/180", so
        // that a rate paired with another group's amounts fails. The separate sums alone would not
        // show such a mix-up.
        tributos << QStringLiteral("%1/%2/%3/%4")
                        .arg(l.texto(QStringLiteral("TIPO_IMPOSTO")), l.texto(QStringLiteral("ALIQUOTA")),
                             l.texto(QStringLiteral("BASE_CALCULO")), l.texto(QStringLiteral("IMPOSTO_CREDITADO")));
    }
    EXPECT_EQ(tributos, (QSet<QString>{QStringLiteral("ICMS/18/1000/180"), QStringLiteral("ICMS/12/500/60"),
                                       QStringLiteral("IPI/5/1500/75")}));
}

// Tax lines of one nature, type and rate fold into one row, and the taxation kind decides which
// column an amount goes to. Six lines give two rows here, one per nature.
TEST_P(Impostos, TaxLinesAddUpPerNatureTypeAndRateByTaxationKind)
{
    NotasDb db;
    db.basico();
    const qint64 seq = db.nota({});
    // Kind 1 is taxed (base and credit), kind 2 exempt, kind 3 other; a missing amount counts as 0.
    db.tributo(seq, {.tipoTributacao = 1, .base = 100.0, .imposto = 18.0});
    // The missing tax adds nothing and does not turn the sum into null: the base grows to 100 +
    // 200 = 300 while the credit stays at 18.
    db.tributo(seq, {.tipoTributacao = 1, .base = 200.0, .imposto = std::nullopt});
    // For kinds 2 and 3 the base is the amount that counts, going to ISENTAS or OUTRAS. The taxes
    // of 9 and 5 given on these lines must not reach the credit.
    db.tributo(seq, {.tipoTributacao = 2, .base = 50.0, .imposto = 9.0});
    db.tributo(seq, {.tipoTributacao = 3, .base = 30.0, .imposto = 5.0});
    db.tributo(seq, {.tipoTributacao = 3, .base = std::nullopt, .imposto = 5.0});
    // A different nature is enough for a row of its own, although type and rate are the same as
    // above.
    db.tributo(seq, {.natureza = 2102, .tipoTributacao = 1, .base = 7.0, .imposto = 1.0});
    const auto linhas = db.executa(nome(), NotasDb::anoTodo());
    ASSERT_EQ(linhas.size(), 2u);
    // Which nature comes first is not assumed. The row with 1102 becomes a and the other one b,
    // found by comparing addresses, which works because both are references into the same
    // unchanged vector.
    const Linha& a = linhas[0].numero(QStringLiteral("CODIGO_NATUREZA_OPERACAO")) == 1102 ? linhas[0] : linhas[1];
    const Linha& b = &a == &linhas[0] ? linhas[1] : linhas[0];
    EXPECT_DOUBLE_EQ(a.numero(QStringLiteral("BASE_CALCULO")), 300.0);
    EXPECT_DOUBLE_EQ(a.numero(QStringLiteral("IMPOSTO_CREDITADO")), 18.0);
    EXPECT_DOUBLE_EQ(a.numero(QStringLiteral("ISENTAS")), 50.0);
    EXPECT_DOUBLE_EQ(a.numero(QStringLiteral("OUTRAS")), 30.0);
    EXPECT_EQ(b.numero(QStringLiteral("CODIGO_NATUREZA_OPERACAO")), 2102);
    EXPECT_DOUBLE_EQ(b.numero(QStringLiteral("BASE_CALCULO")), 7.0);
    // Totals run over both natures: base 300 + 7 = 307 and credit 18 + 1 = 19. They are read from
    // a and from b in turn, since both rows carry them.
    EXPECT_DOUBLE_EQ(a.numero(QStringLiteral("TOTAL_BASE_CALCULO_ICMS")), 307.0);
    EXPECT_DOUBLE_EQ(b.numero(QStringLiteral("TOTAL_IMPOSTO_CREDITADA_ICMS")), 19.0);
    EXPECT_DOUBLE_EQ(b.numero(QStringLiteral("TOTAL_ISENTAS_ICMS")), 50.0);
    EXPECT_DOUBLE_EQ(b.numero(QStringLiteral("TOTAL_OUTRAS_ICMS")), 30.0);
}

// Rows are ordered by their position within the invoice before the invoice's own key. Two invoices
// that share a number and date therefore alternate, and do not come as two closed blocks.
TEST_P(Impostos, TwoSeriesOfOneNumberInterleave)
{
    NotasDb db;
    db.basico();
    const qint64 a = db.nota({.numero = 500, .serie = QStringLiteral("A")});
    const qint64 b = db.nota({.numero = 500, .serie = QStringLiteral("B")});
    // Each invoice gets two tax groups, hence a first row with the series filled and a second row
    // with it blank.
    for (qint64 seq : {a, b}) {
        db.tributo(seq, {.tipoImposto = 1});
        db.tributo(seq, {.tipoImposto = 2, .aliquota = 10.0});
    }
    const auto linhas = db.executa(nome(), NotasDb::anoTodo());
    ASSERT_EQ(linhas.size(), 4u);
    // First rows of both invoices, then their second rows.
    EXPECT_FALSE(linhas[0].nulo(QStringLiteral("SERIE")));
    // A filled SERIE marks the first row of an invoice, so the pattern filled, filled, blank,
    // blank proves the interleaving.
    EXPECT_FALSE(linhas[1].nulo(QStringLiteral("SERIE")));
    EXPECT_TRUE(linhas[2].nulo(QStringLiteral("SERIE")));
    EXPECT_TRUE(linhas[3].nulo(QStringLiteral("SERIE")));
    // Comparing sets leaves open which series leads, but each pair must hold both keys, so one
    // invoice cannot supply two rows to the same pair.
    EXPECT_EQ((QSet<double>{linhas[0].numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), linhas[1].numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))}),
              (QSet<double>{double(a), double(b)}));
    EXPECT_EQ((QSet<double>{linhas[2].numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), linhas[3].numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))}),
              (QSet<double>{double(a), double(b)}));
}

// Twin invoices (one number, series, date, company and supplier) tie on
// everything the report orders by: their rows come in the order of their keys.
TEST_P(Impostos, TwinInvoicesComeInTheOrderOfTheirKeys)
{
    NotasDb db;
    db.basico();
    // The higher key is written first, so a result that merely followed the order of writing would
    // start with 900 and fail.
    const qint64 tarde = db.nota({.numero = 600, .sequencial = 900});
    const qint64 cedo = db.nota({.numero = 600, .sequencial = 800});
    for (qint64 seq : {tarde, cedo}) {
        db.tributo(seq, {.tipoImposto = 1});
        db.tributo(seq, {.tipoImposto = 2, .aliquota = 10.0});
    }
    QList<qint64> ordem;
    for (const Linha& l : db.executa(nome(), NotasDb::anoTodo()))
        ordem << qint64(l.numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")));
    // First rows of 800 and 900, then their second rows: the key decides only among rows with the
    // same position in their invoices.
    EXPECT_EQ(ordem, (QList<qint64>{cedo, tarde, cedo, tarde}));
}

// The ICMS and IPI sums select by the exact name of the tax type. Other types, even with a similar
// name, get their own row but add nothing to those sums.
TEST_P(Impostos, OnlyExactIcmsAndIpiNamesCountInTheSums)
{
    NotasDb db;
    // The basic rows are written one by one and not through basico, because the result depends on
    // exactly which tax types have a name row.
    db.empresa(1, QStringLiteral("Agro Sul Ltda"));
    db.fornecedor(1, QStringLiteral("Fornecedor Um"), QStringLiteral("11.111.111/0001-11"));
    db.categoria(1, QStringLiteral("Compras"));
    // No row for codes 1, 3 and 9: their names come from the fixed list (9 has none).
    db.tipoImposto(2, QStringLiteral("IPI"));
    // These two names catch a loose comparison. Ignoring case would raise the ICMS base from 100
    // to 1100, and matching by prefix would raise it to 600.
    db.tipoImposto(5, QStringLiteral("icms"));
    db.tipoImposto(6, QStringLiteral("ICMS ST"));
    const qint64 seq = db.nota({});
    // Nine tax lines become six rows: the three of code 1 merge, the two of code 2 merge, and
    // codes 5, 6, 3 and 9 have one each.
    db.tributo(seq, {.tipoImposto = 1, .tipoTributacao = 1, .base = 100.0, .imposto = 18.0});
    db.tributo(seq, {.tipoImposto = 1, .tipoTributacao = 2, .base = 10.0});
    db.tributo(seq, {.tipoImposto = 1, .tipoTributacao = 3, .base = 20.0});
    db.tributo(seq, {.tipoImposto = 5, .base = 1000.0, .imposto = 1.0});
    db.tributo(seq, {.tipoImposto = 6, .base = 500.0, .imposto = 2.0});
    db.tributo(seq, {.tipoImposto = 2, .base = 40.0, .imposto = 4.0});
    db.tributo(seq, {.tipoImposto = 2, .tipoTributacao = 2, .base = 3.0});
    db.tributo(seq, {.tipoImposto = 3, .base = 77.0, .imposto = 7.0});
    db.tributo(seq, {.tipoImposto = 9, .base = 66.0, .imposto = 6.0});
    const auto linhas = db.executa(nome(), NotasDb::anoTodo());
    ASSERT_EQ(linhas.size(), 6u);

    QStringList nomes;
    // A type without any name comes back null; the placeholder gives it a visible entry in the
    // list to compare.
    for (const Linha& l : linhas)
        nomes << (l.nulo(QStringLiteral("TIPO_IMPOSTO")) ? QStringLiteral("<vazio>") : l.texto(QStringLiteral("TIPO_IMPOSTO")));
    // Sorting takes the statement's row order out of the comparison. It is case-sensitive, so
    // "icms" lands after "PIS".
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("<vazio>"), QStringLiteral("ICMS"), QStringLiteral("ICMS ST"), QStringLiteral("IPI"),
                                  QStringLiteral("PIS"), QStringLiteral("icms")}));

    // The credit column is spelled with CREDITADA for ICMS and CREDITADO for IPI. The names are
    // joined to the prefix as they stand, so the difference must be kept.
    const std::pair<const char*, double> esperado[] = {
        {"BASE_CALCULO_ICMS", 100.0}, {"IMPOSTO_CREDITADA_ICMS", 18.0}, {"ISENTAS_ICMS", 10.0}, {"OUTRAS_ICMS", 20.0},
        {"BASE_CALCULO_IPI", 40.0},   {"IMPOSTO_CREDITADO_IPI", 4.0},   {"ISENTAS_IPI", 3.0},   {"OUTRAS_IPI", 0.0},
    };
    // With a single invoice, any grouping holds the whole result, so subtotal and total are equal
    // in the three statements. Rows of uncounted types carry the same sums as the others.
    for (const Linha& l : linhas) {
        for (const auto& [coluna, valor] : esperado) {
            EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("SUB_") + QString::fromLatin1(coluna)), valor) << coluna;
            EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("TOTAL_") + QString::fromLatin1(coluna)), valor) << coluna;
        }
    }
}

// A filter left unset shows a fixed text in its caption, while the period is written out from the
// two dates.
TEST_P(Impostos, CaptionsWithoutFilters)
{
    NotasDb db;
    db.basico();
    // The captions are columns of the result rows, so at least one invoice has to be listed for
    // them to be read.
    db.nota({});
    FiltroNotas f;
    f.inicial = core::DateTime::fromParts(1990, 1, 1);
    f.dataFinal = core::DateTime::fromParts(2026, 12, 31);
    const auto linhas = db.executa(nome(), f);
    ASSERT_EQ(linhas.size(), 1u);
    const Linha& l = linhas[0];
    EXPECT_EQ(l.texto(QStringLiteral("USUARIO")), db.usuario());
    EXPECT_EQ(l.texto(QStringLiteral("P_EMPRESA")), QStringLiteral("< Todas >"));
    EXPECT_EQ(l.texto(QStringLiteral("P_FORNECEDOR")), QStringLiteral("< Todos >"));
    EXPECT_EQ(l.texto(QStringLiteral("P_NOTA")), QStringLiteral("< Todas >"));
    EXPECT_EQ(l.texto(QStringLiteral("P_PERIODO")), QStringLiteral("01/01/1990 à 31/12/2026"));
    EXPECT_EQ(l.texto(QStringLiteral("P_CATEGORIA")), QStringLiteral("< Todas >"));
    EXPECT_EQ(l.texto(QStringLiteral("P_EMPENHO")), QStringLiteral("< Todos >"));
}

// Captions of set filters are built from the data of the rows, not from the bare filter codes.
TEST_P(Impostos, CaptionsOfSetFiltersShowTheRowsOwnValues)
{
    NotasDb db;
    db.basico();
    db.categoria(3, QStringLiteral("Serviços"));
    db.categoria(7, QStringLiteral("Insumos"));
    const qint64 seq = db.nota({.numero = 100, .complemento = 2, .categoria = 7});
    db.objetoCustoItem(seq, 55);
    // The lists are stored under numbers. The category filter of 1 set below refers to list 1, not
    // to category 1, and lets the invoice through because its category 7 is in that list.
    db.clausulaIn(1, {3, 7});
    db.clausulaIn(2, {55});
    FiltroNotas f = NotasDb::anoTodo();
    f.empresa = 1;
    f.fornecedor = 1;
    f.nota = 100;
    f.categoria = 1;
    f.empenho = 1;
    const auto linhas = db.executa(nome(), f);
    ASSERT_EQ(linhas.size(), 1u);
    const Linha& l = linhas[0];
    EXPECT_EQ(l.texto(QStringLiteral("P_EMPRESA")), QStringLiteral("1 - Agro Sul Ltda"));
    EXPECT_EQ(l.texto(QStringLiteral("P_FORNECEDOR")), QStringLiteral("1 - Fornecedor Um"));
    // The filter holds just 100; the complement in the caption comes from the invoice found.
    EXPECT_EQ(l.texto(QStringLiteral("P_NOTA")), QStringLiteral("100 A 2"));
    EXPECT_EQ(l.texto(QStringLiteral("P_PERIODO")), QStringLiteral("01/01/2026 à 31/12/2026"));
    const QString categorias = l.texto(QStringLiteral("P_CATEGORIA"));
    // The order of the codes inside the caption is not fixed, so both are accepted.
    EXPECT_TRUE(categorias == QLatin1String("3,7") || categorias == QLatin1String("7,3")) << categorias.toStdString();
    EXPECT_EQ(l.texto(QStringLiteral("P_EMPENHO")), QStringLiteral("55"));
}

// Which invoices a filter lets through, by invoice number.
QList<qint64> numerosListados(const std::vector<Linha>& linhas)
{
    // An invoice has one row per tax group, so repeated numbers are dropped, and sorting makes the
    // result independent of the statement's order. Invoices sharing a number would collapse into
    // one entry, so callers give each invoice a number of its own.
    QList<qint64> numeros;
    for (const Linha& l : linhas) {
        const qint64 n = qint64(l.numero(QStringLiteral("NOTA_ENTRADA")));
        if (!numeros.contains(n))
            numeros << n;
    }
    std::sort(numeros.begin(), numeros.end());
    return numeros;
}

// Each invoice from 3 to 9 breaks a single condition and is otherwise ordinary, so a number that
// shows up wrongly points to the condition that failed.
TEST_P(Impostos, ExcludedInvoicesAreNeverListed)
{
    NotasDb db;
    db.basico();
    db.empresa(2, QStringLiteral("Filial Proibida"), false);
    db.categoria(9, QStringLiteral("Devolução"), 1);
    db.nota({.numero = 1});                                                        // listed
    db.nota({.numero = 2, .origem = QStringLiteral("D")});                        // listed
    db.nota({.numero = 3, .origem = QStringLiteral("X")});                        // wrong origin
    db.nota({.numero = 4, .situacao = QStringLiteral("C")});                      // cancelled
    db.nota({.numero = 5, .situacao = QStringLiteral("R")});                      // status R
    db.nota({.numero = 6, .categoria = 9});                                        // return category
    // The inner call creates the invoice first and its key is handed on to be marked as returned.
    db.devolucaoCliente(db.nota({.numero = 7}));                                  // customer return
    db.nota({.numero = 8, .empresa = 2});                                          // company not permitted
    db.nota({.numero = 9, .entrada = QDate(2025, 12, 31)});                        // before the period
    // The period includes both its ends: 1 January and 31 December are listed, while the days just
    // outside, on invoices 9 and 12, are not.
    db.nota({.numero = 10, .entrada = QDate(2026, 1, 1)});                         // first day
    db.nota({.numero = 11, .entrada = QDate(2026, 12, 31)});                       // last day
    db.nota({.numero = 12, .entrada = QDate(2027, 1, 1)});                         // after the period
    EXPECT_EQ(numerosListados(db.executa(nome(), NotasDb::anoTodo())), (QList<qint64>{1, 2, 10, 11}));

    // Asking for the company by its code does not lift the permission: its invoice stays out and
    // the result is empty, with no error.
    FiltroNotas empresa2 = NotasDb::anoTodo();
    empresa2.empresa = 2;
    EXPECT_TRUE(db.executa(nome(), empresa2).empty());
    FiltroNotas empresa1 = NotasDb::anoTodo();
    empresa1.empresa = 1;
    EXPECT_EQ(numerosListados(db.executa(nome(), empresa1)), (QList<qint64>{1, 2, 10, 11}));
}

TEST_P(Impostos, NumberSupplierAndCompanyFilters)
{
    NotasDb db;
    db.basico();
    db.empresa(3, QStringLiteral("Terceira"));
    db.fornecedor(2, QStringLiteral("Fornecedor Dois"), QStringLiteral("22.222.222/0001-22"));
    db.nota({.numero = 10});
    db.nota({.numero = 20, .fornecedor = 2});
    db.nota({.numero = 30, .empresa = 3});
    struct Caso {
        qint64 empresa, fornecedor, nota;
        QList<qint64> esperado;
    };
    // Zero means no filter. A negative number is still a filter and finds nothing; it is read
    // neither as unset nor as its positive value. Filters combine, so supplier 2 with number 10 is
    // empty because invoice 10 belongs to supplier 1.
    const Caso casos[] = {
        {0, 0, 0, {10, 20, 30}}, {0, 0, 20, {20}}, {0, 0, -20, {}}, {0, 2, 0, {20}},
        {0, 2, 10, {}},          {3, 0, 0, {30}},  {1, 0, 0, {10, 20}},
    };
    for (const Caso& c : casos) {
        FiltroNotas f = NotasDb::anoTodo();
        f.empresa = c.empresa;
        f.fornecedor = c.fornecedor;
        f.nota = c.nota;
        EXPECT_EQ(numerosListados(db.executa(nome(), f)), c.esperado) << c.empresa << "/" << c.fornecedor << "/" << c.nota;
    }
}

// Category and commitment filters go through stored lists of codes. An invoice can meet the
// commitment list by three separate routes, and one route is enough.
TEST_P(Impostos, CategoryAndCommitmentLists)
{
    NotasDb db;
    db.basico();
    db.categoria(2, QStringLiteral("Insumos"));
    const qint64 n1 = db.nota({.numero = 1});
    const qint64 n2 = db.nota({.numero = 2, .categoria = 2});
    const qint64 n3 = db.nota({.numero = 3});
    const qint64 n4 = db.nota({.numero = 4});
    db.nota({.numero = 5, .empenho = 55}); // the invoice's own commitment is not one of the tests
    // (a) cost object of an item, (b) a title of the invoice, (c) a title linked to it.
    db.objetoCustoItem(n1, 55);
    const qint64 t2 = db.titulo(n2, 10.0, QDate(2026, 4, 1));
    db.custoTitulo(t2, 55);
    // This title is created without an invoice and reaches the third one only through the link on
    // the next line, which sets it apart from the title created directly on invoice 2.
    const qint64 t3 = db.titulo(std::nullopt, 10.0, QDate(2026, 4, 1));
    db.vencimentoNota(n3, t3, 10.0);
    db.custoTitulo(t3, 55);
    // A different commitment keeps invoice 4 out until a list contains 66.
    db.objetoCustoItem(n4, 66);

    struct Caso {
        qint64 categoria, empenho;
        QList<qint64> chave1, chave2;
        QList<qint64> esperado;
    };
    // A set filter whose list is empty finds nothing, unlike an unset one. The category value
    // picks the list: 2 reads list 2, which is empty in that case, even though list 1 is filled.
    // The commitment filter reads list 2 for both 1 and 2. With both filters set, an invoice must
    // meet both, which leaves only invoice 2.
    const Caso casos[] = {
        {0, 0, {}, {}, {1, 2, 3, 4, 5}},
        {1, 0, {}, {}, {}},
        {0, 1, {}, {}, {}},
        {1, 0, {2}, {}, {2}},
        {1, 0, {1, 2}, {}, {1, 2, 3, 4, 5}},
        {2, 0, {1, 2}, {}, {}},
        {0, 1, {}, {55}, {1, 2, 3}},
        {0, 2, {}, {55}, {1, 2, 3}},
        {0, 1, {}, {66, 55}, {1, 2, 3, 4}},
        {1, 1, {2}, {55}, {2}},
    };
    for (const Caso& c : casos) {
        // All cases share one database, so both lists are written again before each run, empty
        // ones included. Codes left from an earlier case would let extra invoices through.
        db.clausulaIn(1, c.chave1);
        db.clausulaIn(2, c.chave2);
        FiltroNotas f = NotasDb::anoTodo();
        f.categoria = c.categoria;
        f.empenho = c.empenho;
        EXPECT_EQ(numerosListados(db.executa(nome(), f)), c.esperado) << c.categoria << "/" << c.empenho;
    }
}

// The window of the subtotals depends on the statement: entry date, supplier or invoice number.
// Each pair of invoices shares exactly one of these.
TEST_P(Impostos, EverySubtotalFollowsTheLayoutGroupAndEveryTotalTheResult)
{
    NotasDb db;
    db.basico();
    db.fornecedor(2, QStringLiteral("Fornecedor Dois"), QStringLiteral("22.222.222/0001-22"));
    // x and y share the entry date, x and z the supplier, y and z the number.
    const qint64 x = db.nota({.numero = 1, .fornecedor = 1, .entrada = QDate(2026, 4, 1)});
    const qint64 y = db.nota({.numero = 2, .fornecedor = 2, .entrada = QDate(2026, 4, 1)});
    const qint64 z = db.nota({.numero = 2, .fornecedor = 1, .entrada = QDate(2026, 4, 2)});
    // Factors 1, 10 and 100 make a sum show which invoices went into it: 11 is x and y, 101 is x
    // and z, 110 is y and z.
    const QHash<qint64, double> fator = {{x, 1.0}, {y, 10.0}, {z, 100.0}};
    // A QHash has no fixed iteration order, so the tax lines may be written in a different
    // sequence on each run; the expected sums do not depend on it.
    for (auto it = fator.constBegin(); it != fator.constEnd(); ++it) {
        const double f = it.value();
        db.tributo(it.key(), {.tipoImposto = 1, .tipoTributacao = 1, .base = 1 * f, .imposto = 2 * f});
        db.tributo(it.key(), {.tipoImposto = 1, .tipoTributacao = 2, .base = 3 * f});
        db.tributo(it.key(), {.tipoImposto = 1, .tipoTributacao = 3, .base = 4 * f});
        db.tributo(it.key(), {.tipoImposto = 2, .tipoTributacao = 1, .base = 5 * f, .imposto = 6 * f});
        db.tributo(it.key(), {.tipoImposto = 2, .tipoTributacao = 2, .base = 7 * f});
        db.tributo(it.key(), {.tipoImposto = 2, .tipoTributacao = 3, .base = 8 * f});
    }
    QHash<qint64, double> grupo; // the sum of the factors of the invoice's group
    if (nome() == QLatin1String("Q_NotasData"))
        grupo = {{x, 11.0}, {y, 11.0}, {z, 100.0}};
    else if (nome() == QLatin1String("Q_NotasFornecedor"))
        grupo = {{x, 101.0}, {y, 10.0}, {z, 101.0}};
    else
        grupo = {{x, 1.0}, {y, 110.0}, {z, 110.0}};

    // The position in this array is the multiplier used when the lines were written, less one. For
    // x in Q_NotasData, BASE_CALCULO_IPI is at index 4, giving 5 * 11 = 55 as subtotal and 5 * 111
    // = 555 as total.
    const char* medidas[] = {"BASE_CALCULO_ICMS", "IMPOSTO_CREDITADA_ICMS", "ISENTAS_ICMS", "OUTRAS_ICMS",
                             "BASE_CALCULO_IPI",  "IMPOSTO_CREDITADO_IPI",  "ISENTAS_IPI",  "OUTRAS_IPI"};
    const auto linhas = db.executa(nome(), NotasDb::anoTodo());
    // The three taxation kinds of a type merge, leaving one ICMS and one IPI row for each of the
    // three invoices.
    ASSERT_EQ(linhas.size(), 6u);
    for (const Linha& l : linhas) {
        const qint64 seq = qint64(l.numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")));
        // The bound of 8 has to match the length of medidas.
        for (int m = 0; m < 8; ++m) {
            const QString medida = QString::fromLatin1(medidas[m]);
            EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("SUB_") + medida), (m + 1) * grupo.value(seq)) << medidas[m] << " " << seq;
            EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("TOTAL_") + medida), (m + 1) * 111.0) << medidas[m];
        }
    }
}

// A name added here runs through all the Impostos tests. The group test would treat it as grouping
// by invoice number, since that is its final branch.
INSTANTIATE_TEST_SUITE_P(Relatorios, Impostos, ::testing::Values("Q_NotasData", "Q_NotasFornecedor", "Q_NotasNota"));

// ---- grouping windows and ordering per statement ----

TEST(NotasData, SubtotalsPerEntryDateAndTotalsOverTheResult)
{
    NotasDb db;
    db.basico();
    const qint64 a = db.nota({.numero = 1, .entrada = QDate(2026, 2, 1)});
    const qint64 b = db.nota({.numero = 2, .entrada = QDate(2026, 2, 1)});
    const qint64 c = db.nota({.numero = 3, .entrada = QDate(2026, 1, 15)});
    db.tributo(a, {.tipoImposto = 1, .base = 100.0, .imposto = 10.0});
    db.tributo(a, {.tipoImposto = 2, .base = 100.0, .imposto = 5.0});
    db.tributo(b, {.tipoImposto = 1, .base = 200.0, .imposto = 20.0});
    db.tributo(c, {.tipoImposto = 1, .base = 400.0, .imposto = 40.0});
    const auto linhas = db.executa(QStringLiteral("Q_NotasData"), NotasDb::anoTodo());
    ASSERT_EQ(linhas.size(), 4u);
    // Ordered by entry date, then number.
    EXPECT_EQ(linhas[0].numero(QStringLiteral("NOTA_ENTRADA")), 3);
    EXPECT_EQ(linhas[1].numero(QStringLiteral("NOTA_ENTRADA")), 1);
    EXPECT_EQ(linhas[2].numero(QStringLiteral("NOTA_ENTRADA")), 1);
    EXPECT_EQ(linhas[3].numero(QStringLiteral("NOTA_ENTRADA")), 2);
    for (const Linha& l : linhas) {
        // The month is enough to tell the groups apart: February has 100 + 200 = 300 of ICMS base,
        // January 400, and the total on each row is 700.
        const bool janeiro = dataDe(l, QStringLiteral("DATA_ENTRADA")).month() == 1;
        EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("SUB_BASE_CALCULO_ICMS")), janeiro ? 400.0 : 300.0);
        EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("SUB_IMPOSTO_CREDITADA_ICMS")), janeiro ? 40.0 : 30.0);
        // January has no IPI line, and its subtotal is expected to be 0.
        EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("SUB_BASE_CALCULO_IPI")), janeiro ? 0.0 : 100.0);
        EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("TOTAL_BASE_CALCULO_ICMS")), 700.0);
        EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("TOTAL_IMPOSTO_CREDITADA_ICMS")), 70.0);
        EXPECT_DOUBLE_EQ(l.numero(QStringLiteral("TOTAL_IMPOSTO_CREDITADO_IPI")), 5.0);
    }
}

TEST(NotasNota, SubtotalsPerInvoiceNumberAcrossDates)
{
    NotasDb db;
    db.basico();
    db.fornecedor(2, QStringLiteral("Fornecedor Dois"), QStringLiteral("22.222.222/0001-22"));
    // Number 7 is used twice, with other suppliers and dates, because here only the number defines
    // the group.
    const qint64 a = db.nota({.numero = 7, .entrada = QDate(2026, 5, 1)});
    const qint64 b = db.nota({.numero = 7, .fornecedor = 2, .entrada = QDate(2026, 2, 1)});
    const qint64 c = db.nota({.numero = 3, .entrada = QDate(2026, 9, 1)});
    db.tributo(a, {.tipoImposto = 1, .base = 100.0});
    db.tributo(b, {.tipoImposto = 1, .base = 50.0});
    db.tributo(c, {.tipoImposto = 1, .base = 8.0});
    const auto linhas = db.executa(QStringLiteral("Q_NotasNota"), NotasDb::anoTodo());
    ASSERT_EQ(linhas.size(), 3u);
    // Number first, then entry date.
    EXPECT_EQ(linhas[0].numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), c);
    // Within number 7, February comes before May although the May invoice was written first.
    EXPECT_EQ(linhas[1].numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), b);
    EXPECT_EQ(linhas[2].numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")), a);
    EXPECT_DOUBLE_EQ(linhas[0].numero(QStringLiteral("SUB_BASE_CALCULO_ICMS")), 8.0);
    // Both rows of number 7 show 100 + 50 = 150, and adding the 8 of number 3 gives the total of
    // 158.
    EXPECT_DOUBLE_EQ(linhas[1].numero(QStringLiteral("SUB_BASE_CALCULO_ICMS")), 150.0);
    EXPECT_DOUBLE_EQ(linhas[2].numero(QStringLiteral("SUB_BASE_CALCULO_ICMS")), 150.0);
    EXPECT_DOUBLE_EQ(linhas[2].numero(QStringLiteral("TOTAL_BASE_CALCULO_ICMS")), 158.0);
}

TEST(NotasFornecedor, SuppliersWithoutRegistrationComeLastInOneGroup)
{
    NotasDb db;
    db.basico();
    // A null QString leaves the supplier without a registration. Suppliers 2 and 3 then fall into
    // one group, although their codes and names differ.
    db.fornecedor(2, QStringLiteral("Zeta Sem CGC"), QString());
    db.fornecedor(3, QStringLiteral("Alfa Sem CGC"), QString());
    // The lowest registration belongs to the highest supplier code, so coming first proves that
    // the order follows CGC and not the code.
    db.fornecedor(4, QStringLiteral("Beta"), QStringLiteral("00.000.000/0001-00"));
    db.propriedade(12, QStringLiteral("Sítio Novo"));
    const qint64 n1 = db.nota({.numero = 1, .fornecedor = 1});
    const qint64 n2 = db.nota({.numero = 2, .fornecedor = 2, .propriedade = 12});
    const qint64 n3 = db.nota({.numero = 3, .fornecedor = 3});
    const qint64 n4 = db.nota({.numero = 4, .fornecedor = 4});
    db.tributo(n1, {.tipoImposto = 1, .base = 1.0});
    db.tributo(n2, {.tipoImposto = 1, .base = 20.0});
    db.tributo(n3, {.tipoImposto = 1, .base = 300.0});
    db.tributo(n4, {.tipoImposto = 1, .base = 4000.0});
    const auto linhas = db.executa(QStringLiteral("Q_NotasFornecedor"), NotasDb::anoTodo());
    ASSERT_EQ(linhas.size(), 4u);
    EXPECT_EQ(linhas[0].texto(QStringLiteral("CGC")), QStringLiteral("00.000.000/0001-00"));
    EXPECT_EQ(linhas[1].texto(QStringLiteral("CGC")), QStringLiteral("11.111.111/0001-11"));
    EXPECT_TRUE(linhas[2].nulo(QStringLiteral("CGC")));
    EXPECT_TRUE(linhas[3].nulo(QStringLiteral("CGC")));
    EXPECT_DOUBLE_EQ(linhas[0].numero(QStringLiteral("SUB_BASE_CALCULO_ICMS")), 4000.0);
    EXPECT_DOUBLE_EQ(linhas[1].numero(QStringLiteral("SUB_BASE_CALCULO_ICMS")), 1.0);
    // The shared group of the two unregistered suppliers sums to 20 + 300 = 320, shown on both
    // rows.
    EXPECT_DOUBLE_EQ(linhas[2].numero(QStringLiteral("SUB_BASE_CALCULO_ICMS")), 320.0);
    EXPECT_DOUBLE_EQ(linhas[3].numero(QStringLiteral("SUB_BASE_CALCULO_ICMS")), 320.0);
    EXPECT_DOUBLE_EQ(linhas[3].numero(QStringLiteral("TOTAL_BASE_CALCULO_ICMS")), 4321.0);

    // The group header's columns are never blanked; the property comes as id and description.
    for (const Linha& l : linhas) {
        EXPECT_FALSE(l.nulo(QStringLiteral("RAZAO_SOCIAL")));
        // The order of the two unregistered rows is not asserted, so the invoice with the property
        // is found by its key.
        if (l.numero(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")) == n2) {
            EXPECT_EQ(l.numero(QStringLiteral("ID_PROPRIEDADE_RURAL")), 12);
            EXPECT_EQ(l.texto(QStringLiteral("PROPRIEDADE_RURAL")), QStringLiteral("Sítio Novo"));
            EXPECT_EQ(l.texto(QStringLiteral("RAZAO_SOCIAL")), QStringLiteral("Zeta Sem CGC"));
        } else {
            EXPECT_TRUE(l.nulo(QStringLiteral("ID_PROPRIEDADE_RURAL")));
            EXPECT_TRUE(l.nulo(QStringLiteral("PROPRIEDADE_RURAL")));
        }
    }
}

TEST(NotasFornecedor, GroupColumnsRepeatOnEveryTaxRow)
{
    NotasDb db;
    db.basico();
    const qint64 n = db.nota({});
    db.tributo(n, {.tipoImposto = 1});
    db.tributo(n, {.tipoImposto = 2});
    const auto linhas = db.executa(QStringLiteral("Q_NotasFornecedor"), NotasDb::anoTodo());
    ASSERT_EQ(linhas.size(), 2u);
    for (const Linha& l : linhas) {
        EXPECT_EQ(l.texto(QStringLiteral("RAZAO_SOCIAL")), QStringLiteral("Fornecedor Um"));
        EXPECT_EQ(l.texto(QStringLiteral("CGC")), QStringLiteral("11.111.111/0001-11"));
    }
    // FORNECEDOR is an invoice-level column and goes blank on the second row, while the name and
    // registration of the group header stay filled.
    EXPECT_TRUE(linhas[1].nulo(QStringLiteral("FORNECEDOR")));
}

TEST(NotasData, PropertyIsBlankWithoutOneOrWithIdZero)
{
    NotasDb db;
    db.basico();
    db.nota({.numero = 1});
    // Id 0 is stored but stands for no property, so the caption must be null and not a text built
    // around a zero.
    db.nota({.numero = 2, .propriedade = 0});
    const auto linhas = db.executa(QStringLiteral("Q_NotasData"), NotasDb::anoTodo());
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_TRUE(linhas[0].nulo(QStringLiteral("PROPRIEDADE_RURAL")));
    EXPECT_TRUE(linhas[1].nulo(QStringLiteral("PROPRIEDADE_RURAL")));
}

} // namespace
