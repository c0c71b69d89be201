/*
 * Drives a db::Database inside its session through the PlainDb fixture: lookup by name, opening on
 * demand, borrowing a connection and closing. A query on a closed database opens it and runs the
 * after-connect hook, while adopting a handle shares a connection that is already open and skips
 * the hook. Most tests follow the state among Closed, Opened and Adopted.
 */
#include "DbFixture.h"

#include "platform/core/Errors.h"

#include <gtest/gtest.h>

TEST(Database, NamesIgnoreLetterCase)
{
    PlainDb db;
    // The fixture named it Data_Base, so neither spelling matches exactly, and the result is the
    // same object, not a copy.
    EXPECT_EQ(db.session.findDatabase(QStringLiteral("data_base")), &db.database);
    EXPECT_EQ(db.session.findDatabase(QStringLiteral("DATA_BASE")), &db.database);
    EXPECT_EQ(db.session.findDatabase(QStringLiteral("other")), nullptr);
}

TEST(Database, QueryOnClosedDatabaseOpensItAndRunsAfterConnect)
{
    PlainDb db;
    int afterConnect = 0;
    // The state is already Opened when the hook runs.
    db.database.setAfterConnect([&](db::Database& d) {
        ++afterConnect;
        EXPECT_EQ(d.state(), db::Database::State::Opened);
    });
    EXPECT_EQ(db.database.state(), db::Database::State::Closed);
    EXPECT_EQ(db.scalar(QStringLiteral("select 7")), QStringLiteral("7"));
    EXPECT_EQ(db.database.state(), db::Database::State::Opened);
    EXPECT_EQ(afterConnect, 1);
}

TEST(Database, FailingAfterConnectFailsTheOpening)
{
    PlainDb db;
    db.database.setAfterConnect([](db::Database&) { throw core::DatabaseError(QStringLiteral("ORA-01979"), QStringLiteral("invalid password for role")); });
    // The hook's exception reaches the caller of the query, and the database must not stay half
    // open: its state is Closed again.
    EXPECT_THROW(db.scalar(QStringLiteral("select 1")), core::DatabaseError);
    EXPECT_EQ(db.database.state(), db::Database::State::Closed);
}

TEST(Database, AdoptionWorksOverTheHostConnectionWithoutAfterConnect)
{
    PlainDb db;
    int afterConnect = 0;
    db.database.setAfterConnect([&](db::Database&) { ++afterConnect; });
    // This connection is opened through the session and known by its handle; the database has no
    // part in it until adopt.
    const auto handle = db.session.openConnection(QStringLiteral("PLAIN"), {});
    db.session.connection(handle)->execDirect(QStringLiteral("create temp table host_only(x)"));
    db.session.connection(handle)->execDirect(QStringLiteral("insert into host_only values (42)"));
    db.database.adopt(handle);
    EXPECT_EQ(db.database.state(), db::Database::State::Adopted);
    // A temporary table is visible only on the same connection: we share the host's.
    EXPECT_EQ(db.scalar(QStringLiteral("select x from host_only")), QStringLiteral("42"));
    EXPECT_EQ(afterConnect, 0);
    // Closing an adopted database only lets go of the connection.
    db.database.close();
    EXPECT_EQ(db.database.state(), db::Database::State::Closed);
    // The host's connection is still open for its owner.
    ASSERT_NE(db.session.connection(handle), nullptr);
    db.session.connection(handle)->execDirect(QStringLiteral("select x from host_only"));
}

TEST(Database, ForeignOrUnknownHandleIsRefused)
{
    PlainDb ours;
    PlainDb theirs;
    const auto foreign = theirs.session.openConnection(QStringLiteral("PLAIN"), {});
    // The handle is good in the session that issued it but not in this one.
    EXPECT_THROW(ours.database.adopt(foreign), core::DatabaseError);
    EXPECT_THROW(ours.database.adopt(0), core::DatabaseError);
    EXPECT_THROW(ours.database.adopt(12345), core::DatabaseError);
    EXPECT_EQ(ours.database.state(), db::Database::State::Closed);
}

TEST(Database, ClosingClosesItsQueries)
{
    PlainDb db;
    auto q = db.query(QStringLiteral("select 1 union all select 2"));
    int closed = 0;
    q->afterClose = [&](db::DataSet&) { ++closed; };
    q->open();
    // The query is still open with its rows unread, so closing the database has to close it and
    // fire its event once.
    db.database.close();
    EXPECT_FALSE(q->active());
    EXPECT_EQ(closed, 1);
}

TEST(Database, QueryWithoutItsDatabaseSaysSo)
{
    db::Session session;
    db::Query q;
    q.setSession(&session);
    q.setSqlText(QStringLiteral("select 1"));
    EXPECT_THROW(q.open(), core::Error);
}

TEST(Database, UnknownDriverIsAClearError)
{
    PlainDb db;
    // Replaces the fixture's driver name. The call stands outside the try, as the error is
    // expected from open.
    db.database.setDriverName(QStringLiteral("NOPE"));
    try {
        db.database.open();
        FAIL();
    } catch (const core::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOPE")));
    }
}
