/*
 * Drives the invoice report dialog with key presses, clicks and focus changes, and checks the
 * labels, the focus, the stored key lists and the report runs that follow. Tests that watch
 * printing call gravaImpressoes() before the first click; each run then leaves a record with its
 * layout, period and invoices. Leaving a field is what makes the dialog act on it, so the tests
 * set a value and then move the focus elsewhere. A click that opens a modal window blocks until
 * that window closes, so its handler is given to ModalDriver beforehand. Texts of failed
 * conversions gather in errors, which most tests compare at the end.
 */
#include "DialogFixture.h"

#include "module/invoices/NotasLayouts.h"
#include "module/invoices/NotasQueries.h"
#include "module/invoices/TRadioGroup.h"
#include "module/errors/TF_Erro.h"
#include "module/library/Module.h"
#include "module/lookup/TF_PesquisaMultiplaSelecao.h"
#include "module/reportui/TF_Preview.h"
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>
#include "platform/ui/Application.h"

namespace {

// Gives a date with no time part; fromParts also takes an hour and a minute, which the invoice
// number test passes for its clock.
core::DateTime dia(int y, int m, int d)
{
    return core::DateTime::fromParts(y, m, d);
}

// Closes every modal window as soon as it shows, whatever opened it.
class FechaModais : public QObject {
public:
    // A filter on the application object sees the events of the program's widgets, so a window is
    // caught whichever code opened it.
    FechaModais() { qApp->installEventFilter(this); }
    // Closing lasts as long as this object is in scope; windows opened later stay up again.
    ~FechaModais() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event arrives while exec() is still opening the dialog. Queuing the reject lets
        // it run inside the dialog's own event loop, where it can end exec(); called directly, it
        // would come before that loop exists. Windows that are not modal are left alone.
        if (event->type() == QEvent::Show)
            if (auto* dialogo = qobject_cast<QDialog*>(watched); dialogo && dialogo->isModal())
                QMetaObject::invokeMethod(dialogo, &QDialog::reject, Qt::QueuedConnection);
        // The event goes on to the dialog, which finishes showing itself before the queued reject
        // closes it.
        return false;
    }
};

} // namespace

TEST_F(DialogTest, StartsWithTheStoredStateAndTabOrder)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Notas Entrada"));
    EXPECT_EQ(d.Label11->text(), QStringLiteral("-"));
    EXPECT_EQ(d.Label3->text(), QString());
    EXPECT_EQ(d.Label8->text(), QString());
    EXPECT_EQ(d.Label7->text(), QStringLiteral("<Todas>"));
    EXPECT_EQ(d.Label13->text(), QStringLiteral("<Todas>"));
    EXPECT_EQ(d.RadioGroupTipo->ItemIndex(), 1);
    EXPECT_EQ(d.RadioGroupAgrupamento->ItemIndex(), 0);
    EXPECT_FALSE(d.RadioGroupAgrupamento->isEnabled());
    EXPECT_TRUE(d.Chk_DadosPatrimonial->isEnabled());
    EXPECT_FALSE(d.Chk_DadosPatrimonial->isChecked());
    EXPECT_TRUE(d.Chk_VencimentoNota->isEnabled());
    EXPECT_TRUE(d.DateEdit1->isEnabled() && d.DateEdit2->isEnabled());
    EXPECT_TRUE(d.DateEdit1->isEmptyMask() && d.DateEdit2->isEmptyMask());
    EXPECT_TRUE(d.B_Visualiza->isEnabled() && d.B_Imprime->isEnabled());
    EXPECT_EQ(d.p_categoria, 0);
    EXPECT_EQ(d.p_empenho, 0);

    // Tab skips the radio groups and the lookup buttons; the memos come last.
    const QList<QWidget*> ordem = {d.Edit4, d.Edit1, d.Edit2, d.DateEdit1, d.DateEdit2,
                                   d.Chk_DadosPatrimonial, d.Chk_VencimentoNota, d.edtCategoria,
                                   d.edtContaContabil, d.Edit4};
    // Edit4 opens and closes the list, so its ten entries take nine Tab presses and the last one
    // proves that the order wraps. Entering Edit2 disables both dates; the step to DateEdit1 works
    // because leaving it without a number enables them again.
    focus(d.Edit4);
    for (int i = 1; i < ordem.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // A wrong stop ends the test at once, since the presses after it would start from the
        // wrong widget and fail for no reason of their own.
        ASSERT_EQ(QApplication::focusWidget(), ordem.at(i)) << "after " << ordem.at(i - 1)->objectName().toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Return changes field here, so from the last memo it wraps round to Edit4 just as Tab does.
TEST_F(DialogTest, EnterInTheLastFieldMovesToTheFirst)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    focus(d.edtContaContabil);
    QTest::keyClick(d.edtContaContabil, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.Edit4);
    EXPECT_EQ(d.edtContaContabil->toPlainText(), QString()) << "Enter starts no new line in a memo here";
}

