/*
 * Checks the error window end to end: a test raises a database error, the window opens as a modal
 * dialog, and the lines shown, the technical text kept and the text copied are compared with what
 * is expected. The readable message normally comes from a server function, with the error's own
 * text as the fallback when that call fails. Both texts stay in the window after it closes, so a
 * later error must replace them completely. The remaining cases cover layout, the ways to close
 * the window, and the silent abort that shows nothing.
 */
#include "ErrosFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

const QString kDivisao = QStringLiteral("ORA-01476: divisor is equal to zero");

} // namespace

using ErroTest = ErrosTest;

TEST_F(ErroTest, WindowIsBorderlessWhiteWithItsControls)
{
    TF_Erro& janela = erro();
    EXPECT_TRUE(janela.isHidden());
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Mensagem"));
    EXPECT_TRUE(janela.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(janela.size(), QSize(479, 208));
    EXPECT_EQ(janela.palette().color(QPalette::Window), QColor(Qt::white));

    EXPECT_EQ(janela.Image1->geometry(), QRect(0, 0, 479, 208));
    EXPECT_EQ(janela.Image2->geometry(), QRect(164, 14, 53, 57));
    // A null pixmap would leave nothing to measure, hence the assertion first. Equal sizes mean
    // that each picture fills its label without scaling.
    for (QLabel* figura : {janela.Image1, janela.Image2}) {
        ASSERT_FALSE(figura->pixmap().isNull()) << figura->objectName().toStdString();
        EXPECT_EQ(figura->pixmap().size(), figura->size());
    }
    // The icon is transparent around its picture.
    EXPECT_EQ(janela.Image2->pixmap().toImage().pixelColor(0, 0).alpha(), 0);

    // The memo starts where the icon ends, at 14 + 57 = 71, and ends at 71 + 90 = 161, eight
    // pixels above the button at 169.
    EXPECT_EQ(janela.Memo1->geometry(), QRect(159, 71, 305, 90));
    EXPECT_TRUE(janela.Memo1->isReadOnly());
    EXPECT_EQ(janela.Memo1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(janela.Memo1->palette().color(QPalette::Text), QColor(0, 0, 128));
    EXPECT_TRUE(janela.Memo1->toPlainText().isEmpty());
    // With this policy Qt emits a signal instead of opening the text widget's standard menu, which
    // leaves room for PopupMenu1.
    EXPECT_EQ(janela.Memo1->contextMenuPolicy(), Qt::CustomContextMenu);

    EXPECT_EQ(janela.SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    EXPECT_EQ(janela.SpeedButton1->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(janela.SpeedButton1->font().bold());
    EXPECT_EQ(janela.SpeedButton1->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
    EXPECT_EQ(janela.SpeedButton1->cursor().shape(), Qt::PointingHandCursor);

    QStringList entradas;
    for (QAction* a : janela.PopupMenu1->actions())
        entradas << a->text();
    // The list comparison fixes both order and count, so even a separator would fail it by adding
    // an empty text. The extra parentheses keep the macro from splitting at the commas inside the
    // braces.
    EXPECT_EQ(entradas, (QStringList{QStringLiteral("Copiar informações técnicas"), QStringLiteral("Fechar")}));
    EXPECT_TRUE(janela.Fechar1->shortcuts().contains(QKeySequence(Qt::Key_Return)));
    EXPECT_TRUE(janela.sMensagemTecnica.isEmpty());
}

TEST_F(ErroTest, ShowsTheReadableMessageAndCopiesBothTexts)
{
    const Exibicao e = exibe([&] { levanta(core::DatabaseError(QStringLiteral("ORA-01476"), kDivisao)); });
    ASSERT_TRUE(e.exibida);
    EXPECT_EQ(e.linhas, QStringList{QStringLiteral("Divisão por zero.")});
    EXPECT_EQ(e.tecnica, kDivisao);
    EXPECT_EQ(e.copia, copiaEsperada(QStringLiteral("Divisão por zero."), kDivisao));
    // The texts stay after the window has closed.
    EXPECT_TRUE(erro().isHidden());
    EXPECT_EQ(erro().sMensagemTecnica, kDivisao);
    EXPECT_EQ(erro().Memo1->toPlainText(), QStringLiteral("Divisão por zero."));
}

TEST_F(ErroTest, MarkerInAnyOtherLetterCaseTakesTheOrdinaryPath)
{
    // One entry is queued beforehand so that a wrongful clearing shows as a drop from 1 to 0; an
    // empty queue would look the same either way.
    server::testing::queueInconsistency(hostConnection(), {1, core::DateTime::fromParts(2026, 1, 2), 7, QStringLiteral("NF"),
                                                           QStringLiteral("1"), QStringLiteral("sem conta")});
    // The third variant also has a hyphen in place of the underscore, so more than letter case is
    // tried.
    for (const QString& marca : {QStringLiteral("ctb_online"), QStringLiteral("Ctb_Online"), QStringLiteral("CTB-ONLINE")}) {
        const QString texto = QStringLiteral("ORA-20310: ") + marca + QStringLiteral(" - documento sem conta");
        const Exibicao e = exibe([&] { levanta(core::DatabaseError(QStringLiteral("ORA-20310"), texto)); });
        EXPECT_TRUE(e.exibida) << marca.toStdString();
        // Only the "ORA-20310: " prefix is dropped; the marker itself stays in the line shown.
        EXPECT_EQ(e.linhas, QStringList{marca + QStringLiteral(" - documento sem conta")}) << marca.toStdString();
        EXPECT_EQ(e.tecnica, texto);
    }
    // Nothing was recorded nor cleared on the server.
    EXPECT_EQ(server::testing::pendingInconsistencies(hostConnection()), 1);
    EXPECT_EQ(hostScalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")), QStringLiteral("0"));
}

TEST_F(ErroTest, SecondErrorReplacesTheFirstInWindowAndCopy)
{
    const QString outro = QStringLiteral("ORA-01722: invalid number");
    const Exibicao primeiro = exibe([&] { levanta(core::DatabaseError(QStringLiteral("ORA-01476"), kDivisao)); });
    const Exibicao segundo = exibe([&] { levanta(core::DatabaseError(QStringLiteral("ORA-01722"), outro)); });
    ASSERT_TRUE(primeiro.exibida);
    ASSERT_TRUE(segundo.exibida);
    EXPECT_EQ(segundo.linhas, QStringList{QStringLiteral("Número inválido.")});
    EXPECT_EQ(segundo.copia, copiaEsperada(QStringLiteral("Número inválido."), outro));
    // The search is case-sensitive: "Divis" finds a leftover of the first readable message, while
    // "01476" finds one of its technical text.
    EXPECT_FALSE(segundo.copia.contains(QStringLiteral("Divis")));
    EXPECT_FALSE(segundo.copia.contains(QStringLiteral("01476")));

    // Copying after the window has closed still gives the last error only.
    erro().Copiarinformaestcnicas1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copiaEsperada(QStringLiteral("Número inválido."), outro));
}

TEST_F(ErroTest, LinesOfTheReadableMessageBecomeMemoLinesAndCopyWithCrLf)
{
    // CR LF has to count as one break. Taken as two, it would put an empty line after each of the
    // first two lines and give five lines instead of three.
    for (const QString& quebra : {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n")}) {
        const QString texto = QStringLiteral("ORA-20001: linha um") + quebra + QStringLiteral("linha dois") + quebra
                              + QStringLiteral("linha três");
        const Exibicao e = exibe([&] { levanta(core::DatabaseError(QStringLiteral("ORA-20001"), texto)); });
        ASSERT_TRUE(e.exibida);
        EXPECT_EQ(e.linhas, (QStringList{QStringLiteral("linha um"), QStringLiteral("linha dois"), QStringLiteral("linha três")}));
        // The technical text is kept as it came.
        EXPECT_EQ(e.tecnica, texto);
        // The readable part is expected with CR LF whichever break came in.
        EXPECT_EQ(e.copia, copiaEsperada(QStringLiteral("linha um\r\nlinha dois\r\nlinha três"), texto));
    }
}

TEST_F(ErroTest, NullReadableMessageShowsEmptyAndCopiesTheTechnicalText)
{
    // The server has no words for an application error that brings none.
    const QString texto = QStringLiteral("ORA-20050:");
    // This is a precondition: nvl turns the null into a visible word, and the test stops here if
    // the server does return a message.
    ASSERT_EQ(hostScalar(QStringLiteral("select nvl(korva.pkg_erro.mensagem_erro(:1), 'NULO') from dual"),
                         {{QStringLiteral("1"), texto}}),
              QStringLiteral("NULO"));
    const Exibicao e = exibe([&] { levanta(core::DatabaseError(QStringLiteral("ORA-20050"), texto)); });
    ASSERT_TRUE(e.exibida);
    // The expected value is a list with one empty line, which differs from an empty list.
    EXPECT_EQ(e.linhas, QStringList{QString()});
    EXPECT_EQ(e.copia, copiaEsperada(QString(), texto));
}

TEST_F(ErroTest, WhenTheReadableMessageFailsTheErrorsOwnMessageIsShown)
{
    const QString texto = QStringLiteral("ORA-01476: divisor is equal to zero\nno comando de teste");

    // The readable-message statement itself fails.
    server::testing::failNextStatement(hostConnection(), QStringLiteral("ORA-03113: end-of-file on communication channel"),
                                       QStringLiteral("mensagem_erro"));
    Exibicao e = exibe([&] { levanta(core::DatabaseError(QStringLiteral("ORA-01476"), texto)); });
    ASSERT_TRUE(e.exibida);
    // The fallback keeps the "ORA-01476: " prefix and is still split at its line break.
    EXPECT_EQ(e.linhas, (QStringList{QStringLiteral("ORA-01476: divisor is equal to zero"), QStringLiteral("no comando de teste")}));
    EXPECT_EQ(e.tecnica, texto);
    EXPECT_EQ(e.copia, copiaEsperada(QStringLiteral("ORA-01476: divisor is equal to zero\r\nno comando de teste"), texto));

    // The connection is gone: the module's own, without anything to log in with.
    base().close();
    ASSERT_EQ(base().state(), db::Database::State::Closed);
    e = exibe([&] { levanta(core::DatabaseError(QStringLiteral("ORA-03114"), QStringLiteral("ORA-03114: not connected to ORACLE"))); });
    ASSERT_TRUE(e.exibida);
    EXPECT_EQ(e.linhas, QStringList{QStringLiteral("ORA-03114: not connected to ORACLE")});
    EXPECT_EQ(e.tecnica, QStringLiteral("ORA-03114: not connected to ORACLE"));
    // Looking for a readable message must not reopen the closed connection.
    EXPECT_EQ(base().state(), db::Database::State::Closed);
}

TEST_F(ErroTest, OkEnterAndFecharCloseTheWindowWithOk)
{
    const std::pair<const char*, std::function<void(TF_Erro&)>> modos[] = {
        {"OK", [](TF_Erro& j) { testsupport::clickButton(&j, QStringLiteral("OK")); }},
        {"Enter", [](TF_Erro& j) { QTest::keyClick(j.Memo1, Qt::Key_Return); }},
        {"Fechar", [](TF_Erro& j) { j.Fechar1->trigger(); }},
    };
    for (const auto& [nome, fecha] : modos) {
        esqueceJanelasFechadas();
        bool focoNaMensagem = false;
        bool fechou = false;
        // The callback is set before the error is raised because it acts while the window is
        // modal. A failed assertion inside it leaves only the lambda, but both flags then stay
        // false and the checks below fail too.
        m_modal.whenModal([&, fecha = fecha](QWidget* w) {
            auto* janela = qobject_cast<TF_Erro*>(w);
            ASSERT_NE(janela, nullptr);
            focoNaMensagem = QApplication::focusWidget() == janela->Memo1;
            fecha(*janela);
            fechou = !janela->isVisible();
        });
        // -1 is neither Accepted (1) nor Rejected (0), so the result of the previous pass cannot
        // be mistaken for this one's.
        erro().setResult(-1);
        levanta(core::DatabaseError(QStringLiteral("ORA-01476"), kDivisao));
        EXPECT_TRUE(focoNaMensagem) << nome;
        EXPECT_TRUE(fechou) << nome;
        EXPECT_EQ(erro().result(), QDialog::Accepted) << nome;
    }
}

TEST_F(ErroTest, SilentAbortGivenDirectlyShowsNothing)
{
    // Translate is called directly here, without raising anything. The check for an empty
    // technical text relies on the window starting the test without one.
    erro().Translate(nullptr, core::SilentAbort());
    EXPECT_TRUE(erro().isHidden());
    EXPECT_TRUE(erro().sMensagemTecnica.isEmpty());
}
