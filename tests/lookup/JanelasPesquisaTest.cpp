// The lookups' windows as they open, in each of the three languages: their
// stored sizes, the search row's word box, the columns of the single-choice
// grid and the look of a disabled tool-bar button.

#include "LookupDb.h"
#include "LookupUtil.h"

#include "module/lookup/PesquisasNotas.h"
#include "module/lookup/TF_PesquisaGlobal.h"
#include "module/lookup/TF_PesquisaGlobal2.h"
#include "module/lookup/TF_PesquisaMultiplaSelecao.h"
#include "module/lookup/TGradePesquisa.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/ToolBar.h"
#include "support/Screenshot.h"

#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <memory>

namespace {

using lookuptest::LookupDb;

// The caption of a tool-bar button as drawn: the part right of its picture.
QImage legenda(QToolButton* botao)
{
    const QImage imagem = botao->grab().toImage();
    const int inicio = botao->icon().isNull() ? 0 : botao->iconSize().width() + 4;
    return imagem.copy(inicio, 0, imagem.width() - inicio, imagem.height());
}

// Pixels in the navy of an enabled caption: blue well above red and green.
int pixelsAzuis(const QImage& imagem)
{
    int n = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            n += c.blue() > 80 && c.blue() - c.red() > 50 && c.blue() - c.green() > 50;
        }
    return n;
}

// Grey ink on the white bar: no hue, clearly darker than the background.
int pixelsCinza(const QImage& imagem)
{
    int n = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            n += std::abs(c.red() - c.green()) < 10 && std::abs(c.green() - c.blue()) < 10 && c.red() < 200;
        }
    return n;
}

class JanelasPesquisa : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        testsupport::app();
        LookupDb::instance();
    }

    void SetUp() override
    {
        m_idiomas = std::make_unique<ui::LanguageDispatcher>();
        ASSERT_TRUE(m_idiomas->setActiveLanguage(GetParam()));
    }

    void TearDown() override
    {
        m_idiomas->setActiveLanguage(ui::LanguageDispatcher::Portuguese);
        m_idiomas.reset();
    }

    QString foto(const char* janela) const
    {
        return QStringLiteral("%1_%2").arg(QLatin1String(janela), ui::LanguageDispatcher::languageCode(GetParam()));
    }

    testsupport::ModalDriver m_modal;
    std::unique_ptr<ui::LanguageDispatcher> m_idiomas;
};

TEST_P(JanelasPesquisa, MultipleChoiceKeepsItsSizeAndTheWordBoxGetsTheRoomLeft)
{
    TF_PesquisaMultiplaSelecao dlg;
    QSize tamanho;
    QRect palavra;
    QRect painel;
    QStringList foraDoPainel;
    m_modal.whenModal([&](QWidget* w) {
        QApplication::processEvents(); // what the texts of the language ask of the layout
        tamanho = w->size();
        painel = dlg.Panel1->rect();
        palavra = dlg.Word_Search->geometry();
        for (QWidget* filho : dlg.Panel1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (filho->isVisibleTo(&dlg) && !painel.contains(filho->geometry()))
                foraDoPainel << filho->objectName();
        }
        testsupport::saveScreenshot(w, foto("pesquisa_multipla"));
        testsupport::closeModal(w);
    });
    dlg.Open(SqlPesquisaCategorias(), 2, 2, 2, QString());

    EXPECT_EQ(tamanho, QSize(516, 368));
    EXPECT_GE(palavra.width(), 100);
    // Nothing beside it on its line takes the room: it reaches the panel's right margin.
    EXPECT_GE(palavra.right(), painel.right() - 12) << palavra.right() << " of " << painel.width();
    EXPECT_TRUE(foraDoPainel.isEmpty()) << foraDoPainel.join(QLatin1Char(' ')).toStdString();
}

TEST_P(JanelasPesquisa, FindButtonLooksDisabledUntilAWordIsTyped)
{
    TF_PesquisaMultiplaSelecao dlg;
    bool ativoAntes = true, ativoDepois = false;
    int azuisAntes = -1, cinzaAntes = -1, azuisDepois = -1;
    m_modal.whenModal([&](QWidget* w) {
        QApplication::processEvents();
        ativoAntes = dlg.B_Localiza->isEnabled();
        const QImage antes = legenda(dlg.B_Localiza);
        azuisAntes = pixelsAzuis(antes);
        cinzaAntes = pixelsCinza(antes);
        testsupport::saveScreenshot(dlg.ToolBar1, foto("barra_localizar_desativado"));
        lookuptest::digita(dlg.Word_Search, QStringLiteral("COMPRA"));
        QApplication::processEvents();
        ativoDepois = dlg.B_Localiza->isEnabled();
        azuisDepois = pixelsAzuis(legenda(dlg.B_Localiza));
        testsupport::saveScreenshot(dlg.ToolBar1, foto("barra_localizar_ativo"));
        testsupport::closeModal(w);
    });
    dlg.Open(SqlPesquisaCategorias(), 2, 2, 2, QString());

    EXPECT_FALSE(ativoAntes);
    EXPECT_EQ(azuisAntes, 0) << "a disabled caption drawn in navy";
    EXPECT_GT(cinzaAntes, 20) << "a disabled caption not drawn in grey";
    EXPECT_TRUE(ativoDepois);
    EXPECT_GT(azuisDepois, 20) << "an enabled caption not drawn in navy";
}

