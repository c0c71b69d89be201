// The four layouts written as PDF: sound files whose pages read back with
// the printed texts and look as the screen renderer draws them.

#include "LayoutsTestUtil.h"

#include "platform/report/Output.h"
#include "support/PdfTools.h"
#include "support/TempDir.h"

using namespace layoutstest;

namespace {

// Each case gets the name of one layout as its parameter. The PDF and the screen pictures of a
// case come from a single run of that layout.
class PdfTest : public LayoutsTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Enough invoices for two pages of each layout, with the logo, taxes,
    // items, instalments and asset records, names with accents.
    void carteira()
    {
        db.basico(fixtures::ServerDatabase::bitmap(48, 18, QColor(20, 90, 160)));
        db.fornecedor(2, QStringLiteral("Cooperativa Agrícola São João"), QStringLiteral("22.222.222/0001-22"));
        db.propriedade(7, QStringLiteral("Sítio Boa Vista"));
        db.material(10, QStringLiteral("Adubo orgânico"), QStringLiteral("KG"));
        db.material(11, QStringLiteral("Ração de engorda"), QStringLiteral("SC"));
        db.natureza(1102);
        for (int i = 0; i < 24; ++i) {
            // Suppliers 1 and 2 alternate, and property 7 is set only when i divides by 3. Issue
            // dates run from 1 to 24 March, while entry dates cycle through 2 to 6 March, so
            // several invoices share an entry date.
            const qint64 n = db.nota({.numero = 700 + i, .fornecedor = 1 + i % 2, .propriedade = i % 3 ? std::nullopt : std::optional<qint64>(7),
                                      .emissao = QDate(2026, 3, 1 + i), .entrada = QDate(2026, 3, 2 + i % 5),
                                      .valorTotal = 1234.56 * (i + 1)});
            // The credit is kept equal to 18 % of the base: for i = 4 the base is 500 and the
            // credit 90.
            db.tributo({.nota = n, .natureza = 1102, .tipoImposto = 1, .aliquota = 18.0, .base = 100.0 * (i + 1),
                        .creditado = 18.0 * (i + 1)});
            db.tributo({.nota = n, .natureza = 1102, .tipoImposto = 2, .tipoTributacao = 2, .base = 50.0});
            // 2.5 x 10.25 gives 25.625, a third decimal that the page has to print. The id is kept
            // because the asset record below refers to this item.
            const qint64 item = db.item({.nota = n, .numero = 1, .material = 10, .almoxarifado = 1, .quantidade = 2.5,
                                         .valorUnitario = 10.25, .mercadoria = 25.625});
            db.item({.nota = n, .numero = 2, .material = 11, .almoxarifado = 2, .quantidade = 1, .valorUnitario = 99.9,
                     .mercadoria = 99.9});
            db.titulo(n, 600.0, QDate(2026, 4, 10));
            db.titulo(n, 634.56, QDate(2026, 5, 10));
            // True for i = 0, 4, 8, 12, 16 and 20, so six invoices get an asset record, with codes
            // from 9000 to 9020.
            if (i % 4 == 0)
                db.bem(9000 + i, QStringLiteral("Trator de esteira nº %1").arg(i), item);
        }
        vencimentos = true;
        patrimonial = true;
    }
    testsupport::TempDir dir;
};

} // namespace

TEST_P(PdfTest, PagesReadBackAndLookAsOnTheScreen)
{
    carteira();
    const QString nome = QString::fromLatin1(GetParam());
    Paginas p = executa(nome);
    // The loop below reads pages 0 and 1 without checking the count again, so a shorter report has
    // to stop here.
    ASSERT_GE(p.count, 2) << p.dump(0).toStdString();
    const QString file = dir.filePath(nome + ".pdf");
    report::writePdf(*p.run, file);
    ASSERT_EQ(testsupport::pdfProblems(file), QString());
    for (const auto& f : testsupport::pdfFonts(file))
        EXPECT_TRUE(f.embedded && f.subset) << f.name.toStdString();
    // The page model counts pages from 0 and the PDF helpers from 1, hence i beside i + 1.
    for (int i = 0; i < 2; ++i) {
        const QString text = testsupport::pdfPageText(file, i + 1);
        EXPECT_EQ(testsupport::textsMissing(p.page(i), text), QStringList()) << text.toStdString();
        const QImage pdf = testsupport::pdfPagePicture(file, i + 1, testsupport::kPictureDpi);
        ASSERT_FALSE(pdf.isNull());
        // Drawn at the size of the PDF's picture, since the two are compared point by point.
        const QImage screen = testsupport::painterPicture(p.page(i), pdf.size(), testsupport::kPictureDpi);
        QImage where;
        const auto d = testsupport::comparePictures(pdf, screen, &where);
        // Two blank pictures would agree perfectly, so a minimum of ink is asked for first. The
        // difference is a fraction: 0.01 is 1 %, or 500 points in 50,000.
        EXPECT_GT(d.inked, 20000);
        EXPECT_LT(d.differing, 0.01) << "page " << i + 1 << ": " << d.differing * 100 << " % of " << d.inked;
        // HasFailure covers the whole test so far, so a failure on the first page also saves the
        // pictures of the second.
        if (HasFailure()) {
            pdf.save(dir.filePath(QStringLiteral("%1-%2-pdf.png").arg(nome).arg(i + 1)));
            screen.save(dir.filePath(QStringLiteral("%1-%2-screen.png").arg(nome).arg(i + 1)));
            where.save(dir.filePath(QStringLiteral("%1-%2-diff.png").arg(nome).arg(i + 1)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PdfTest,
                         ::testing::Values("ppRelNotasData", "ppRelNotasFornecedor", "ppRelNotasNota", "ppRelNotasItens"),
                         [](const auto& info) { return std::string(info.param); });
