// Errors escaping the handlers of real module windows: each reaches Translate
// through the application object's guard, the silent abort never does.

#include "ErrosFixture.h"

#include "module/invoices/TF_Relatorio_Nota_Entrada.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Supplies a report dialog whose period is already valid, so each test decides on its own what
// goes wrong on the click.
class GuardaTest : public ErrosTest {
protected:
    // A report dialog as the host asks for it (modeless, no clock check).
    TF_Relatorio_Nota_Entrada& dialogo()
    {
        module().executa_rel_nota_entrada(false);
        const auto dialogos = module().application()->mainWindow()->findChildren<TF_Relatorio_Nota_Entrada*>();
        EXPECT_FALSE(dialogos.isEmpty());
        TF_Relatorio_Nota_Entrada& d = *dialogos.last();
        // March 2026 is a complete period, so a click gets past the dialog's own check and reaches
        // its P_PERIODO statement. A test that wants the check to refuse has to clear a date
        // itself.
        d.DateEdit1->setDate(core::DateTime::fromParts(2026, 3, 1));
        d.DateEdit2->setDate(core::DateTime::fromParts(2026, 3, 31));
        return d;
    }
};

} // namespace

TEST_F(GuardaTest, SilentAbortOfAReportDialogNeverReachesTheErrorWindow)
{
    TF_Relatorio_Nota_Entrada& d = dialogo();
    d.DateEdit1->clearDate();
    QString aviso;
    // Queued before the click because click() runs the handler at once and does not return while a
    // modal window is up.
    m_modal.whenModal([&](QWidget* w) {
        EXPECT_EQ(qobject_cast<TF_Erro*>(w), nullptr);
        aviso = testsupport::messageText(w);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    d.B_Visualiza->click();
    EXPECT_EQ(aviso, QStringLiteral("Período inicial e/ou final inválido"));
    EXPECT_EQ(m_modal.handled(), 1);
    // Hidden and without a technical message: the abort neither showed F_Erro nor filled it.
    EXPECT_TRUE(erro().isHidden());
    EXPECT_TRUE(erro().sMensagemTecnica.isEmpty());
    EXPECT_FALSE(d.BotaoClicado);
}

TEST_F(GuardaTest, DatabaseErrorOfAReportDialogIsTranslated)
{
    TF_Relatorio_Nota_Entrada& d = dialogo();
    const QString falha = QStringLiteral("ORA-00942: table or view does not exist");
    // The failure is tied to the text P_PERIODO, so it hits the statement of the click and not
    // some other one that runs first.
    server::testing::failNextStatement(hostConnection(), falha, QStringLiteral("P_PERIODO"));
    Exibicao e;
    aoExibirErro(e);
    d.B_Visualiza->click();
    ASSERT_TRUE(e.exibida);
    // The user reads the translated sentence, while the server's own text is kept unchanged in
    // sMensagemTecnica, checked next.
    EXPECT_EQ(e.linhas, QStringList{QStringLiteral("Tabela ou visão inexistente, ou sem permissão de acesso.")});
    EXPECT_EQ(e.tecnica, falha);
    EXPECT_FALSE(d.BotaoClicado);
    EXPECT_EQ(m_modal.handled(), 1);
}

TEST_F(GuardaTest, AccountingErrorOfAReportDialogListsTheInconsistencies)
{
    TF_Relatorio_Nota_Entrada& d = dialogo();
    // One row has to be waiting, since the window is not shown for an empty list.
    server::testing::queueInconsistency(hostConnection(), {1, core::DateTime::fromParts(2026, 3, 2), 9, QStringLiteral("NF"),
                                                           QStringLiteral("55"), QStringLiteral("Sem histórico padrão")});
    server::testing::failNextStatement(hostConnection(), server::testing::ctbOnlineMessage, QStringLiteral("P_PERIODO"));
    QStringList listadas;
    m_modal.whenModal([&](QWidget* w) {
        auto* janela = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
        for (int row : janela->cxGrid1->visibleRows())
            listadas << janela->cxGrid1->model()->displayText(row, 5);
        janela->B_Sair->click();
    });
    d.B_Visualiza->click();
    EXPECT_EQ(listadas, QStringList{QStringLiteral("Sem histórico padrão")});
    // One window in all: the list took the place of the error window and no second message
    // followed it.
    EXPECT_EQ(m_modal.handled(), 1);
    EXPECT_TRUE(erro().sMensagemTecnica.isEmpty());
    EXPECT_EQ(hostScalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")), QStringLiteral("0"));
}

TEST_F(GuardaTest, FailureInsideTheInconsistencyWindowIsTranslatedOnTopOfIt)
{
    server::testing::queueInconsistency(hostConnection(), {1, core::DateTime::fromParts(2026, 3, 2), 9, QStringLiteral("NF"),
                                                           QStringLiteral("55"), QStringLiteral("x")});
    Exibicao e;
    bool aindaAberta = false;
    // The three handlers are queued in the order the windows open: the list, the print dialog, the
    // error window. They nest, because the click on B_Imprime returns only after the other two are
    // closed.
    m_modal.whenModal([&](QWidget* w) {
        auto* janela = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
        janela->B_Imprime->click();
        // Read after the error window has been closed, so it tells whether the list survived a
        // failure of its own button.
        aindaAberta = janela->isVisible();
        janela->B_Sair->click();
    });
    // The print dialog: to a file in a folder that does not exist.
    m_modal.whenModal([](QWidget* w) {
        auto* paraArquivo = w->findChild<QCheckBox*>(QStringLiteral("printToFile"));
        auto* nome = w->findChild<QLineEdit*>(QStringLiteral("fileName"));
        ASSERT_TRUE(paraArquivo && nome) << testsupport::describe(w).toStdString();
        paraArquivo->setChecked(true);
        // With no such folder the report cannot be written, and the error escapes the handler of
        // B_Imprime.
        nome->setText(QStringLiteral("/pasta/que/nao/existe/relatorio.pdf"));
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    // Must come after the other two handlers, as the error window is the last to appear.
    aoExibirErro(e);
    levanta(core::DatabaseError(QStringLiteral("ORA-20310"), server::testing::ctbOnlineMessage));
    ASSERT_TRUE(e.exibida);
    EXPECT_TRUE(aindaAberta);
    EXPECT_FALSE(e.tecnica.isEmpty());
    // Not a server error: the server gives its text back as it is.
    EXPECT_EQ(e.linhas.join(QLatin1Char('\n')), e.tecnica);
    EXPECT_EQ(m_modal.handled(), 3);
}
