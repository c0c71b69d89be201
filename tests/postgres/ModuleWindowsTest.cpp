// The module's windows on the run's PostgreSQL cluster: the host's session
// handed over as veldoria-host does it, then the report dialog, its lookups,
// a preview and the error window driven by keys and clicks.

#include "PgTestCluster.h"

#include "host/HostSession.h"
#include "lookup/LookupUtil.h"
#include "report/UiTestUtil.h"
#include "module/data/TDataModule_Library.h"
#include "module/errors/TF_Erro.h"
#include "module/errors/TF_ProcessarContabilizacaoInconsistencia.h"
#include "module/invoices/NotasQueries.h"
#include "module/invoices/TF_Relatorio_Nota_Entrada.h"
#include "module/invoices/TRadioGroup.h"
#include "module/library/Module.h"
#include "module/lookup/TF_PesquisaGlobal.h"
#include "module/lookup/TF_PesquisaGlobal2.h"
#include "module/lookup/TF_PesquisaMultiplaSelecao.h"
#include "module/lookup/TGradePesquisa.h"
#include "module/reportui/TF_Preview.h"
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/report/Viewer.h"
#include "platform/server/SessionState.h"
#include "platform/server/Testing.h"
#include "platform/ui/Application.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "support/ModalDriver.h"
#include "support/Planilha.h"
#include "support/QtApp.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace {

// Takes the rows of a direct query, beside lookuptest::inteiros, which reads a window's own data
// set; the argument types pick between them. Row order and duplicates are kept, so a caller
// comparing with a sorted list needs an ORDER BY in its statement. A column the row does not have
// throws at at().
QList<qint64> inteiros(const std::vector<pgtest::Row>& rows, int column = 0)
{
    QList<qint64> out;
    for (const pgtest::Row& r : rows)
        out << r.at(size_t(column)).toInt64();
    return out;
}

using lookuptest::clicaMarca;
using lookuptest::digita;
using lookuptest::inteiros;
using lookuptest::ordenado;

using testsupport::lePlanilha;

// Clicks a row of a lookup's grid, scrolled into view first.
void clicaLinha(QTableView* view, int row)
{
    view->scrollTo(view->model()->index(row, 0));
    lookuptest::clicaLinha(view, row);
}

// Runs on an administrative connection opened for the call, outside the module's session, so it
// gives an independent answer to compare with what the windows show. Without a row it gives an
// empty text, which toLongLong() then reads as 0.
QString escalar(const QString& sql)
{
    auto admin = pgtest::admin();
    const auto r = pgtest::rows(*admin, sql);
    return r.empty() ? QString() : r.at(0).at(0).toText();
}

// Goes by text blocks, so a long message wrapped on screen still counts as one line and a blank
// line is kept as an empty text. That makes the list comparable with a message split at its line
// breaks.
QStringList linhas(const QPlainTextEdit* memo)
{
    QStringList out;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// The module started and the host's own session handed over to it (role,
// national settings, company 1 and the session rows), as veldoria-host does;
// one report dialog shown and active. The session is the cluster's, or the
// embedded twin's for comparing the two. The error window stays the handler
// of unhandled errors, so a test that does not expect it fails on the
// unexpected modal window.
class PgModuleWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::app(); }
    // The twin's folder outlives the single tests and goes here, after the last TearDown() has
    // closed the host session that may have been using it.
    static void TearDownTestSuite() { s_twin.reset(); }

    // A test begins with the cluster's session open. Those comparing the two servers call fecha()
    // and abre(gemeo()) halfway, and TearDown() then closes whichever of the two is open.
    void SetUp() override { abre(pgtest::clusterDir()); }
    void TearDown() override { fecha(); }

    // The embedded server's folder holding the cluster's year, made once.
    static QString gemeo()
    {
        // Building the twin is put off until a test first asks for it, and the result is kept in a
        // static member, so later tests of the suite reuse the same folder.
        if (!s_twin) {
            s_twin = std::make_unique<testsupport::TempDir>();
            pgtest::createEmbeddedTwin(s_twin->filePath(QStringLiteral("sqlite")));
        }
        return s_twin->filePath(QStringLiteral("sqlite"));
    }

    // The order matters: the module is started, the host logs in, the session rows are written,
    // and then DBSync reads them while taking over the connection. The dialog is built last,
    // because it needs the handed-over session and comes up in the language those rows carry.
    void abre(const QString& pasta, int idioma = 1)
    {
        Module::instance().startUp();
        m_host = std::make_unique<HostSession>(pasta, 1);
        m_host->writeSessionRows(idioma);
        Module::instance().DBSync(m_host->handle());
        m_dialog = std::make_unique<TF_Relatorio_Nota_Entrada>();
        m_dialog->show();
        // The offscreen platform now and then leaves a new window inactive
        // right after another closed: asked again, it takes it.
        for (int tentativa = 0; tentativa < 3 && !m_dialog->isActiveWindow(); ++tentativa) {
            // Up to three attempts of two seconds, so a window that stays inactive costs about six
            // seconds before the check below fails. An active window is needed because the tests
            // type keys and rely on fields gaining and losing focus.
            QApplication::setActiveWindow(m_dialog.get());
            if (QTest::qWaitForWindowActive(m_dialog.get(), 2000))
                break;
        }
        // A fatal failure returns from abre() alone. Called from SetUp() it makes GoogleTest skip
        // the test's body, but a test that calls abre() itself goes on with its next statement.
        ASSERT_TRUE(m_dialog->isActiveWindow()) << "the report dialog never became active";
    }

    // Undoes abre() backwards: the dialog goes before the module it belongs to, and the module
    // before the host session whose connection it works on. The clock set by relogioFixo() is put
    // back here too, so a fixed time does not leak into the next session or test.
    void fecha()
    {
        m_dialog.reset();
        core::DateTime::resetClock();
        Module::instance().unload();
        m_host.reset();
    }

    // The reference is good until the next fecha(), which destroys the dialog. Code that runs on
    // both servers therefore has to ask for it again after abre() and must not keep the one from
    // the first run.
    TF_Relatorio_Nota_Entrada& dialog() { return *m_dialog; }
    // Looked up at the moment of use, since fecha() unloads the module and abre() starts it again
    // between the two servers' runs.
    db::Database& base() { return Module::instance().DataModule_Library->Database1; }

    // Besides giving a field the focus, this is how the tests leave the previous one: the names,
    // stored lists and errors they check come from the handler of the field being left. The events
    // are processed before returning, so that work is done when the caller looks at the result.
    // The window is activated first in case a closed modal window left another one active, or
    // none.
    void focus(QWidget* field)
    {
        if (QApplication::activeWindow() != field->window()) {
            QApplication::setActiveWindow(field->window());
            QApplication::processEvents();
        }
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    // A statement of the module's own connection, its first column as texts.
    QStringList coluna(const QString& sql)
    {
        // Runs on the module's session, not on a connection of its own as escalar() does. That is
        // needed for what belongs to the session, such as the current company or the IN-list
        // table. The statement is written in the suite's own dialect, FROM DUAL included, and so
        // goes through the same path as the module's statements.
        db::Query q;
        q.setName(QStringLiteral("Teste"));
        q.setDatabase(&base());
        q.setSql({sql});
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0).asString();
        return out;
    }

    void executa(const QString& sql)
    {
        db::Query q;
        q.setName(QStringLiteral("Teste"));
        q.setDatabase(&base());
        q.setSql({sql});
        q.execSQL();
    }

    // The moment the pages print as their issue time, the same on both servers' runs.
    static void relogioFixo()
    {
        // Page texts of the two servers are compared whole, so a printed time taken from the real
        // clock would make them differ. As fecha() resets the clock, this has to be called again
        // after each abre().
        core::DateTime::setClock([] { return core::DateTime::fromParts(2027, 1, 5, 10, 30); });
    }

    // The first and last entry dates of the cluster's year.
    std::pair<core::DateTime, core::DateTime> periodo()
    {
        // Read from the cluster even when the result is later used on the twin, which holds the
        // same year. With these two dates as the limits, a report's period covers the whole of it.
        auto admin = pgtest::admin();
        const auto r = pgtest::rows(*admin, QStringLiteral("SELECT min(\"DATA_ENTRADA\"), max(\"DATA_ENTRADA\") "
                                                           "FROM \"KORVA_MAT\".\"NOTA_ENTRADA\""));
        return {r.at(0).at(0).toDateTime(), r.at(0).at(1).toDateTime()};
    }

    // Filled in by the handler aoExibirErro() schedules. If no error window came, exibida stays
    // false and the texts stay empty, which is why the tests check it as well as comparing texts.
    struct Exibicao {
        bool exibida = false;
        QStringList linhas;
        QString tecnica;
    };
    // Schedules reading the error window and closing it with OK.
    void aoExibirErro(Exibicao& e, const QString& retrato = QStringLiteral("pg-erro"))
    {
        // The handler runs later, inside the modal window's event loop: e is held by reference and
        // has to live until the window has closed, while retrato is copied because the default
        // argument is a temporary that is gone by then.
        modal.whenModal(20000, [&e, retrato](QWidget* w) {
            auto* janela = qobject_cast<TF_Erro*>(w);
            ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
            e.exibida = true;
            // The texts are taken before OK is clicked, while they surely belong to this error:
            // the same window object serves the following ones.
            e.linhas = linhas(janela->Memo1);
            e.tecnica = janela->sMensagemTecnica;
            testsupport::saveScreenshot(janela, retrato);
            testsupport::clickButton(w, QStringLiteral("OK"));
        });
    }

    // The driver remembers a window it handled until it sees it hidden, which
    // it looks at only while some modal window is up; F_Erro lives on between
    // errors, so a window to close comes between two of them.
    void esqueceJanelasFechadas()
    {
        // The closing handler has to be in place before exec(), which does not return until
        // something closes the dialog. While this empty dialog is up, the driver gets its chance
        // to see that the error window is hidden.
        modal.whenModal([](QWidget* w) { testsupport::closeModal(w); });
        QDialog vazia(Module::instance().application()->mainWindow());
        vazia.exec();
    }

    // A modal window blocks the statement that opens it, so a test schedules its handler here
    // first and opens the window afterwards. The handler runs inside that statement, and the
    // variables it captures by reference are filled when the statement returns.
    testsupport::ModalDriver modal{20000};
    std::unique_ptr<HostSession> m_host;