TEST_F(DialogTest, PeriodMessagesStopTheRunBeforeAnyQuery)
{
    // An empty optional leaves that date field blank.
    struct Caso {
        std::optional<core::DateTime> inicial, final_;
        QString mensagem;
    };
    // The first three cases share one message because a single blank date is as invalid as two.
    // The last has the start one day after the end, 11 May against 10 May; equal dates are
    // accepted and have their own test.
    const Caso casos[] = {
        {std::nullopt, std::nullopt, QStringLiteral("Período inicial e/ou final inválido")},
        {dia(2026, 5, 10), std::nullopt, QStringLiteral("Período inicial e/ou final inválido")},
        {std::nullopt, dia(2026, 5, 10), QStringLiteral("Período inicial e/ou final inválido")},
        {dia(2026, 5, 11), dia(2026, 5, 10), QStringLiteral("Período inicial não pode ser maior que o final")},
    };
    TF_Relatorio_Nota_Entrada& d = dialog();
    QList<Impressao>& impressoes = gravaImpressoes();
    for (const Caso& c : casos) {
        for (QToolButton* botao : {d.B_Imprime, d.B_Visualiza}) {
            d.DateEdit1->setDate(c.inicial);
            d.DateEdit2->setDate(c.final_);
            // Starts away from the dates, so finding the focus in DateEdit1 afterwards proves that
            // the dialog moved it there.
            focus(d.Edit1);
            testsupport::ModalDriver modal;
            QString texto;
            QMessageBox::Icon icone = QMessageBox::NoIcon;
            // Registered before the click because click() returns only once the box is closed. The
            // handler copies text and icon out, as the box can no longer be asked after that.
            modal.whenModal([&](QWidget* w) {
                texto = testsupport::messageText(w);
                icone = testsupport::messageIcon(w);
                testsupport::clickButton(w, QStringLiteral("OK"));
            });
            botao->click();
            EXPECT_EQ(texto, c.mensagem);
            EXPECT_EQ(icone, QMessageBox::Critical);
            // The dialog's focus is in the first date (the offscreen platform
            // gives the activation back to no window when the box closes).
            EXPECT_EQ(d.focusWidget(), d.DateEdit1) << (QApplication::activeWindow() ? "active" : "no active window");
            // A refused run must lower the flag again: while it is up, as during a preview, a
            // click on Print is dropped.
            EXPECT_FALSE(d.BotaoClicado);
        }
    }
    EXPECT_TRUE(impressoes.isEmpty());
    // No query was opened, so the period is checked before the database is touched.
    for (const QString& nome : NotasQueries::nomes())
        EXPECT_FALSE(d.consultas().consulta(nome).active()) << nome.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Both ends of the period count. With 10 May as start and end, invoice 124 of that day is found,
// while 123 of 10 March and 300 of 11 May stay out.
TEST_F(DialogTest, EqualDatesPassAndBindThePeriod)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    QList<Impressao>& impressoes = gravaImpressoes();
    d.DateEdit1->setDate(dia(2026, 5, 10));
    d.DateEdit2->setDate(dia(2026, 5, 10));
    d.B_Imprime->click();
    ASSERT_EQ(impressoes.size(), 1);
    // The dialog starts with kind 1, which prints the items layout; the Print button sets its
    // device to Printer.
    EXPECT_EQ(impressoes[0].layout, &d.layouts().ppRelNotasItens());
    EXPECT_EQ(impressoes[0].layout->deviceType(), report::Device::Printer);
    EXPECT_EQ(impressoes[0].inicial, QStringLiteral("2026-05-10"));
    EXPECT_EQ(impressoes[0].final_, QStringLiteral("2026-05-10"));
    EXPECT_EQ(impressoes[0].notas, QStringList{QStringLiteral("124 2026-05-10")});
    EXPECT_TRUE(d.consultas().Q_NotasItens.active()) << "printing leaves the query open";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DialogTest, ANonZeroInvoiceNumberReplacesThePeriod)
{
    // The end of the replaced period comes from the clock, so the clock is fixed. Its time of
    // 15:45 does not show in the recorded value, which is just 2026-06-30.
    core::DateTime::setClock([] { return core::DateTime::fromParts(2026, 6, 30, 15, 45); });
    TF_Relatorio_Nota_Entrada& d = dialog();
    QList<Impressao>& impressoes = gravaImpressoes();
    focus(d.Edit2);
    EXPECT_FALSE(d.DateEdit1->isEnabled()) << "entering the number disables the period at once";
    EXPECT_FALSE(d.DateEdit2->isEnabled());
    // The number is typed and the field is not left by hand, so the click itself has to get the
    // value taken over.
    QTest::keyClicks(d.Edit2, QStringLiteral("123"));
    // Print takes the focus away first: the number's leave handler runs.
    d.B_Imprime->click();
    EXPECT_EQ(d.Label8->text(), QString());
    EXPECT_FALSE(d.DateEdit1->isEnabled());
    ASSERT_EQ(impressoes.size(), 1) << "no period message with both dates empty";
    EXPECT_EQ(impressoes[0].inicial, QStringLiteral("1990-01-01"));
    EXPECT_EQ(impressoes[0].final_, QStringLiteral("2026-06-30"));
    // The 1995 invoice is outside the period but is the same number.
    EXPECT_EQ(impressoes[0].notas, (QStringList{QStringLiteral("123 1995-01-02"), QStringLiteral("123 2026-03-10")}));

    // Back to 0: the period returns, with the focus in its first date.
    focus(d.Edit2);
    // Emptying the field by keys goes through the same path as a user's edit; the Tab that follows
    // runs the leave handler, which now finds no number.
    QTest::keyClick(d.Edit2, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(d.Edit2, Qt::Key_Delete);
    QTest::keyClick(d.Edit2, Qt::Key_Tab);
    EXPECT_EQ(d.Label8->text(), QStringLiteral("< Todas >"));
    EXPECT_TRUE(d.DateEdit1->isEnabled() && d.DateEdit2->isEnabled());
    // Both dates were disabled when Tab was pressed, and Qt passes over disabled widgets. The
    // focus is here because leaving the number enables the period and places the focus in it.
    EXPECT_EQ(QApplication::focusWidget(), d.DateEdit1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

namespace {

// One memo with what belongs to it. Pointers to members let the same steps run over both memos of
// whichever dialog the test holds; chave is the number passed to chave() to read the stored values
// back.
struct Lista {
    const char* nome;
    QPlainTextEdit* TF_Relatorio_Nota_Entrada::*memo;
    QLabel* TF_Relatorio_Nota_Entrada::*label;
    // Becomes 1 when the key holds values to filter by and 0 when the memo is blank.
    int TF_Relatorio_Nota_Entrada::*flag;
    int chave;
};

const Lista kListas[] = {
    {"categorias", &TF_Relatorio_Nota_Entrada::edtCategoria, &TF_Relatorio_Nota_Entrada::Label7,
     &TF_Relatorio_Nota_Entrada::p_categoria, 1},
    {"empenhos", &TF_Relatorio_Nota_Entrada::edtContaContabil, &TF_Relatorio_Nota_Entrada::Label13,
     &TF_Relatorio_Nota_Entrada::p_empenho, 2},
};

} // namespace

// Lines are stored in turn until one fails to convert; those before it stay stored and the flag
// stays up, so a bad line does not undo the good ones.
TEST_F(DialogTest, LeavingAMemoStoresItsLinesUpToABadOne)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    for (const Lista& l : kListas) {
        errors.clear();
        QPlainTextEdit* memo = d.*l.memo;
        // The empty line is skipped and "  7" is read as 7, because leading blanks are accepted.
        // "9 " fails over its trailing blank, which leaves 5 and 7.
        memo->setPlainText(QStringLiteral("5\n\n  7\n9 "));
        focus(memo);
        focus(d.Edit1);
        EXPECT_EQ(errors, QStringList{QStringLiteral("'9 ' is not a valid integer value")}) << l.nome;
        EXPECT_EQ(chave(l.chave), (QList<qint64>{5, 7})) << l.nome;
        EXPECT_EQ(d.*l.flag, 1) << l.nome;

        // Storing replaces the former values, so 5 and 7 do not appear twice. The values are read
        // back in ascending order: -9 is the last line but comes first.
        memo->setPlainText(QStringLiteral("5\n\n  7\n-9"));
        focus(memo);
        focus(d.Edit1);
        EXPECT_EQ(chave(l.chave), (QList<qint64>{-9, 5, 7})) << l.nome;
        EXPECT_EQ((d.*l.label)->text(), QString()) << l.nome << ": the label never shows the values";
        // The one error is still that of the first half; the corrected text added none.
        EXPECT_EQ(errors.size(), 1) << l.nome;
    }
    EXPECT_EQ(chave(1), (QList<qint64>{-9, 5, 7})) << "each list keeps to its own key";
}

// The key is filled first, so that an empty result can only come from the blank memo having
// cleared it.
TEST_F(DialogTest, ABlankMemoEmptiesItsKeyAndShowsTodas)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    for (const Lista& l : kListas) {
        QPlainTextEdit* memo = d.*l.memo;
        memo->setPlainText(QStringLiteral("3\n4"));
        focus(memo);
        focus(d.Edit1);
        ASSERT_EQ(chave(l.chave), (QList<qint64>{3, 4})) << l.nome;
        ASSERT_EQ((d.*l.label)->text(), QString());

        // Lines of blanks or tabs count as no line at all, whereas a blank after a digit is an
        // error.
        memo->setPlainText(QStringLiteral("\n  \n\t\n"));
        focus(memo);
        focus(d.Edit1);
        EXPECT_EQ(chave(l.chave), QList<qint64>{}) << l.nome;
        EXPECT_EQ(d.*l.flag, 0) << l.nome;
        EXPECT_EQ((d.*l.label)->text(), QStringLiteral("<Todas>")) << l.nome;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The click takes the focus out of the memo, and that runs the leave handler. Its failure has to
// stop the run as well as report the line, or the report would go out filtered by half a list.
TEST_F(DialogTest, ABadMemoLineWithTheFocusInItStopsPreviewAndPrint)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    QList<Impressao>& impressoes = gravaImpressoes();
    d.DateEdit1->setDate(dia(2026, 1, 1));
    d.DateEdit2->setDate(dia(2026, 12, 31));
    // A preview that opened anyway would fail the test (and be closed) here.
    testsupport::ModalDriver modal;
    for (QToolButton* botao : {d.B_Imprime, d.B_Visualiza}) {
        errors.clear();
        // The good first line is stored before "x1" fails, so key 1 holds 1 and the flag is up
        // even though no report runs.
        d.edtCategoria->setPlainText(QStringLiteral("1\nx1"));
        focus(d.edtCategoria);
        // A preview window would fail the test: none is expected.
        botao->click();
        EXPECT_EQ(errors, QStringList{QStringLiteral("'x1' is not a valid integer value")});
        EXPECT_EQ(chave(1), QList<qint64>{1});
        EXPECT_EQ(d.p_categoria, 1);
        EXPECT_EQ(QApplication::focusWidget(), d.edtCategoria) << "back in the memo that holds the bad line";
    }
    EXPECT_TRUE(impressoes.isEmpty());

    // Once the line is right, the same click runs the report over the list.
    d.edtCategoria->setPlainText(QStringLiteral("1"));
    d.B_Imprime->click();
    ASSERT_EQ(impressoes.size(), 1);
    // The filter on category 1 keeps all three invoices that the 2026 period holds.
    EXPECT_EQ(impressoes[0].notas.size(), 3);
}

// Both boxes are ticked first, so that the switch to kind 0 has something to clear. Going back to
// kind 1 enables them again but does not bring the ticks back.
TEST_F(DialogTest, NotasClearsAndDisablesTheCheckBoxes)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    d.Chk_DadosPatrimonial->setChecked(true);
    d.Chk_VencimentoNota->setChecked(true);
    QTest::mouseClick(d.RadioGroupTipo->item(0), Qt::LeftButton);
    EXPECT_EQ(d.RadioGroupTipo->ItemIndex(), 0);
    EXPECT_TRUE(d.RadioGroupAgrupamento->isEnabled());
    for (QCheckBox* c : {d.Chk_DadosPatrimonial, d.Chk_VencimentoNota}) {
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    }
    // A grouping other than the starting one is picked, so that its survival through the disabled
    // state can be told from a reset to 0.
    QTest::mouseClick(d.RadioGroupAgrupamento->item(2), Qt::LeftButton);
    QTest::mouseClick(d.RadioGroupTipo->item(1), Qt::LeftButton);
    EXPECT_FALSE(d.RadioGroupAgrupamento->isEnabled());
    EXPECT_EQ(d.RadioGroupAgrupamento->ItemIndex(), 2) << "the grouping stays chosen while disabled";
    for (QCheckBox* c : {d.Chk_DadosPatrimonial, d.Chk_VencimentoNota}) {
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    }
}

TEST_F(DialogTest, KindAndGroupingChooseTheLayout)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    QList<Impressao>& impressoes = gravaImpressoes();
    d.DateEdit1->setDate(dia(2026, 1, 1));
    d.DateEdit2->setDate(dia(2026, 12, 31));
    NotasLayouts& l = d.layouts();
    // A null layout marks a choice for which no run may happen.
    struct Caso {
        int tipo, agrupamento;
        report::Report* layout;
        QStringList notas;
    };
    // The grouping picks among the three layouts of kind 0; index -1 means none is chosen. The
    // 1995 invoice lies outside the period and so is in no list.
    const Caso casos[] = {
        {0, 0, &l.ppRelNotasData(), {"123 2026-03-10", "124 2026-05-10", "300 2026-05-11"}},
        {0, 1, &l.ppRelNotasFornecedor(), {"123 2026-03-10", "124 2026-05-10", "300 2026-05-11"}},
        {0, 2, &l.ppRelNotasNota(), {"123 2026-03-10", "124 2026-05-10", "300 2026-05-11"}},
        {1, 0, &l.ppRelNotasItens(), {"123 2026-03-10", "124 2026-05-10", "300 2026-05-11"}},
        {0, -1, nullptr, {}},
    };
    for (const Caso& c : casos) {
        // The list keeps growing over clicks, so it is emptied before each case and a size of 1
        // means this click's own run.
        impressoes.clear();
        d.RadioGroupTipo->item(c.tipo)->click();
        d.RadioGroupAgrupamento->setItemIndex(c.agrupamento);
        d.B_Imprime->click();
        if (!c.layout) {
            EXPECT_TRUE(impressoes.isEmpty()) << "no grouping chosen: nothing runs";
            continue;
        }
        ASSERT_EQ(impressoes.size(), 1) << c.tipo << "/" << c.agrupamento;
        EXPECT_EQ(impressoes[0].layout, c.layout) << c.tipo << "/" << c.agrupamento;
        EXPECT_EQ(impressoes[0].notas, c.notas) << c.tipo << "/" << c.agrupamento;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The handler runs inside the preview's event loop, nested in the click on B_Visualiza, so the
// second click really arrives while the first is still being served.
TEST_F(DialogTest, APrintClickDuringAPreviewIsDropped)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    QList<Impressao>& impressoes = gravaImpressoes();
    d.DateEdit1->setDate(dia(2026, 1, 1));
    d.DateEdit2->setDate(dia(2026, 12, 31));
    bool previewShown = false;
    testsupport::ModalDriver modal(20000);
    modal.whenModal([&](QWidget* w) {
        auto* preview = qobject_cast<TF_Preview*>(w);
        // ASSERT_TRUE leaves only this lambda; previewShown then stays false and the check after
        // the click fails too.
        ASSERT_TRUE(preview) << testsupport::describe(w).toStdString();
        previewShown = true;
        EXPECT_TRUE(d.BotaoClicado);
        EXPECT_TRUE(d.consultas().Q_NotasItens.active());
        EXPECT_EQ(d.layouts().ppRelNotasItens().deviceType(), report::Device::Screen);
        d.B_Imprime->click(); // dropped silently: no print, no message
        EXPECT_TRUE(impressoes.isEmpty());
        // Until the preview closes, the click on B_Visualiza does not return.
        preview->close();
    });
    d.B_Visualiza->click();
    EXPECT_TRUE(previewShown);
    EXPECT_FALSE(d.BotaoClicado);
    // Printing differs here: it leaves the query open.
    EXPECT_FALSE(d.consultas().Q_NotasItens.active()) << "the query is closed when the preview returns";
    EXPECT_TRUE(impressoes.isEmpty());

    d.B_Imprime->click();
    EXPECT_EQ(impressoes.size(), 1) << "after the preview, Print works again";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DialogTest, ASupplierNameWiderThanItsLabelEndsWithAnEllipsisAndShowsWholeAsTip)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    // Kept so that the label can have its own size back at the end.
    const QSize antes = d.Label3->size();
    // The label as narrow as a long name would find it at the window's edge.
    d.Label3->resize(d.Label3->fontMetrics().horizontalAdvance(QStringLiteral("FORNECEDOR")), d.Label3->height());
    focus(d.Edit1);
    QTest::keyClicks(d.Edit1, QStringLiteral("10"));
    focus(d.DateEdit2);
    const QString mostrado = d.Label3->text();
    // The name has 14 characters and the label has room for about 10, so the tail gives way to the
    // single character U+2026. Without that character, the rest must be a true beginning of the
    // name.
    EXPECT_TRUE(mostrado.endsWith(QChar(0x2026))) << mostrado.toStdString();
    EXPECT_TRUE(QStringLiteral("FORNECEDOR DEZ").startsWith(mostrado.chopped(1))) << mostrado.toStdString();
    EXPECT_LE(d.Label3->fontMetrics().horizontalAdvance(mostrado), d.Label3->contentsRect().width());
    EXPECT_EQ(d.Label3->toolTip(), QStringLiteral("FORNECEDOR DEZ"));

    // Wide enough again: the whole name, no tip.
    d.Label3->resize(d.Label3->fontMetrics().horizontalAdvance(QStringLiteral("FORNECEDOR DEZ")) + 20, d.Label3->height());
    // The resize alone brings the name back, with no focus change in between, so the shortened
    // text must not be the only copy of the name.
    EXPECT_EQ(d.Label3->text(), QStringLiteral("FORNECEDOR DEZ"));
    EXPECT_TRUE(d.Label3->toolTip().isEmpty());
    d.Label3->resize(antes);
    // The focus moves make the leave handler see the emptied code; clearing the text alone would
    // leave the old name in the label.
    d.Edit1->clear();
    focus(d.Edit1);
    focus(d.DateEdit2);
}

