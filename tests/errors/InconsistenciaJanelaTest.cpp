// The accounting-inconsistency window as it opens, in each of the three
// languages: centred, the description column taking the rest of the width
// with its title in sight, a long text cut at the column's edge and whole in
// the cell's tool tip.

#include "ErrosFixture.h"

#include "platform/server/Server.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/LanguageDispatcher.h"
#include "support/Screenshot.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>

namespace {

using server::testing::Inconsistency;

// About 140 characters on one line: twice what the column shows.
QString descricaoComprida()
{
    QStringList partes;
    for (int i = 1; i <= 14; ++i)
        partes << QStringLiteral("conta%1").arg(i, 3, 10, QLatin1Char('0'));
    return QStringLiteral("Lançamento sem contrapartida nas contas ") + partes.join(QLatin1Char(' '));
}

// What a cell's tool tip shows when the mouse rests on it; empty for none.
QString dicaDaCelula(QTableView* view, int row, int column)
{
    QToolTip::hideText();
    const QRect r = view->visualRect(view->model()->index(row, column));
    QHelpEvent ajuda(QEvent::ToolTip, r.center(), view->viewport()->mapToGlobal(r.center()));
    QCoreApplication::sendEvent(view->viewport(), &ajuda);
    const QString dica = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return dica;
}

} // namespace

class InconsistenciaJanela : public ErrosTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ErrosTest::SetUp();
        if (HasFatalFailure())
            return;
        server::setClock([] { return core::DateTime::fromParts(2026, 3, 15, 10, 30); });
        ASSERT_TRUE(idiomas().setActiveLanguage(GetParam()));
    }
    void TearDown() override
    {
        idiomas().setActiveLanguage(ui::LanguageDispatcher::Portuguese);
        ErrosTest::TearDown();
    }

    ui::LanguageDispatcher& idiomas() { return *module().DataModule_Library->siLangDispatcher_Main; }
};

TEST_P(InconsistenciaJanela, OpensCentredAndTheDescriptionTakesTheRestCutAtItsEdge)
{
    const QString longa = descricaoComprida();
    const QString curta = QStringLiteral("Fornecedor sem conta");
    server::testing::queueInconsistency(hostConnection(), {1, core::DateTime::fromParts(2026, 1, 15), 2,
                                                           QStringLiteral("NF"), QStringLiteral("200"), curta});
    server::testing::queueInconsistency(hostConnection(), {1, core::DateTime::fromParts(2026, 2, 1), 3,
                                                           QStringLiteral("NF"), QStringLiteral("300"), longa});
    // Short, but on two lines: the cell shows the first.
    const QString linhas = QStringLiteral("Sem conta\n\nsem centro");
    server::testing::queueInconsistency(hostConnection(), {1, core::DateTime::fromParts(2026, 2, 2), 4,
                                                           QStringLiteral("NF"), QStringLiteral("400"), linhas});

    QSize tamanho;
    QRect moldura;
    bool rolagem = true;
    int fimDaDescricao = 0, largura = 0, titulo = 0, coluna = 0, texto = 0;
    QString dicaLonga, dicaCurta, dicaLinhas, tituloMostrado;
    m_modal.whenModal([&](QWidget* w) {
        auto* janela = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
        QApplication::processEvents();
        tamanho = janela->size();
        moldura = janela->frameGeometry();
        QTableView* view = janela->cxGrid1->view();
        QHeaderView* titulos = view->horizontalHeader();
        rolagem = view->horizontalScrollBar()->isVisible();
        fimDaDescricao = titulos->sectionViewportPosition(5) + titulos->sectionSize(5);
        largura = view->viewport()->width();
        tituloMostrado = view->model()->headerData(5, Qt::Horizontal).toString();
        titulo = titulos->fontMetrics().horizontalAdvance(tituloMostrado)
                 + 2 * titulos->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titulos);
        coluna = titulos->sectionSize(5);
        texto = view->fontMetrics().horizontalAdvance(longa);
        // Rows by date: the short description, the long one, the one on two lines.
        dicaCurta = dicaDaCelula(view, 0, 5);
        dicaLonga = dicaDaCelula(view, 1, 5);
        dicaLinhas = dicaDaCelula(view, 2, 5);
        testsupport::saveScreenshot(
            w, QStringLiteral("inconsistencias_%1").arg(ui::LanguageDispatcher::languageCode(GetParam())));
        janela->B_Sair->click();
    });
    levanta(core::DatabaseError(QStringLiteral("ORA-20310"), server::testing::ctbOnlineMessage));
    ASSERT_EQ(m_modal.handled(), 1);

    EXPECT_EQ(tamanho, QSize(885, 560));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(moldura.left(), std::max(area.left(), area.center().x() - (moldura.width() - 1) / 2));
    EXPECT_EQ(moldura.top(), std::max(area.top(), area.center().y() - (moldura.height() - 1) / 2));

    const QStringList titulosEsperados = {QStringLiteral("Descrição"), QStringLiteral("Descripción"),
                                          QStringLiteral("Description")};
    EXPECT_EQ(tituloMostrado, titulosEsperados.at(GetParam() - 1));
    // The column reaches the grid's right edge, no further, with its title whole.
    EXPECT_FALSE(rolagem);
    EXPECT_EQ(fimDaDescricao, largura);
    EXPECT_GE(coluna, titulo);
    // The long text is wider than the column, so it is cut, and its tool tip holds all of it.
    EXPECT_GT(texto, coluna);
    EXPECT_TRUE(dicaLonga.contains(longa)) << dicaLonga.toStdString();
    EXPECT_TRUE(dicaCurta.isEmpty()) << dicaCurta.toStdString();
    EXPECT_TRUE(dicaLinhas.contains(QStringLiteral("sem centro"))) << dicaLinhas.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Idiomas, InconsistenciaJanela, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return ui::LanguageDispatcher::languageName(info.param).toStdString();
                         });
