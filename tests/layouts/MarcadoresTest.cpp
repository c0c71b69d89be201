// The four layouts' PDFs: the outline follows the groups, with names in
// scripts the report font lacks, and every file is a valid PDF/A-1b.

#include "LayoutsTestUtil.h"

#include "platform/report/Output.h"
#include "support/PdfTools.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace layoutstest;

namespace {

// One entry of a PDF outline, flattened: nivel keeps its depth in the tree, 0 for a top entry.
struct Marcador {
    int nivel;
    QString titulo;
    int pagina; // from 1
};

// Has qpdf print the file's outline as JSON and flattens the tree depth first, each parent ahead
// of its kids, so the list has the order a reader sees. Output that is not a JSON object gives an
// empty list.
std::vector<Marcador> marcadores(const QString& file)
{
    const QJsonObject json = QJsonDocument::fromJson(
                                 testsupport::runTool("qpdf", {"--json", "--json-key=outlines", file}).out.toUtf8())
                                 .object();
    std::vector<Marcador> out;
    // A std::function rather than auto, because the lambda calls itself by name.
    std::function<void(const QJsonArray&, int)> walk = [&](const QJsonArray& items, int nivel) {
        for (const QJsonValue& v : items) {
            const QJsonObject o = v.toObject();
            // A missing page reads as 0, which cannot match a real page since those count from 1.
            out.push_back({nivel, o["title"].toString(), o["destpageposfrom1"].toInt()});
            walk(o["kids"].toArray(), nivel + 1);
        }
    };
    walk(json["outlines"].toArray(), 0);
    return out;
}

// One line per entry, indented two spaces per level: level 1, title "A", page 2 gives "  A p2".
// Comparing these strings makes a failure show both outlines whole.
QString lista(const std::vector<Marcador>& ms)
{
    QStringList out;
    for (const Marcador& m : ms)
        out << QStringLiteral("%1%2 p%3").arg(QString(m.nivel * 2, ' '), m.titulo).arg(m.pagina);
    return out.join('\n');
}

class MarcadoresTest : public LayoutsTest {
protected:
    // Three invoices on two entry dates from two suppliers, one named in
    // Hebrew, an item named in Chinese; two pages of tax lines.
    void carteira()
    {
        db.basico(fixtures::ServerDatabase::bitmap(48, 18, QColor(20, 90, 160)));
        db.fornecedor(2, QString::fromUtf8("שלום סחר בע״מ"), QStringLiteral("22.222.222/0001-22"));
        db.material(10, QStringLiteral("Adubo orgânico"), QStringLiteral("KG"));
        db.material(11, QString::fromUtf8("北京 饲料"), QStringLiteral("SC"));
        db.natureza(1102);
        const struct {
            int numero, fornecedor, dia;
        } notas[] = {{501, 2, 3}, {502, 1, 3}, {503, 2, 9}};
        // Each invoice is entered on its day of issue, and its number shows in its total: 501 is
        // worth 1501.
        for (const auto& n : notas) {
            const qint64 s = db.nota({.numero = n.numero, .fornecedor = n.fornecedor, .emissao = QDate(2026, 3, n.dia),
                                      .entrada = QDate(2026, 3, n.dia), .valorTotal = 1000.0 + n.numero});
            // The rate, base and credit rise with t, so the 14 lines of an invoice all differ.
            for (int t = 0; t < 14; ++t)
                db.tributo({.nota = s, .natureza = 1102, .tipoImposto = 1, .aliquota = 1.0 + t, .base = 100.0 + t,
                            .creditado = 1.0 + t});
            // Items alternate between materials 10 and 11, so the Chinese name turns up on every
            // second item.
            for (int i = 0; i < 16; ++i)
                db.item({.nota = s, .numero = 1 + i, .material = 10 + i % 2, .almoxarifado = 1, .quantidade = 1,
                         .valorUnitario = 10, .mercadoria = 10});
        }
    }

    // The page (from 1) of the first text in the run that is what.
    int paginaCom(const Paginas& p, const QString& what)
    {
        // Whole texts are compared, not parts of them. With no match the result is -1, which no
        // outline page equals, so the comparison fails visibly.
        for (int i = 0; i < p.count; ++i)
            for (const QString& t : p.textos(i))
                if (t == what)
                    return i + 1;
        return -1;
    }

    testsupport::TempDir dir;
};

TEST_F(MarcadoresTest, TheOutlineFollowsEachLayoutsGroupsAndEveryFileIsArchival)
{
    carteira();
    const QString hebraico = QString::fromUtf8("שלום סחר בע״מ");
    // esperado and procura run in parallel: entry i of one belongs to entry i of the other, so
    // both need the same length.
    struct Caso {
        const char* layout;
        std::vector<Marcador> esperado; // pages filled in from the page model
        std::vector<QString> procura;   // the text whose page each entry opens
    };
    // In ppRelNotasItens a date entry is located by the first invoice under it: 03/03/2026 takes
    // the page of 502, which is expected ahead of 501.
    const Caso casos[] = {
        {"ppRelNotasData",
         {{0, "03/03/2026", 0}, {0, "09/03/2026", 0}, {0, "Total Geral", 0}},
         {"03/03/2026", "09/03/2026", "Total"}},
        {"ppRelNotasFornecedor",
         {{0, "11.111.111/0001-11 - Fornecedor Um", 0}, {0, "22.222.222/0001-22 - " + hebraico, 0}, {0, "Total Geral", 0}},
         {"11.111.111/0001-11", "22.222.222/0001-22", "Total"}},
        {"ppRelNotasNota",
         {{0, "501 - 1", 0}, {0, "502 - 1", 0}, {0, "503 - 1", 0}, {0, "Total Geral", 0}},
         {"501", "502", "503", "Total"}},
        {"ppRelNotasItens",
         {{0, "03/03/2026", 0},
          {1, "502 - 00000001 - Fornecedor Um", 0},
          {1, "501 - 00000002 - " + hebraico, 0},
          {0, "09/03/2026", 0},
          {1, "503 - 00000002 - " + hebraico, 0},
          {0, "Total Geral", 0}},
         {"502", "502", "501", "503", "503", "Total Geral"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.layout);
        // The first pass builds the statements and layouts; later passes reuse them over the same
        // rows.
        Paginas p = executa(QString::fromLatin1(c.layout));
        ASSERT_GE(p.count, 1);
        const QString file = dir.filePath(QString::fromLatin1(c.layout) + ".pdf");
        report::writePdf(*p.run, file);
        // Fatal, because the outline of a malformed file would say nothing useful; it also ends
        // the remaining layouts.
        ASSERT_EQ(testsupport::pdfProblems(file), QString());
        std::vector<Marcador> esperado = c.esperado;
        for (size_t i = 0; i < esperado.size(); ++i) {
            // Ordered by the statement: a group's page is where its header text is.
            esperado[i].pagina = paginaCom(p, c.procura[i]);
            // The grand total is expected on the last page, whatever page the search found, as a
            // plain "Total" may also stand earlier. ppRelNotasItens searches for "Total Geral" and
            // so keeps the page found.
            if (c.procura[i] == QLatin1String("Total"))
                esperado[i].pagina = p.count;
        }
        const std::vector<Marcador> lidos = marcadores(file);
        EXPECT_EQ(lista(lidos), lista(esperado));
        EXPECT_EQ(testsupport::pdfaProblems(file), QString());
    }
}

} // namespace
