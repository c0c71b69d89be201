// A detail statement's openings read ahead from the upcoming rows of its
// source and run in one batch on PostgreSQL: the openings read exactly what
// they read one by one, with a fraction of the exchanges with the server; a
// miss runs as ever; the session's writes are seen; a failed run fails its
// own opening only; the master's rows and events do not change.

#include "PgScratch.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/drivers/PgDriver.h"
#include "platform/db/drivers/SqliteDriver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int masterRows = 600;

// A scratch schema on the test cluster: DETALHE holds IDs 1..600 but every
// seventh, with text, number and date columns, some of them null.
struct PgDb {
    QTemporaryDir dir;
    db::Session session;
    db::Database database{session};

    PgDb()
    {
        db::registerPgDriver(session);
        database.setDatabaseName(QStringLiteral("Data_Base"));
        database.setDriverName(QStringLiteral("POSTGRES"));
        database.params() = pgScratchDatabase(dir.path());
        exec(QStringLiteral("DROP TABLE IF EXISTS DETALHE"));
        exec(QStringLiteral("CREATE TABLE DETALHE (ID NUMERIC(19), V VARCHAR(20), N NUMERIC, D TIMESTAMP(0))"));
        exec(QStringLiteral("INSERT INTO DETALHE SELECT G, CASE WHEN G % 5 = 0 THEN NULL ELSE 'v' || G END, "
                            "CASE WHEN G % 11 = 0 THEN 0 ELSE G / 4.0 END, TIMESTAMP '2026-01-01' + G * INTERVAL '1 hour' "
                            "FROM generate_series(1, %1) G WHERE G % 7 <> 0")
                 .arg(masterRows));
        // A second row for a few IDs: some openings give several.
        exec(QStringLiteral("INSERT INTO DETALHE SELECT G, 'extra', NULL, NULL FROM generate_series(3, %1, 40) G").arg(masterRows));
    }

    void exec(const QString& sql) { database.connection().execDirect(sql); }

    std::unique_ptr<db::Query> query(const QString& text)
    {
        auto q = std::make_unique<db::Query>();
        q->setSession(&session);
        q->setDatabase(&database);
        q->setName(QStringLiteral("Q"));
        q->setSqlText(text);
        return q;
    }

    quint64 exchanges() { return dynamic_cast<db::PgDriver&>(database.connection().driver()).exchanges(); }
};

// A master over the IDs 1..600, read through the driver's cursor (its own
// transaction stays open while it is read, as the report's is).
std::unique_ptr<db::Query> masterOf(PgDb& pg)
{
    return pg.query(QStringLiteral("SELECT G AS ID FROM generate_series(1, %1) G ORDER BY G").arg(masterRows));
}

QString rowsText(db::DataSet& ds)
{
    QString out;
    for (int i = 0; i < ds.fieldCount(); ++i)
        out += ds.field(i).fieldName() + QLatin1Char(':') + QString::number(int(ds.field(i).type())) + QLatin1Char(' ');
    while (!ds.eof()) {
        out += QLatin1Char('|');
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const core::Any v = ds.field(i).value();
            out += (v.isNullOrEmpty() ? QStringLiteral("<null>") : ds.field(i).asString()) + QLatin1Char(';');
        }
        ds.next();
    }
    return out;
}

// What the master's users see as it moves: each row's ID, eof and events.
struct MasterTrace : db::DataSetObserver {
    QStringList events;
    void dataSetChanged(db::DataSet& ds, db::DataSetEvent event) override
    {
        events << QStringLiteral("%1@%2").arg(int(event)).arg(ds.recNo());
    }
};

struct Walk {
    QStringList openings; // the detail's rows at each master row
    QStringList master;   // the master's rows and events
    quint64 exchanges = 0;
    quint64 prefetched = 0;
};

// Walks the master to its end with the detail linked to it, reading the
// detail at every row.
Walk walkLinked(PgDb& pg, bool readAhead, int window)
{
    Walk walk;
    auto master = masterOf(pg);
    db::DataSource source(master.get());
    auto detail = pg.query(QStringLiteral("SELECT ID, V, N, D FROM DETALHE WHERE ID = :ID ORDER BY V"));
    detail->setMasterSource(&source);
    if (!readAhead)
        detail->setPrefetchSource(nullptr);
    detail->setPrefetchWindow(window);
    MasterTrace trace;
    master->addObserver(&trace);
    const quint64 before = pg.exchanges();
    master->open();
    detail->open();
    while (!master->eof()) {
        walk.master << QStringLiteral("%1 eof %2").arg(master->field(0).asString()).arg(master->eof());
        detail->first();
        walk.openings << rowsText(*detail);
        master->next();
    }
    walk.exchanges = pg.exchanges() - before;
    walk.prefetched = detail->prefetchedOpenings();
    master->removeObserver(&trace);
    walk.master << trace.events;
    return walk;
}

