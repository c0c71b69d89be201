// Figures at the edges of their columns: amounts of 13 integer digits,
// quantities at their declared widths, a ten-digit invoice number with its
// complement and a four-character series, a six-digit company. Every one
// prints whole, at its column's size, apart from its neighbours, in every
// layout and language: on the page model, and read back from the PDF.

#include "LayoutsTestUtil.h"

#include "platform/report/Output.h"
#include "platform/ui/LanguageDispatcher.h"
#include "support/PdfCheck.h"
#include "support/TempDir.h"

using namespace layoutstest;

namespace {

constexpr double kMaximo = 9999999999999.99;      // NUMBER(15,2) at full width
constexpr double kQuantidade = 99999999999.9999;  // NUMBER(15,4)
constexpr double kUnitario = 99999999999.9999;    // NUMBER(17,6), as the statement rounds it
constexpr qint64 kNota = 9999999999;              // NUMBER(10)
constexpr qint64 kEmpresa = 999999;               // NUMBER(6)


using Caso = LayoutIdioma;

class FigurasTest : public LayoutsTest, public ::testing::WithParamInterface<Caso> {
protected:
    // Two invoices of one day and supplier at the largest amounts, each with
    // a line of every tax (and exempt and other lines of ICMS and IPI), an
    // item at the declared widths and a negative one, six instalments and
    // an asset record.
    void extremos()
    {
        db.empresa(kEmpresa, longo(QStringLiteral("Cooperativa dos Produtores"), 100));
        db.fornecedor(1, longo(QStringLiteral("Indústria e Comércio de Máquinas"), 100),
                      QStringLiteral("99.999.999/9999-99"));
        db.categoria(1, longo(QStringLiteral("Compras para Industrialização"), 60));
        const char* const impostos[] = {"ICMS", "IPI", "PIS", "Cofins", "ISS", "ICMS ST"};
        for (int i = 0; i < 6; ++i)
            db.tipoImposto(i + 1, QString::fromLatin1(impostos[i]));
        db.propriedade(7, longo(QStringLiteral("Fazenda Santa"), 60));
        db.natureza(999999);
        db.material(9999999999, longo(QStringLiteral("Fertilizante Granulado"), 100), QStringLiteral("TONELA"));

        for (qint64 numero : {kNota, kNota - 1}) {
            const qint64 n = db.nota({.numero = numero, .complemento = 9999, .serie = QStringLiteral("WXYZ"),
                                      .fornecedor = 1, .propriedade = 7, .emissao = QDate(2026, 12, 28),
                                      .entrada = QDate(2026, 12, 30), .valorTotal = kMaximo, .empresa = kEmpresa});
            for (qint64 imposto = 1; imposto <= 6; ++imposto)
                db.tributo({.nota = n, .natureza = 999999, .tipoImposto = imposto, .aliquota = 99.99,
                            .base = kMaximo, .creditado = kMaximo});
            for (qint64 imposto : {1, 2})
                for (qint64 tributacao : {2, 3})
                    db.tributo({.nota = n, .natureza = 999999, .tipoImposto = imposto, .tipoTributacao = tributacao,
                                .base = kMaximo});
            const qint64 item = db.item({.nota = n, .numero = 1, .material = 9999999999, .almoxarifado = 999999,
                                         .quantidade = kQuantidade, .quantidadeCaixa = kQuantidade,
                                         .valorUnitario = kUnitario, .mercadoria = kMaximo});
            db.item({.nota = n, .numero = 2, .material = 9999999999, .almoxarifado = 999998,
                     .quantidade = -kQuantidade, .valorUnitario = 2.5, .mercadoria = -2.5});
            db.bem(numero == kNota ? 123456 : 123457, longo(QStringLiteral("Silo metálico"), 200), item);
            for (int mes = 1; mes <= 6; ++mes)
                db.titulo(n, kMaximo, QDate(2027, mes, 28));
        }
        vencimentos = true;
        patrimonial = true;
    }

    // The figures the layout prints as they are stored, each a word of its own.
    static QStringList esperadas(const QString& layout)
    {
        QStringList f{dinheiro(kMaximo), QString::number(kEmpresa), QStringLiteral("WXYZ")};
        if (layout == QLatin1String("ppRelNotasItens"))
            f << QString::number(kNota) << QStringLiteral("99.999.999.999,9999") << QStringLiteral("-99.999.999.999,999900");
        else if (layout == QLatin1String("ppRelNotasNota"))
            f << QString::number(kNota); // the group's key, without the complement
        else
            f << QStringLiteral("%1 A 9999").arg(kNota);
        return f;
    }
};


} // namespace

