// The demo database: deterministic for a seed, with the variety the reports
// need, and its deployment settings kept safe.

#include "Runner.h"
#include "fixtures/ServerFixture.h"
#include "platform/server/Admin.h"
#include "platform/server/Server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

using servertest::Runner;

namespace {

// A digest of every row of every demo table (the password tables excepted:
// their salts are random by design).
QByteArray contentDigest(const QString& dir)
{
    // One admin connection reaches every schema: each is queried by its quoted name, as an
    // attached SQLite database.
    server::AdminSession admin(dir);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& schema : server::schemaNames()) {
        sqlite3_stmt* tables = nullptr;
        // The digest depends on the order of what is fed to it, so tables come by name. SQLite's
        // internal tables (sqlite_...) are left out.
        const QByteArray list = QStringLiteral("SELECT name FROM \"%1\".sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name").arg(schema).toUtf8();
        sqlite3_prepare_v2(admin.handle(), list.constData(), -1, &tables, nullptr);
        while (sqlite3_step(tables) == SQLITE_ROW) {
            const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
            if (table == QLatin1String("USUARIO") || table == QLatin1String("PAPEL"))
                continue;
            sqlite3_stmt* rows = nullptr;
            const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\".\"%2\" ORDER BY 1, 2").arg(schema, table).toUtf8();
            sqlite3_prepare_v2(admin.handle(), sql.constData(), -1, &rows, nullptr);
            // The statement names schema and table, so an empty table still counts and the same
            // rows under another table give another digest.
            hash.addData(sql);
            while (sqlite3_step(rows) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(rows); ++i) {
                    // Ask for the blob before its length: the first call may convert the value (a
                    // number becomes its text), and the second then measures that form. A NULL
                    // gives no bytes, so it hashes like an empty text.
                    const void* data = sqlite3_column_blob(rows, i);
                    hash.addData(QByteArrayView(static_cast<const char*>(data), sqlite3_column_bytes(rows, i)));
                    // Marks where a value ends: without it "ab", "c" and "a", "bc" would feed the
                    // same bytes.
                    hash.addData("|");
                }
            }
            // Finalized for each table, as sqlite3_close refuses a connection that still has open
            // statements.
            sqlite3_finalize(rows);
        }
        sqlite3_finalize(tables);
    }
    return hash.result();
}

// One database of 500 invoices from seed 11, built once and shared by the suite. Tests must leave
// its rows alone, since the digest and the counts depend on them.
class DemoDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_demo = new fixtures::DemoDatabase(500, 11); }
    static void TearDownTestSuite()
    {
        delete s_demo;
        // Cleared so that a repeated run of the suite in the same process never sees the deleted
        // object.
        s_demo = nullptr;
    }
    // Static because GoogleTest makes a new fixture object for each test, while the database must
    // outlive them all.
    static fixtures::DemoDatabase* s_demo;
};

fixtures::DemoDatabase* DemoDataTest::s_demo = nullptr;

TEST_F(DemoDataTest, SameSeedSameRowsOtherSeedOtherRows)
{
    // Built anew in its own folder. The digest covers rows and table names, not the path, so the
    // two can be equal.
    fixtures::DemoDatabase again(500, 11);
    fixtures::DemoDatabase other(500, 12);
    const QByteArray digest = contentDigest(s_demo->dir());
    EXPECT_EQ(digest, contentDigest(again.dir()));
    EXPECT_NE(digest, contentDigest(other.dir()));
}

TEST_F(DemoDataTest, HoldsTheVarietyTheReportsNeed)
{
    Runner r(s_demo->connect());
    // For queries of one cell: the rendered text "500" becomes 500. Text that is no whole number
    // becomes 0, which fails the "at least one" checks.
    auto count = [&](const char* sql) { return r.rows(QString::fromUtf8(sql)).toLongLong(); };
    // The count asked for in SetUpTestSuite; the two change together.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA"), 500);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_FIS.EMPRESA"), 4);
    // Four companies less this one leave the three logos LogosAreBitmaps expects.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_FIS.EMPRESA WHERE LOGOTIPO IS NULL"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_MAT.FORNECEDOR"), 100);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_MAT.FORNECEDOR WHERE CGC IS NULL"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_PEC.PROPRIEDADE_RURAL"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA WHERE ID_PROPRIEDADE_RURAL IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_MAT.CATEGORIA_NOTA_ENTRADA WHERE DEVOLUCAO = 1"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_GER.EMPENHO"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA WHERE NUMERO_COMPLEMENTO IS NOT NULL"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA WHERE SITUACAO = 'C'"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA WHERE SITUACAO = 'R'"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM korva_ven.devolucao_cliente"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_FIS.BEM"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_MAT.VENCIMENTOS_NOTA"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA IS NOT NULL"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_FIN.CUSTO_TITULO_PAGAR"), 1);
    EXPECT_GE(count("SELECT COUNT(*) FROM KORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA"), 1);
    // ICMS, IPI, PIS and Cofins lines, and one tax type without a description row.
    EXPECT_EQ(r.rows(QStringLiteral("SELECT DISTINCT T.CODIGO_TIPO_IMPOSTO FROM KORVA_MAT.TRIBUTACAO_ENTRADA T "
                                    "WHERE T.CODIGO_TIPO_IMPOSTO <= 4 ORDER BY 1")).toStdString(),
              "1;2;3;4");
    // Type 4 occurs in the tax lines above but has no row here, so an inner join to this table
    // would drop those lines.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_FIS.TIPO_IMPOSTO WHERE CODIGO_TIPO_IMPOSTO = 4"), 0);
    // Invoices with one to several items, and dates across the year.
    EXPECT_EQ(r.rows(QStringLiteral("SELECT MIN(N), MAX(N) FROM (SELECT COUNT(*) N FROM KORVA_MAT.ITEM_ENTRADA GROUP BY SEQUENCIAL_NOTA_ENTRADA)")).left(2).toStdString(), "1|");
    EXPECT_GE(count("SELECT MAX(N) FROM (SELECT COUNT(*) N FROM KORVA_MAT.ITEM_ENTRADA GROUP BY SEQUENCIAL_NOTA_ENTRADA)"), 4);
    // Compares months only: the earliest entry falls in a January, the latest in a December.
    EXPECT_EQ(r.rows(QStringLiteral("SELECT TO_CHAR(MIN(DATA_ENTRADA), 'MM'), TO_CHAR(MAX(DATA_ENTRADA), 'MM') FROM KORVA_MAT.NOTA_ENTRADA")).toStdString(), "01|12");
    // Every material has a unit.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_MAT.MATERIAL WHERE CODIGO_UNIDADE_MEDIDA IS NULL"), 0);
}