TEST(Prefetch, OpeningsReadTheSameRowsWithFewExchanges)
{
    PgDb pg;
    const Walk plain = walkLinked(pg, false, db::Query::defaultPrefetchWindow);
    // Windows of 64 rows: the master is read ahead nine times over.
    const Walk ahead = walkLinked(pg, true, 64);
    ASSERT_EQ(plain.openings.size(), masterRows);
    EXPECT_EQ(ahead.openings, plain.openings);
    EXPECT_EQ(ahead.master, plain.master);
    // One by one every opening costs an exchange; read ahead, a batch serves a window.
    EXPECT_GE(plain.exchanges, quint64(masterRows));
    EXPECT_LT(ahead.exchanges, quint64(masterRows / 10));
    EXPECT_GE(ahead.prefetched, quint64(masterRows - 2));
    EXPECT_EQ(plain.prefetched, 0u);
}

TEST(Prefetch, OpeningsWithOtherParametersRunAsEver)
{
    PgDb pg;
    // Each opening takes the ID a hundred rows on. Bound as the source's
    // numbers are, the upcoming rows of a later window predict it; bound as an
    // integer, never (another type): every opening then runs on its own.
    for (const bool sameType : {true, false}) {
        SCOPED_TRACE(sameType ? "same type" : "other type");
        auto master = masterOf(pg);
        db::DataSource source(master.get());
        auto detail = pg.query(QStringLiteral("SELECT V FROM DETALHE WHERE ID = :ID AND V IS NOT NULL ORDER BY V"));
        detail->setPrefetchSource(&source);
        detail->setPrefetchWindow(150);
        detail->beforeOpen = [&](db::DataSet&) {
            db::Param& id = detail->paramByName(QStringLiteral("ID"));
            if (sameType)
                id.setAsFloat(master->field(0).asFloat() + 100);
            else
                id.setAsInteger(master->field(0).asInteger() + 100);
        };
        master->open();
        const quint64 start = pg.exchanges();
        int checked = 0;
        while (!master->eof()) {
            const int id = int(master->field(0).asInteger()) + 100;
            detail->close();
            detail->open();
            QStringList got;
            while (!detail->eof()) {
                got << detail->field(0).asString();
                detail->next();
            }
            QStringList expected;
            if (id <= masterRows && id % 7 != 0 && id % 5 != 0)
                expected << QStringLiteral("v%1").arg(id);
            if (id <= masterRows && (id - 3) % 40 == 0)
                expected << QStringLiteral("extra");
            expected.sort();
            ASSERT_EQ(got, expected) << "ID " << id;
            ++checked;
            master->next();
        }
        EXPECT_EQ(checked, masterRows);
        if (sameType) {
            EXPECT_GT(detail->prefetchedOpenings(), quint64(masterRows / 2));
            EXPECT_LT(pg.exchanges() - start, quint64(masterRows / 2));
        } else {
            EXPECT_EQ(detail->prefetchedOpenings(), 0u);
            EXPECT_GE(pg.exchanges() - start, quint64(masterRows));
        }
    }
}

