// The figures of a month with the edges an accountant meets, on both servers
// (the embedded server and the run's PostgreSQL cluster): an invoice entered
// at 14:30 on the period's last day, two invoices of one day, company,
// supplier and number taking turns, and box quantities whose binary sum
// would show at the fifteenth digit. The same rows go into both servers (on
// the cluster inside a transaction of the test's session, undone at the end,
// so no other session ever sees them); the PDF text, the JSON page model and
// the spreadsheets recalculated by LibreOffice must give the figures the
// database's own sums give.

#include "PgTestCluster.h"

#include "fixtures/ServerFixture.h"
#include "module/invoices/PlanilhaNotas.h"
#include "module/invoices/RequisicaoNotas.h"
#include "platform/core/DateTime.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/report/Output.h"
#include "platform/report/Run.h"
#include "platform/server/Server.h"
#include "support/PdfCheck.h"
#include "support/Planilha.h"
#include "support/QtApp.h"
#include "support/Recalculo.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

using core::DateTime;

// ---- the rows, as Oracle text that both servers take ----

struct Nota {
    // The key that items and taxes point to through their nota member; numero is the printed
    // invoice number, which the twins share.
    qint64 sequencial;
    qint64 numero;
    const char* serie;
    DateTime entrada;
    // Kept as text so that the decimal goes into the INSERT exactly as written, without passing
    // through a double.
    const char* valor;
};

constexpr qint64 kFornecedor = 990001;
constexpr qint64 kCategoria = 9901;
constexpr qint64 kNatureza = 9910;
constexpr qint64 kBase = 990000000; // keys far above the demo year's

// The first five rows fall in February 2031, on three different days, and sum to 1234569127531.56,
// which is 15 significant digits. The last two lie just outside the month on either side, so a
// bound that is off by one day or one second changes the count and the totals.
const Nota kNotas[] = {
    {kBase + 1, 4101, "1", DateTime::fromParts(2031, 2, 1, 8, 0), "1234567.89"},     // 24 boxes of 3.337
    {kBase + 2, 4102, "1", DateTime::fromParts(2031, 2, 1), "2500.10"},              // same day, midnight
    {kBase + 3, 4200, "1", DateTime::fromParts(2031, 2, 10, 9, 0), "300.10"},        // twins taking turns
    {kBase + 4, 4200, "2", DateTime::fromParts(2031, 2, 10, 9, 0), "40.02"},
    {kBase + 5, 4300, "UNIC", DateTime::fromParts(2031, 2, 28, 14, 30), "1234567890123.45"}, // the last day, 14:30
    {kBase + 6, 4400, "1", DateTime::fromParts(2031, 3, 1), "777.77"},               // outside: the next day
    {kBase + 7, 4500, "1", DateTime::fromParts(2031, 1, 31, 23, 59, 59), "888.88"},  // outside: the day before
};

struct Item {
    // Holds a Nota's sequencial, not its numero.
    qint64 nota;
    qint64 material;
    const char* caixas;
};

// Builds the list afresh on each call. gravaBordas walks it twice, once for the distinct materials
// and once for the item rows. The February items add up to 12431.4169 boxes, of which 80.088 (24
// times 3.337) belong to invoice 4101.
std::vector<Item> itens()
{
    std::vector<Item> out;
    for (int i = 0; i < 24; ++i)
        out.push_back({kBase + 1, 990100 + i, "3.337"});
    out.push_back({kBase + 2, 990001, "2.3"});
    // The twins' items in material order: 4200/1, 4200/2, 4200/1.
    out.push_back({kBase + 3, 990001, "1.1"});
    // This row has to keep a material code between those of the two 4200/1 items, or the twins
    // would no longer alternate when sorted by material.
    out.push_back({kBase + 4, 990002, "1.15"});
    out.push_back({kBase + 3, 990003, "1.1"});
    out.push_back({kBase + 5, 990001, "12345.6789"});
    out.push_back({kBase + 6, 990001, "5"});
    out.push_back({kBase + 7, 990001, "5"});
    return out;
}

// One stored tax line of an invoice. Base and tax are independent literals; nothing in this test
// derives one from the other.
struct Tributo {
    qint64 nota;
    int tipo; // 1 ICMS, 2 IPI
    const char* base;
    const char* imposto;
};

