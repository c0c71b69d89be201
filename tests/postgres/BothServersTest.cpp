// The same generated year on both servers: the embedded SQLite server and the
// run's PostgreSQL cluster, made with the same seed. The six report
// statements give the same rows, and korva-notas draws the same pages of the
// four layouts (page model compared item by item, the print date and time
// aside).

#include "PgTestCluster.h"

#include "module/invoices/NotasQueries.h"
#include "platform/core/DateTime.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/server/Server.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One SQLite database of the cluster's seed and size for the whole program.
class BothServers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tmp = new testsupport::TempDir;
        pgtest::createEmbeddedTwin(sqliteDir());
    }
    static void TearDownTestSuite()
    {
        delete s_tmp;
        s_tmp = nullptr;
    }
    static QString sqliteDir() { return s_tmp->filePath(QStringLiteral("sqlite")); }
    static QString outFile(const QString& name) { return s_tmp->filePath(name); }

    static testsupport::TempDir* s_tmp;
};

testsupport::TempDir* BothServers::s_tmp = nullptr;

// The current row as text, each value with its kind.
QString rowText(db::DataSet& ds)
{
    {
        QStringList row;
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const core::Any v = ds.field(i).value();
            QString text;
            if (v.isNullOrEmpty())
                text = QStringLiteral("null");
            else if (v.kind() == core::Any::Kind::DateTime)
                text = QStringLiteral("date:") + v.toDateTime().toIso();
            else if (v.kind() == core::Any::Kind::Double || v.kind() == core::Any::Kind::Int64)
                text = QStringLiteral("number:") + QString::number(v.toDouble(), 'g', 15);
            else
                text = QStringLiteral("text:") + v.toText();
            row << ds.field(i).fieldName().toUpper() + QLatin1Char('=') + text;
        }
        return row.join(QLatin1Char('|'));
    }
}

QStringList rowsOf(db::DataSet& ds)
{
    QStringList out;
    for (ds.first(); !ds.eof() && !ds.isEmpty(); ds.next())
        out << rowText(ds);
    return out;
}

// How the two detail statements' openings went.
struct DetailOpenings {
    quint64 opened = 0;
    quint64 patrimonioServed = 0; // served from what was read ahead
    quint64 vencimentosServed = 0;
};

// The six statements over the year, as the layouts run them: the four report
// statements, and the two detail statements for every item and invoice.
// window, when given, is the details' read-ahead window.
std::map<QString, QStringList> sixStatements(const QString& dir, int window = 0, DetailOpenings* openings = nullptr)
{
    const core::DeploymentSettings s = core::DeploymentSettings::load(QDir(dir).filePath(QStringLiteral("notaentrada.ini")));
    db::Session session;
    db::Database database(session);
    pgtest::adoptAsTheModule(database, server::connect(dir, s.user, s.password), s);
    FiltroNotas filtro;
    filtro.inicial = core::DateTime::fromParts(2026, 1, 1);
    filtro.dataFinal = core::DateTime::fromParts(2026, 12, 31);
    NotasQueries holder(database);
    std::map<QString, QStringList> out;
    for (const QString& nome : {QStringLiteral("Q_NotasData"), QStringLiteral("Q_NotasFornecedor"), QStringLiteral("Q_NotasNota")}) {
        db::Query& q = holder.consulta(nome);
        NotasQueries::vinculaFiltros(q, filtro);
        q.open();
        out[nome] = rowsOf(q);
        q.close();
    }
    if (window > 0) {
        holder.Q_DadosPatrimonial.setPrefetchWindow(window);
        holder.Q_Vencimentos.setPrefetchWindow(window);
    }
    db::Query& itens = holder.Q_NotasItens;
    NotasQueries::vinculaFiltros(itens, filtro);
    itens.open();
    for (itens.first(); !itens.eof(); itens.next()) {
        if (openings)
            ++openings->opened;
        out[QStringLiteral("Q_NotasItens")] << rowText(itens);
        holder.Q_DadosPatrimonial.close();
        holder.Q_DadosPatrimonial.open();
        out[QStringLiteral("Q_DadosPatrimonial")] << rowsOf(holder.Q_DadosPatrimonial);
        holder.Q_Vencimentos.close();
        holder.Q_Vencimentos.open();
        out[QStringLiteral("Q_Vencimentos")] << rowsOf(holder.Q_Vencimentos);
    }
    itens.close();
    if (openings) {
        openings->patrimonioServed = holder.Q_DadosPatrimonial.prefetchedOpenings();
        openings->vencimentosServed = holder.Q_Vencimentos.prefetchedOpenings();
    }
    return out;
}