TEST(Prefetch, TheSessionsWritesAreSeen)
{
    PgDb pg;
    auto master = masterOf(pg);
    db::DataSource source(master.get());
    auto detail = pg.query(QStringLiteral("SELECT V FROM DETALHE WHERE ID = :ID"));
    detail->setMasterSource(&source);
    auto write = pg.query(QStringLiteral("UPDATE DETALHE SET V = :V WHERE ID = 5 OR ID = 9"));
    master->open();
    detail->open();
    // The detail runs when read after its master moved.
    master->next();
    detail->recNo(); // a second opening: its window is read ahead
    const quint64 served = detail->prefetchedOpenings();
    master->next();
    detail->recNo();
    EXPECT_EQ(detail->prefetchedOpenings(), served + 1);
    write->paramByName(QStringLiteral("V")).setAsString(QStringLiteral("mudou"));
    write->execSQL();
    master->next();
    master->next(); // ID 5
    ASSERT_EQ(master->field(0).asInteger(), 5);
    EXPECT_EQ(detail->field(0).asString(), QStringLiteral("mudou"));
    // A rolled back change is gone again for the next openings: they read
    // what a plain statement reads.
    pg.database.connection().beginTransaction();
    write->paramByName(QStringLiteral("V")).setAsString(QStringLiteral("desfeito"));
    write->execSQL();
    master->next(); // ID 6: read ahead inside the transaction, ID 9 with it
    EXPECT_EQ(detail->field(0).asString(), QStringLiteral("v6"));
    pg.database.connection().rollback();
    master->next();
    master->next();
    master->next(); // ID 9
    ASSERT_EQ(master->field(0).asInteger(), 9);
    auto plain = pg.query(QStringLiteral("SELECT V FROM DETALHE WHERE ID = 9"));
    plain->open();
    EXPECT_NE(plain->field(0).asString(), QStringLiteral("desfeito"));
    EXPECT_EQ(detail->field(0).asString(), plain->field(0).asString());
}

TEST(Prefetch, AFailedRunFailsItsOwnOpeningOnly)
{
    PgDb pg;
    // N is 0 at every eleventh ID: dividing by it fails.
    for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead ? "read ahead" : "one by one");
        auto master = masterOf(pg);
        db::DataSource source(master.get());
        auto detail = pg.query(QStringLiteral("SELECT 10 / N AS Q FROM DETALHE WHERE ID = :ID AND V IS NOT NULL"));
        detail->setPrefetchSource(readAhead ? &source : nullptr);
        detail->setPrefetchWindow(50);
        detail->beforeOpen = [&](db::DataSet&) { detail->paramByName(QStringLiteral("ID")).setAsFloat(master->field(0).asFloat()); };
        master->open();
        QStringList failures;
        int rows = 0;
        while (!master->eof()) {
            detail->close();
            try {
                detail->open();
                rows += detail->eof() ? 0 : 1;
            } catch (const core::DatabaseError& e) {
                failures << QStringLiteral("%1 %2").arg(master->field(0).asInteger()).arg(e.code());
            }
            if (!readAhead && !failures.isEmpty())
                break; // one by one, the failure takes the master's transaction down with it
            master->next();
        }
        if (!readAhead) {
            ASSERT_EQ(failures, QStringList{QStringLiteral("11 ORA-01476")});
            continue;
        }
        // 11, 22, 33, 44 (55 has no text)... each fails, the others read on.
        QStringList expected;
        int expectedRows = 0;
        for (int id = 1; id <= masterRows; ++id) {
            const bool own = id % 7 != 0 && id % 5 != 0; // its own row, with a text
            const bool extra = id >= 3 && (id - 3) % 40 == 0;
            if (own && id % 11 == 0)
                expected << QStringLiteral("%1 ORA-01476").arg(id);
            else if (own || extra)
                ++expectedRows;
        }
        EXPECT_EQ(failures, expected);
        EXPECT_EQ(rows, expectedRows);
        EXPECT_GT(detail->prefetchedOpenings(), quint64(expectedRows / 2));
        // The connection goes on.
        auto after = pg.query(QStringLiteral("SELECT COUNT(*) AS QTD FROM DETALHE"));
        after->open();
        EXPECT_GT(after->field(0).asInteger(), 0);
    }
}

TEST(Prefetch, TheSourcesWindowBoundsWhatIsKept)
{
    PgDb pg;
    auto master = masterOf(pg);
    db::DataSource source(master.get());
    auto detail = pg.query(QStringLiteral("SELECT V FROM DETALHE WHERE ID = :ID"));
    detail->setPrefetchSource(&source);
    detail->setPrefetchWindow(10);
    // The same parameters every time: the result read ahead serves the
    // window's openings, then runs again.
    detail->beforeOpen = [&](db::DataSet&) { detail->paramByName(QStringLiteral("ID")).setAsFloat(1); };
    master->open();
    const quint64 start = pg.exchanges();
    for (int i = 0; i < 30; ++i) {
        detail->close();
        detail->open();
        EXPECT_EQ(detail->field(0).asString(), QStringLiteral("v1"));
        master->next();
    }
    // Three windows of ten: the first opening runs alone (preparing, a
    // cursor: a few exchanges), then one batch a window; one by one it would
    // be thirty openings of a few exchanges each.
    EXPECT_LT(pg.exchanges() - start, 15u);
    EXPECT_GE(detail->prefetchedOpenings(), 26u);
    // A source closed takes its window with it.
    master->close();
    master->open();
    const quint64 served = detail->prefetchedOpenings();
    detail->close();
    detail->open();
    EXPECT_EQ(detail->prefetchedOpenings(), served + 1); // a new window, served from its batch
}

