/*
 * Builds the test database and gives each test a started module beside a host connection in the
 * default session. SetUpTestSuite creates the database on first use and keeps it in s_database for
 * later suites, so rows a test changes there can be seen by the next one. SetUp starts the module,
 * registers the driver if needed, then adds the connection and wraps it in m_hostDb; TearDown
 * undoes this with the module first. The host helpers all go through hostQuery, which binds values
 * by their kind.
 */
#include "ServerModuleFixture.h"

#include "fixtures/ServerFixture.h"
#include "platform/core/Errors.h"
#include "platform/server/Server.h"

#include <QBuffer>
#include <QImage>

namespace {

std::unique_ptr<fixtures::ServerDatabase> s_database;

// The order of the branches matters: null is settled before any conversion, and whole numbers are
// taken before the general number branch, so 1 is bound as an integer and 2.5 as a float. Kinds
// not named here are bound as their text.
void bind(db::Query& q, const ServerModuleTest::Binds& binds)
{
    for (const auto& [name, value] : binds) {
        db::Param& p = q.paramByName(name);
        if (value.isNullOrEmpty())
            p.setNull(db::ParamType::Text);
        else if (value.kind() == core::Any::Kind::DateTime)
            p.setAsDate(value.toDateTime());
        else if (value.isInteger())
            p.setAsInteger(value.toInt64());
        else if (value.isNumber())
            p.setAsFloat(value.toDouble());
        else if (value.kind() == core::Any::Kind::Bytes)
            p.setAsBlob(value.toBytes());
        else
            p.setAsString(value.toText());
    }
}

// Same size and colour as bitmapBytes, so a test that treats the two differently does so because
// of the file format.
QByteArray pngBytes()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void ServerModuleTest::SetUpTestSuite()
{
    // GoogleTest calls this once for each derived suite; the check keeps the first database
    // instead of building another.
    if (s_database)
        return;
    s_database = std::make_unique<fixtures::ServerDatabase>(10);
    s_database->addCompany(1, QStringLiteral("Cooperativa Árvore de açúcar ltda"), bitmapBytes());
    s_database->addCompany(2, QStringLiteral("Empresa sem logotipo"));
    s_database->addCompany(3, QStringLiteral("Empresa com figura PNG"), pngBytes());
    s_database->addCompany(4, QStringLiteral("Empresa com bytes quaisquer"), QByteArray("not a picture at all"));
    // Companies 1 and 3 get SP, 2 and 4 get MG, so a filter on UF = 'SP' finds company 3 and
    // leaves out company 2.
    s_database->admin().exec(QStringLiteral("UPDATE KORVA_FIS.EMPRESA SET UF = CASE WHEN CODIGO_EMPRESA IN (1, 3) "
                                            "THEN 'SP' ELSE 'MG' END"));
}

QString ServerModuleTest::folder()
{
    return s_database ? s_database->dir() : QString();
}

const core::DeploymentSettings& ServerModuleTest::settings()
{
    static const core::DeploymentSettings none;
    return s_database ? s_database->settings() : none;
}

QByteArray ServerModuleTest::bitmapBytes()
{
    return fixtures::ServerDatabase::bitmap(6, 4, QColor(10, 20, 200));
}

void ServerModuleTest::SetUp()
{
    ModuleTest::SetUp();
    ASSERT_TRUE(s_database) << "the test database was not created";
    db::Session& session = db::Session::defaultSession();
    // The default session outlives a single test, so the driver may already be there from an
    // earlier one.
    if (!session.hasDriver(QStringLiteral("ORACLE")))
        server::registerDriver(session);
    // The host's connection: role, national settings and company 1, in the default session.
    m_handle = session.addConnection(s_database->connect(1));
    m_hostDb = std::make_unique<db::Database>(session);
    m_hostDb->setDatabaseName(QStringLiteral("TEST_HOST"));
    m_hostDb->adopt(m_handle);
}

void ServerModuleTest::TearDown()
{
    // The replaced clocks are process-wide and would otherwise carry over into the next test. The
    // module and then m_hostDb are released before the connection is closed, because both may
    // still refer to it.
    server::resetClock();
    core::DateTime::resetClock();
    ModuleTest::TearDown();
    m_hostDb.reset();
    db::Session::defaultSession().closeConnection(m_handle);
}

db::Connection& ServerModuleTest::hostConnection() const
{
    return m_hostDb->connection();
}

// Returns the query bound but not run: the caller opens it for rows or calls execSQL. It refers to
// m_hostDb, so it must be gone before TearDown.
std::unique_ptr<db::Query> ServerModuleTest::hostQuery(const QString& sql, const Binds& binds)
{
    auto q = std::make_unique<db::Query>();
    q->setName(QStringLiteral("Host"));
    q->setDatabase(m_hostDb.get());
    q->setSqlText(sql);
    bind(*q, binds);
    return q;
}

void ServerModuleTest::hostExec(const QString& sql, const Binds& binds)
{
    hostQuery(sql, binds)->execSQL();
}

QString ServerModuleTest::hostScalar(const QString& sql, const Binds& binds)
{
    auto q = hostQuery(sql, binds);
    q->open();
    // A statement with no rows gives a null QString, not an error.
    return q->eof() ? QString() : q->field(0).asString();
}

void ServerModuleTest::setCompany(int company)
{
    hostExec(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("empresa"), company}});
}

void ServerModuleTest::addSessionRow(const QString& name, const core::Any& value, int n)
{
    hostExec(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values (:name, :value, :n)"),
             {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}, {QStringLiteral("n"), n}});
}
