// Every window of the module, walked in each of its three languages: no text
// left in Portuguese outside Portuguese, no text the translation files lack,
// none cut off by its control; and the layouts' fixed texts translated.

#include "Catalogo.h"
#include "fixtures/ServerFixture.h"
#include "support/ModalDriver.h"
#include "support/QtApp.h"

#include "module/data/TDataModule_Library.h"
#include "module/errors/TF_Erro.h"
#include "module/errors/TF_ProcessarContabilizacaoInconsistencia.h"
#include "module/invoices/NotasLayouts.h"
#include "module/invoices/TF_Relatorio_Nota_Entrada.h"
#include "module/lookup/TF_PesquisaGlobal2.h"
#include "module/library/Module.h"
#include "module/reportui/TF_Preview.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "module/reportui/PainelLocalizar.h"
#include "platform/report/Layout.h"
#include "platform/report/ProgressWindow.h"
#include "platform/report/Report.h"
#include "platform/server/Server.h"
#include "platform/server/Testing.h"
#include "platform/ui/Application.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/WidgetTranslator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using i18ntest::Catalogo;

// Both files are read on the first call, whichever language is asked for, and kept for the whole
// run. Only 2 selects Spanish; other numbers give English, so Portuguese, which has no file here,
// must be handled by the caller.
const Catalogo& catalogo(int idioma)
{
    static const auto le = [](const char* codigo) {
        QString erro;
        const Catalogo c =
            Catalogo::le(QStringLiteral(KORVA_TRANSLATIONS_DIR "/notaentrada_%1.ts").arg(QLatin1String(codigo)), erro);
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        return c;
    };
    static const Catalogo espanhol = le("es");
    static const Catalogo ingles = le("en");
    return idioma == 2 ? espanhol : ingles;
}

// Names of the test database: data, shown as stored in every language.
const QStringList kDados = {QStringLiteral("Cooperativa Um"), QStringLiteral("Outra Empresa"),
                            QStringLiteral("FORNECEDOR DEZ"), QStringLiteral("FORNECEDOR VINTE")};

// Shared by the tests of the suite and dropped in TearDownTestSuite.
std::unique_ptr<fixtures::ServerDatabase> s_db;

// Gives the path from the outermost parent down, so a failure can be traced to its control: an
// unnamed QLabel in a window named Janela gives "Janela/QLabel".
QString descreve(const QObject* o)
{
    QStringList caminho;
    for (; o; o = o->parent())
        caminho.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return caminho.join(QLatin1Char('/'));
}

// Column titles of the window's tables, as their headers show them.
QList<ui::WidgetTranslator::Text> titulos(QWidget* janela)
{
    QList<ui::WidgetTranslator::Text> out;
    for (QHeaderView* h : janela->findChildren<QHeaderView*>()) {
        // Only horizontal headers carry column titles; those hidden within the window are passed
        // over, since the user cannot see them.
        if (h->orientation() != Qt::Horizontal || !h->model() || !h->isVisibleTo(janela))
            continue;
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QString t = h->model()->headerData(c, Qt::Horizontal).toString();
            // The slot name, such as "section2", tells in a failure message which column held the
            // text.
            if (!t.trimmed().isEmpty())
                out.append({h, "section" + QByteArray::number(c), t});
        }
    }
    return out;
}