// The ICMS lines of February have bases summing to 1000001443.32 and taxes summing to
// 180000259.78. The two IPI lines add 50.00 and 5.00 to the bases, so a total over both taxes
// (1000001498.32) can be told from one over ICMS alone.
const Tributo kTributos[] = {
    {kBase + 1, 1, "1000.00", "180.00"}, {kBase + 2, 1, "333.33", "59.99"},     {kBase + 3, 1, "100.00", "18.00"},
    {kBase + 3, 2, "50.00", "5.00"},     {kBase + 4, 1, "10.00", "1.80"},       {kBase + 4, 2, "5.00", "0.50"},
    {kBase + 5, 1, "999999999.99", "179999999.99"}, {kBase + 6, 1, "1.00", "1.00"}, {kBase + 7, 1, "1.00", "1.00"},
};

// Runs one statement that returns no rows. vincula is called after the text is set, because it
// looks the parameters up by name; leave it out for a statement without parameters.
void executa(db::Database& database, const QString& sql, const std::function<void(db::Query&)>& vincula = {})
{
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(sql);
    if (vincula)
        vincula(q);
    q.execSQL();
}

// Inserts the supplier, category, operation nature and materials first, then the invoices, then
// the items and taxes that refer to them. It neither begins nor commits a transaction, so the
// caller decides how long the rows live. Company 1, warehouse 1 and unit CX are named in the rows
// but not inserted here.
void gravaBordas(db::Database& database)
{
    executa(database, QStringLiteral("INSERT INTO KORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC) "
                                     "VALUES (%1, 'FORNECEDOR DAS BORDAS LTDA', '99.999.999/0001-99')").arg(kFornecedor));
    executa(database, QStringLiteral("INSERT INTO KORVA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO) "
                                     "VALUES (%1, 'Bordas', 0)").arg(kCategoria));
    executa(database, QStringLiteral("INSERT INTO KORVA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO) "
                                     "VALUES (%1, 'Compra de bordas')").arg(kNatureza));
    // The map serves as a set: material 990001 stands on several invoices but must be inserted
    // once.
    std::map<qint64, bool> materiais;
    for (const Item& i : itens())
        materiais[i.material] = true;
    // A single arg() fills both %1 markers, so material 990001 is named 'MATERIAL 990001'.
    for (const auto& [material, _] : materiais)
        executa(database, QStringLiteral("INSERT INTO KORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) "
                                         "VALUES (%1, 'MATERIAL %1', 'CX')").arg(material));
    // The arg() calls fill %1 to %6 in order, so their sequence must follow the markers. The two
    // dates are bound as parameters instead, which avoids writing them as text in a format both
    // servers would have to read alike.
    for (const Nota& n : kNotas)
        executa(database,
                QStringLiteral("INSERT INTO KORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
                               "CODIGO_FORNECEDOR, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, SEQUENCIAL_CATEGORIA_ENTRADA, ORIGEM, "
                               "SITUACAO) VALUES (%1, 1, %2, '%3', %4, :EMISSAO, :ENTRADA, %5, %6, 'M', 'N')")
                    .arg(n.sequencial)
                    .arg(n.numero)
                    .arg(QString::fromLatin1(n.serie))
                    .arg(kFornecedor)
                    .arg(QString::fromLatin1(n.valor))
                    .arg(kCategoria),
                [&](db::Query& q) {
                    // Issued at midnight three days before the entry day: 28/02 14:30 gives 25/02.
                    // Invoices 4101 and 4102 are thus issued in January and 4400 in February, so a
                    // report choosing by issue date instead of entry date would show a different
                    // set.
                    q.paramByName(QStringLiteral("EMISSAO")).setAsDate(DateTime(n.entrada.dateOnly().days() - 3));
                    // The time of day is passed along; without it the 14:30 invoice would be no
                    // edge at all.
                    q.paramByName(QStringLiteral("ENTRADA")).setAsDate(n.entrada);
                });
    // One counter supplies the keys of both tables below: the 31 items take kBase + 1 to kBase +
    // 31, and the taxes go on from kBase + 32.
    qint64 chave = kBase;
    // Quantity, unit value and merchandise value are 1 in every row, so the box sums cannot be
    // mistaken for sums of those columns. NUMERO_ITEM is 1 throughout too, which leaves the
    // material to tell the items of an invoice apart.
    for (const Item& i : itens())
        executa(database, QStringLiteral("INSERT INTO KORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                                         "NUMERO_ITEM, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_CAIXA, "
                                         "VALOR_UNITARIO, VALOR_MERCADORIA) VALUES (%1, %2, 1, %3, 1, 1, %4, 1, 1)")
                                  .arg(++chave)
                                  .arg(i.nota)
                                  .arg(i.material)
                                  .arg(QString::fromLatin1(i.caixas)));
    // The fixed 1 after the tax type is CODIGO_TIPO_TRIBUTACAO, the value figurasDoBanco filters
    // on; with another value these rows would drop out of the expected tax figures. The rate of 18
    // is the same for both taxes and does not enter any expected figure.
    for (const Tributo& t : kTributos)
        executa(database, QStringLiteral("INSERT INTO KORVA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                                         "SEQUENCIAL_NOTA_ENTRADA, CODIGO_NATUREZA_OPERACAO, CODIGO_TIPO_IMPOSTO, "
                                         "CODIGO_TIPO_TRIBUTACAO, ALIQUOTA, BASE_CALCULO, IMPOSTO_CREDITADO) "
                                         "VALUES (%1, %2, %3, %4, 1, 18, %5, %6)")
                                  .arg(++chave)
                                  .arg(t.nota)
                                  .arg(kNatureza)
                                  .arg(t.tipo)
                                  .arg(QString::fromLatin1(t.base), QString::fromLatin1(t.imposto)));
}

