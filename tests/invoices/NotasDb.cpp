/*
 * Builds a small invoice database row by row and reads the report statements back through a
 * separate session. The row methods write inside one shared transaction, which escrita() begins on
 * the administrative connection. database() first commits that transaction through publica(), so
 * the statement methods, which all obtain their connection there, see the rows added before them.
 * Results are copied into Linha values, keyed by upper-case column name, which no longer depend on
 * the data set.
 */
#include "NotasDb.h"

#include "platform/core/Errors.h"
#include "platform/db/Query.h"

// ---- Linha ----------------------------------------------------------------

const core::Any& Linha::valor(const QString& coluna) const
{
    // leTudo() stores the keys in upper case, so the lookup folds the name too: "codigo_bem" finds
    // CODIGO_BEM. A missing column throws instead of reading as null, so a misspelt name cannot
    // pass for an empty value.
    auto it = valores.constFind(coluna.toUpper());
    if (it == valores.constEnd())
        throw core::Error(QStringLiteral("coluna ausente no resultado: %1").arg(coluna));
    return it.value();
}

bool Linha::nulo(const QString& coluna) const
{
    // Empty text counts as null here, while an absent column still throws in valor().
    return valor(coluna).isNullOrEmpty();
}

QString Linha::texto(const QString& coluna) const
{
    const core::Any& v = valor(coluna);
    // Fifteen significant digits without trailing zeros: 100.0 gives "100" and 0.1 gives "0.1".
    if (v.isNumber())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toText();
}

double Linha::numero(const QString& coluna) const
{
    return valor(coluna).toDouble();
}

// Leaves the data set at its end, so a second call gives no rows until the caller rewinds or
// reopens it. Column names that differ only in case share one key, and the last one wins.
std::vector<Linha> leTudo(db::DataSet& dataSet)
{
    std::vector<Linha> linhas;
    const QStringList nomes = dataSet.fieldNames();
    while (!dataSet.eof() && !dataSet.isEmpty()) {
        Linha l;
        for (int i = 0; i < nomes.size(); ++i)
            l.valores.insert(nomes.at(i).toUpper(), dataSet.field(i).value());
        linhas.push_back(std::move(l));
        dataSet.next();
    }
    return linhas;
}

// ---- NotasDb --------------------------------------------------------------

NotasDb::NotasDb() = default;

// The module's database is closed before the rollback, while m_session and m_server still exist.
// The rollback drops only rows written since the last publica(); committed rows stay.
NotasDb::~NotasDb()
{
    if (m_database)
        m_database->close();
    m_database.reset();
    if (m_emTransacao)
        m_server.admin().rollback();
}

void NotasDb::escrita()
{
    // One transaction for all the rows of a case keeps the fixture fast.
    if (!m_emTransacao) {
        m_server.admin().begin();
        // Set only after begin() succeeds, so the destructor does not roll back a transaction that
        // never started.
        m_emTransacao = true;
    }
}

void NotasDb::publica()
{
    if (m_emTransacao) {
        m_server.admin().commit();
        // Cleared only after the commit; if commit() throws, the destructor still rolls back.
        m_emTransacao = false;
    }
}

void NotasDb::empresa(qint64 codigo, const QString& razaoSocial, bool permitida)
{
    escrita();
    m_server.addCompany(codigo, razaoSocial, QByteArray(), permitida);
}

void NotasDb::fornecedor(qint64 codigo, const QString& razaoSocial, const QString& cgc)
{
    escrita();
    m_server.addSupplier(codigo, razaoSocial, cgc);
}

void NotasDb::categoria(qint64 sequencial, const QString& descricao, int devolucao)
{
    escrita();
    // Any nonzero value marks a return category, so 1 and -1 store the same.
    m_server.addCategory(sequencial, descricao, devolucao != 0);
}

void NotasDb::tipoImposto(qint64 codigo, const QString& descricao)
{
    escrita();
    m_server.addTaxType(codigo, descricao);
}

void NotasDb::propriedade(qint64 id, const QString& descricao)
{
    escrita();
    m_server.addRuralProperty(id, descricao);
}

void NotasDb::material(qint64 codigo, const QString& nome, const QString& unidade)
{
    escrita();
    m_server.addMaterial(codigo, nome, unidade);
}

void NotasDb::natureza(qint64 codigo)
{
    escrita();
    m_server.addNature(codigo, QStringLiteral("Natureza %1").arg(codigo));
}

qint64 NotasDb::nota(const testsupport::InvoiceRow& d)
{
    escrita();
    return m_server.addInvoice(d);
}

void NotasDb::tributo(qint64 sequencialNota, const TributoDados& d)
{
    escrita();
    fixtures::TaxLine t;
    t.nota = sequencialNota;
    t.natureza = d.natureza;
    t.tipoImposto = d.tipoImposto;
    t.tipoTributacao = d.tipoTributacao;
    t.aliquota = d.aliquota;
    t.base = d.base;
    t.creditado = d.imposto;
    m_server.addTaxLine(t);
}

