// No two printed texts overlap: the four layouts over figures as large as the
// columns must hold (amounts up to 999.999.999,99, quantities and unit values
// at their declared widths) and names as long as the schema allows, in each
// of the three languages. Boxes are those of the text as printed, measured
// from the page model (the font and size each text was printed in).

#include "LayoutsTestUtil.h"

#include "platform/ui/LanguageDispatcher.h"

#include <QCoreApplication>

using namespace layoutstest;

namespace {

constexpr double kMaximo = 999999999.99;          // the largest amount of the fixture
constexpr double kQuantidade = 99999999999.9999;  // NUMBER(15,4) at full width
constexpr double kUnitario = 99999999999.9999;    // NUMBER(17,6), as the statement rounds it to 4 places


using Caso = LayoutIdioma;


class SobreposicaoTest : public LayoutsTest, public ::testing::WithParamInterface<Caso> {
protected:
    // Invoice A: the largest amounts in the value, cost, exempt and other
    // columns, four tax lines, a rural property, an item at the declared
    // widths and its reversal-like negative item, six instalments and two
    // asset records. Invoice B: the largest base and credited tax, a negative
    // value and cost.
    void carteira()
    {
        db.empresa(1, longo(QStringLiteral("Cooperativa dos Produtores"), 100));
        db.fornecedor(1, longo(QStringLiteral("Fornecedora de Insumos"), 100), QStringLiteral("99.999.999/9999-99"));
        db.fornecedor(2, longo(QStringLiteral("Distribuidora Nacional"), 100), QStringLiteral("88.888.888/8888-88"));
        db.categoria(1, longo(QStringLiteral("Compras para Industrializacao"), 60));
        db.tipoImposto(1, QStringLiteral("ICMS"));
        db.tipoImposto(2, QStringLiteral("IPI"));
        db.propriedade(7, longo(QStringLiteral("Fazenda Santa"), 60));
        db.natureza(1102);
        db.natureza(2102);
        db.material(1234567, longo(QStringLiteral("Fertilizante Granulado"), 100), QStringLiteral("TONELA"));
        db.material(1234568, longo(QStringLiteral("Semente Certificada"), 100), QStringLiteral("SACO"));

        const qint64 a = db.nota({.numero = 123456, .complemento = 12, .serie = QStringLiteral("UNICA"),
                                  .fornecedor = 1, .propriedade = 7, .emissao = QDate(2026, 12, 28),
                                  .entrada = QDate(2026, 12, 30), .valorTotal = kMaximo});
        for (qint64 imposto : {1, 2})
            for (qint64 tributacao : {2, 3})
                db.tributo({.nota = a, .natureza = 1102, .tipoImposto = imposto, .tipoTributacao = tributacao,
                            .base = kMaximo});
        const qint64 item = db.item({.nota = a, .numero = 1, .material = 1234567, .almoxarifado = 12,
                                     .quantidade = kQuantidade, .quantidadeCaixa = kQuantidade,
                                     .valorUnitario = kUnitario, .mercadoria = kMaximo});
        db.item({.nota = a, .numero = 2, .material = 1234568, .almoxarifado = 12, .quantidade = -1,
                 .valorUnitario = 2.5, .mercadoria = -2.5});
        db.bem(123456, longo(QStringLiteral("Silo metalico"), 200), item);
        db.bem(123457, longo(QStringLiteral("Secador de graos"), 200), item);
        for (int mes = 1; mes <= 6; ++mes)
            db.titulo(a, kMaximo, QDate(2027, mes, 28));

        const qint64 b = db.nota({.numero = 654321, .serie = QStringLiteral("2"), .fornecedor = 2,
                                  .emissao = QDate(2026, 12, 29), .entrada = QDate(2026, 12, 31),
                                  .valorTotal = -99999999.99});
        db.tributo({.nota = b, .natureza = 2102, .tipoImposto = 1, .tipoTributacao = 1, .aliquota = 100.0,
                    .base = kMaximo, .creditado = kMaximo});
        db.tributo({.nota = b, .natureza = 2102, .tipoImposto = 2, .tipoTributacao = 1, .aliquota = 99.99,
                    .base = kMaximo, .creditado = 1000.0});
        // Cost: items less the credited tax, -99.999.999,98.
        db.item({.nota = b, .numero = 1, .material = 1234568, .almoxarifado = 99, .quantidade = 5,
                 .valorUnitario = 180000200.002, .mercadoria = 900001000.01});
        vencimentos = true;
        patrimonial = true;
    }
};

} // namespace

TEST_P(SobreposicaoTest, NoTwoPrintedTextsOverlapOnAnyPage)
{
    const Caso& c = GetParam();
    carteira();
    ui::LanguageDispatcher idiomas;
    ASSERT_TRUE(idiomas.setActiveLanguage(c.idioma));
    if (c.idioma != 1) {
        ASSERT_TRUE(idiomas.translationInstalled());
    }

    FiltroNotas filtro;
    filtro.inicial = core::DateTime::fromParts(2026, 12, 1);
    filtro.dataFinal = core::DateTime::fromParts(2026, 12, 31);
    Paginas p = executa(QString::fromLatin1(c.layout), filtro);
    ASSERT_GE(p.count, 1);

    // The fixture's largest figures are on the pages, whole.
    QStringList todos;
    for (int i = 0; i < p.count; ++i)
        todos << p.textos(i);
    EXPECT_TRUE(todos.contains(dinheiro(kMaximo)) || todos.contains(QStringLiteral("999.999.999,9900")))
        << p.dump(0).toStdString();
    if (QString::fromLatin1(c.layout) == QLatin1String("ppRelNotasItens")) {
        EXPECT_TRUE(todos.contains(QStringLiteral("99.999.999.999,9999"))) << p.dump(0).toStdString();
        EXPECT_TRUE(todos.contains(QStringLiteral("-1,000000")));
    } else {
        EXPECT_TRUE(todos.contains(QStringLiteral("-99.999.999,99"))) << p.dump(0).toStdString();
    }

    for (int i = 0; i < p.count; ++i) {
        const QStringList achadas = sobreposicoes(p.page(i));
        EXPECT_TRUE(achadas.isEmpty()) << c.layout << ", language " << c.idioma << ", page " << i + 1 << ":\n"
                                       << achadas.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SobreposicaoTest,
    ::testing::Values(Caso{"ppRelNotasData", 1}, Caso{"ppRelNotasData", 2}, Caso{"ppRelNotasData", 3},
                      Caso{"ppRelNotasFornecedor", 1}, Caso{"ppRelNotasFornecedor", 2}, Caso{"ppRelNotasFornecedor", 3},
                      Caso{"ppRelNotasNota", 1}, Caso{"ppRelNotasNota", 2}, Caso{"ppRelNotasNota", 3},
                      Caso{"ppRelNotasItens", 1}, Caso{"ppRelNotasItens", 2}, Caso{"ppRelNotasItens", 3}),
    [](const auto& info) { return std::string(info.param.layout) + "_" + nomeIdioma(info.param.idioma); });