// Controls whose text needs more room than they have.
QStringList cortados(QWidget* janela)
{
    QStringList out;
    // Records a control only when the need exceeds the room; an exact fit passes.
    auto falta = [&](QWidget* w, const QString& texto, int precisa, int tem) {
        if (precisa > tem)
            out << QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(descreve(w), texto).arg(precisa).arg(tem);
    };
    QList<QWidget*> widgets = janela->findChildren<QWidget*>();
    // findChildren leaves out the window itself, so it is added by hand.
    widgets.prepend(janela);
    for (QWidget* w : widgets) {
        // isVisibleTo asks whether the control would show with its window, so hidden controls are
        // skipped even though they may hold longer texts.
        if (!w->isVisibleTo(janela) && w != janela)
            continue;
        if (w->window() != janela)
            continue; // menus and other windows of their own
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            // A wrapped label grows downwards, so its height at the present width counts; a plain
            // one needs its width. A plain label 120 px wide with a hint of 150 is reported as
            // "needs 150 px, has 120".
            if (l->wordWrap())
                falta(l, l->text(), l->heightForWidth(l->width()), l->height());
            else
                falta(l, l->text(), l->sizeHint().width(), l->width());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            auto* tb = qobject_cast<QToolButton*>(w);
            // An icon-only tool button does not draw its caption, so the caption cannot be cut
            // off; without an icon it is still measured.
            if (b->text().isEmpty() || (tb && tb->toolButtonStyle() == Qt::ToolButtonIconOnly && !tb->icon().isNull()))
                continue;
            // The size hint is used rather than the bare text width because it also counts the
            // icon and the frame.
            falta(b, b->text(), b->sizeHint().width(), b->width());
            // Tool-bar buttons stack nothing: their caption must fit their height too.
            if (tb && tb->sizeHint().height() > tb->height())
                out << QStringLiteral("%1 \"%2\" needs %3 px of height, has %4")
                           .arg(descreve(b), b->text())
                           .arg(b->sizeHint().height())
                           .arg(b->height());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            // The title's width is taken with 16 px to spare: a title of 100 px needs a box of at
            // least 116.
            if (!g->title().isEmpty())
                falta(g, g->title(), g->fontMetrics().horizontalAdvance(g->title()) + 16, g->width());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox opt;
            // The style works out the edit field from the rectangle in the option, which initFrom
            // copies from the control.
            opt.initFrom(c);
            opt.editable = c->isEditable();
            const int campo =
                c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
            // All items are measured, not only the current one, since any of them may be chosen;
            // the room is the edit field alone, without the arrow.
            for (int i = 0; i < c->count(); ++i)
                falta(c, c->itemText(i), c->fontMetrics().horizontalAdvance(c->itemText(i)), campo);
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            if (h->orientation() != Qt::Horizontal || !h->model())
                continue;
            // The margin is counted twice, once for each side of the title.
            const int margem = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int s = 0; s < h->count(); ++s) {
                const QString titulo = h->model()->headerData(s, Qt::Horizontal).toString();
                // Hidden or zero-width columns show no title and would otherwise be reported as
                // cut off.
                if (!h->isSectionHidden(s) && h->sectionSize(s) > 0)
                    falta(h, titulo, h->fontMetrics().horizontalAdvance(titulo) + margem, h->sectionSize(s));
            }
        }
    }
    return out;
}

// Adds one connection parameter to the session table the module reads. The prefix is put on here,
// so callers pass "LANGUAGE" and the row is named "*BDE*LANGUAGE".
void insereLinhaSessao(db::Database& host, const QString& nome, const QString& valor, int ordem)
{
    db::Query q;
    q.setDatabase(&host);
    q.setSql({QStringLiteral("INSERT INTO korva.korva_session (name, c_value, n_value) VALUES (:NOME, :VALOR, :ORDEM)")});
    q.paramByName(QStringLiteral("NOME")).setAsString(QStringLiteral("*BDE*") + nome);
    q.paramByName(QStringLiteral("VALOR")).setAsString(valor);
    q.paramByName(QStringLiteral("ORDEM")).setAsInteger(ordem);
    q.execSQL();
}