TEST(Prefetch, ABatchLeftUnrunGoesWithTheReset)
{
    PgDb pg;
    db::Driver& driver = pg.database.connection().driver();
    auto statement = driver.prepare(QStringLiteral("SELECT V FROM DETALHE WHERE ID = :ID AND V IS NOT NULL"));
    // A run read to its end: the statement is known to fit in a page.
    statement->bindFloat(0, 1);
    while (statement->step()) {
    }
    statement->reset();
    ASSERT_TRUE(statement->canBatch());
    statement->bindFloat(0, 2);
    statement->addToBatch();
    statement->reset(); // the batch is given up
    statement->bindFloat(0, 6);
    statement->addToBatch();
    statement->bindFloat(0, 4);
    statement->addToBatch();
    auto results = statement->runBatch();
    ASSERT_EQ(results.size(), 2u);
    QStringList got;
    for (auto& r : results) {
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->step());
        std::vector<core::Any> row;
        r->readRow(row, {r->columnType(0)});
        got << row[0].toText();
        EXPECT_FALSE(r->step());
    }
    EXPECT_EQ(got, (QStringList{QStringLiteral("v6"), QStringLiteral("v4")}));
}

} // namespace

// Texts with the characters an array literal of the batch must escape, a
// null, and dates: each opening reads back what it bound, read ahead or not.
TEST(Prefetch, TheBoundValuesOfABatchReachItsRunsAsBound)
{
    PgDb pg;
    // Each set is one batch.
    const QString sets[] = {
        QStringLiteral("(1, 'barra \\ invertida', TIMESTAMP '2026-01-31 23:59:59'), (2, 'barras \\\\ \\ fim', NULL), "
                       "(3, 'vírgula, {chaves}', TIMESTAMP '1999-12-31'), (4, 'NULL', TIMESTAMP '2026-02-01 00:00:01'), (5, NULL, NULL), "
                       "(6, '  espaços  ', TIMESTAMP '2000-02-29 12:00:00'), (7, 'aspas ''simples''', NULL)"),
        QStringLiteral("(1, 'aspas \"duplas\"', NULL), (2, '\"', TIMESTAMP '2026-03-01'), (3, '\\\"', NULL), (4, 'fim\\', NULL)"),
    };
    for (const QString& values : sets) {
        SCOPED_TRACE(values.toStdString());
        auto readAll = [&](bool readAhead) {
            auto master = pg.query(QStringLiteral("SELECT T, D FROM (VALUES %1) AS X(K, T, D) ORDER BY K").arg(values));
            db::DataSource source(master.get());
            auto detail = pg.query(QStringLiteral("SELECT :T AS ECO, CAST(:D AS TIMESTAMP(0)) AS QUANDO, LENGTH(:T) AS TAMANHO"));
            detail->setMasterSource(&source);
            if (!readAhead)
                detail->setPrefetchSource(nullptr);
            master->open();
            detail->open();
            QStringList got;
            while (!master->eof()) {
                detail->first();
                got << QStringLiteral("[%1] [%2] %3").arg(detail->field(0).asString(), detail->field(1).asString(), detail->field(2).asString());
                EXPECT_EQ(detail->field(0).asString(), master->field(0).asString());
                EXPECT_EQ(detail->field(1).asString(), master->field(1).asString());
                master->next();
            }
            return std::make_pair(got, detail->prefetchedOpenings());
        };
        const auto [plain, plainPrefetched] = readAll(false);
        const auto [ahead, aheadPrefetched] = readAll(true);
        EXPECT_EQ(ahead, plain);
        EXPECT_EQ(plainPrefetched, 0u);
        EXPECT_GE(aheadPrefetched, quint64(plain.size() - 1));
    }
}