// ---- the database's own figures for February 2031 ----

struct Figuras {
    // Counts are doubles as well, since um returns every figure that way. baseIcms and icms cover
    // tax type 1 alone.
    double notas = 0, dias = 0, valor = 0, custo = 0, caixas = 0, caixas4101 = 0, baseIcms = 0, icms = 0;
    double baseTributada = 0; // every tax's taxed base
};

// Returns the first column of the first row. The statement must contain both :DE and :ATE, because
// they are bound whatever the text is.
double um(db::Database& database, const QString& sql)
{
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(sql);
    q.paramByName(QStringLiteral("DE")).setAsDate(DateTime::fromParts(2031, 2, 1));
    // The upper bound is exclusive. Midnight of 1 March keeps 28/02 14:30 inside and leaves out
    // invoice 4400, entered at exactly that midnight.
    q.paramByName(QStringLiteral("ATE")).setAsDate(DateTime::fromParts(2031, 3, 1));
    q.open();
    const double v = q.field(0).asFloat();
    q.close();
    return v;
}

// Must run after gravaBordas and on the same connection, since on the cluster the rows are not
// committed and another session would count none of them.
Figuras figurasDoBanco(db::Database& database)
{
    // The spaces at both ends let this condition be joined straight after WHERE or AND and be
    // followed by a further AND.
    const QString mes = QStringLiteral(" N.DATA_ENTRADA >= :DE AND N.DATA_ENTRADA < :ATE ");
    Figuras f;
    f.notas = um(database, QStringLiteral("SELECT COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA N WHERE") + mes);
    // TRUNC drops the time, so 01/02 08:00 and 01/02 00:00 count as one day and the five invoices
    // give 3.
    f.dias = um(database, QStringLiteral("SELECT COUNT(DISTINCT TRUNC(N.DATA_ENTRADA)) FROM KORVA_MAT.NOTA_ENTRADA N WHERE") + mes);
    f.valor = um(database, QStringLiteral("SELECT SUM(N.VALOR_TOTAL) FROM KORVA_MAT.NOTA_ENTRADA N WHERE") + mes);
    // The cost is taken from the database's own function, invoice by invoice, so there is no
    // literal for it in the tables above.
    f.custo = um(database, QStringLiteral("SELECT SUM(KORVA_MAT.CUSTO_TOTAL_NOTA(N.SEQUENCIAL_NOTA_ENTRADA)) "
                                          "FROM KORVA_MAT.NOTA_ENTRADA N WHERE") + mes);
    const QString itens = QStringLiteral("SELECT SUM(I.QUANTIDADE_CAIXA) FROM KORVA_MAT.ITEM_ENTRADA I "
                                         "INNER JOIN KORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA WHERE");
    f.caixas = um(database, itens + mes);
    f.caixas4101 = um(database, itens + mes + QStringLiteral("AND N.NOTA_ENTRADA = 4101"));
    // Ends in AND, as does icms below, so a condition must always follow; mes is what closes the
    // statement.
    const QString tributos = QStringLiteral(" FROM KORVA_MAT.TRIBUTACAO_ENTRADA T INNER JOIN KORVA_MAT.NOTA_ENTRADA N "
                                            "ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA "
                                            "WHERE T.CODIGO_TIPO_TRIBUTACAO = 1 AND");
    const QString icms = tributos + QStringLiteral(" T.CODIGO_TIPO_IMPOSTO = 1 AND");
    f.baseIcms = um(database, QStringLiteral("SELECT SUM(T.BASE_CALCULO)") + icms + mes);
    f.icms = um(database, QStringLiteral("SELECT SUM(T.IMPOSTO_CREDITADO)") + icms + mes);
    // Without the filter on tax type this takes in the IPI bases too; it is the figure compared
    // with the by-date spreadsheet, not with the printed report.
    f.baseTributada = um(database, QStringLiteral("SELECT SUM(T.BASE_CALCULO)") + tributos + mes);
    return f;
}