// Runs each test once per language number: 1 Portuguese, 2 Spanish, 3 English. SetUp starts the
// module with that language in the host's session and opens the report dialog; confere() gathers
// what is wrong in each window, and semFalhas() reports it at the end.
class Idiomas : public ::testing::TestWithParam<int> {
public:
    static void SetUpTestSuite()
    {
        // The application object must exist before any widget is made.
        testsupport::app();
        if (s_db)
            return;
        s_db = std::make_unique<fixtures::ServerDatabase>(10);
        s_db->addCompany(1, QStringLiteral("Cooperativa Um"));
        s_db->addCompany(2, QStringLiteral("Outra Empresa"));
        s_db->addSupplier(10, QStringLiteral("FORNECEDOR DEZ"), QStringLiteral("11.111.111/0001-11"));
        s_db->addSupplier(20, QStringLiteral("FORNECEDOR VINTE"), QStringLiteral("22.222.222/0001-22"));
        s_db->addCategory(1, QStringLiteral("Compra"));
        s_db->addCommitment(100, QStringLiteral("EMPENHO CEM"));
        s_db->addUnit(QStringLiteral("UN"));
        s_db->addMaterial(500, QStringLiteral("PARAFUSO"));
        // Gives invoices 100, 101 and 102, dated 10, 11 and 12 May 2026, for suppliers 10, 20 and
        // 10. Each has one item of 4 at 20, which makes the 80 of the invoice's total.
        for (int i = 0; i < 3; ++i) {
            testsupport::InvoiceRow nota;
            nota.numero = 100 + i;
            nota.fornecedor = i % 2 ? 20 : 10;
            nota.emissao = QDate(2026, 5, 10 + i);
            nota.entrada = nota.emissao;
            nota.valorTotal = 80.0;
            fixtures::Item item;
            item.nota = s_db->addInvoice(nota);
            item.material = 500;
            item.quantidade = 4;
            item.valorUnitario = 20;
            item.mercadoria = 80;
            s_db->addItem(item);
        }
    }
    static void TearDownTestSuite() { s_db.reset(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_db);
        Module::instance().startUp();
        db::Session& session = db::Session::defaultSession();
        // The session outlives each test, so the driver may already be there from an earlier one.
        if (!session.hasDriver(QStringLiteral("ORACLE")))
            server::registerDriver(session);
        // Kept beside the handle so that tests can arm failures on the very connection the module
        // works with.
        m_conexao = s_db->connect(1);
        m_handle = session.addConnection(m_conexao);
        m_host = std::make_unique<db::Database>(session);
        m_host->setDatabaseName(QStringLiteral("TEST_HOST"));
        m_host->adopt(m_handle);
        // The language arrives as the host hands it over.
        insereLinhaSessao(*m_host, QStringLiteral("LANGUAGE"), QString::number(idioma()), 1);
        // The language row must be in place by now: the module takes its language from the session
        // while it synchronises, and the next line stops the test if it did not.
        Module::instance().DBSync(m_handle);
        ASSERT_EQ(dispatcher().activeLanguage(), idioma());

        // Owned by the module's application object, as the report entry point makes it.
        m_dialogo.reset(Module::instance().application()->adopt(new TF_Relatorio_Nota_Entrada()));
        m_dialogo->show();
        QApplication::setActiveWindow(m_dialogo.get());
        // Later steps send keys and open windows over the dialog, so the test does not go on until
        // it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialogo.get()));
    }

    void TearDown() override
    {
        // The dialog goes first, while the application object that adopted it still exists. The
        // module is then unloaded before its connection is taken away, and the host's database
        // object goes before the handle it adopted is closed.
        m_dialogo.reset();
        Module::instance().unload();
        m_host.reset();
        db::Session::defaultSession().closeConnection(m_handle);
        m_conexao.reset();
    }

    int idioma() const { return GetParam(); }
    static ui::LanguageDispatcher& dispatcher() { return *Module::instance().DataModule_Library->siLangDispatcher_Main; }

    // Every text of the window in the active language, and every control wide enough.
    void confere(QWidget* janela)
    {
        // A failed assertion leaves only this method, not the calling test.
        ASSERT_NE(janela, nullptr);
        // Pending layout and translation events are worked off first, so that the sizes measured
        // below are the final ones.
        QApplication::processEvents();
        ++m_janelas;
        const QString nome = janela->objectName().isEmpty() ? QString::fromLatin1(janela->metaObject()->className())
                                                             : janela->objectName();
        // Asked of the dispatcher and not of the test parameter, because a test may switch the
        // language while the window is open.
        const int lingua = dispatcher().activeLanguage();
        QStringList dados = kDados;
        // The application's title is treated as data too and is not looked up.
        dados << Module::instance().application()->title();
        QList<ui::WidgetTranslator::Text> textos = ui::WidgetTranslator::texts(janela);
        textos << titulos(janela);
        for (const ui::WidgetTranslator::Text& t : textos) {
            if (dados.contains(t.value))
                continue;
            ++m_textos;
            // In Portuguese the text must be a source in both files; in the other languages it
            // must be a translation in that language's file. A Portuguese leftover therefore
            // fails, unless the language spells some translation the same way. The context is not
            // compared.
            const bool ok = lingua == 1 ? catalogo(2).ehOrigem(t.value) && catalogo(3).ehOrigem(t.value)
                                        : catalogo(lingua).ehTraducao(t.value);
            if (!ok)
                m_falhas << QStringLiteral("%1 [%2] %3: \"%4\"")
                                .arg(nome, descreve(t.owner), QString::fromLatin1(t.slot), t.value);
        }
        for (const QString& c : cortados(janela))
            m_falhas << QStringLiteral("%1: cut off: %2").arg(nome, c);
    }