qint64 NotasDb::item(qint64 sequencialNota, const ItemDados& d)
{
    escrita();
    fixtures::Item i;
    i.nota = sequencialNota;
    i.material = d.material;
    i.almoxarifado = d.almoxarifado;
    i.quantidade = d.quantidade;
    i.quantidadeCaixa = d.quantidadeCaixa;
    i.quantidadeConferida = d.quantidadeConferida;
    i.valorUnitario = d.valorUnitario;
    // Taken as given, not computed from quantity and unit value: an item with only valorUnitario
    // set to 5000.0 keeps mercadoria at 10.0.
    i.mercadoria = d.mercadoria;
    i.acrescimo = d.acrescimo;
    i.ipi = d.ipi;
    i.desconto = d.desconto;
    return m_server.addItem(i);
}

void NotasDb::bem(qint64 codigo, const QString& descricao, qint64 sequencialItem)
{
    escrita();
    m_server.addAsset(codigo, descricao, sequencialItem);
}

// Without an invoice key the title belongs to no invoice, and vencimentoNota() can then link it to
// one or several.
qint64 NotasDb::titulo(std::optional<qint64> sequencialNota, double valor, const QDate& vencimento)
{
    escrita();
    fixtures::Title t;
    t.nota = sequencialNota;
    t.valor = valor;
    t.vencimento = vencimento;
    return m_server.addTitle(t);
}

void NotasDb::vencimentoNota(qint64 sequencialNota, qint64 sequencialTitulo, double valorPago)
{
    escrita();
    m_server.addInstalmentLink(sequencialNota, sequencialTitulo, valorPago);
}

void NotasDb::custoTitulo(qint64 sequencialTitulo, qint64 empenho)
{
    escrita();
    m_server.addTitleCost(sequencialTitulo, empenho);
}

void NotasDb::objetoCustoItem(qint64 sequencialNota, qint64 empenho)
{
    escrita();
    m_server.addItemCostObject(sequencialNota, std::nullopt, empenho);
}

void NotasDb::devolucaoCliente(qint64 sequencialNota)
{
    escrita();
    m_server.addCustomerReturn(sequencialNota);
}

void NotasDb::basico()
{
    empresa(1, QStringLiteral("Agro Sul Ltda"));
    fornecedor(1, QStringLiteral("Fornecedor Um"), QStringLiteral("11.111.111/0001-11"));
    categoria(1, QStringLiteral("Compras"));
    tipoImposto(1, QStringLiteral("ICMS"));
    tipoImposto(2, QStringLiteral("IPI"));
}

db::Database& NotasDb::database()
{
    // Runs on every call, not just the first. Rows added after a holder was opened stay
    // uncommitted until something calls database() again.
    publica();
    if (!m_database) {
        // The host's way: its own open connection, adopted by the module's database.
        const db::Session::Handle handle = m_session.addConnection(m_server.connect(1));
        m_database = std::make_unique<db::Database>(m_session);
        m_database->setDatabaseName(QStringLiteral("Data_Base"));
        m_database->adopt(handle);
    }
    return *m_database;
}

QString NotasDb::usuario() const
{
    return m_server.settings().user;
}

// Clears the key before inserting, so an empty list just leaves it without rows. For key 1 and {4,
// 7} the table ends with (1, 4) and (1, 7); other keys are untouched.
void NotasDb::clausulaIn(int chave, const QList<qint64>& numeros)
{
    db::Query q;
    q.setDatabase(&database());
    q.setSqlText(QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :CHAVE"));
    q.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    q.execSQL();
    q.setSqlText(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:CHAVE, :NUMERO)"));
    for (qint64 n : numeros) {
        q.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
        q.paramByName(QStringLiteral("NUMERO")).setAsInteger(n);
        q.execSQL();
    }
}

double NotasDb::custoNota(qint64 sequencialNota)
{
    db::Query q;
    q.setDatabase(&database());
    q.setSqlText(QStringLiteral("SELECT KORVA_MAT.CUSTO_TOTAL_NOTA(:SEQ) CUSTO FROM DUAL"));
    q.paramByName(QStringLiteral("SEQ")).setAsInteger(sequencialNota);
    q.open();
    return q.fieldByName(QStringLiteral("CUSTO")).asFloat();
}

std::unique_ptr<NotasQueries> NotasDb::consultas()
{
    return std::make_unique<NotasQueries>(database());
}

std::vector<Linha> NotasDb::executa(const QString& nome, const FiltroNotas& filtro)
{
    // The holder stays in a local until leTudo() has copied the rows, since q refers to a
    // statement obtained from it.
    auto holder = consultas();
    db::Query& q = holder->consulta(nome);
    NotasQueries::vinculaFiltros(q, filtro);
    q.open();
    return leTudo(q);
}

FiltroNotas NotasDb::anoTodo()
{
    // Sets only the dates; a test narrows the result by setting further fields on its copy.
    FiltroNotas f;
    f.inicial = core::DateTime::fromParts(2026, 1, 1);
    f.dataFinal = core::DateTime::fromParts(2026, 12, 31);
    return f;
}