// ---- the figures as a reader writes them, independently of the module ----

// "1.234.567,89"
QString reais(double v)
{
    // Formats the absolute value so that a minus sign is not counted as a digit when the thousands
    // are grouped.
    QString digitos = QString::number(std::abs(v), 'f', 2);
    QString inteiro = digitos.left(digitos.size() - 3);
    // Works from the right, so a point already inserted does not shift the places still to come.
    // For 1234567 it inserts at 4 and then at 1, giving 1.234.567. Stopping at 0 keeps 123456 from
    // becoming .123.456.
    for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3)
        inteiro.insert(i, QLatin1Char('.'));
    return (v < 0 ? QStringLiteral("-") : QString()) + inteiro + QLatin1Char(',') + digitos.right(2);
}

// At most 15 significant digits, trailing zeros dropped, decimal comma.
QString geral(double v)
{
    // Fifteen digits hide the binary noise of a sum: 80.08800000000001 comes out as 80,088. From
    // 1e15 upwards the 'g' format would switch to an exponent, far above the box sums here.
    return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// ---- what a run prints ----

struct Saida {
    QStringList pdfLinhas;                   // pdftotext lines of every page
    std::vector<QStringList> jsonLinhas;     // the page model's texts, line by line
};

// Writes base.pdf and base.json from the same run, then reads both files back, so the checks see
// what was written and not the objects in memory.
Saida imprime(report::Report& layout, const QString& base)
{
    Saida s;
    std::unique_ptr<report::ReportRun> run = layout.createRun();
    const int paginas = run->pageCount();
    EXPECT_GE(paginas, 1);
    const QString pdf = base + QStringLiteral(".pdf");
    const QString json = base + QStringLiteral(".json");
    report::writePdf(*run, pdf);
    report::writeJsonFile(*run, json);
    for (int p = 1; p <= paginas; ++p)
        s.pdfLinhas << testsupport::pdfPageText(pdf, p).split(QLatin1Char('\n'));
    QFile f(json);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // A line: the texts whose middles lie within the first one's height (a
    // figure printed smaller stands on the row's baseline, a little lower).
    struct Texto {
        // y grows down the page, so base is the larger number: y + h.
        double meio, topo, base;
        QString texto;
    };
    // Texts are grouped page by page, because the y of one page means nothing on the next and rows
    // of two pages would otherwise merge.
    for (const QJsonValue& pagina : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("pages")).toArray()) {
        std::vector<Texto> textos;
        for (const QJsonValue& item : pagina.toObject().value(QStringLiteral("items")).toArray()) {
            const QJsonObject o = item.toObject();
            if (o.value(QStringLiteral("kind")).toString() != QLatin1String("text"))
                continue;
            const double y = o.value(QStringLiteral("y")).toDouble();
            const double h = o.value(QStringLiteral("h")).toDouble();
            textos.push_back({y + h / 2, y, y + h, o.value(QStringLiteral("text")).toString()});
        }
        // Sorted by top edge alone. Texts at the same height come in no promised order from left
        // to right, so callers ask whether a line contains a word and never where it stands.
        std::sort(textos.begin(), textos.end(), [](const Texto& a, const Texto& b) { return a.topo < b.topo; });
        // No step in the loop header: i jumps to the first text of the next line at the end of the
        // body.
        for (size_t i = 0; i < textos.size();) {
            QStringList linha;
            size_t j = i;
            // With a first text at y 100 and height 10, one at y 102 and height 8 has its middle
            // at 106 and joins the line; one at y 112 and height 10 has it at 117 and starts the
            // next. The first text meets the condition itself, so i moves forward on every pass.
            for (; j < textos.size() && textos[j].meio <= textos[i].base; ++j)
                linha << textos[j].texto;
            s.jsonLinhas.push_back(linha);
            i = j;
        }
    }
    return s;
}

