/*
 * Prepares the module, a database and a visible report dialog for tests that act like a user. The
 * database is built once per suite, while the connection, the module's start and the dialog are
 * made anew for each test and taken down in reverse. Helpers give fields the focus, read stored
 * IN-list keys and replace printing by a recorder. The recorder reads the dialog's open query at
 * the moment of the call, so it reports what would be printed.
 */
#include "DialogFixture.h"

#include "fixtures/ServerFixture.h"
#include "module/invoices/NotasQueries.h"
#include "module/library/Module.h"
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/server/Server.h"
#include "platform/ui/Application.h"
#include "support/QtApp.h"

#include <QApplication>
#include <QtTest/QTest>

namespace {

// Shared by the tests of a suite. The fixture fills it once and does not refill it between tests.
std::unique_ptr<fixtures::ServerDatabase> s_db;

// Company 1 with two suppliers; invoice 123 twice (1995 and 2026), 124 and
// 300 in May 2026, each with one item.
void preenche(fixtures::ServerDatabase& db)
{
    db.addCompany(1, QStringLiteral("Cooperativa Um"));
    db.addSupplier(10, QStringLiteral("FORNECEDOR DEZ"), QStringLiteral("11.111.111/0001-11"));
    db.addSupplier(20, QStringLiteral("FORNECEDOR VINTE"), QStringLiteral("22.222.222/0001-22"));
    db.addCategory(1, QStringLiteral("Compra"));
    db.addCategory(4, QStringLiteral("Serviço"));
    db.addUnit(QStringLiteral("UN"));
    db.addMaterial(500, QStringLiteral("PARAFUSO"));
    struct N {
        qint64 numero, fornecedor;
        QDate entrada;
        double valor;
    };
    // Number 123 appears under two suppliers and two dates, so a number alone does not identify an
    // invoice here.
    const N notas[] = {{123, 10, QDate(2026, 3, 10), 100.0},
                       {123, 20, QDate(1995, 1, 2), 50.0},
                       {124, 10, QDate(2026, 5, 10), 70.0},
                       {300, 20, QDate(2026, 5, 11), 30.0}};
    for (const N& n : notas) {
        testsupport::InvoiceRow invoice;
        invoice.numero = n.numero;
        invoice.fornecedor = n.fornecedor;
        invoice.emissao = n.entrada;
        invoice.entrada = n.entrada;
        invoice.valorTotal = n.valor;
        // The key returned here, not the invoice number, links the item to its invoice.
        const qint64 seq = db.addInvoice(invoice);
        fixtures::Item item;
        item.nota = seq;
        item.material = 500;
        item.quantidade = 2;
        // Two units at half the value make the item add up to the invoice total, as in 2 * 50 =
        // 100 for the first one.
        item.valorUnitario = n.valor / 2;
        item.mercadoria = n.valor;
        db.addItem(item);
    }
}

} // namespace

void DialogTest::SetUpTestSuite()
{
    // Comes first because Qt widgets need an application object before they are created.
    testsupport::app();
    if (!s_db) {
        s_db = std::make_unique<fixtures::ServerDatabase>(10);
        preenche(*s_db);
    }
}

void DialogTest::TearDownTestSuite()
{
    s_db.reset();
}

void DialogTest::SetUp()
{
    ASSERT_TRUE(s_db);
    Module::instance().startUp();
    db::Session& session = db::Session::defaultSession();
    // The default session is shared between tests, so the driver may already be registered by an
    // earlier one.
    if (!session.hasDriver(QStringLiteral("ORACLE")))
        server::registerDriver(session);
    m_handle = session.addConnection(s_db->connect(1));
    Module::instance().DBSync(m_handle);
    // The handler captures this fixture object, and each test has its own, so it must be set again
    // every time.
    Module::instance().application()->setErrorHandler(
        [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); });

    // Made after the module has its connection and error handler, both of which are in place while
    // the dialog is built and shown.
    m_dialog = std::make_unique<TF_Relatorio_Nota_Entrada>();
    m_dialog->show();
    QApplication::setActiveWindow(m_dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
}

void DialogTest::TearDown()
{
    // The dialog goes first, while the module and its connection still exist. The connection is
    // closed last, after the module has been unloaded.
    m_dialog.reset();
    // Undoes any clock a test has set, so the next one does not inherit its date.
    core::DateTime::resetClock();
    Module::instance().unload();
    db::Session::defaultSession().closeConnection(m_handle);
}

void DialogTest::focus(QWidget* field)
{
    // A click into the window makes it active again after a message box (the
    // offscreen platform gives the activation to no window when one closes).
    if (QApplication::activeWindow() != field->window()) {
        QApplication::setActiveWindow(field->window());
        QApplication::processEvents();
    }
    field->setFocus(Qt::MouseFocusReason);
    // Delivers pending events before returning, so handlers for leaving the old field and entering
    // the new one have had their turn.
    QApplication::processEvents();
}

QList<qint64> DialogTest::chave(int key)
{
    db::Query q;
    q.setName(QStringLiteral("Teste"));
    q.setSql({QStringLiteral("SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = :CHAVE ORDER BY NUMERO")});
    q.paramByName(QStringLiteral("CHAVE")).setAsInteger(key);
    q.open();
    // A key with no stored rows gives an empty list.
    QList<qint64> numeros;
    for (; !q.eof(); q.next())
        numeros << q.field(0).asInteger();
    return numeros;
}

QList<DialogTest::Impressao>& DialogTest::gravaImpressoes()
{
    m_dialog->DestinoImpressao = [this](report::Report& layout) {
        Impressao i;
        i.layout = &layout;
        // Looks through the four layout queries for an open one. Should several be open, the last
        // in the list is taken.
        db::Query* query = nullptr;
        for (const QString& nome : {QStringLiteral("Q_NotasData"), QStringLiteral("Q_NotasFornecedor"),
                                    QStringLiteral("Q_NotasNota"), QStringLiteral("Q_NotasItens")})
            if (m_dialog->consultas().consulta(nome).active())
                query = &m_dialog->consultas().consulta(nome);
        EXPECT_TRUE(query) << "Print arrives with the layout's query open";
        // The expectation above does not stop the function, so without this return the lines below
        // would use a null pointer. Nothing is recorded in that case.
        if (!query)
            return;
        // The period is read from the parameters the query was run with, not from the dialog's
        // fields, and only the date part is kept.
        i.inicial = query->paramByName(QStringLiteral("INICIAL")).value().toDateTime().date().toString(Qt::ISODate);
        i.final_ = query->paramByName(QStringLiteral("FINAL")).value().toDateTime().date().toString(Qt::ISODate);
        for (query->first(); !query->eof(); query->next()) {
            const QString nota =
                QStringLiteral("%1 %2").arg(query->fieldByName(QStringLiteral("NOTA_ENTRADA")).asInteger())
                    .arg(query->fieldByName(QStringLiteral("DATA_ENTRADA")).asDateTime().date().toString(Qt::ISODate));
            // Rows of one invoice that follow each other are listed once. The date is part of the
            // comparison, so "123 2026-03-10" and "123 1995-01-02" stay separate.
            if (i.notas.isEmpty() || i.notas.last() != nota)
                i.notas << nota;
        }
        m_impressoes << i;
    };
    // Returned by reference: the caller can take the list before printing and see it grow with
    // each call.
    return m_impressoes;
}