TEST_F(BothServers, TheSixStatementsGiveTheSameRows)
{
    const auto expected = sixStatements(sqliteDir());
    const auto got = sixStatements(pgtest::clusterDir());
    ASSERT_EQ(expected.size(), 6u);
    for (const auto& [nome, rows] : expected) {
        SCOPED_TRACE(nome.toStdString());
        const QStringList& other = got.at(nome);
        EXPECT_GT(rows.size(), 0);
        ASSERT_EQ(other.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            ASSERT_EQ(other[i].toStdString(), rows[i].toStdString()) << "row " << i;
    }
}

TEST_F(BothServers, DetailsReadAheadInSmallWindowsGiveTheSameRows)
{
    // Windows of 48 item rows: the year's items are read ahead a dozen times
    // over, and the detail openings are served from the batches.
    const auto expected = sixStatements(sqliteDir());
    DetailOpenings openings;
    const auto got = sixStatements(pgtest::clusterDir(), 48, &openings);
    for (const QString& nome : {QStringLiteral("Q_DadosPatrimonial"), QStringLiteral("Q_Vencimentos")}) {
        SCOPED_TRACE(nome.toStdString());
        const QStringList& rows = expected.at(nome);
        const QStringList& other = got.at(nome);
        ASSERT_GT(rows.size(), 0);
        ASSERT_EQ(other.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            ASSERT_EQ(other[i].toStdString(), rows[i].toStdString()) << "row " << i;
    }
    ASSERT_GT(openings.opened, 12u * 48u);
    // A miss opens each window; every other opening is served from memory.
    EXPECT_GT(openings.patrimonioServed, openings.opened * 9 / 10);
    EXPECT_GT(openings.vencimentosServed, openings.opened * 9 / 10);
}

QJsonObject pagesOf(const QString& dir, const QStringList& layout, const QString& out)
{
    QProcess p;
    QStringList args = {QStringLiteral("--db"), dir, QStringLiteral("--inicial"), QStringLiteral("01/01/2026"), QStringLiteral("--final"),
                        QStringLiteral("31/12/2026"), QStringLiteral("--saida"), out};
    p.start(QStringLiteral(KORVA_NOTAS), args + layout);
    EXPECT_TRUE(p.waitForFinished(240000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(out);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << out.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}

TEST_F(BothServers, TheFourLayoutsDrawTheSamePages)
{
    // The print date and time stand on every page; the rest must match.
    static const QRegularExpression printed(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"));
    const QStringList layouts[] = {
        {QStringLiteral("--tipo"), QStringLiteral("itens"), QStringLiteral("--vencimentos"), QStringLiteral("--patrimonio")},
        {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("data")},
        {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("fornecedor")},
        {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("nota")},
    };
    int n = 0;
    for (const QStringList& layout : layouts) {
        SCOPED_TRACE(layout.join(QLatin1Char(' ')).toStdString());
        ++n;
        const QJsonArray expected = pagesOf(sqliteDir(), layout, outFile(QStringLiteral("sqlite-%1.json").arg(n)))[QStringLiteral("pages")].toArray();
        const QJsonArray got = pagesOf(pgtest::clusterDir(), layout, outFile(QStringLiteral("pg-%1.json").arg(n)))[QStringLiteral("pages")].toArray();
        ASSERT_GT(expected.size(), 1);
        ASSERT_EQ(got.size(), expected.size());
        int dates = 0;
        for (int page = 0; page < expected.size(); ++page) {
            const QJsonArray a = expected[page].toObject()[QStringLiteral("items")].toArray();
            const QJsonArray b = got[page].toObject()[QStringLiteral("items")].toArray();
            ASSERT_EQ(b.size(), a.size()) << "page " << page + 1;
            for (int i = 0; i < a.size(); ++i) {
                QJsonObject x = a[i].toObject(), y = b[i].toObject();
                if (printed.match(x.value(QStringLiteral("text")).toString()).hasMatch()
                    && printed.match(y.value(QStringLiteral("text")).toString()).hasMatch()) {
                    x.remove(QStringLiteral("text"));
                    y.remove(QStringLiteral("text"));
                    ++dates;
                }
                ASSERT_EQ(QJsonDocument(y).toJson(QJsonDocument::Compact).toStdString(), QJsonDocument(x).toJson(QJsonDocument::Compact).toStdString())
                    << "page " << page + 1 << ", item " << i;
            }
        }
        EXPECT_GE(dates, expected.size()); // the print date was there to leave aside
    }
}

// The bytes of a file korva-notas writes for layout, at a fixed print date.
QByteArray fileOf(const QString& dir, const QStringList& layout, const QString& out)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QStringLiteral("1772719620"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVA_NOTAS), QStringList{QStringLiteral("--db"), dir, QStringLiteral("--inicial"),
                                                     QStringLiteral("01/01/2026"), QStringLiteral("--final"),
                                                     QStringLiteral("31/12/2026"), QStringLiteral("--saida"), out}
                                             + layout);
    EXPECT_TRUE(p.waitForFinished(240000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(out);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << out.toStdString();
    return f.readAll();
}

// With the statements' ties broken by their keys, the same request at the
// same print date writes the same bytes whichever server answers it.
TEST_F(BothServers, TheSameRequestWritesTheSameFilesOnBothServers)
{
    const QStringList layouts[] = {
        {QStringLiteral("--tipo"), QStringLiteral("itens"), QStringLiteral("--vencimentos"), QStringLiteral("--patrimonio")},
        {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("fornecedor")},
    };
    int n = 0;
    for (const QStringList& layout : layouts) {
        for (const char* kind : {"pdf", "raf", "json", "xlsx"}) {
            SCOPED_TRACE(layout.join(QLatin1Char(' ')).toStdString() + " " + kind);
            ++n;
            const QString ending = QString::fromLatin1(kind);
            const QByteArray sqlite = fileOf(sqliteDir(), layout, outFile(QStringLiteral("same-sqlite-%1.%2").arg(n).arg(ending)));
            const QByteArray pg = fileOf(pgtest::clusterDir(), layout, outFile(QStringLiteral("same-pg-%1.%2").arg(n).arg(ending)));
            EXPECT_GT(sqlite.size(), 1000);
            EXPECT_TRUE(sqlite == pg) << "the files differ: " << sqlite.size() << " and " << pg.size() << " bytes";
        }
    }
}

} // namespace
