/*
 * Builds one database with fixed rows that the lookup tests share, and opens it through the
 * module's own database classes. The first call of instance() fills the server's tables, commits,
 * and then hands a connection to a Database object for the tests to query. A global test
 * environment owns the object and destroys it after the last test. Since the rows are shared, a
 * test that changed them would affect those that run after it.
 */
#include "LookupDb.h"

#include "platform/db/Query.h"
#include "platform/db/Session.h"

#include <gtest/gtest.h>

namespace lookuptest {

namespace {

class Ambiente : public ::testing::Environment {
public:
    void TearDown() override { banco.reset(); }
    // Empty until instance() is first called. Resetting it in TearDown ends the connection at a
    // defined point instead of during static destruction.
    static inline std::unique_ptr<LookupDb> banco;
};

// Registered while statics are initialised, since GoogleTest wants environments added before
// RUN_ALL_TESTS. GoogleTest owns the object and deletes it, so it must not be deleted here.
Ambiente* const ambiente = static_cast<Ambiente*>(::testing::AddGlobalTestEnvironment(new Ambiente));

} // namespace

QString nomeInjecao()
{
    // Has a quote that would end a literal, a second statement, comment marks, a wildcard and
    // something shaped like a bind name. A lookup must carry all of it as plain data.
    return QStringLiteral("O'BRIEN'); DELETE FROM KORVA_MAT.FORNECEDOR; -- /* 100% :P");
}

LookupDb& LookupDb::instance()
{
    if (!Ambiente::banco)
        Ambiente::banco = std::make_unique<LookupDb>();
    return *Ambiente::banco;
}

LookupDb::LookupDb()
{
    server::AdminSession& admin = m_server.admin();
    admin.begin();
    // An empty trade name is stored as NULL. The code fills both places of the CGC: 10 gives
    // 10.111.111/0001-10.
    const auto fornecedor = [&admin](qint64 codigo, const QString& razao, const QString& fantasia) {
        admin.insert(QStringLiteral("KORVA_MAT.FORNECEDOR"),
                     {{QStringLiteral("CODIGO_FORNECEDOR"), codigo},
                      {QStringLiteral("RAZAO_SOCIAL"), razao},
                      {QStringLiteral("NOME_FANTASIA"), fantasia.isEmpty() ? QVariant() : QVariant(fantasia)},
                      {QStringLiteral("CGC"), QStringLiteral("%1.111.111/0001-%1").arg(codigo)}});
    };
    // The names are chosen to tell the operators apart: ALFA begins 10 and 50 but ends 60, while
    // 30, 40 and 50 hold a quote, a percent sign and an underscore. Supplier 70 is in mixed case
    // for the case-sensitive searches.
    fornecedor(10, QStringLiteral("ALFA MATERIAIS LTDA"), QStringLiteral("ALFA"));
    fornecedor(20, QStringLiteral("BETA COMERCIO LTDA"), QString());
    fornecedor(30, QStringLiteral("GAMA D'OESTE LTDA"), QStringLiteral("GAMA"));
    fornecedor(40, QStringLiteral("DELTA 100% SERVICOS"), QStringLiteral("DELTA"));
    fornecedor(50, QStringLiteral("ALFA_BETA IND"), QString());
    fornecedor(60, QStringLiteral("OMEGA ALFA"), QStringLiteral("OMEGA"));
    fornecedor(70, QStringLiteral("Epsilon Minusculo"), QStringLiteral("epsilon"));
    fornecedor(90, nomeInjecao(), QString());

    m_server.addCompany(1, QStringLiteral("EMPRESA UM LTDA"));
    m_server.addCompany(2, QStringLiteral("Empresa Dois"));
    m_server.addCompany(3, QStringLiteral("EMPRESA D'AVILA"));
    m_server.addCompany(4, QStringLiteral("EMPRESA NEGADA"), QByteArray(), false);

    m_server.addCategory(1, QStringLiteral("COMPRA"));
    m_server.addCategory(2, QStringLiteral("DEVOLUCAO"), true);
    m_server.addCategory(3, QStringLiteral("SERVICO"));
    // With 12 and 15 beside 1 and 2, ordering by number and ordering by text give different
    // results: as text, 12 comes before 2.
    m_server.addCategory(12, QStringLiteral("BONIFICACAO"));
    m_server.addCategory(15, QStringLiteral("CONSIGNACAO"));

    m_server.addCommitment(100, QStringLiteral("EMPENHO CEM"));
    m_server.addCommitment(200, QStringLiteral("EMPENHO DUZENTOS"));
    m_server.addCommitment(305, QStringLiteral("EMPENHO TREZENTOS E CINCO"));
    // Committed before the module's connection is opened below, as another session does not see
    // uncommitted rows.
    admin.commit();

    // The host's way: its own open connection, adopted by the module's database.
    db::Session& session = db::Session::defaultSession();
    // The handle is kept because the destructor needs it to close this connection in the session.
    m_handle = session.addConnection(m_server.connect(1));
    m_database = std::make_unique<db::Database>(session);
    m_database->setDatabaseName(QStringLiteral("Data_Base"));
    m_database->adopt(m_handle);
}

LookupDb::~LookupDb()
{
    // The database lets go of the adopted connection before the session closes it; the reverse
    // order would leave the database holding a closed connection.
    m_database->close();
    m_database.reset();
    db::Session::defaultSession().closeConnection(m_handle);
}

QStringList LookupDb::coluna(const QString& sql, int column)
{
    db::Query q;
    q.setDatabase(m_database.get());
    q.setSqlText(sql);
    q.open();
    QStringList textos;
    // Collects the values in the order the statement returns them, so a test that compares lists
    // needs an ORDER BY. No rows give an empty list.
    for (; !q.eof(); q.next())
        textos << q.field(column).asString();
    return textos;
}

QList<qint64> codigos(db::DataSet& dataSet, int column)
{
    QList<qint64> result;
    // A closed data set gives an empty list, just as an open one without rows does, so callers
    // that care must check active() themselves.
    if (!dataSet.active())
        return result;
    const int rows = dataSet.recordCount();
    for (int r = 0; r < rows; ++r)
        result << dataSet.valueAt(r, column).toInt64();
    return result;
}

} // namespace lookuptest