TEST_P(FigurasTest, EveryFigurePrintsWholeAtItsSizeAndApart)
{
    const Caso& c = GetParam();
    const QString nome = QString::fromLatin1(c.layout);
    extremos();
    ui::LanguageDispatcher idiomas;
    ASSERT_TRUE(idiomas.setActiveLanguage(c.idioma));

    FiltroNotas filtro;
    filtro.inicial = core::DateTime::fromParts(2026, 12, 1);
    filtro.dataFinal = core::DateTime::fromParts(2026, 12, 31);
    Paginas p = executa(nome, filtro);
    ASSERT_GE(p.count, 1);

    const QString reticencias(QChar(0x2026));
    QStringList todas;
    for (int i = 0; i < p.count; ++i) {
        for (const report::TextRun& t : p.page(i).texts()) {
            todas << t.text;
            // A figure is never cut: only texts end with the mark.
            static const QRegularExpression figuraCortada(QStringLiteral("^[-0-9.,/ ]+\u2026$"));
            EXPECT_FALSE(figuraCortada.match(t.text).hasMatch()) << t.text.toStdString();
            // The 5-point asset block aside, every text keeps its size.
            EXPECT_GE(t.font.size, 5.0) << t.text.toStdString();
        }
        const QStringList achadas = sobreposicoes(p.page(i));
        EXPECT_TRUE(achadas.isEmpty()) << "page " << i + 1 << ":\n" << achadas.join(QLatin1Char('\n')).toStdString();
    }
    for (const QString& f : esperadas(nome)) {
        EXPECT_TRUE(todas.contains(f)) << f.toStdString() << " not whole on the pages:\n" << p.dump(0).toStdString();
        for (int i = 0; i < p.count; ++i)
            for (const report::TextRun& t : p.page(i).texts())
                if (t.text == f)
                    EXPECT_GE(t.font.size, 7.0) << f.toStdString() << " printed smaller than its column";
    }
    // The supplier's name is longer than its column: cut, and it says so
    // (the by-supplier layout prints it in its header, the itemised one
    // wraps it).
    if (nome == QLatin1String("ppRelNotasData") || nome == QLatin1String("ppRelNotasNota")) {
        EXPECT_TRUE(std::any_of(todas.begin(), todas.end(), [&](const QString& t) {
            return t.startsWith(QStringLiteral("1 - Ind")) && t.endsWith(reticencias);
        })) << p.dump(0).toStdString();
    }

    // Read back from the PDF: no two words overlap, every figure is a word.
    testsupport::TempDir dir;
    const QString arquivo = dir.filePath(nome + QStringLiteral(".pdf"));
    report::writePdf(*p.run, arquivo);
    const QList<testsupport::PdfWord> palavras = testsupport::pdfWords(arquivo);
    ASSERT_FALSE(palavras.isEmpty());
    const QStringList cruzadas = testsupport::pdfWordsOverlapping(palavras);
    EXPECT_TRUE(cruzadas.isEmpty()) << cruzadas.join(QLatin1Char('\n')).toStdString();
    QStringList lidas;
    for (const auto& w : palavras)
        lidas << w.text;
    for (const QString& f : esperadas(nome))
        for (const QString& palavra : f.split(QLatin1Char(' ')))
            EXPECT_TRUE(lidas.contains(palavra)) << palavra.toStdString() << " does not read back whole";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FigurasTest,
    ::testing::Values(Caso{"ppRelNotasData", 1}, Caso{"ppRelNotasData", 2}, Caso{"ppRelNotasData", 3},
                      Caso{"ppRelNotasFornecedor", 1}, Caso{"ppRelNotasFornecedor", 2}, Caso{"ppRelNotasFornecedor", 3},
                      Caso{"ppRelNotasNota", 1}, Caso{"ppRelNotasNota", 2}, Caso{"ppRelNotasNota", 3},
                      Caso{"ppRelNotasItens", 1}, Caso{"ppRelNotasItens", 2}, Caso{"ppRelNotasItens", 3}),
    [](const auto& info) { return std::string(info.param.layout) + "_" + nomeIdioma(info.param.idioma); });