private:
    // Static, since GoogleTest builds a new fixture object for each test and the twin has to
    // survive from one to the next.
    static inline std::unique_ptr<testsupport::TempDir> s_twin;
    std::unique_ptr<TF_Relatorio_Nota_Entrada> m_dialog;
};

// Stands outside the fixture because the program is a process of its own, with its own module and
// session. What can be checked is its exit code and its output, which has one line for each step
// in a fixed order.
TEST(PgHostProgram, CheckRunsEveryStepOnTheCluster)
{
    // veldoria-host itself, loading the module's library at run time.
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable can point the login at another user's settings file, as the company lookup's
    // test does with it. It is taken out so that a value inherited from the caller's shell cannot
    // change which user the program logs in as.
    env.remove(QStringLiteral("NOTAS_SETTINGS"));
    // The program shows a dialog during the check; with Qt's offscreen platform it can do so on a
    // machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VELDORIA_HOST), {QStringLiteral("--check"), QStringLiteral("--db"), pgtest::clusterDir(),
                                               QStringLiteral("--language"), QStringLiteral("2")});
    ASSERT_TRUE(host.waitForFinished(60000)) << "veldoria-host did not finish";
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    const QString err = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << out.toStdString() << err.toStdString();
    // Dropping empty parts removes the one after the last line break; seven printed lines then
    // give seven entries, matching the seven steps below.
    const QStringList linhas = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Only the beginnings of the lines. The first step stops after "to " because what follows
    // names the connection and depends on where the cluster was made.
    const char* passos[] = {"open the host's connection to ", "write the session rows", "load libnotaentrada.so",
                            "DBSync (SERVER NAME, USER NAME, DEFAULT COMPANY, LANGUAGE)",
                            "modeless report dialog shown and closed", "LibExit", "unload"};
    // Has to be fatal: the loop uses the line's index in passos, and an extra line would read past
    // its end.
    ASSERT_EQ(linhas.size(), int(std::size(passos))) << out.toStdString();
    for (int i = 0; i < linhas.size(); ++i)
        EXPECT_TRUE(linhas[i].startsWith(QStringLiteral("ok    ") + QString::fromUtf8(passos[i]))) << linhas[i].toStdString();
    const core::DeploymentSettings s = pgtest::settings(QStringLiteral("notaentrada.ini"));
    for (const QString& segredo : {s.password, s.rolePassword}) {
        // An empty text is contained in every string, so an empty password would make the next
        // check fail for the wrong reason. It would also mean that the settings held nothing to
        // look for.
        ASSERT_FALSE(segredo.isEmpty());
        EXPECT_FALSE(out.contains(segredo) || err.contains(segredo)) << "a password in the program's output";
    }
}