    // Failures are gathered rather than asserted one by one, so a single run lists them for all
    // windows. A test that calls confere() must end with this call, or its findings are lost.
    void semFalhas()
    {
        EXPECT_TRUE(m_falhas.isEmpty()) << "language " << idioma() << ":\n"
                                        << m_falhas.join(QLatin1Char('\n')).toStdString();
    }

    TF_Relatorio_Nota_Entrada& dialogo() { return *m_dialogo; }

    testsupport::ModalDriver m_modal{8000};
    std::shared_ptr<db::Connection> m_conexao;
    // Given by the session in SetUp and shared with m_host and the module; TearDown closes it.
    db::Session::Handle m_handle = 0;
    std::unique_ptr<db::Database> m_host;
    std::unique_ptr<TF_Relatorio_Nota_Entrada> m_dialogo;
    QStringList m_falhas;
    // Counts the confere() calls that got a window, so a test can prove that none was skipped.
    int m_janelas = 0;
    // Counts only the texts looked up, not the data passed over.
    int m_textos = 0;
};

TEST_P(Idiomas, EveryWindowShowsTheLanguageWhole)
{
    TF_Relatorio_Nota_Entrada& d = dialogo();
    confere(&d);

    // The three lookups, as the dialog's buttons open them.
    const auto confereEFecha = [this](QWidget* w) {
        confere(w);
        testsupport::closeModal(w);
    };
    // The handler is set before the click, because the click returns only after the modal window
    // has closed.
    m_modal.whenModal(confereEFecha);
    d.b_fornecedor->click();
    m_modal.whenModal(confereEFecha);
    d.b_empresa->click();
    m_modal.whenModal(confereEFecha);
    d.SpeedButton1->click();

    // A message box.
    m_modal.whenModal(confereEFecha);
    d.Edit1->setText(QStringLiteral("999"));
    // No record of the test database has the code 999, so leaving the field brings up the message
    // box.
    ui::guard([&] { d.Edit1Exit(); });

    // The preview, its print dialog and its menu.
    d.Edit1->clear();
    // The field was emptied so that the unknown code does not get in the way of the report.
    ui::guard([&] { d.Edit1Exit(); });
    d.DateEdit1->setDate(core::DateTime::fromParts(2026, 1, 1));
    // The range covers all of 2026, so the three invoices of May are in the report.
    d.DateEdit2->setDate(core::DateTime::fromParts(2026, 12, 31));
    m_modal.whenModal([&](QWidget* w) {
        auto* preview = qobject_cast<TF_Preview*>(w);
        ASSERT_NE(preview, nullptr) << testsupport::describe(w).toStdString();
        // The report is made while the window is already open; texts and sizes are checked only
        // once it has finished, within 5 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->Executed; }, 5000));
        confere(preview);
        // The engine's status line names the report in the language shown.
        const QStringList nomes = {QStringLiteral("Relatório"), QStringLiteral("Informe"), QStringLiteral("Report")};
        // The languages count from 1 and the list from 0: Spanish, 2, takes "Informe" at index 1.
        const QString nome = nomes.at(idioma() - 1);
        EXPECT_TRUE(preview->L_Status->text().endsWith(QStringLiteral(" - ") + nome)) << preview->L_Status->text().toStdString();
        // Set from inside the preview's own handler, since the print dialog opens on top of the
        // preview and is closed before the click below returns.
        m_modal.whenModal([&](QWidget* impressao) {
            EXPECT_TRUE(impressao->windowTitle().endsWith(QStringLiteral(" - ") + nome)) << impressao->windowTitle().toStdString();
            confere(impressao);
            testsupport::closeModal(impressao);
        });
        preview->B_Imprime->click();
        // popup() returns at once, unlike exec(), so the menu can be checked and closed right
        // here.
        preview->PopupMenu1->popup(preview->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview->PopupMenu1));
        confere(preview->PopupMenu1);
        preview->PopupMenu1->close();

        // The find box open, its messages in the status line.
        preview->Localizar1->trigger();
        ASSERT_TRUE(preview->P_Localizar->isVisible());
        QTest::keyClicks(preview->P_Localizar->E_Texto, QStringLiteral("zzzz"));
        QTest::keyClick(preview->P_Localizar->E_Texto, Qt::Key_Return);
        // Checked after each search, because a text not found and a text found leave different
        // messages in the status line.
        confere(preview);
        preview->P_Localizar->E_Texto->setText(QStringLiteral("Notas"));
        QTest::keyClick(preview->P_Localizar->E_Texto, Qt::Key_Return);
        QTest::keyClick(preview->P_Localizar->E_Texto, Qt::Key_F3);
        confere(preview);

        // The progress window of long work, as it shows after half a second.
        {
            // The inner block destroys the progress window before the preview, its parent, is
            // closed.
            report::ProgressWindow progresso(preview, QCoreApplication::translate("report", "Gerando páginas - %1").arg(nome));
            // window() stays null until the delay has passed. The loop allows 300 rounds of 5 ms,
            // about 1.5 seconds, and so gives up instead of hanging if the window never shows.
            for (int i = 0; !progresso.window() && i < 300; ++i) {
                progresso.pagesMade(i);
                QTest::qWait(5);
            }
            ASSERT_NE(progresso.window(), nullptr);
            confere(progresso.window());
        }
        // Ends the modal preview, which lets the click that opened it return.
        preview->close();
    });
    d.B_Visualiza->click();

    // The error window, over a server error.
    m_modal.whenModal(confereEFecha);
    Module::instance().F_Erro->Translate(nullptr, core::DatabaseError(QStringLiteral("ORA-00942"),
                                                                      QStringLiteral("ORA-00942: table or view does not exist")));

    // The accounting inconsistencies, listed when the accounting check fails.
    server::testing::queueInconsistency(*m_conexao, {1, core::DateTime::fromParts(2026, 3, 2), 9, QStringLiteral("NF"),
                                                     QStringLiteral("55"), QStringLiteral("x")});
    // The failure is tied to the statement containing P_PERIODO, so it waits for the next preview
    // request. That click then opens the inconsistencies window, with the row queued above, in
    // place of the preview.
    server::testing::failNextStatement(*m_conexao, server::testing::ctbOnlineMessage, QStringLiteral("P_PERIODO"));
    m_modal.whenModal([&](QWidget* w) {
        auto* janela = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
        confere(janela);
        janela->B_Sair->click();
    });
    d.B_Visualiza->click();

    // Fails if a handler is still waiting, that is, if an expected window never opened.
    EXPECT_TRUE(m_modal.waitForAll());
    // The dialog, three lookups and the message box make 5; the preview three times, its print
    // dialog, its menu and the progress window make 11; the error and inconsistencies windows make
    // 13. A window added to the walk changes this number.
    EXPECT_EQ(m_janelas, 13);
    // A lower bound that keeps the test from passing because hardly any text was collected.
    EXPECT_GT(m_textos, 100);
    semFalhas();
}