TEST_F(DialogTest, SupplierAndCompanyNamesShowOnLeaving)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    focus(d.Edit1);
    QTest::keyClicks(d.Edit1, QStringLiteral("10"));
    focus(d.DateEdit2);
    EXPECT_EQ(d.Label3->text(), QStringLiteral("FORNECEDOR DEZ"));

    testsupport::ModalDriver modal;
    QString texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    // Only the unknown supplier should open a box, so one handler is registered for the whole
    // test.
    modal.whenModal([&](QWidget* w) {
        texto = testsupport::messageText(w);
        icone = testsupport::messageIcon(w);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    d.Edit1->setText(QStringLiteral("999"));
    focus(d.Edit1);
    focus(d.DateEdit2);
    EXPECT_EQ(texto, QStringLiteral("Fornecedor não encontrado no Sistema!"));
    EXPECT_EQ(icone, QMessageBox::Information);
    EXPECT_EQ(d.Label3->text(), QStringLiteral("<Todos>"));
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("999")) << "the code stays as the filter";

    d.Edit1->clear();
    focus(d.Edit1);
    focus(d.DateEdit2);
    EXPECT_EQ(d.Label3->text(), QStringLiteral("<Todos>"));

    struct Caso {
        const char* digitado;
        QString rotulo;
    };
    const Caso empresas[] = {{"1", QStringLiteral("Cooperativa Um")}, {"77", QString()}, {"", QStringLiteral("< Todas >")}};
    for (const Caso& c : empresas) {
        focus(d.Edit4);
        // The old value is replaced by keys, as a user would do it, so the field's own input
        // handling takes part.
        QTest::keyClick(d.Edit4, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d.Edit4, Qt::Key_Delete);
        QTest::keyClicks(d.Edit4, QString::fromLatin1(c.digitado));
        focus(d.Edit1);
        EXPECT_EQ(d.Label11->text(), c.rotulo) << c.digitado;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DialogTest, F3InTheCodeFieldsClicksTheirLookupButtons)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    // The spies count clicks on the buttons themselves, whatever the lookup behind them does.
    QSignalSpy fornecedor(d.b_fornecedor, &QToolButton::clicked);
    QSignalSpy empresa(d.b_empresa, &QToolButton::clicked);
    QSignalSpy categoria(d.SpeedButton1, &QToolButton::clicked);
    // F3 works alone and with Shift or Ctrl held, so each code field yields three clicks.
    const Qt::KeyboardModifiers modificadores[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};
    // Whatever the lookups show is closed at once: only the clicks count here.
    FechaModais fecha;
    for (Qt::KeyboardModifiers m : modificadores) {
        focus(d.Edit1);
        QTest::keyClick(d.Edit1, Qt::Key_F3, m);
        focus(d.Edit4);
        QTest::keyClick(d.Edit4, Qt::Key_F3, m);
    }
    focus(d.edtCategoria);
    QTest::keyClick(d.edtCategoria, Qt::Key_F3);
    // F5 in a code field must add nothing: the supplier count stays at the three F3 presses.
    QTest::keyClick(d.Edit1, Qt::Key_F5);
    EXPECT_EQ(fornecedor.count(), 3);
    EXPECT_EQ(empresa.count(), 3);
    EXPECT_EQ(categoria.count(), 0) << "F3 in a memo does nothing";
}

