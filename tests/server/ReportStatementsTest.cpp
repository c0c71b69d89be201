// The module's report statements, run as written in plain Oracle SQL on a small
// fixture: the adapter must give the rows the real server gives.

#include "Runner.h"
#include "fixtures/ServerFixture.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "platform/db/drivers/SqliteDriver.h"

using servertest::P;
using servertest::Runner;

namespace {

// Reads one of the module's .sql files from the source tree, whose root is compiled in through
// KORVA_SOURCE_DIR. A file that cannot be opened gives an empty string rather than a failure;
// SetUp relies on that to skip the tests.
QString statement(const char* name)
{
    QFile f(QStringLiteral(KORVA_SOURCE_DIR "/module/invoices/sql/%1.sql").arg(QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Builds the parameter set shared by the four invoice reports. Zero means no restriction, and
// FORNECEDOR is always zero here. CATEGORIA and EMPENHO are not codes: a non-zero value makes the
// report take its codes from KORVA.CLAUSULA_IN. The default period, January 2026, leaves out
// invoice 9, which entered on 15 February.
std::vector<P> filters(qint64 empresa = 0, qint64 nota = 0, qint64 categoria = 0, qint64 empenho = 0,
                       QDate inicial = QDate(2026, 1, 1), QDate final_ = QDate(2026, 1, 31))
{
    return {{"EMPRESA", empresa}, {"FORNECEDOR", 0}, {"NOTA", nota}, {"INICIAL", inicial},
            {"FINAL", final_}, {"CATEGORIA", categoria}, {"EMPENHO", empenho}};
}

// Keeps the named columns of each row (the header comes first in the rendering).
QString columns(const QString& rendered, const QStringList& names)
{
    // The split relies on no cell holding ';' or '|', so fixture names must avoid both. A wanted
    // column that is not in the header has index -1 and comes out as "?", which shows up in the
    // comparison. For example "A|B;1|2;3|4" with the name B gives "2;4".
    QStringList rows = rendered.split(QLatin1Char(';'));
    const QStringList header = rows.takeFirst().split(QLatin1Char('|'));
    QStringList out;
    for (const QString& row : rows) {
        const QStringList cells = row.split(QLatin1Char('|'));
        QStringList kept;
        for (const QString& n : names)
            kept << cells.value(int(header.indexOf(n)), QStringLiteral("?"));
        out << kept.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}

// One database serves the whole suite, filled once in SetUpTestSuite. The expected strings depend
// on these rows together, so a row added or changed here can alter several tests, and a test that
// changes stored data has to put it back.
class ReportStatementsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto* db = new fixtures::ServerDatabase();
        s_db = db;
        db->addCompany(1, QStringLiteral("Empresa Um"));
        db->addCompany(2, QStringLiteral("Empresa Dois"));
        db->addCompany(9, QStringLiteral("Empresa Nove"), QByteArray(), false);
        db->addSupplier(123, QStringLiteral("FORNECEDOR CENTO E VINTE E TRÊS"), QStringLiteral("11.111.111/0001-11"));
        db->addSupplier(200, QStringLiteral("SEM CGC"));
        db->addSupplier(300, QStringLiteral("PRODUTOR"), QStringLiteral("22.222.222/0001-22"));
        db->addCategory(1, QStringLiteral("Compra"));
        db->addCategory(3, QStringLiteral("Consumo"));
        db->addCategory(5, QStringLiteral("Devolução"), true);
        db->addTaxType(1, QStringLiteral("ICMS"));
        db->addTaxType(2, QStringLiteral("IPI"));
        db->addNature(1102, QStringLiteral("Compra para comercialização"));
        db->addRuralProperty(77, QStringLiteral("Sítio Bom Retiro"), 123);
        db->addUnit(QStringLiteral("KG"));
        db->addMaterial(50, QStringLiteral("MILHO"), QStringLiteral("KG"));
        db->addMaterial(60, QStringLiteral("SAL"), QStringLiteral("KG"));

        // Issue and entry date are set alike; callers override single fields afterwards.
        auto invoice = [&](qint64 seq, qint64 empresa, qint64 numero, qint64 fornecedor, QDate entrada, double total, qint64 categoria) {
            testsupport::InvoiceRow n;
            n.sequencial = seq;
            n.empresa = empresa;
            n.numero = numero;
            n.fornecedor = fornecedor;
            n.emissao = entrada;
            n.entrada = entrada;
            n.valorTotal = total;
            n.categoria = categoria;
            return n;
        };
        testsupport::InvoiceRow a = invoice(1, 1, 1001, 123, QDate(2026, 1, 5), 1000, 1);
        a.propriedade = 77;
        db->addInvoice(a);
        // Invoice 2 has neither tax lines nor items, and its supplier has no tax number. It must
        // still appear, with nulls in those columns. The complement 1 is what turns its printed
        // number into "1002 A 1".
        testsupport::InvoiceRow b = invoice(2, 1, 1002, 200, QDate(2026, 1, 5), 500, 3);
        b.complemento = 1;
        db->addInvoice(b);
        // Invoices 3 to 7 all fall inside the default period and each has one reason to be left
        // out, so a report that misses a rule shows an extra row for exactly that invoice.
        db->addInvoice(invoice(3, 9, 1003, 123, QDate(2026, 1, 6), 10, 1));       // company not permitted
        testsupport::InvoiceRow d = invoice(4, 1, 1004, 123, QDate(2026, 1, 6), 10, 1); // cancelled
        d.situacao = QStringLiteral("C");
        db->addInvoice(d);
        db->addInvoice(invoice(5, 1, 1005, 123, QDate(2026, 1, 6), 10, 5));       // return category
        testsupport::InvoiceRow f = invoice(6, 1, 1006, 123, QDate(2026, 1, 6), 10, 1); // other origin
        f.origem = QStringLiteral("I");
        db->addInvoice(f);
        db->addInvoice(invoice(7, 1, 1007, 123, QDate(2026, 1, 6), 10, 1));       // customer return
        db->addCustomerReturn(7);
        db->addInvoice(invoice(8, 2, 1008, 300, QDate(2026, 1, 7), 300, 3));
        // February keeps this invoice out of the default period, so the other expectations need
        // not account for it.
        db->addInvoice(invoice(9, 1, 1009, 123, QDate(2026, 2, 15), 0, 1));       // items summing to zero

        auto tax = [&](qint64 nota, qint64 tipo, qint64 tributacao, double rate, double base, double credit) {
            fixtures::TaxLine t;
            t.nota = nota;
            t.natureza = 1102;
            t.tipoImposto = tipo;
            t.tipoTributacao = tributacao;
            t.aliquota = rate;
            t.base = base;
            t.creditado = credit;
            db->addTaxLine(t);
        };
        // The three credits add up to 180 + 100 + 76 = 356. The items of invoice 1 are worth 12.35
        // + 24.69 = 37.04, so its cost is 37.04 - 356 = -318.96, the VALOR_TOTAL expected below.
        // Changing a credit or an item value moves that figure.
        tax(1, 1, 1, 18, 1000, 180);
        tax(1, 2, 1, 10, 1000, 100);
        tax(1, 4, 1, 7.6, 1000, 76); // Cofins has no description row
        // For this line the reports show 0 as BASE_CALCULO and the 300 as ISENTAS instead.
        tax(8, 1, 2, 0, 300, 0);     // exempt ICMS

        auto item = [&](qint64 seq, qint64 nota, qint64 material, double quantidade, double unitario, double mercadoria) {
            fixtures::Item i;
            i.sequencial = seq;
            i.nota = nota;
            i.material = material;
            i.almoxarifado = 101;
            i.quantidade = quantidade;
            i.valorUnitario = unitario;
            i.mercadoria = mercadoria;
            db->addItem(i);
        };
        // Both unit values round to 1.2345 at four places, so the item report merges them:
        // quantity 10 + 20 = 30, value 37.04. The merged row shows the rounded unit value, not
        // 37.04 / 30, which would be 1.2347.
        item(1, 1, 50, 10, 1.23451, 12.35);
        item(2, 1, 50, 20, 1.23449, 24.69);
        // Quantities 1 and -1 cancel, as do the values 2.0 and -2.0, which gives a merged group
        // whose quantity is zero.
        item(3, 9, 60, 1, 2.0, 2.0);
        item(4, 9, 60, -1, 2.0, -2.0);
        db->addAsset(9001, QStringLiteral("MILHO - SILO 1"), 1);
        db->addAsset(9002, QStringLiteral("MILHO - SILO 2"), 2);
        db->addCommitment(555, QStringLiteral("Empenho 555"));
        // Ties invoice 8 to commitment 555 although the invoice has no item; the commitment filter
        // must find it through this row.
        db->addItemCostObject(8, std::nullopt, 555);

        fixtures::Title t1;
        t1.sequencial = 1;
        t1.nota = 1;
        t1.valor = 600;
        t1.vencimento = QDate(2026, 2, 5);
        db->addTitle(t1);
        // The copy keeps nota = 1, so the title looks like one of invoice 1 until the link below
        // gives it to invoice 2. Q_Vencimentos for invoice 1 must then leave it out.
        fixtures::Title t2 = t1; // tied to invoice 1 but claimed by a link of invoice 2
        t2.sequencial = 2;
        t2.valor = 400;
        t2.vencimento = QDate(2026, 3, 5);
        db->addTitle(t2);
        db->addInstalmentLink(2, 2, 400);
        // Without a nota of its own, this title reaches invoice 1 through the link alone. The
        // link's 250, not the title's 999, is the amount that counts for the invoice.
        fixtures::Title t3 = t1; // linked only
        t3.sequencial = 3;
        t3.nota.reset();
        t3.valor = 999;
        t3.vencimento = QDate(2026, 1, 20);
        db->addTitle(t3);
        db->addInstalmentLink(1, 3, 250);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override
    {
        // Q_NotasData stands for the whole set: when it is missing or empty each test is skipped,
        // though the shared database has been built by then.
        if (statement("Q_NotasData").isEmpty())
            GTEST_SKIP() << "the module's statements are not there";
    }
    static fixtures::ServerDatabase* s_db;
};

fixtures::ServerDatabase* ReportStatementsTest::s_db = nullptr;

TEST_F(ReportStatementsTest, NotasDataBlanksRepeatedValuesAndSums)
{
    Runner r(s_db->connect());
    const QString all = r.rows(statement("Q_NotasData"), filters(), true);
    // Invoice-level values stand on the invoice's first row only; which tax
    // row is first is not defined, so the tax types are compared as a set.
    EXPECT_EQ(columns(all, {"SEQUENCIAL_NOTA_ENTRADA", "SERIE", "FORNECEDOR", "PROPRIEDADE_RURAL", "TOTAL_NOTA",
                            "NOTA_ENTRADA_COMPLEMENTO"})
                  .toStdString(),
              "1|1|123 - FORNECEDOR CENTO E VINTE E TRÊS|77 - Sítio Bom Retiro|1000|1001;"
              "1|(null)|(null)|(null)|(null)|(null);"
              "1|(null)|(null)|(null)|(null)|(null);"
              "2|1|200 - SEM CGC|(null)|500|1002 A 1;"
              "8|1|300 - PRODUTOR|(null)|300|1008");
    // Invoice 1 fills the first three rows, so sorting just those fixes their order while the rows
    // of invoices 2 and 8 stay where the report put them.
    QStringList taxes = columns(all, {"TIPO_IMPOSTO", "BASE_CALCULO", "ISENTAS"}).split(QLatin1Char(';'));
    std::sort(taxes.begin(), taxes.begin() + 3);
    EXPECT_EQ(taxes.join(QLatin1Char(';')).toStdString(), "Cofins|1000|0;ICMS|1000|0;IPI|1000|0;(null)|0|0;ICMS|0|300");
    // section keeps the first row, which belongs to invoice 1. Its TOTAL_ISENTAS_ICMS of 300 comes
    // from invoice 8, so the TOTAL_ columns cover the whole report and are already complete on the
    // first row.
    EXPECT_EQ(columns(all, {"SUB_BASE_CALCULO_ICMS", "SUB_IMPOSTO_CREDITADO_IPI", "TOTAL_BASE_CALCULO_ICMS", "TOTAL_ISENTAS_ICMS"})
                  .section(QLatin1Char(';'), 0, 0)
                  .toStdString(),
              "1000|100|1000|300");
    // The P_ columns echo the filters as text: zero becomes the "all" wording, in the gender of
    // the Portuguese noun, and the period is written day first.
    EXPECT_EQ(columns(all, {"USUARIO", "P_EMPRESA", "P_NOTA", "P_PERIODO", "P_CATEGORIA", "P_EMPENHO"}).section(QLatin1Char(';'), 0, 0).toStdString(),
              "KORVA_DEMO|< Todas >|< Todas >|01/01/2026 à 31/01/2026|< Todas >|< Todos >");
    // The invoice's cost, printed beside its total value: items less credited taxes.
    EXPECT_EQ(columns(all, {"VALOR_TOTAL"}).section(QLatin1Char(';'), 0, 0).toStdString(), "-318.96");
}

TEST_F(ReportStatementsTest, FiltersAndPermittedCompanies)
{
    Runner r(s_db->connect());
    const QString sql = statement("Q_NotasData");
    // Company 9 has an invoice in the period but is not permitted, so naming it in the filter must
    // not open it up. Without a header, no rows render as an empty string.
    EXPECT_EQ(r.rows(sql, filters(9)).toStdString(), "");
    EXPECT_EQ(columns(r.rows(sql, filters(2), true), {"SEQUENCIAL_NOTA_ENTRADA", "P_EMPRESA"}).toStdString(), "8|2 - Empresa Dois");
    // Categories and commitments come from the session's scratch table.
    EXPECT_EQ(r.rows(sql, filters(0, 0, 1)).toStdString(), "");
    // CHAVE 1 holds the category codes. Before this insert the list was empty and matched nothing,
    // so an empty list does not lift the filter. The code is bound as text and must still match
    // the numeric category 3.
    r.exec(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )"), {{"CHAVE", 1}, {"DADOS", QStringLiteral("3")}});
    EXPECT_EQ(columns(r.rows(sql, filters(0, 0, 1), true), {"SEQUENCIAL_NOTA_ENTRADA", "P_CATEGORIA"}).toStdString(), "2|3;8|3");
    // Commitments use CHAVE 2. The filter value passed below is 1, not 2, so it works as a switch
    // and not as the key. The category row may stay stored, as CATEGORIA is back to 0.
    r.exec(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 2 , 555 )"));
    EXPECT_EQ(columns(r.rows(sql, filters(0, 0, 0, 1), true), {"SEQUENCIAL_NOTA_ENTRADA", "P_EMPENHO"}).toStdString(), "8|555");
    // The filter takes the invoice number, 1002, not the sequential key 2; the echoed text
    // includes the complement.
    EXPECT_EQ(columns(r.rows(sql, filters(0, 1002), true), {"SEQUENCIAL_NOTA_ENTRADA", "P_NOTA"}).toStdString(), "2|1002 A 1");
}

TEST_F(ReportStatementsTest, SuppliersWithoutTaxNumberComeLast)
{
    Runner r(s_db->connect());
    const QString rows = r.rows(statement("Q_NotasFornecedor"), filters(), true);
    // Invoice 2 comes after invoice 8 despite its smaller key, because its tax number is null. The
    // subtotal of 1000 stands on each of invoice 1's three rows.
    EXPECT_EQ(columns(rows, {"SEQUENCIAL_NOTA_ENTRADA", "CGC", "SUB_BASE_CALCULO_ICMS"}).toStdString(),
              "1|11.111.111/0001-11|1000;1|11.111.111/0001-11|1000;1|11.111.111/0001-11|1000;8|22.222.222/0001-22|0;2|(null)|0");
    const QString byNumber = r.rows(statement("Q_NotasNota"), filters(), true);
    // Unlike Q_NotasData, this statement keeps the number on every row, and NOTA_ENTRADA holds the
    // bare 1002 without its complement.
    EXPECT_EQ(columns(byNumber, {"NOTA_ENTRADA"}).toStdString(), "1001;1001;1001;1002;1008");
}

TEST_F(ReportStatementsTest, ItemsMergeAndUseEightDigitCodes)
{
    Runner r(s_db->connect());
    const QString rows = r.rows(statement("Q_NotasItens"), filters(), true);
    // Invoice 1 gives one row although it has three tax lines: those must not multiply the
    // quantity, which is 30 and not 90. Supplier and property share a cell, parted by a carriage
    // return. Invoices 2 and 8 have no items and keep a row with nulls; the 1102 of invoice 8
    // comes from its tax line.
    EXPECT_EQ(columns(rows, {"SEQUENCIAL_NOTA_ENTRADA", "FORNECEDOR", "CATEGORIA", "QUANTIDADE", "VALOR_UNITARIO", "VALOR_TOTAL_ITEM", "NATUREZA", "P_NOTA"})
                  .toStdString(),
              "1| 00000123 - FORNECEDOR CENTO E VINTE E TRÊS\r 00000077 - Sítio Bom Retiro| 00000001 - Compra|30|1.2345|37.04|1102|< Todas >;"
              "2| 00000200 - SEM CGC| 00000003 - Consumo|(null)|(null)|(null)|(null)|< Todas >;"
              "8| 00000300 - PRODUTOR| 00000003 - Consumo|(null)|(null)|(null)|1102|< Todas >");
    EXPECT_EQ(columns(r.rows(statement("Q_NotasItens"), filters(0, 1001), true), {"P_NOTA"}).toStdString(), "1001");
}

TEST_F(ReportStatementsTest, ItemQuantitiesSummingToZeroGiveOneRowValuedAtTheSumOfTheirValues)
{
    Runner r(s_db->connect());
    // The period has to move to February to reach invoice 9. One row with 0 and 0 is expected, so
    // a zero quantity must neither drop the group nor turn its value into null.
    const QString rows = r.rows(statement("Q_NotasItens"), filters(0, 1009, 0, 0, QDate(2026, 2, 1), QDate(2026, 2, 28)), true);
    EXPECT_EQ(columns(rows, {"SEQUENCIAL_NOTA_ENTRADA", "CODIGO_MATERIAL", "QUANTIDADE", "VALOR_TOTAL_ITEM"}).toStdString(),
              "9|60|0|0");
}

TEST_F(ReportStatementsTest, DetailStatements)
{
    Runner r(s_db->connect());
    const QString venc = r.rows(statement("Q_Vencimentos"), {{"SEQUENCIAL_NOTA_ENTRADA", 1.0}}, true);
    // The earlier due date comes first, so title 3 precedes title 1. VALOR is the title's own
    // amount and VALOR_TITULO the part that belongs to this invoice: 999 and 250 for the linked
    // title, 600 and 600 for the direct one.
    EXPECT_EQ(columns(venc, {"SEQUENCIAL_TITULO_PAGAR", "VALOR", "VALOR_TITULO", "VALOR_TOTAL", "DATA_VENCIMENTO"}).toStdString(),
              "3|999|250|250|2026-01-20 00:00:00;1|600|600|600|2026-02-05 00:00:00");
    QStringList assets = r.rows(statement("Q_DadosPatrimonial"), {{"CODIGO_MATERIAL", 50.0}, {"CODIGO_UNIDADE_MEDIDA", QStringLiteral("KG")},
                                                                   {"CODIGO_ALMOXARIFADO", 101.0}, {"VALOR_UNITARIO", 1.2345}})
                             .split(QLatin1Char(';'));
    // Sorted so that the comparison does not depend on the order in which the assets are
    // delivered.
    assets.sort();
    EXPECT_EQ(assets.join(QLatin1Char(';')).toStdString(), "9001|MILHO - SILO 1;9002|MILHO - SILO 2");
}

// The steps of the server's plan for a statement, as EXPLAIN QUERY PLAN gives them.
QStringList planSteps(db::Connection& connection, const char* name, const QHash<QString, db::ParamType>& types)
{
    // The statement is translated first and the prefix put on the resulting SQLite text, because
    // the plan is asked of SQLite directly. The parameters stay unbound: the translation needs
    // their types, and the plan is read without values.
    const QByteArray explain = (QStringLiteral("EXPLAIN QUERY PLAN ") + connection.translate(statement(name), types)).toUtf8();
    sqlite3_stmt* plan = nullptr;
    QStringList steps;
    if (sqlite3_prepare_v2(db::sqliteHandle(connection), explain.constData(), -1, &plan, nullptr) != SQLITE_OK) {
        // The error text becomes the one step returned, so the index line a caller looks for is
        // absent and the message appears in its failure output.
        steps << QString::fromUtf8(sqlite3_errmsg(db::sqliteHandle(connection)));
        sqlite3_finalize(plan);
        return steps;
    }
    // Column 3 of EXPLAIN QUERY PLAN holds the readable detail of a step.
    while (sqlite3_step(plan) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    sqlite3_finalize(plan);
    return steps;
}

// The report statements group an invoice's rows as the date index and the
// per-invoice indexes deliver them; only their window and ORDER BY sorts remain.
TEST_F(ReportStatementsTest, ReportStatementsGroupWithoutSorting)
{
    auto connection = s_db->connect();
    QHash<QString, db::ParamType> types;
    for (const char* n : {"EMPRESA", "FORNECEDOR", "NOTA", "CATEGORIA", "EMPENHO"})
        types.insert(QString::fromLatin1(n), db::ParamType::Integer);
    types.insert(QStringLiteral("INICIAL"), db::ParamType::Date);
    types.insert(QStringLiteral("FINAL"), db::ParamType::Date);
    for (const char* name : {"Q_NotasData", "Q_NotasFornecedor", "Q_NotasNota", "Q_NotasItens"}) {
        const QStringList steps = planSteps(*connection, name, types);
        // contains compares whole steps, so the text must match SQLite's wording exactly. Two
        // forms are accepted since a statement may read NOTA_ENTRADA under its own name or as N.
        EXPECT_TRUE(steps.contains(QStringLiteral("SEARCH NOTA_ENTRADA USING INDEX IX_NOTA_ENTRADA_DATA (DATA_ENTRADA>? AND DATA_ENTRADA<?)"))
                    || steps.contains(QStringLiteral("SEARCH N USING INDEX IX_NOTA_ENTRADA_DATA (DATA_ENTRADA>? AND DATA_ENTRADA<?)")))
            << name << "\n" << steps.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(steps.contains(QStringLiteral("USE TEMP B-TREE FOR GROUP BY"))) << name << "\n" << steps.join(QLatin1Char('\n')).toStdString();
    }
}

// The asset lookup seeks the expression index on (material, warehouse, unit
// value rounded to four places) and finds exactly the items whose rounded
// value is the one asked for.
TEST_F(ReportStatementsTest, AssetLookupSeeksTheRoundedValueIndex)
{
    auto connection = s_db->connect();
    const QHash<QString, db::ParamType> types = {{QStringLiteral("CODIGO_MATERIAL"), db::ParamType::Float},
                                                 {QStringLiteral("CODIGO_UNIDADE_MEDIDA"), db::ParamType::Text},
                                                 {QStringLiteral("CODIGO_ALMOXARIFADO"), db::ParamType::Float},
                                                 {QStringLiteral("VALOR_UNITARIO"), db::ParamType::Float}};
    const QStringList steps = planSteps(*connection, "Q_DadosPatrimonial", types);
    // SQLite uses an expression index when the statement repeats the indexed expression in the
    // same form, so changing the rounding on one side alone makes the <expr> term disappear from
    // this step.
    EXPECT_TRUE(steps.contains(QStringLiteral("SEARCH IE USING INDEX IX_ITEM_ENTRADA_VALOR "
                                              "(CODIGO_MATERIAL=? AND CODIGO_ALMOXARIFADO=? AND <expr>=?)")))
        << steps.join(QLatin1Char('\n')).toStdString();

    // Items 1 and 2 cost 1.23451 and 1.23449: both round to 1.2345.
    const std::pair<double, const char*> cases[] = {
        {1.2345, "9001|MILHO - SILO 1;9002|MILHO - SILO 2"}, {1.23451, ""}, {1.2344, ""}, {1.2346, ""}, {1.235, ""},
    };
    Runner r(connection);
    // The rounding applies to the stored value, not to the one asked for: 1.23451, the exact cost
    // of item 1, finds nothing, and neither do the neighbours 1.2344 and 1.2346. A caller has to
    // pass the value already rounded.
    for (const auto& [valor, expected] : cases) {
        QStringList assets = r.rows(statement("Q_DadosPatrimonial"), {{"CODIGO_MATERIAL", 50.0}, {"CODIGO_UNIDADE_MEDIDA", QStringLiteral("KG")},
                                                                       {"CODIGO_ALMOXARIFADO", 101.0}, {"VALOR_UNITARIO", valor}})
                                 .split(QLatin1Char(';'), Qt::SkipEmptyParts);
        assets.sort();
        EXPECT_EQ(assets.join(QLatin1Char(';')).toStdString(), expected) << valor;
    }
}


// CUSTO_TOTAL_NOTA keeps its last result for the next row of the same invoice,
// but never past a change: straight on the session's handle, where no new
// statement marks the boundary, a change by another session or by this one
// is seen at once.
TEST_F(ReportStatementsTest, InvoiceCostFollowsEveryChange)
{
    auto connection = s_db->connect();
    // Goes to SQLite without the access layer. A statement that gives no row, such as the UPDATE
    // below, returns -1, which its caller ignores.
    auto run = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db::sqliteHandle(*connection), sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db::sqliteHandle(*connection));
        double value = -1;
        if (sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        return value;
    };
    // Called while the statement reads the invoices, as in the reports.
    const char* cost = "SELECT korva_custo_total_nota(N.SEQUENCIAL_NOTA_ENTRADA) FROM KORVA_MAT.NOTA_ENTRADA N "
                       "WHERE N.SEQUENCIAL_NOTA_ENTRADA = 1";
    // This call leaves a result that could be reused; the later calls must not return it once an
    // item has changed.
    const double before = run(cost);
    Runner other(s_db->connect());
    const QString bump = QStringLiteral("UPDATE KORVA_MAT.ITEM_ENTRADA SET VALOR_MERCADORIA = VALOR_MERCADORIA + :V WHERE SEQUENCIAL_ITEM_ENTRADA = 1");
    other.exec(bump, {{"V", 5.0}});
    EXPECT_DOUBLE_EQ(run(cost), before + 5);
    // The same connection now adds 10 itself, making 15 with the other session's 5.
    run("UPDATE KORVA_MAT.ITEM_ENTRADA SET VALOR_MERCADORIA = VALOR_MERCADORIA + 10 WHERE SEQUENCIAL_ITEM_ENTRADA = 1");
    EXPECT_DOUBLE_EQ(run(cost), before + 15);
    // 5 + 10 - 15 = 0 brings item 1 back to its value, which the other tests on the shared
    // database count on. EXPECT_DOUBLE_EQ allows for tiny rounding left by the steps.
    other.exec(bump, {{"V", -15.0}});
    EXPECT_DOUBLE_EQ(run(cost), before);
    // Through the access layer as well.
    Runner r(connection);
    // The rendered text carries up to 15 significant digits, enough to read -318.96 back as the
    // same number.
    EXPECT_DOUBLE_EQ(r.rows(QStringLiteral("SELECT KORVA_MAT.CUSTO_TOTAL_NOTA(1) FROM DUAL")).toDouble(), before);
}

} // namespace