TEST_F(PgModuleWindowsTest, TheHandedOverSessionIsTheHostsPostgresSession)
{
    // The module works on the host's very connection: its role, settings and
    // company; the session rows have been read and cleared.
    const pg_conn* conn = db::pgHandle(base().connection());
    ASSERT_NE(conn, nullptr) << "the module's connection is not a PostgreSQL one";
    // PostgreSQL gives each session a backend process of its own, so equal process numbers show
    // that the module shares the host's connection and did not log in a second time with the same
    // user.
    EXPECT_EQ(PQbackendPID(conn), PQbackendPID(db::pgHandle(*db::Session::defaultSession().connection(m_host->handle()))));
    EXPECT_EQ(coluna(QStringLiteral("SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL")), QStringList{QStringLiteral("1")});
    // The rows written by abre() were there when DBSync ran, so a count of 0 shows that the module
    // consumed them. Left behind, they could be taken for those of a later hand-over.
    EXPECT_EQ(coluna(QStringLiteral("SELECT COUNT(*) FROM KORVA.KORVA_SESSION WHERE NAME LIKE '*BDE*%'")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(coluna(QStringLiteral("SELECT COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA")),
              QStringList{QString::number(pgtest::clusterInvoices)}) << "the role is on";

    // Handed over again in Spanish, as the host's menu does it, the module
    // still running: the exported entry point's modal dialog checks the
    // server's clock and comes up in the language of the new rows, and its
    // statements run on the same session.
    m_host->writeSessionRows(2);
    // The new rows have to be written before this call, which reads them. The module is not
    // restarted, so this covers a second DBSync on a running module, unlike the one in abre().
    Module::instance().DBSync(m_host->handle());
    // conn was taken before the second hand-over; the same backend number shows that the module
    // stayed on the session it had.
    EXPECT_EQ(PQbackendPID(db::pgHandle(base().connection())), PQbackendPID(conn));
    // Set by the handler. If the entry point shows no dialog, it stays empty and the last check of
    // the test fails.
    QString titulo;
    modal.whenModal([&](QWidget* w) {
        EXPECT_TRUE(qobject_cast<TF_Relatorio_Nota_Entrada*>(w)) << testsupport::describe(w).toStdString();
        titulo = w->windowTitle();
        auto* d = qobject_cast<TF_Relatorio_Nota_Entrada*>(w);
        if (d) {
            // Typing alone does not fetch the name: it is the move to Edit1 that leaves Edit4 and
            // makes the dialog ask the server for the company's name. This window is the one the
            // entry point opened, not the fixture's, hence d and not dialog().
            focus(d->Edit4);
            QTest::keyClicks(d->Edit4, QStringLiteral("1"));
            focus(d->Edit1);
            EXPECT_EQ(d->Label11->text(), escalar(QStringLiteral("SELECT \"RAZAO_SOCIAL\" FROM \"KORVA_FIS\".\"EMPRESA\" WHERE \"CODIGO_EMPRESA\" = 1")));
        }
        testsupport::closeModal(w);
    });
    // Returns once the handler above has closed the dialog, so titulo can be read on the next
    // line.
    Module::instance().executa_rel_nota_entrada(true);
    EXPECT_EQ(titulo, QStringLiteral("Facturas de entrada")) << "no report dialog (the clock check refused it?)";
}

TEST_F(PgModuleWindowsTest, SupplierAndCompanyNamesComeFromTheServerOnLeaving)
{
    auto admin = pgtest::admin();
    // The highest code is taken on purpose: the code after it is then sure to be unknown, which
    // the last part of the test needs. If the highest were 200, 201 would be looked up there.
    const auto fornecedor = pgtest::rows(*admin, QStringLiteral("SELECT \"CODIGO_FORNECEDOR\", \"RAZAO_SOCIAL\" FROM "
                                                                "\"KORVA_MAT\".\"FORNECEDOR\" ORDER BY 1 DESC LIMIT 1"));
    const auto empresa = pgtest::rows(*admin, QStringLiteral("SELECT \"CODIGO_EMPRESA\", \"RAZAO_SOCIAL\" FROM "
                                                             "\"KORVA_FIS\".\"EMPRESA\" ORDER BY 1 DESC LIMIT 1"));
    ASSERT_EQ(fornecedor.size(), 1u);
    ASSERT_EQ(empresa.size(), 1u);

    TF_Relatorio_Nota_Entrada& d = dialog();
    focus(d.Edit1);
    QTest::keyClicks(d.Edit1, QString::number(fornecedor[0][0].toInt64()));
    // Leaving Edit1 for another field is what triggers the lookup of the supplier's name.
    focus(d.DateEdit1);
    EXPECT_EQ(d.Label3->text(), fornecedor[0][1].toText());

    focus(d.Edit4);
    QTest::keyClicks(d.Edit4, QString::number(empresa[0][0].toInt64()));
    // This field is left with the Tab key, as a user would, where the supplier's was left by
    // giving another field the focus; both ways have to run the lookup.
    QTest::keyClick(d.Edit4, Qt::Key_Tab);
    EXPECT_EQ(d.Label11->text(), empresa[0][1].toText());
    testsupport::saveScreenshot(&d, QStringLiteral("pg-dialogo"));

    // A code the server does not know: the message, and the label back to all.
    QString texto;
    modal.whenModal([&](QWidget* w) {
        texto = testsupport::messageText(w);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    // One above the highest code, so no supplier has it. The message box opens inside the focus
    // change two lines below and blocks it until the handler has clicked OK, after which the label
    // can be checked.
    d.Edit1->setText(QString::number(fornecedor[0][0].toInt64() + 1));
    focus(d.Edit1);
    focus(d.DateEdit1);
    EXPECT_EQ(texto, QStringLiteral("Fornecedor não encontrado no Sistema!"));
    EXPECT_EQ(d.Label3->text(), QStringLiteral("<Todos>"));
}

TEST_F(PgModuleWindowsTest, SupplierLookupOnF3ListsTheServersMatchesAndFillsTheField)
{
    auto admin = pgtest::admin();
    // A word of a supplier's name, and every supplier whose name holds it.
    const auto escolhido = pgtest::rows(*admin, QStringLiteral("SELECT \"CODIGO_FORNECEDOR\", \"RAZAO_SOCIAL\" FROM "
                                                               "\"KORVA_MAT\".\"FORNECEDOR\" ORDER BY 1 LIMIT 1"));
    ASSERT_EQ(escolhido.size(), 1u);
    const qint64 codigo = escolhido[0][0].toInt64();
    const QString nome = escolhido[0][1].toText();
    // The first word of the name: "ALFA COMERCIO LTDA" would give "ALFA".
    const QString palavra = nome.section(QLatin1Char(' '), 0, 0);
    // What the window should list, asked of the server directly. The word is bound as a parameter,
    // so a quote in a name cannot break the statement. The pattern is in capitals while the word
    // is typed into the window in small letters, so the two lists agree only if the search does
    // not depend on the case typed.
    const QList<qint64> esperados = inteiros(pgtest::rows(
        *admin, QStringLiteral("SELECT \"CODIGO_FORNECEDOR\" FROM \"KORVA_MAT\".\"FORNECEDOR\" "
                               "WHERE \"RAZAO_SOCIAL\" LIKE '%' || :P || '%' ORDER BY 1"),
        [&](db::DriverStatement& st) { st.bindText(0, palavra.toUpper()); }));
    const qint64 todos = escalar(QStringLiteral("SELECT count(*) FROM \"KORVA_MAT\".\"FORNECEDOR\"")).toLongLong();
    // If the word matched every supplier, a window that ignored it would pass the test as well.
    ASSERT_LT(esperados.size(), todos) << "the word should narrow the list: " << palavra.toStdString();

    TF_Relatorio_Nota_Entrada& d = dialog();
    QList<qint64> listados;
    modal.whenModal([&](QWidget* w) {
        auto* janela = qobject_cast<TF_PesquisaGlobal*>(w);
        ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
        digita(janela->Word_Search, palavra.toLower());
        testsupport::clickButton(w, QStringLiteral("Pesquisar"));
        // The code is the third column of the window's query, hence index 2; the position found in
        // this list is also the row to click in the grid.
        listados = inteiros(janela->Query, 2);
        testsupport::saveScreenshot(janela, QStringLiteral("pg-pesquisa-fornecedor"));
        const int linha = int(listados.indexOf(codigo));
        // indexOf() gives -1 for a code that is not listed, and there would be no such row to
        // click. The assertion leaves the handler only, not the test.
        ASSERT_GE(linha, 0);
        clicaLinha(janela->DBGrid1, linha);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    focus(d.Edit1);
    // The key press opens the lookup modally and returns after the handler has picked the row and
    // clicked OK, so the list and the field are both ready for the checks below.
    QTest::keyClick(d.Edit1, Qt::Key_F3);
    // The window lists the matches in an order of its own, so they are sorted by code to meet the
    // ORDER BY of the direct query.
    EXPECT_EQ(ordenado(listados), esperados);
    EXPECT_EQ(d.Edit1->text(), QString::number(codigo));
    EXPECT_EQ(d.Label3->text(), nome);
}

TEST_F(PgModuleWindowsTest, ABackslashInTheSearchWordIsAnOrdinaryCharacter)
{
    // The suite's server knows no escape character in LIKE unless the
    // statement names one: a backslash typed into a search is looked for as
    // it is, on both servers, and never breaks the pattern.
    const QString palavras[] = {QStringLiteral("\\"), QStringLiteral("ltda\\"), QStringLiteral("\\_"),
                                QStringLiteral("S.A\\.")};
    // One run on whichever server is open. It gives one sorted list of codes for each word, in the
    // order of palavras, and one more for the "ends with" search.
    auto pesquisa = [&](QStringList& erros) {
        // Errors are collected here and not shown in the error window, which would come up as a
        // second modal window over the lookup. A statement refused by a server then appears as
        // text in the checks after the runs.
        Module::instance().application()->setErrorHandler(
            [&erros](const std::exception& e) { erros << QString::fromUtf8(e.what()); });
        QList<QList<qint64>> listas;
        modal.whenModal([&](QWidget* w) {
            auto* janela = qobject_cast<TF_PesquisaGlobal*>(w);
            ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
            for (const QString& palavra : palavras) {
                digita(janela->Word_Search, palavra);
                testsupport::clickButton(w, QStringLiteral("Pesquisar"));
                listas << ordenado(inteiros(janela->Query, 2));
            }
            // "Finalizado por": the pattern ends with the backslash.
            QTest::mouseClick(janela->RadioButton3, Qt::LeftButton);
            digita(janela->Word_Search, QStringLiteral("\\"));
            testsupport::clickButton(w, QStringLiteral("Pesquisar"));
            listas << ordenado(inteiros(janela->Query, 2));
            // Cancelled, so the field keeps its content; just the listed rows matter here.
            testsupport::clickButton(w, QStringLiteral("Cancela"));
        });
        focus(dialog().Edit1);
        QTest::keyClick(dialog().Edit1, Qt::Key_F3);
        return listas;
    };
    QStringList errosPg, errosSqlite;
    const QList<QList<qint64>> pg = pesquisa(errosPg);
    // From here on the module, the session and the dialog are new ones, on the embedded server.
    // The lambda fetches dialog() anew on its second run, which is what lets it be used for both.
    fecha();
    abre(gemeo());
    const QList<QList<qint64>> sqlite = pesquisa(errosSqlite);
    EXPECT_TRUE(errosPg.isEmpty()) << errosPg.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errosSqlite.isEmpty()) << errosSqlite.join(QLatin1Char('\n')).toStdString();
    // Four words and the search by ending make five lists. Without this check two runs whose
    // handler stopped early could compare equal, and the loop below would pass over nothing.
    ASSERT_EQ(pg.size(), std::size(palavras) + 1);
    EXPECT_EQ(pg, sqlite);
    // No supplier's name holds a backslash.
    for (const auto& lista : pg)
        EXPECT_TRUE(lista.isEmpty());
}

TEST_F(PgModuleWindowsTest, TitleClicksSortTheLookupsAsOnTheEmbeddedServer)
{
    // Each click runs the statement again ordered by the clicked column's
    // quoted title, accents and all. Rows of equal value (suppliers without a
    // CGC) may come in any order: the clicked column's values are compared.
    struct Ordem {
        QStringList valores; // the clicked column, in the grid's order
        QList<qint64> codigos;
    };
    // Reads the whole result by row number. A null and an empty text are both written as "(null)",
    // so a difference between the servers in telling the two apart does not count, and the mark is
    // easy to find in the checks on where such rows are sorted.
    auto ordem = [](db::DataSet& q, int coluna, int codigo) {
        Ordem o;
        for (int r = 0; r < q.recordCount(); ++r) {
            const core::Any v = q.valueAt(r, coluna);
            o.valores << (v.isNullOrEmpty() ? QStringLiteral("(null)") : v.toText());
        }
        o.codigos = inteiros(q, codigo);
        return o;
    };
    auto ordena = [&] {
        QList<Ordem> ordens;
        modal.whenModal([&](QWidget* w) {
            auto* janela = qobject_cast<TF_PesquisaGlobal*>(w);
            ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
            digita(janela->Word_Search, QStringLiteral("a"));
            testsupport::clickButton(w, QStringLiteral("Pesquisar"));
            // Each title is clicked twice, ascending and then descending, giving entries 0 to 5:
            // name, CGC and code in pairs. Column 2 is the supplier's code, which is recorded
            // whatever column was clicked.
            for (int coluna : {0, 0, 1, 1, 2, 2}) {
                lookuptest::clicaTitulo(janela->DBGrid1->horizontalHeader(), coluna);
                ordens << ordem(janela->Query, coluna, 2);
            }
            testsupport::clickButton(w, QStringLiteral("Cancela"));
        });
        focus(dialog().Edit1);
        QTest::keyClick(dialog().Edit1, Qt::Key_F3);
        modal.whenModal([&](QWidget* w) {
            auto* janela = qobject_cast<TF_PesquisaGlobal2*>(w);
            ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
            // No search is needed first, as this window already lists the companies when it opens.
            // Its two clicks add entries 6 and 7; the code is column 0 here.
            for (int coluna : {1, 0}) {
                lookuptest::clicaTitulo(janela->DBGrid1->horizontalHeader(), coluna);
                ordens << ordem(janela->Query, coluna, 0);
            }
            testsupport::clickButton(w, QStringLiteral("Cancela"));
        });
        focus(dialog().Edit4);
        QTest::keyClick(dialog().Edit4, Qt::Key_F3);
        return ordens;
    };
    const QList<Ordem> pg = ordena();
    fecha();
    abre(gemeo());
    const QList<Ordem> sqlite = ordena();
    // Six clicks in the first window and two in the second. Fatal, since the checks below use
    // fixed positions of both lists.
    ASSERT_EQ(pg.size(), 8);
    ASSERT_EQ(sqlite.size(), 8);
    for (int i = 0; i < pg.size(); ++i) {
        EXPECT_EQ(pg[i].valores, sqlite[i].valores) << "click " << i;
        // The codes are compared sorted, which leaves out the order of rows with equal values but
        // still shows that both servers returned the same rows.
        EXPECT_EQ(ordenado(pg[i].codigos), ordenado(sqlite[i].codigos)) << "click " << i;
    }
    // A handful of rows could come out right by chance; the checks on order mean something with a
    // longer list.
    EXPECT_GT(pg[0].codigos.size(), 10);
    EXPECT_NE(pg[0].codigos, pg[1].codigos) << "the second click sorts the other way";
    // PostgreSQL sorts nulls as if larger than any value, while SQLite by default puts them first
    // in ascending order. The equal lists above together with this check show that both servers
    // follow the same rule here.
    EXPECT_EQ(pg[2].valores.last(), QStringLiteral("(null)")) << "no CGC last, ascending";
    EXPECT_EQ(pg[3].valores.first(), QStringLiteral("(null)")) << "and first, descending";
    EXPECT_EQ(pg[4].codigos, ordenado(pg[4].codigos)) << "by code, ascending";
    EXPECT_EQ(pg[5].codigos, QList<qint64>(pg[4].codigos.rbegin(), pg[4].codigos.rend())) << "then descending";
    // The searched "a" as a pattern in capitals, sorted by the server itself. Here the exact order
    // of the codes is compared with the first click's, not just the set.
    const QList<qint64> nomes = inteiros(pgtest::rows(*pgtest::admin(),
        QStringLiteral("SELECT \"CODIGO_FORNECEDOR\" FROM \"KORVA_MAT\".\"FORNECEDOR\" WHERE \"RAZAO_SOCIAL\" LIKE '%A%' "
                       "ORDER BY \"RAZAO_SOCIAL\"")));
    EXPECT_EQ(pg[0].codigos, nomes);
}

TEST_F(PgModuleWindowsTest, CompanyLookupOnF3ListsTheUsersCompaniesAndFillsTheField)
{
    // A user granted only some of the companies: the host logs in as it.
    fecha();
    // SetUp() has already logged in with the default user, so that session is closed first and the
    // variable set before abre(), whose host session reads its login while it is being made.
    const QByteArray antes = qgetenv("NOTAS_SETTINGS");
    qputenv("NOTAS_SETTINGS", QDir(pgtest::clusterDir()).filePath(QStringLiteral("users/COMPRAS.ini")).toUtf8());
    abre(pgtest::clusterDir());
    // Put back as soon as the login is done, so that later tests and the programs they start do
    // not log in as this user. A variable that was not set is removed, not left behind empty.
    if (antes.isEmpty())
        qunsetenv("NOTAS_SETTINGS");
    else
        qputenv("NOTAS_SETTINGS", antes);

    auto admin = pgtest::admin();
    const auto permitidas = pgtest::rows(*admin, QStringLiteral("SELECT e.\"CODIGO_EMPRESA\", e.\"RAZAO_SOCIAL\" FROM \"KORVA_FIS\".\"EMPRESA\" e "
                                                                "JOIN \"KORVA\".\"USUARIO_EMPRESA\" u ON u.\"CODIGO_EMPRESA\" = e.\"CODIGO_EMPRESA\" "
                                                                "WHERE u.\"USUARIO\" = 'COMPRAS' ORDER BY 1"));
    const qint64 todas = escalar(QStringLiteral("SELECT count(*) FROM \"KORVA_FIS\".\"EMPRESA\"")).toLongLong();
    ASSERT_GE(permitidas.size(), 2u);
    // If the user could see all the companies, a lookup that ignored the user's grants would give
    // the same list.
    ASSERT_LT(qint64(permitidas.size()), todas) << "the user should not see every company";
    // The highest code among the permitted companies, the rows being ordered by it.
    const qint64 codigo = permitidas.back()[0].toInt64();
    const QString nome = permitidas.back()[1].toText();

    TF_Relatorio_Nota_Entrada& d = dialog();
    QList<qint64> listadas, achadas;
    modal.whenModal([&](QWidget* w) {
        auto* janela = qobject_cast<TF_PesquisaGlobal2*>(w);
        ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
        // Read before any search is made: this is the list the window opens with, which should be
        // the permitted companies and no others.
        listadas = inteiros(janela->Query, 0);
        // The middle of the name, in another letter case.
        digita(janela->Word_Search, nome.mid(2, 6).toLower());
        // The word typed is six letters from the third one on, in small letters: "MATERIAIS" would
        // give "teriai". It matches only if the search looks inside the name and ignores its case.
        testsupport::clickButton(w, QStringLiteral("Pesquisar"));
        achadas = inteiros(janela->Query, 0);
        testsupport::saveScreenshot(janela, QStringLiteral("pg-pesquisa-empresa"));
        // Fatal, as the next line uses the position of this code as the row to click.
        ASSERT_TRUE(achadas.contains(codigo));
        clicaLinha(janela->DBGrid1, int(achadas.indexOf(codigo)));
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    focus(d.Edit4);
    QTest::keyClick(d.Edit4, Qt::Key_F3);
    EXPECT_EQ(ordenado(listadas), inteiros(permitidas));
    // A search may narrow the list the window opened with but must not add companies the user has
    // no right to.
    EXPECT_LE(achadas.size(), listadas.size());
    // The field holds a number and not a text, so the code is compared as a double.
    EXPECT_EQ(d.Edit4->value(), double(codigo));
    EXPECT_EQ(d.Label11->text(), nome);
}

TEST_F(PgModuleWindowsTest, CategoryLookupListsTheServersCategoriesAndStoresThePicked)
{
    const QList<qint64> categorias = inteiros(pgtest::rows(
        *pgtest::admin(), QStringLiteral("SELECT \"SEQUENCIAL_CATEGORIA_ENTRADA\" FROM \"KORVA_MAT\".\"CATEGORIA_NOTA_ENTRADA\" "
                                         "ORDER BY 1")));
    // The first and the last category are both marked below and have to be different ones: marking
    // the same row twice could take the mark off again.
    ASSERT_GE(categorias.size(), 2);

    TF_Relatorio_Nota_Entrada& d = dialog();
    QList<qint64> listadas;
    modal.whenModal([&](QWidget* w) {
        auto* janela = qobject_cast<TF_PesquisaMultiplaSelecao*>(w);
        ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
        listadas = inteiros(janela->QueryConsulta, 2);
        // The last category is marked before the first, yet the field is expected to list them in
        // ascending order, so the check would notice codes written in the order of the clicks.
        clicaMarca(janela->cxGrid1, int(listadas.indexOf(categorias.last())));
        clicaMarca(janela->cxGrid1, int(listadas.indexOf(categorias.first())));
        testsupport::saveScreenshot(janela, QStringLiteral("pg-pesquisa-categorias"));
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    d.SpeedButton1->click();
    EXPECT_EQ(ordenado(listadas), categorias);
    // One code to a line, ascending. The same list serves for the field's text and for the rows
    // stored on the server, which are read in numeric order.
    const QStringList escolhidas{QString::number(categorias.first()), QString::number(categorias.last())};
    EXPECT_EQ(d.edtCategoria->toPlainText().split(QLatin1Char('\n')), escolhidas);
    // Stored under key 1 of the session's IN-list table on the server.
    EXPECT_EQ(d.p_categoria, 1);
    EXPECT_EQ(coluna(QStringLiteral("SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1 ORDER BY NUMERO")), escolhidas);
}

TEST_F(PgModuleWindowsTest, CategorySearchFindsTheSameRowsOnBothServers)
{
    // Accented letters, each letter-case choice, each comparison.
    struct Busca {
        // A pointer to the member, not to a button: the table is written before any window exists,
        // and the lookup is a new object in each run. It is applied to the open window with
        // janela->*b.caso.
        QRadioButton* TF_PesquisaMultiplaSelecao::*caso;
        QString operador, valor;
    };
    // Each finds two rows or more, or none: a single find would be taken as
    // the answer at once and close the window.
    const Busca buscas[] = {
        {&TF_PesquisaMultiplaSelecao::RadioMaiuscula, QStringLiteral("Contendo"), QStringLiteral("ização")},
        {&TF_PesquisaMultiplaSelecao::RadioMaiuscula, QStringLiteral("Contendo"), QStringLiteral("ÇÃO")},
        {&TF_PesquisaMultiplaSelecao::RadioMinuscula, QStringLiteral("Contendo"), QStringLiteral("ÇÃO")},
        {&TF_PesquisaMultiplaSelecao::RadioIdentico, QStringLiteral("Contendo"), QStringLiteral("ção")},
        {&TF_PesquisaMultiplaSelecao::RadioIdentico, QStringLiteral("Contendo"), QStringLiteral("ÇÃO")},
        {&TF_PesquisaMultiplaSelecao::RadioIdentico, QStringLiteral("Iniciado"), QStringLiteral("Compra")},
        {&TF_PesquisaMultiplaSelecao::RadioMaiuscula, QStringLiteral("Finalizado"), QStringLiteral("ção")},
    };
    auto busca = [&] {
        QList<QList<qint64>> listas;
        modal.whenModal([&](QWidget* w) {
            auto* janela = qobject_cast<TF_PesquisaMultiplaSelecao*>(w);
            ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
            // The column to search stays the same for all the searches, so it is chosen once;
            // letter case, comparison and value change with each of them.
            janela->ComboBox1->setCurrentText(QStringLiteral("Descrição"));
            for (const Busca& b : buscas) {
                QTest::mouseClick(janela->*b.caso, Qt::LeftButton);
                janela->ComboBox2->setCurrentText(b.operador);
                // A combo box that is not editable ignores a text it does not have in its list.
                // Without this check a misspelt operator would quietly search with the one chosen
                // before.
                ASSERT_EQ(janela->ComboBox2->currentText(), b.operador);
                digita(janela->Word_Search, b.valor);
                testsupport::clickButton(w, QStringLiteral("Localizar"));
                listas << ordenado(inteiros(janela->QueryConsulta, 2));
            }
            testsupport::clickButton(w, QStringLiteral("Cancela"));
        });
        dialog().SpeedButton1->click();
        return listas;
    };
    const QList<QList<qint64>> pg = busca();
    fecha();
    abre(gemeo());
    const QList<QList<qint64>> sqlite = busca();
    // Fewer lists would mean that the handler stopped on the way, and two runs cut short at the
    // same point would still be equal.
    ASSERT_EQ(pg.size(), std::size(buscas));
    EXPECT_EQ(pg, sqlite);
    // What the server's names say, read directly.
    auto admin = pgtest::admin();
    const QString descricao = QStringLiteral("SELECT \"SEQUENCIAL_CATEGORIA_ENTRADA\" FROM \"KORVA_MAT\".\"CATEGORIA_NOTA_ENTRADA\" WHERE ");
    // The condition each search should amount to, in the order of buscas. The first, "ização" with
    // RadioMaiuscula, becomes upper(...) LIKE '%IZAÇÃO%'; the third, "ÇÃO" with RadioMinuscula,
    // becomes lower(...) LIKE '%ção%'. With RadioIdentico neither side is changed. Comparing with
    // these as well as with the twin catches a mistake that both servers would share.
    const QString esperadas[] = {
        QStringLiteral("upper(\"DESCRICAO\") LIKE '%IZAÇÃO%'"), QStringLiteral("upper(\"DESCRICAO\") LIKE '%ÇÃO%'"),
        QStringLiteral("lower(\"DESCRICAO\") LIKE '%ção%'"),    QStringLiteral("\"DESCRICAO\" LIKE '%ção%'"),
        QStringLiteral("\"DESCRICAO\" LIKE '%ÇÃO%'"),           QStringLiteral("\"DESCRICAO\" LIKE 'Compra%'"),
        QStringLiteral("upper(\"DESCRICAO\") LIKE '%ÇÃO'"),
    };
    // The two tables are matched by position, so a search added to one without the other stops the
    // build.
    static_assert(std::size(esperadas) == std::size(buscas));
    for (size_t i = 0; i < std::size(esperadas); ++i) {
        const QList<qint64> e = inteiros(pgtest::rows(*admin, descricao + esperadas[i] + QStringLiteral(" ORDER BY 1")));
        EXPECT_EQ(pg.value(int(i)), e) << esperadas[i].toStdString();
    }
}

TEST_F(PgModuleWindowsTest, ListsTypedIntoTheMemosAreStoredOrRefusedAsOnTheEmbeddedServer)
{
    // The cases at the edges: a blank line between codes, spaces around one, the largest signed
    // 32-bit number and the one after it, letters, a negative number and a fraction.
    const QString memos[] = {
        QStringLiteral("12\n7\n\n99999"), QStringLiteral("  7 "), QStringLiteral("2147483647"), QStringLiteral("2147483648"),
        QStringLiteral("abc"),             QStringLiteral("-5"),         QStringLiteral("1.5"),
    };
    // What a run shows from the outside: the error texts, with a "--" after each memo's own, and
    // the rows stored under key 1 after each memo. The marks keep an error tied to its memo, so
    // two servers refusing different lists do not compare equal.
    struct Visto {
        QStringList erros;
        QList<QStringList> chave1;
    };
    auto digitaListas = [&] {
        Visto v;
        // Refusals are expected here, so they are recorded as text instead of opening the error
        // window, which would need a handler of its own for each.
        Module::instance().application()->setErrorHandler(
            [&v](const std::exception& e) { v.erros << TF_Erro::messageOf(e); });
        TF_Relatorio_Nota_Entrada& d = dialog();
        for (const QString& memo : memos) {
            focus(d.edtCategoria);
            // Selecting everything makes the insertion replace the previous memo's text, so the
            // lists do not pile up.
            d.edtCategoria->selectAll();
            d.edtCategoria->insertPlainText(memo);
            // The list is stored or refused when the memo loses the focus; any error has reached
            // the handler, and the rows can be read, when this returns.
            focus(d.edtContaContabil);
            v.chave1 << coluna(QStringLiteral("SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1 ORDER BY NUMERO"));
            v.erros << QStringLiteral("--");
        }
        return v;
    };
    const Visto pg = digitaListas();
    fecha();
    abre(gemeo());
    const Visto sqlite = digitaListas();
    EXPECT_EQ(pg.erros, sqlite.erros);
    EXPECT_EQ(pg.chave1, sqlite.chave1);
    // The blank line is skipped and the rest comes back in numeric order because of the query: 12,
    // 7, blank, 99999 gives 7, 12, 99999.
    EXPECT_EQ(pg.chave1.value(0), (QStringList{QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("99999")}));
    EXPECT_EQ(pg.chave1.value(2), QStringList{QStringLiteral("2147483647")});
    EXPECT_EQ(pg.erros.count(QStringLiteral("--")), int(std::size(memos)));
    // There is one mark for each memo, so a longer list means at least one error text. Otherwise
    // two servers that accepted everything would pass as equal.
    EXPECT_GT(pg.erros.size(), int(std::size(memos))) << "some lists are refused";
}

TEST_F(PgModuleWindowsTest, PreviewOfAPeriodShowsTheSameInvoicesAndPagesAsTheEmbeddedServer)
{
    const auto [inicio, fim] = periodo();
    struct Visto {
        int paginas = 0;
        QList<qint64> notas;
        QString pdf;
    };
    testsupport::TempDir pasta;
    // The two dates come from a structured binding, which a lambda cannot capture by name in
    // C++17; initialising captures of the same names gets round that.
    auto visualiza = [&, inicio = inicio, fim = fim](const QString& nome) {
        Visto v;
        v.pdf = pasta.filePath(nome + QStringLiteral(".pdf"));
        relogioFixo();
        TF_Relatorio_Nota_Entrada& d = dialog();
        d.DateEdit1->setDate(inicio);
        d.DateEdit2->setDate(fim);
        modal.whenModal(60000, [&](QWidget* w) {
            auto* preview = qobject_cast<TF_Preview*>(w);
            ASSERT_NE(preview, nullptr) << testsupport::describe(w).toStdString();
            // Every page made first: the run reads the query as it goes.
            preview->ppViewer1->lastPage();
            // The count covers the pages made so far, so it is the report's total only after the
            // viewer has gone to the last page.
            v.paginas = preview->ppViewer1->pageCountSoFar();
            testsupport::saveScreenshot(preview, nome);
            // Printed from the preview into a PDF: a new run of the report.
            modal.whenModal([&](QWidget* dialogo) {
                reporttest::printToFile(dialogo, v.pdf);
                testsupport::clickButton(dialogo, QStringLiteral("OK"));
            });
            // The print dialog opens inside this click, which is why its handler is scheduled just
            // before, from within the preview's own. When the click returns, the PDF has been
            // asked for and the report's query can be looked at.
            testsupport::clickButton(preview, QStringLiteral("Imprime"));
            db::Query& q = d.consultas().Q_NotasItens;
            ASSERT_TRUE(q.active());
            // The preview reads its rows once, forward: opened again, the
            // statement lists them from the start.
            q.close();
            q.open();
            for (; !q.eof(); q.next()) {
                // The query gives one row for each item, so an invoice repeats over consecutive
                // rows. Only a change of number is recorded: 7, 7, 9 gives 7, 9. The order is
                // kept, and an invoice coming back later would show up twice.
                const qint64 seq = q.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asInteger();
                if (v.notas.isEmpty() || v.notas.last() != seq)
                    v.notas << seq;
            }
            preview->close();
        });
        // Returns when the handler has closed the preview; v is complete from here on.
        d.B_Visualiza->click();
        EXPECT_FALSE(d.consultas().Q_NotasItens.active()) << "the query is closed when the preview returns";
        return v;
    };
    const Visto pg = visualiza(QStringLiteral("pg-visualizacao"));
    fecha();
    abre(gemeo());
    const Visto sqlite = visualiza(QStringLiteral("sqlite-visualizacao"));
    // A lower limit, so that two empty or nearly empty reports do not count as agreeing.
    EXPECT_GT(pg.notas.size(), pgtest::clusterInvoices / 2);
    EXPECT_GT(pg.paginas, 10);
    EXPECT_EQ(pg.notas, sqlite.notas);
    EXPECT_EQ(pg.paginas, sqlite.paginas);
    // The PDF comes from a second run of the report, which has to give as many pages as the one
    // shown in the preview.
    EXPECT_EQ(reporttest::pdfPages(pg.pdf), pg.paginas);
    EXPECT_TRUE(testsupport::pdfPageText(pg.pdf, 1).contains(QStringLiteral("Entrada de Materiais")));
    // The first, middle and last pages stand for the whole, since reading the text of every page
    // would take long: of 20 pages, pages 1, 10 and 20.
    for (int pagina : {1, pg.paginas / 2, pg.paginas})
        EXPECT_EQ(testsupport::pdfPageText(pg.pdf, pagina), testsupport::pdfPageText(sqlite.pdf, pagina)) << "page " << pagina;
}

TEST_F(PgModuleWindowsTest, EveryKindOfReportChosenInTheDialogPrintsAsOnTheEmbeddedServer)
{
    // The choices clicked and typed into the dialog, each printed into a PDF
    // on both servers.
    struct Escolha {
        // One combination of the dialog's choices. The name becomes part of the output files'
        // names, so it has to be unique in the table; tipo and agrupamento are positions of the
        // buttons in their groups.
        const char* nome;
        int tipo, agrupamento;
        bool vencimentos, patrimonio;
        QString categorias; // typed into the memo
        QString fornecedor;
        bool planilha; // also into a spreadsheet (reading one back is slow: the smaller ones)
    };
    const Escolha escolhas[] = {
        {"notas-data-vencimentos", 0, 0, true, false, {}, {}, false},
        {"notas-fornecedor-categorias", 0, 1, false, false, QStringLiteral("1\n2\n5"), {}, true},
        {"notas-nota", 0, 2, false, false, {}, {}, false},
        {"itens-patrimonio", 1, 0, false, true, QStringLiteral("4"), {}, true},
        {"itens-fornecedor-vencimentos", 1, 0, true, false, {}, QStringLiteral("130"), true},
    };
    const auto [inicio, fim] = periodo();
    testsupport::TempDir pasta;
    auto imprime = [&, inicio = inicio, fim = fim](const Escolha& e, const QString& servidor) {
        const QString pdf = pasta.filePath(servidor + QLatin1Char('-') + QString::fromLatin1(e.nome) + QStringLiteral(".pdf"));
        relogioFixo();
        TF_Relatorio_Nota_Entrada& d = dialog();
        d.RadioGroupTipo->item(e.tipo)->click();
        // Where the chosen type leaves the grouping disabled, there is nothing to click and the
        // value in the table has no effect.
        if (d.RadioGroupAgrupamento->isEnabled())
            d.RadioGroupAgrupamento->item(e.agrupamento)->click();
        // A click toggles the box, so this gives the wanted state only on a dialog nobody has
        // touched. The loop below opens a new one for each choice for that reason.
        if (e.vencimentos)
            QTest::mouseClick(d.Chk_VencimentoNota, Qt::LeftButton);
        if (e.patrimonio)
            QTest::mouseClick(d.Chk_DadosPatrimonial, Qt::LeftButton);
        if (!e.fornecedor.isEmpty()) {
            focus(d.Edit1);
            QTest::keyClicks(d.Edit1, e.fornecedor);
        }
        if (!e.categorias.isEmpty()) {
            focus(d.edtCategoria);
            d.edtCategoria->insertPlainText(e.categorias);
        }
        // Moves the focus out of the supplier's field or the memo, so that the code is checked and
        // the list of categories stored before the report runs.
        focus(d.DateEdit1);
        d.DateEdit1->setDate(inicio);
        d.DateEdit2->setDate(fim);
        modal.whenModal(60000, [&](QWidget* w) {
            EXPECT_EQ(w->objectName(), QStringLiteral("reportPrintDialog"));
            reporttest::printToFile(w, pdf);
            testsupport::clickButton(w, QStringLiteral("OK"));
        });
        d.B_Imprime->click();
        if (!e.planilha)
            return pdf;
        // And the same rows into a spreadsheet.
        modal.whenModal(60000, [&](QWidget* w) {
            // The spreadsheet's name is the PDF's with another ending; the comparison at the end
            // works it out again in the same way.
            reporttest::printToFile(w, QString(pdf).replace(QStringLiteral(".pdf"), QStringLiteral(".xlsx")),
                                    QStringLiteral("Planilha"));
            testsupport::clickButton(w, QStringLiteral("OK"));
        });
        d.B_Imprime->click();
        return pdf;
    };
    QStringList pg, sqlite;
    // Within this loop pasta is the server's folder and hides the temporary one of the same name,
    // which imprime still uses for the files. Both lists are filled in the order of escolhas, so
    // one index names the same choice on the two servers.
    for (const QString& pasta : {pgtest::clusterDir(), gemeo()}) {
        for (const Escolha& e : escolhas) {
            // The first time round this closes the session SetUp() opened, later the one of the
            // previous choice.
            fecha();
            abre(pasta);
            (pasta == gemeo() ? sqlite : pg) << imprime(e, pasta == gemeo() ? QStringLiteral("sqlite") : QStringLiteral("pg"));
        }
    }
    ASSERT_EQ(pg.size(), std::size(escolhas));
    ASSERT_EQ(sqlite.size(), std::size(escolhas));
    for (int i = 0; i < pg.size(); ++i) {
        const int paginas = reporttest::pdfPages(pg[i]);
        EXPECT_GT(paginas, 0) << escolhas[i].nome;
        EXPECT_EQ(paginas, reporttest::pdfPages(sqlite[i])) << escolhas[i].nome;
        // Adding one before halving keeps the middle page valid for short reports: one page gives
        // 1, 1, 1 where a plain half would give page 0; five pages give 1, 3, 5.
        for (int pagina : {1, (paginas + 1) / 2, paginas})
            EXPECT_EQ(testsupport::pdfPageText(pg[i], pagina), testsupport::pdfPageText(sqlite[i], pagina))
                << escolhas[i].nome << " page " << pagina;
        if (!escolhas[i].planilha)
            continue;
        const QJsonObject planilhaPg = lePlanilha(QString(pg[i]).replace(QStringLiteral(".pdf"), QStringLiteral(".xlsx")));
        // Two spreadsheets that could not be read would both come back empty and compare as equal.
        EXPECT_FALSE(planilhaPg.isEmpty()) << escolhas[i].nome;
        EXPECT_EQ(planilhaPg, lePlanilha(QString(sqlite[i]).replace(QStringLiteral(".pdf"), QStringLiteral(".xlsx"))))
            << escolhas[i].nome;
    }
}

TEST_F(PgModuleWindowsTest, AServerErrorIsExplainedAsOnTheEmbeddedServer)
{
    // Letters typed as the supplier's code: the server refuses to compare them
    // with a number.
    auto sai = [&](const QString& retrato) {
        Exibicao e;
        // Scheduled before any key is pressed, because the error window opens inside the focus
        // change that leaves the field, and e is filled by the time focus() returns.
        aoExibirErro(e, retrato);
        TF_Relatorio_Nota_Entrada& d = dialog();
        focus(d.Edit1);
        QTest::keyClicks(d.Edit1, QStringLiteral("ABC"));
        focus(d.DateEdit1);
        EXPECT_TRUE(e.exibida);
        return e;
    };
    const Exibicao pg = sai(QStringLiteral("pg-erro-numero"));
    fecha();
    abre(gemeo());
    const Exibicao sqlite = sai(QStringLiteral("sqlite-erro-numero"));
    // The first nine characters are the error's code, "ORA-" and five digits. The text after it
    // may be worded differently by each server and is left out, though it is printed if the check
    // fails.
    EXPECT_EQ(pg.tecnica.left(9), sqlite.tecnica.left(9)) << pg.tecnica.toStdString() << " / " << sqlite.tecnica.toStdString();
    // What the user reads has to be the same in full, unlike the technical message.
    EXPECT_EQ(pg.linhas, sqlite.linhas);
    EXPECT_EQ(pg.linhas, server::mensagemErro(pg.tecnica).split(QLatin1Char('\n')));
}

TEST_F(PgModuleWindowsTest, AnOnLineAccountingErrorListsTheSessionsInconsistenciesAsOnTheEmbeddedServer)
{
    // Inconsistencies the session's accounting found (out of date order), then
    // its error raised by PostgreSQL itself, escaping a handler.
    const server::testing::Inconsistency pendentes[] = {
        {1, core::DateTime::fromParts(2026, 2, 1), 3, QStringLiteral("NF"), QStringLiteral("300"),
         QStringLiteral("Conta contábil sem centro de custo")},
        {1, core::DateTime::fromParts(2026, 1, 15), 2, QStringLiteral("NF"), QStringLiteral("200"),
         QStringLiteral("Fornecedor sem conta")},
        {2, core::DateTime::fromParts(2026, 1, 15), 1, QStringLiteral("DUP"), QStringLiteral("100"), QStringLiteral("Duplicata ' sem \\ título")},
    };
    // linhas holds the grid's rows as displayed; aberta is the number of inconsistencies in the
    // table while the window is open, and depois the number once it has closed.
    struct Visto {
        QList<QStringList> linhas;
        QString empresa, aberta, depois;
    };
    auto contabiliza = [&](bool postgres) {
        Visto v;
        db::Connection& conexao = base().connection();
        for (const auto& i : pendentes) {
            if (!postgres) {
                server::testing::queueInconsistency(conexao, i);
                continue;
            }
            // The rows go in through the module's own connection, as pg_temp is private to a
            // session and another connection would fill a table the module cannot see. Binding the
            // values lets the description with a quote and a backslash through unchanged.
            conexao.driver().run(QStringLiteral("INSERT INTO pg_temp.korva_pendente (\"CODIGO_EMPRESA\", \"DATA\", \"CHAVE\", "
                                                "\"ESPECIE\", \"DOCUMENTO\", \"DESCRICAO_ERRO\") VALUES (:E, :D, :C, :S, :O, :R)"),
                                 [&](db::DriverStatement& st) {
                                     // Positions count from 0 and follow the order of the names in
                                     // the statement: :E is 0 and :R is 5.
                                     st.bindInteger(0, i.empresa);
                                     st.bindDate(1, i.data);
                                     st.bindInteger(2, i.chave);
                                     st.bindText(3, i.especie);
                                     st.bindText(4, i.documento);
                                     st.bindText(5, i.descricao);
                                 });
        }
        modal.whenModal([&](QWidget* w) {
            auto* janela = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
            ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
            v.empresa = janela->sEmpresaContabil;
            ui::DataGrid& grade = *janela->cxGrid1;
            for (int r = 0; r < grade.viewRowCount(); ++r) {
                // The grid groups its rows, and a group's heading takes up a row of the view
                // without being a record. For the others, dataSetRow() turns the position in the
                // view into that of the record.
                if (grade.isGroupRow(r))
                    continue;
                QStringList textos;
                for (int c = 0; c < grade.columnCount(); ++c)
                    textos << grade.model()->displayText(grade.dataSetRow(r), c);
                v.linhas << textos;
            }
            // Counted from inside the handler, before the window is closed, as the rows are
            // cleared afterwards.
            v.aberta = coluna(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")).value(0);
            testsupport::saveScreenshot(janela, postgres ? QStringLiteral("pg-inconsistencias") : QStringLiteral("sqlite-inconsistencias"));
            janela->B_Sair->click();
        });
        // The error has to escape into the application's own handling, which is what chooses and
        // opens the window; guard() takes the exception there instead of letting it end the test.
        // It returns after the handler has closed the window.
        Module::instance().application()->guard([&] {
            if (postgres)
                conexao.driver().run(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION '%', %1 USING ERRCODE = 'P0001'; END $$")
                                         .arg(QLatin1Char('\'') + server::testing::ctbOnlineMessage + QLatin1Char('\'')));
            else
                throw core::DatabaseError(QStringLiteral("ORA-20310"), server::testing::ctbOnlineMessage);
        });
        v.depois = coluna(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")).value(0);
        return v;
    };
    const Visto pg = contabiliza(true);
    fecha();
    abre(gemeo());
    const Visto sqlite = contabiliza(false);
    // Fatal, as the first row is looked at below. Equal lists alone would not show that the group
    // headings were left out and all three records read.
    ASSERT_EQ(pg.linhas.size(), 3);
    EXPECT_EQ(pg.linhas, sqlite.linhas);
    // The inconsistency queued last is displayed first, so the window has its own order and not
    // that of the insertions. The columns are company, date, key, kind and document, with the
    // description in the sixth.
    EXPECT_EQ(pg.linhas[0].mid(0, 5), (QStringList{QStringLiteral("2"), QStringLiteral("15/01/2026"), QStringLiteral("1"),
                                                   QStringLiteral("DUP"), QStringLiteral("100")}));
    EXPECT_EQ(pg.linhas[0].value(5), pendentes[2].descricao);
    EXPECT_EQ(pg.empresa, sqlite.empresa);
    EXPECT_EQ(pg.aberta, QStringLiteral("3"));
    EXPECT_EQ(pg.depois, QStringLiteral("0")) << "cleared after the window";
    EXPECT_EQ(sqlite.depois, QStringLiteral("0"));
    // The session still answers an ordinary statement after the error and the clearing.
    EXPECT_EQ(coluna(QStringLiteral("SELECT COUNT(*) FROM DUAL")), QStringList{QStringLiteral("1")});
}

TEST_F(PgModuleWindowsTest, ALostConnectionReachesTheErrorWindowAndTheNextReportLogsInAgain)
{
    const auto [inicio, fim] = periodo();
    TF_Relatorio_Nota_Entrada& d = dialog();
    d.DateEdit1->setDate(inicio);
    d.DateEdit2->setDate(fim);
    // Noted while the session is still alive. It is then ended from the administrative connection
    // escalar() opens, so the module learns nothing of it until its own next statement.
    const int pid = PQbackendPID(db::pgHandle(base().connection()));
    // Waits until the backend is gone, so the next statement surely meets it.
    ASSERT_EQ(escalar(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid)),
              QStringLiteral("1"));

    // The statement meets the lost session; the session logs in again, so the
    // server explains the error in its own words.
    Exibicao e;
    aoExibirErro(e, QStringLiteral("pg-erro-conexao"));
    // The query is the first statement to meet the dead session. The click returns after the error
    // window has been read and closed by the handler.
    d.B_Visualiza->click();
    ASSERT_TRUE(e.exibida);
    EXPECT_TRUE(e.tecnica.startsWith(QLatin1String("ORA-03113"))) << e.tecnica.toStdString();
    // The user gets this one sentence, without the server's code; the code is kept in the
    // technical message checked above.
    EXPECT_EQ(e.linhas, QStringList{QStringLiteral("A conexão com o banco de dados foi perdida.")});
    // A failed run must not leave the flag up, as the same dialog is used again below.
    EXPECT_FALSE(d.BotaoClicado);

    // The next try works without restarting anything: the report opens.
    esqueceJanelasFechadas();
    bool aberta = false;
    modal.whenModal(60000, [&aberta](QWidget* w) {
        auto* preview = qobject_cast<TF_Preview*>(w);
        ASSERT_NE(preview, nullptr) << testsupport::describe(w).toStdString();
        aberta = true;
        preview->close();
    });
    // The same dialog and module as before the loss, with no call to abre() in between, so a
    // preview opening here shows that the session logged in again by itself.
    d.B_Visualiza->click();
    EXPECT_TRUE(aberta);
}

} // namespace