// A lookup's choice is written into its field and the leave handler then runs, which the names in
// the labels prove, since no test step moves the focus.
TEST_F(DialogTest, LookupsFillTheirFieldsAndRunTheLeaveHandlers)
{
    TF_Relatorio_Nota_Entrada& d = dialog();
    testsupport::ModalDriver modal;
    // The supplier lookup lists every supplier; OK takes the current (first) row.
    modal.whenModal([](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("F_PesquisaGlobal"));
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    d.b_fornecedor->click();
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("10"));
    EXPECT_EQ(d.Label3->text(), QStringLiteral("FORNECEDOR DEZ"));

    modal.whenModal([](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("F_PesquisaGlobal2"));
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    d.b_empresa->click();
    EXPECT_EQ(d.Edit4->value(), 1.0);
    EXPECT_EQ(d.Label11->text(), QStringLiteral("Cooperativa Um"));

    // Picking categories 1 and 4 while the memo holds 1: the lines add up.
    d.edtCategoria->setPlainText(QStringLiteral("1"));
    modal.whenModal([](QWidget* w) {
        auto* pesquisa = qobject_cast<TF_PesquisaMultiplaSelecao*>(w);
        ASSERT_TRUE(pesquisa) << testsupport::describe(w).toStdString();
        pesquisa->b_SelecionarTodos->click();
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    d.SpeedButton1->click();
    // The picked values 1 and 4 are appended to the line already there. The repeated 1 is not
    // removed, and the stored key holds it twice as well.
    EXPECT_EQ(d.edtCategoria->toPlainText(), QStringLiteral("1\n1\n4"));
    EXPECT_EQ(chave(1), (QList<qint64>{1, 1, 4}));
    EXPECT_EQ(d.p_categoria, 1);
    EXPECT_EQ(d.Label7->text(), QString());

    // Cancelled: nothing changes, but the memo's list was stored first.
    d.edtCategoria->setPlainText(QStringLiteral("4"));
    modal.whenModal([](QWidget* w) { testsupport::clickButton(w, QStringLiteral("Cancela")); });
    d.SpeedButton1->click();
    EXPECT_EQ(d.edtCategoria->toPlainText(), QStringLiteral("4"));
    EXPECT_EQ(chave(1), QList<qint64>{4});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Puts the application's error window in place of the list in errors, so the message is read from
// the window itself.
TEST_F(DialogTest, TheErrorWindowShowsABadLineWhenTabLeavesTheMemo)
{
    // The module's own handler, as DBSync installs it.
    Module::instance().application()->setErrorHandler(
        [](const std::exception& e) { Module::instance().F_Erro->Translate(nullptr, e); });
    TF_Relatorio_Nota_Entrada& d = dialog();
    QList<Impressao>& impressoes = gravaImpressoes();
    d.DateEdit1->setDate(dia(2026, 1, 1));
    d.DateEdit2->setDate(dia(2026, 12, 31));
    testsupport::ModalDriver modal;
    QString mostrado;
    modal.whenModal([&](QWidget* w) {
        auto* erro = qobject_cast<TF_Erro*>(w);
        ASSERT_TRUE(erro) << testsupport::describe(w).toStdString();
        mostrado = erro->sMensagemTecnica;
        erro->SpeedButton1->click();
    });
    // The first line converts and is stored as 4 before "4x" fails.
    d.edtCategoria->setPlainText(QStringLiteral("4\n4x"));
    focus(d.edtCategoria);
    QTest::keyClick(d.edtCategoria, Qt::Key_Tab);
    // Lets the expected window be handled before mostrado is compared.
    EXPECT_TRUE(modal.waitForAll());
    EXPECT_EQ(mostrado, QStringLiteral("'4x' is not a valid integer value"));
    EXPECT_EQ(chave(1), QList<qint64>{4});

    // The user moved on to another field: a later Print runs over what was stored.
    focus(d.Edit1);
    // With the focus out of the memo, the bad line is not read again, so the run goes ahead on the
    // stored 4 instead of being stopped.
    d.B_Imprime->click();
    ASSERT_EQ(impressoes.size(), 1);
    EXPECT_TRUE(impressoes[0].notas.isEmpty()) << "category 4 has no invoice";
}