// The words of every line whose words hold rotulo's and none of sem's, in
// the PDF text or in the page model; with the words of up to seguintes lines
// below it (a figure too wide for the room beside its neighbours drops to a
// line below), up to a line holding one of sem's.
std::vector<QStringList> linhasCom(const Saida& s, const QString& rotulo, bool pdf, const QStringList& sem = {},
                                   int seguintes = 0)
{
    std::vector<QStringList> linhas;
    if (pdf) {
        for (const QString& l : s.pdfLinhas)
            linhas.push_back(l.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    } else {
        // A text of the page model may hold several words. Joining and splitting again gives
        // single words, the same shape as the PDF lines.
        for (const QStringList& l : s.jsonLinhas)
            linhas.push_back(l.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    // Each word of the label is looked for separately, so the words need not be neighbours, nor in
    // that order.
    const QStringList procuradas = rotulo.split(QLatin1Char(' '));
    std::vector<QStringList> out;
    const auto evita = [&](const QStringList& palavras) {
        return std::any_of(sem.begin(), sem.end(), [&](const QString& p) { return palavras.contains(p); });
    };
    for (size_t i = 0; i < linhas.size(); ++i) {
        const QStringList& palavras = linhas[i];
        // Whole words are compared, with case: a line holding Subtotal does not match Total.
        const bool tem = std::all_of(procuradas.begin(), procuradas.end(), [&](const QString& p) { return palavras.contains(p); });
        if (!tem || evita(palavras))
            continue;
        QStringList junto = palavras;
        // With seguintes at 0 the loop does not run. Lines gathered here are not skipped by the
        // outer loop, so one that also matches the label gives an entry of its own.
        for (size_t j = i + 1; j < linhas.size() && j <= i + size_t(seguintes) && !evita(linhas[j]); ++j)
            junto += linhas[j];
        out.push_back(junto);
    }
    return out;
}

// Counts page-model texts that equal texto as a whole. A number inside a longer text is not
// counted.
int quantas(const Saida& s, const QString& texto)
{
    int n = 0;
    for (const QStringList& l : s.jsonLinhas)
        n += int(l.count(texto));
    return n;
}

struct Servidor {
    // Also the prefix of the output files, which keeps the two servers apart in the one folder
    // they share.
    QString nome;
    Figuras banco;
    QString planilhaItens, planilhaData;
};

// Rows in, reports out, figures checked; the spreadsheets are left for the
// one recalculation of the test.
Servidor confere(const QString& nome, db::Database& database, const QString& pasta)
{
    SCOPED_TRACE(nome.toStdString());
    // The expected figures are read before any report is opened, so they depend on nothing the
    // module does.
    Servidor s{nome, figurasDoBanco(database), {}, {}};
    // Five of the seven inserted invoices belong to February. If this fails, the later mismatches
    // come from the data and not from the report.
    EXPECT_EQ(s.banco.notas, 5.0) << "the rows went in";
    EXPECT_EQ(s.banco.dias, 3.0);

    // Works on the same Database object, hence on the connection that can see the uncommitted
    // rows.
    RequisicaoNotas r(database);
    PedidoNotas p;
    p.inicial = DateTime::fromParts(2031, 2, 1);
    // Given as the plain day, as a user would enter it, whereas um uses midnight of 1 March.
    // Invoice 4300 appears only if the module counts the whole last day.
    p.dataFinal = DateTime::fromParts(2031, 2, 28);

    // Itemised: the box quantities and the invoice total.
    p.tipo = 1;
    // From here on itens is the opened report and hides the function of that name.
    const RelatorioAberto itens = r.abre(p);
    const Saida i = imprime(itens.layout, QDir(pasta).filePath(nome + QStringLiteral("-itens")));
    for (bool pdf : {true, false}) {
        SCOPED_TRACE(pdf ? "PDF" : "page model");
        // The line count is checked on its own because the loop below would pass without checking
        // anything if no line matched.
        const auto geralLinhas = linhasCom(i, QStringLiteral("Total Geral"), pdf);
        EXPECT_EQ(geralLinhas.size(), 1u);
        for (const QStringList& l : geralLinhas) {
            // The expected words are 12431,4169 for the boxes and 1.234.569.127.531,56 for the
            // invoices.
            EXPECT_TRUE(l.contains(geral(s.banco.caixas))) << l.join(QLatin1Char('|')).toStdString() << " " << geral(s.banco.caixas).toStdString();
            EXPECT_TRUE(l.contains(reais(s.banco.valor))) << l.join(QLatin1Char('|')).toStdString() << " " << reais(s.banco.valor).toStdString();
        }
        // Other invoices have subtotals too, so it is enough that one of the lines holds 80,088.
        bool subtotal4101 = false;
        for (const QStringList& l : linhasCom(i, QStringLiteral("Subtotal"), pdf))
            subtotal4101 = subtotal4101 || l.contains(geral(s.banco.caixas4101));
        EXPECT_TRUE(subtotal4101) << "invoice 4101's boxes: " << geral(s.banco.caixas4101).toStdString();
    }
    // Half a cent of tolerance: the module's total is a double and is compared as a number here,
    // not as formatted text.
    EXPECT_NEAR(r.totalProdutos(), s.banco.valor, 0.005);
    s.planilhaItens = QDir(pasta).filePath(nome + QStringLiteral("-itens.xlsx"));
    // The total above and this workbook both use r before it opens the second report below.
    planilha_notas::grava(r, itens, s.planilhaItens);

    // By entry date: one group a day, the day printed, the totals.
    p.tipo = 0;
    p.agrupamento = 0;
    const RelatorioAberto data = r.abre(p);
    const Saida d = imprime(data.layout, QDir(pasta).filePath(nome + QStringLiteral("-data")));
    // The caption is expected once per group, so its count must equal the number of distinct days,
    // 3.
    EXPECT_EQ(quantas(d, QStringLiteral("Data Entrada")), int(s.banco.dias));
    for (const char* dia : {"01/02/2031", "10/02/2031", "28/02/2031"})
        EXPECT_EQ(quantas(d, QString::fromLatin1(dia)), 1) << dia;
    EXPECT_EQ(quantas(d, QStringLiteral("4300")), 1) << "the invoice of 14:30 on the last day";
    for (bool pdf : {true, false}) {
        SCOPED_TRACE(pdf ? "PDF" : "page model");
        // The summary's line: "Total" beside the figures, not a heading nor
        // the caption of the totals per tax below it.
        const auto totalLinhas = linhasCom(d, QStringLiteral("Total"), pdf,
                                           {QStringLiteral("Valor"), QStringLiteral("Custo"), QStringLiteral("imposto")}, 6);
        // Exactly one match shows that the excluded words left the summary line alone; a second
        // would mean a heading or a caption had slipped in.
        EXPECT_EQ(totalLinhas.size(), 1u);
        for (const QStringList& l : totalLinhas)
            for (double figura : {s.banco.valor, s.banco.custo, s.banco.baseIcms, s.banco.icms})
                EXPECT_TRUE(l.contains(reais(figura))) << l.join(QLatin1Char('|')).toStdString() << " " << reais(figura).toStdString();
    }
    s.planilhaData = QDir(pasta).filePath(nome + QStringLiteral("-data.xlsx"));
    planilha_notas::grava(r, data, s.planilhaData);
    return s;
}

// Runs the same rows and checks on each server in turn, then recalculates the workbooks of both
// together. Each server has its own block, so its connection is closed before the next begins.
TEST(FigurasBorda, TheEdgesOfAMonthGiveTheDatabasesFiguresOnBothServers)
{
    testsupport::app();
    testsupport::TempDir tmp;
    std::vector<Servidor> servidores;

    {
        // Declared before the session and the database, so it is destroyed after them and the
        // server outlives its connection.
        fixtures::ServerDatabase embutido;
        embutido.addCompany(1, QStringLiteral("Empresa Um"));
        db::Session session;
        db::Database database(session);
        database.setDatabaseName(QStringLiteral("Data_Base"));
        database.adopt(session.addConnection(embutido.connect(1)));
        gravaBordas(database);
        servidores.push_back(confere(QStringLiteral("embutido"), database, tmp.path()));
    }
    {
        const core::DeploymentSettings s = pgtest::settings(QStringLiteral("notaentrada.ini"));
        db::Session session;
        db::Database database(session);
        pgtest::adoptAsTheModule(database, server::connect(pgtest::clusterDir(), s.user, s.password), s);
        // The rows live only in this session's transaction.
        database.connection().beginTransaction();
        // Rolls back when the block ends, also when an exception leaves it. Being declared after
        // session and database, it is destroyed before them, while the connection is still open.
        struct Desfaz {
            db::Database& d;
            ~Desfaz() { d.connection().rollback(); }
        } desfaz{database};
        gravaBordas(database);
        servidores.push_back(confere(QStringLiteral("postgres"), database, tmp.path()));
    }
    ASSERT_EQ(servidores.size(), 2u);
    // Exact equality of doubles: both servers must return the very same sum, not merely one that
    // prints alike.
    EXPECT_EQ(servidores[0].banco.valor, servidores[1].banco.valor);
    EXPECT_EQ(servidores[0].banco.caixas, servidores[1].banco.caixas);

    // One recalculation by LibreOffice for the four workbooks.
    QStringList planilhas;
    // The order matters below: workbook k belongs to server k / 2, and an even k is the itemised
    // one.
    for (const Servidor& s : servidores)
        planilhas << s.planilhaItens << s.planilhaData;
    const QStringList copias = testsupport::recalculaPlanilhas(planilhas, tmp.filePath(QStringLiteral("recalculadas")),
                                                               tmp.filePath(QStringLiteral("perfil")));
    // A missing copy would pair the remaining ones with the wrong server, so the test stops here.
    ASSERT_EQ(copias.size(), planilhas.size());
    for (int k = 0; k < copias.size(); ++k) {
        const Servidor& s = servidores[size_t(k / 2)];
        SCOPED_TRACE((s.nome + QLatin1Char(' ') + QFileInfo(copias[k]).fileName()).toStdString());
        const QJsonArray linhas =
            testsupport::lePlanilha(copias[k]).value(QStringLiteral("sheets")).toArray().at(0).toObject().value(QStringLiteral("rows")).toArray();
        const QJsonArray cabecalho = linhas.at(0).toArray();
        // Finds a column by its title in the first row. A missing title is recorded as a failure
        // and 0 is returned, so the caller still reads an existing cell.
        auto coluna = [&](const QString& titulo) {
            for (int c = 0; c < cabecalho.size(); ++c)
                if (cabecalho.at(c).toObject().value(QStringLiteral("value")).toString() == titulo)
                    return c;
            ADD_FAILURE() << "no column " << titulo.toStdString();
            return 0;
        };
        // The loop does not stop at the first match, so the last row with Total in its first
        // column is taken.
        int total = -1;
        for (int r = 0; r < linhas.size(); ++r)
            if (linhas.at(r).toArray().at(0).toObject().value(QStringLiteral("value")).toString() == QLatin1String("Total"))
                total = r;
        // Row 0 is the header, so a valid total lies below it; -1 means none was found.
        ASSERT_GT(total, 0);
        const QJsonArray t = linhas.at(total).toArray();
        auto valorEm = [&](const QString& titulo) { return t.at(coluna(titulo)).toObject().value(QStringLiteral("value")).toDouble(); };
        // Both sides go through reais, so they are compared to the cent as a reader would see
        // them.
        EXPECT_EQ(reais(valorEm(QStringLiteral("Valor Total"))), reais(s.banco.valor));
        EXPECT_EQ(reais(valorEm(QStringLiteral("Custo Total"))), reais(s.banco.custo));
        if (k % 2 == 0)
            EXPECT_EQ(geral(valorEm(QStringLiteral("Caixas/Peças"))), geral(s.banco.caixas));
        else
            EXPECT_EQ(reais(valorEm(QStringLiteral("Base"))), reais(s.banco.baseTributada)) << "the taxed bases";
    }
}

} // namespace