// The single-choice lookup keeps its width, and every column, the returned
// code among them, shows without scrolling, with its title whole.
TEST_P(JanelasPesquisa, SingleChoiceKeepsItsWidthAndItsColumnsFit)
{
    struct Caso {
        const char* nome;
        QStringList sql;
    };
    const QList<Caso> casos{
        {"fornecedores", SqlPesquisaFornecedor()},
        // Names three times as long: the widest column must give way.
        {"nomes_longos",
         {QStringLiteral("SELECT razao_social || ' - ' || razao_social || ' - ' || razao_social \"Razão Social\","),
          QStringLiteral("       CGC \"CGC\", CODIGO_FORNECEDOR \"Código\""), QStringLiteral("  FROM KORVA_MAT.Fornecedor"),
          QStringLiteral(" WHERE razao_social like :wordsearch ")}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TF_PesquisaGlobal dlg;
        dlg.Query.clearSql();
        for (const QString& linha : caso.sql)
            dlg.Query.addSql(linha);
        dlg.ResultField = 3;
        dlg.WordSearch = true;
        QSize tamanho;
        bool rolagem = true;
        int colunas = 0, fimDoCodigo = 0, visivel = 0;
        QStringList cortadas;
        m_modal.whenModal([&](QWidget* w) {
            QApplication::processEvents();
            tamanho = w->size();
            TGradePesquisa* grade = dlg.DBGrid1;
            QHeaderView* titulos = grade->horizontalHeader();
            colunas = titulos->count();
            rolagem = grade->horizontalScrollBar()->isVisible();
            fimDoCodigo = grade->columnViewportPosition(2) + grade->columnWidth(2);
            visivel = grade->viewport()->width();
            const int margem = 2 * titulos->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titulos);
            for (int c = 0; c < colunas; ++c) {
                const QString titulo = grade->model()->headerData(c, Qt::Horizontal).toString();
                if (titulos->fontMetrics().horizontalAdvance(titulo) + margem > grade->columnWidth(c))
                    cortadas << titulo;
            }
            // The code column shows its values whole.
            for (int r = 0; r < grade->model()->rowCount(); ++r) {
                const QString valor = grade->model()->index(r, 2).data().toString();
                if (grade->fontMetrics().horizontalAdvance(valor) + 6 > grade->columnWidth(2))
                    cortadas << valor;
            }
            testsupport::saveScreenshot(w, foto("pesquisa_") + QLatin1String(caso.nome));
            testsupport::closeModal(w);
        });
        dlg.Open();

        EXPECT_EQ(tamanho, QSize(426, 336));
        EXPECT_EQ(colunas, 3);
        EXPECT_FALSE(rolagem);
        EXPECT_LE(fimDoCodigo, visivel);
        EXPECT_TRUE(cortadas.isEmpty()) << cortadas.join(QStringLiteral(", ")).toStdString();
    }
}

// The lookup with predicates shares the search row and the grid: its size and
// word box hold as well.
TEST_P(JanelasPesquisa, PredicateLookupKeepsItsSize)
{
    TF_PesquisaGlobal2 dlg;
    QSize tamanho;
    int palavra = 0;
    bool rolagem = true;
    m_modal.whenModal([&](QWidget* w) {
        QApplication::processEvents();
        tamanho = w->size();
        palavra = dlg.Word_Search->width();
        rolagem = dlg.DBGrid1->horizontalScrollBar()->isVisible();
        testsupport::saveScreenshot(w, foto("pesquisa_predicados"));
        testsupport::closeModal(w);
    });
    dlg.Open(SqlPesquisaEmpresa(), 1, 2, 1, pgWordSearch);
    EXPECT_EQ(tamanho, QSize(705, 440));
    EXPECT_GE(palavra, 100);
    EXPECT_FALSE(rolagem);
}

INSTANTIATE_TEST_SUITE_P(Idiomas, JanelasPesquisa, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return ui::LanguageDispatcher::languageName(info.param).toStdString();
                         });

} // namespace
