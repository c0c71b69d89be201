/*
 * Fills the fixture's server schema with rows for a test, then gives the module a connection to
 * read them through. The row methods call escrita() first, which opens an admin transaction if
 * none is open, and then pass their values to m_server. database() ends the writing phase: it
 * commits that transaction and, on its first call, connects and builds the database object. Rows
 * can still be added afterwards, but they stay uncommitted until database() is called again.
 */
#include "LayoutsDb.h"

#include "platform/db/Query.h"
#include "platform/server/Server.h"

LayoutsDb::LayoutsDb() = default;

LayoutsDb::~LayoutsDb()
{
    if (m_database)
        m_database->close();
    // The database object goes before the connection it adopted is closed, so it never outlives
    // the handle it was given.
    m_database.reset();
    // The handle stays 0 until database() first connects, so a fixture that only added rows has
    // nothing to close.
    if (m_handle)
        db::Session::defaultSession().closeConnection(m_handle);
    // Rows added since the last database() call were never committed; they are dropped here.
    if (m_emTransacao)
        m_server.admin().rollback();
}

void LayoutsDb::escrita()
{
    // One transaction for all the rows of a case keeps the fixture fast.
    if (!m_emTransacao) {
        m_server.admin().begin();
        // Set after begin(), so a begin() that throws leaves no transaction marked as open for the
        // destructor to roll back.
        m_emTransacao = true;
    }
}

void LayoutsDb::empresa(qint64 codigo, const QString& razaoSocial, const QByteArray& logo)
{
    escrita();
    m_server.addCompany(codigo, razaoSocial, logo);
}

void LayoutsDb::fornecedor(qint64 codigo, const QString& razaoSocial, const QString& cgc)
{
    escrita();
    m_server.addSupplier(codigo, razaoSocial, cgc);
}

void LayoutsDb::categoria(qint64 sequencial, const QString& descricao)
{
    escrita();
    m_server.addCategory(sequencial, descricao);
}

void LayoutsDb::tipoImposto(qint64 codigo, const QString& descricao)
{
    escrita();
    m_server.addTaxType(codigo, descricao);
}

void LayoutsDb::propriedade(qint64 id, const QString& descricao)
{
    escrita();
    m_server.addRuralProperty(id, descricao);
}

void LayoutsDb::material(qint64 codigo, const QString& nome, const QString& unidade)
{
    escrita();
    m_server.addMaterial(codigo, nome, unidade);
}

void LayoutsDb::natureza(qint64 codigo)
{
    escrita();
    // The description is derived from the code: 1102 gives "Natureza 1102".
    m_server.addNature(codigo, QStringLiteral("Natureza %1").arg(codigo));
}

qint64 LayoutsDb::nota(const testsupport::InvoiceRow& d)
{
    escrita();
    return m_server.addInvoice(d);
}

void LayoutsDb::tributo(const TributoL& d)
{
    escrita();
    fixtures::TaxLine t;
    t.nota = d.nota;
    t.natureza = d.natureza;
    t.tipoImposto = d.tipoImposto;
    t.tipoTributacao = d.tipoTributacao;
    t.aliquota = d.aliquota;
    t.base = d.base;
    t.creditado = d.creditado;
    m_server.addTaxLine(t);
}

qint64 LayoutsDb::item(const ItemL& d)
{
    escrita();
    fixtures::Item i;
    i.nota = d.nota;
    i.numero = d.numero;
    i.material = d.material;
    i.almoxarifado = d.almoxarifado;
    i.quantidade = d.quantidade;
    i.quantidadeCaixa = d.quantidadeCaixa;
    i.valorUnitario = d.valorUnitario;
    i.mercadoria = d.mercadoria;
    return m_server.addItem(i);
}

void LayoutsDb::bem(qint64 codigo, const QString& descricao, qint64 sequencialItem)
{
    escrita();
    m_server.addAsset(codigo, descricao, sequencialItem);
}

qint64 LayoutsDb::titulo(qint64 sequencialNota, double valor, const QDate& vencimento)
{
    escrita();
    fixtures::Title t;
    t.nota = sequencialNota;
    t.valor = valor;
    t.vencimento = vencimento;
    return m_server.addTitle(t);
}

void LayoutsDb::basico(const QByteArray& logo)
{
    empresa(1, QStringLiteral("Agro Sul Ltda"), logo);
    fornecedor(1, QStringLiteral("Fornecedor Um"), QStringLiteral("11.111.111/0001-11"));
    categoria(1, QStringLiteral("Compras"));
    tipoImposto(1, QStringLiteral("ICMS"));
    tipoImposto(2, QStringLiteral("IPI"));
}

db::Database& LayoutsDb::database()
{
    // Checked on every call, not just the first, so a test can add rows between two reads.
    if (m_emTransacao) {
        m_server.admin().commit();
        m_emTransacao = false;
    }
    if (!m_database) {
        db::Session& session = db::Session::defaultSession();
        m_handle = session.addConnection(m_server.connect(1));
        m_database = std::make_unique<db::Database>(session);
        m_database->setDatabaseName(QStringLiteral("Data_Base"));
        m_database->adopt(m_handle);
    }
    return *m_database;
}

double LayoutsDb::custoNota(qint64 sequencialNota)
{
    db::Query q;
    // Going through database() commits pending rows first, so items added just before the call
    // count in the cost.
    q.setDatabase(&database());
    q.setSqlText(QStringLiteral("SELECT KORVA_MAT.CUSTO_TOTAL_NOTA(:SEQ) CUSTO FROM DUAL"));
    q.paramByName(QStringLiteral("SEQ")).setAsInteger(sequencialNota);
    q.open();
    return q.fieldByName(QStringLiteral("CUSTO")).asFloat();
}