TEST_F(DemoDataTest, LogosAreBitmaps)
{
    // Reads through the raw SQLite handle, as the image bytes are needed and Runner gives rendered
    // text.
    server::AdminSession admin(s_demo->dir());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(admin.handle(), "SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA WHERE LOGOTIPO IS NOT NULL", -1, &st, nullptr);
    int logos = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // A copy: SQLite's pointer is valid only until the next step or finalize.
        const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        EXPECT_TRUE(bytes.startsWith("BM"));
        const QImage image = QImage::fromData(bytes, "BMP");
        // Data that cannot be decoded gives a null image, whose width and height are both 0, so
        // the next check fails too.
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(image.width(), image.height());
        ++logos;
    }
    sqlite3_finalize(st);
    // Also keeps the test from passing when the query returns no rows and the loop checks nothing.
    EXPECT_EQ(logos, 3);
}

TEST_F(DemoDataTest, UsersSeeDifferentCompanies)
{
    const QString usersDir = QDir(s_demo->dir()).filePath(QStringLiteral("users"));
    const auto compras = core::DeploymentSettings::load(QDir(usersDir).filePath(QStringLiteral("COMPRAS.ini")));
    const auto filial = core::DeploymentSettings::load(QDir(usersDir).filePath(QStringLiteral("FILIAL.ini")));
    // Logs in with the user's own settings, prepares the session with the role password, then
    // lists the companies the view shows. Rows are joined by ";", so companies 1 and 2 read "1;2".
    auto permitted = [&](const core::DeploymentSettings& s) {
        auto c = server::connect(s_demo->dir(), s.user, s.password);
        fixtures::prepareSession(*c, s.rolePassword, std::nullopt);
        Runner r(c);
        return r.rows(QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS ORDER BY 1"));
    };
    // The demo user sees all four companies. The other two users see sets that do not overlap, and
    // neither sees company 4.
    EXPECT_EQ(permitted(s_demo->settings()).toStdString(), "1;2;3;4");
    EXPECT_EQ(permitted(compras).toStdString(), "1;2");
    EXPECT_EQ(permitted(filial).toStdString(), "3");
}

TEST_F(DemoDataTest, SettingsAreOwnerOnlyAndSecretsNeverInClear)
{
    const QString ini = QDir(s_demo->dir()).filePath(QString::fromLatin1(core::DeploymentSettings::fileName));
    ASSERT_TRUE(QFileInfo::exists(ini));
    // Masks out read and write for the owner; whatever bit remains, such as group read or execute,
    // fails the check.
    EXPECT_EQ(QFile::permissions(ini) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    const core::DeploymentSettings s = core::DeploymentSettings::load(ini);
    EXPECT_EQ(s.server, QFileInfo(s_demo->dir()).absoluteFilePath());
    EXPECT_EQ(s.user, QStringLiteral("KORVA_DEMO"));
    // One letter and 28 letters or digits, 29 characters in all. A failure prints only the size,
    // keeping the password out of the test log.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][A-Z0-9]{28}$")).match(s.rolePassword).hasMatch()) << s.rolePassword.size();
    EXPECT_GE(s.password.size(), 16);
    for (const QString& schema : server::schemaNames()) {
        const QString path = QDir(s_demo->dir()).filePath(server::schemaFileName(schema));
        EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions()) << path.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Searches the raw file rather than the tables, so a password left anywhere in its pages
        // would be found, as long as it is stored as UTF-8 text.
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(s.password.toUtf8()));
        EXPECT_FALSE(bytes.contains(s.rolePassword.toUtf8()));
    }
}

TEST(DemoCreate, RefusesAnExistingDatabaseAndBadFolders)
{
    fixtures::ServerDatabase db;
    EXPECT_THROW(server::createDatabase(db.dir()), core::Error);
    // The refused call must leave the existing database in place.
    EXPECT_TRUE(server::databaseExists(db.dir()));
    server::CreateOptions negative;
    negative.invoices = -1;
    // A new folder, so the refusal comes from the negative count and not from a database already
    // there.
    EXPECT_THROW(server::createDatabase(db.dir() + QStringLiteral("/outra"), negative), core::Error);
    EXPECT_THROW(server::createDatabase(QString()), core::Error);
}

} // namespace