// The predicate lookup searches the same in every language: its field and
// operator lists are shown translated, the condition is not.
TEST_P(Idiomas, PredicateSearchWorksInEveryLanguage)
{
    TF_Relatorio_Nota_Entrada& d = dialogo();
    TF_PesquisaGlobal2& pesquisa = *Module::instance().F_PesquisaGlobal2;
    QString campo, operador;
    // No record count is negative, so -1 left in place shows that the handler never ran.
    int antes = -1, depois = -1;
    m_modal.whenModal([&](QWidget* w) {
        campo = pesquisa.ComboBox1->currentText();
        operador = pesquisa.ComboBox2->currentText();
        antes = pesquisa.Query.recordCount();
        // Typed in small letters: of the two companies listed at first only "Outra Empresa"
        // contains it, which gives the counts 2 and 1 below.
        pesquisa.Word_Search->setText(QStringLiteral("outra"));
        pesquisa.B_Pesquisa->click();
        depois = pesquisa.Query.recordCount();
        testsupport::closeModal(w);
    });
    d.b_empresa->click();
    const QStringList campos = {QStringLiteral("Razão Social"), QStringLiteral("Razón social"), QStringLiteral("Company name")};
    const QStringList operadores = {QStringLiteral("Contendo"), QStringLiteral("Contiene"), QStringLiteral("Contains")};
    // Compared after the window has closed, using the texts the handler took while it was open.
    EXPECT_EQ(campo, campos.at(idioma() - 1));
    EXPECT_EQ(operador, operadores.at(idioma() - 1));
    EXPECT_EQ(antes, 2);
    EXPECT_EQ(depois, 1);
}

// An open window follows the language as it changes, and comes back to its
// Portuguese texts exactly.
TEST_P(Idiomas, AnOpenWindowFollowsTheLanguage)
{
    TF_Relatorio_Nota_Entrada& d = dialogo();
    // Picks a foreign language other than the starting one: 1 and 2 go to English, 3 goes to
    // Spanish.
    const int outro = idioma() == 3 ? 2 : 3;
    dispatcher().setActiveLanguage(outro);
    confere(&d);
    dispatcher().setActiveLanguage(1);
    confere(&d);
    QStringList portugues;
    // Read while Portuguese is active again, to show that the original texts came back and not a
    // translation of a translation.
    for (const ui::WidgetTranslator::Text& t : ui::WidgetTranslator::texts(&d))
        portugues << t.value;
    EXPECT_TRUE(portugues.contains(QStringLiteral("Exibir Vencimentos da Nota")));
    EXPECT_TRUE(portugues.contains(QStringLiteral("Agrupado por")));
    dispatcher().setActiveLanguage(idioma());
    confere(&d);
    semFalhas();
}

// Every fixed text of the four layouts has its translation.
TEST_P(Idiomas, LayoutTextsAreTranslated)
{
    if (idioma() == 1)
        GTEST_SKIP() << "the layouts are written in Portuguese";
    NotasLayouts& layouts = dialogo().layouts();
    QStringList faltam;
    int vistos = 0;
    // A std::function, because the walk calls itself for regions and for the bands of subreports,
    // which a lambda held in auto could not do by name.
    std::function<void(report::Container&)> percorre = [&](report::Container& c) {
        for (int i = 0; i < c.itemCount(); ++i) {
            // The type decides the cast. Containers leave the text empty, so once their contents
            // have been walked they fall through to the skip below.
            report::Item& item = c.item(i);
            QString texto;
            if (item.type() == report::Item::Type::Label)
                texto = static_cast<report::Label&>(item).text();
            else if (item.type() == report::Item::Type::Memo)
                texto = static_cast<report::Memo&>(item).text();
            else if (item.type() == report::Item::Type::DBText)
                texto = static_cast<report::DBText&>(item).valuePattern();
            else if (item.type() == report::Item::Type::Region)
                percorre(static_cast<report::Region&>(item));
            else if (item.type() == report::Item::Type::SubReport)
                for (report::Band* b : static_cast<report::SubReport&>(item).report().bands())
                    percorre(*b);
            // Design-time placeholders ("Label88") are replaced as the report prints.
            if (texto.isEmpty() || !texto.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))) ||
                texto.contains(QRegularExpression(QStringLiteral("\\ALabel\\d+\\z"))))
                continue;
            // Only texts with a letter count; a lone "/" or a number has nothing to translate.
            ++vistos;
            // Looked up under the exact context, unlike the window texts, because a translation
            // filed elsewhere would not serve the layouts.
            if (catalogo(idioma()).traducao(QStringLiteral("notaentrada_relatorios"), texto).isEmpty())
                faltam << texto;
        }
    };
    for (report::Report* r : {&layouts.ppRelNotasData(), &layouts.ppRelNotasFornecedor(), &layouts.ppRelNotasNota(),
                              &layouts.ppRelNotasItens()}) {
        // The reports must carry the same context the lookup above uses, or the entries found
        // would not be the ones they print with.
        EXPECT_EQ(r->textContext(), QByteArray("notaentrada_relatorios")) << r->name().toStdString();
        for (report::Band* b : r->bands())
            percorre(*b);
    }
    // Guards against a walk that finds next to nothing and so reports nothing missing.
    EXPECT_GT(vistos, 60);
    EXPECT_TRUE(faltam.isEmpty()) << faltam.join(QLatin1Char('\n')).toStdString();
}

// Runs the suite for the three languages and ends each test's name with the language, as in
// "LayoutTextsAreTranslated/Spanish".
INSTANTIATE_TEST_SUITE_P(Languages, Idiomas, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "Portuguese" : info.param == 2 ? "Spanish" : "English");
                         });

// The files themselves: nothing left unfinished, and both know the same texts.
TEST(TranslationFiles, AreCompleteAndAgree)
{
    for (int idioma : {2, 3}) {
        EXPECT_TRUE(catalogo(idioma).inacabadas().isEmpty())
            << "language " << idioma << ": " << catalogo(idioma).inacabadas().join(QStringLiteral(" | ")).toStdString();
    }
    // The sizes count distinct source texts, so a text repeated under several contexts weighs the
    // same as one used once.
    EXPECT_EQ(catalogo(2).tamanho(), catalogo(3).tamanho());
    EXPECT_GT(catalogo(2).tamanho(), 150);
}

} // namespace
