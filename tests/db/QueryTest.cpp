/*
 * Runs queries against an SQLite table and checks what callers see: parameters, typed values,
 * cursor moves, master-detail links, errors and the reuse of prepared statements. Each test starts
 * with the same three rows, written before its body runs, so expected counts and names can be
 * traced back to them. The usual path is to build a query from text, bind its parameters by name,
 * open it, then read fields at the cursor. Closing or changing the text ends that cycle, and the
 * later tests count the statements left prepared on the connection behind it.
 */
#include "DbFixture.h"

#include "platform/core/Errors.h"
#include "platform/db/drivers/SqliteDriver.h"

#include <gtest/gtest.h>

using core::Any;
using core::DateTime;

namespace {
struct QueryTest : ::testing::Test {
    PlainDb db;
    void SetUp() override
    {
        // SQLite gives columns declared number or date numeric affinity, but text like '2026-01-31
        // 00:00:00' is no number and stays stored as text. Reading it as a date is therefore the
        // work of the layer above.
        db.exec(QStringLiteral("create table item(id integer primary key, name text, price number, due date)"));
        // The third row has neither price nor date. A comparison on due is null for it, so such a
        // filter drops the row.
        db.exec(QStringLiteral("insert into item values (1,'alpha',1.5,'2026-01-31 00:00:00'),"
                               "(2,'beta',2.25,'2026-02-01 10:30:00'),(3,'gamma',null,null)"));
    }
};
} // namespace

TEST_F(QueryTest, RepeatedParameterTakesTheOneValue)
{
    // With 2 in all three places the filter becomes id >= 2 and (true or id = 2), which keeps rows
    // 2 and 3. Were the spellings separate parameters, one binding would not be enough.
    auto q = db.query(QStringLiteral("select count(*) N from item where id >= :Lo and (:lo = 2 or id = :LO)"));
    ASSERT_EQ(q->paramCount(), 1);
    q->paramByName(QStringLiteral("LO")).setAsInteger(2);
    q->open();
    EXPECT_EQ(q->fieldByName(QStringLiteral("n")).asInteger(), 2);
}

TEST_F(QueryTest, ParameterInsideLiteralIsText)
{
    // The quoted ':id' must neither be counted as a parameter nor replaced, while the unquoted one
    // after it still takes the value 1.
    auto q = db.query(QStringLiteral("select ':id' T, name from item where id = :id"));
    q->paramByName(QStringLiteral("id")).setAsInteger(1);
    q->open();
    EXPECT_EQ(q->fieldByName(QStringLiteral("T")).asString(), QStringLiteral(":id"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("alpha"));
}

TEST_F(QueryTest, UnboundParameterAndUnknownFieldGiveClearErrors)
{
    auto q = db.query(QStringLiteral("select * from item where id = :id"));
    try {
        // FAIL() records the failure and returns from the test, so reaching it means that open()
        // did not throw. The error has to come from the missing value, before any row can be read.
        q->open();
        FAIL();
    } catch (const core::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No value for parameter 'id'"));
    }
    // The failed opening does not spoil the query: binding the value is enough to open the same
    // object.
    q->paramByName(QStringLiteral("id")).setAsInteger(1);
    q->open();
    try {
        q->fieldByName(QStringLiteral("NOPE"));
        FAIL();
    } catch (const core::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Q: Field 'NOPE' not found"));
    }
    // Asking for a parameter the statement does not contain raises an error instead of adding one.
    EXPECT_THROW(q->paramByName(QStringLiteral("other")), core::Error);
}

TEST_F(QueryTest, DatesAndNumbersComeBackTyped)
{
    // LAST_DUE is an expression, so SQLite reports no declared type for it and the date must be
    // recognised from the value. The window covers the rows left by the filter, 1 and 2, and its
    // maximum is the due date of row 2.
    auto q = db.query(QStringLiteral("select id, price, due, max(due) over () LAST_DUE from item where due >= :d order by id"));
    // Row 1 is due at exactly this moment. It is found only if the bound date compares as equal to
    // the stored text, midnight included.
    q->paramByName(QStringLiteral("d")).setAsDate(DateTime::fromParts(2026, 1, 31));
    q->open();
    EXPECT_EQ(q->fieldByName(QStringLiteral("DUE")).value().kind(), Any::Kind::DateTime);
    EXPECT_EQ(q->fieldByName(QStringLiteral("DUE")).asDateTime(), DateTime::fromParts(2026, 1, 31));
    EXPECT_EQ(q->fieldByName(QStringLiteral("LAST_DUE")).asDateTime(), DateTime::fromParts(2026, 2, 1, 10, 30));
    EXPECT_EQ(q->fieldByName(QStringLiteral("PRICE")).value().kind(), Any::Kind::Double);
    q->next();
    EXPECT_DOUBLE_EQ(q->fieldByName(QStringLiteral("price")).asFloat(), 2.25);
    // Two rows matched, numbered 0 and 1. This move goes past the second one, which sets eof but
    // leaves the record number at 1.
    q->next();
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->recNo(), 1); // stays on the last row
}

// A whole number a double cannot hold comes back as the integer it is; the
// rest still arrive as floating point.
TEST_F(QueryTest, WholeNumbersBeyondDoublePrecisionComeBackExactly)
{
    // The values lie around the limit of 2^53 = 9007199254740992 and at both ends of the 64-bit
    // range. The smallest is written as a subtraction because its positive digits do not fit a
    // signed 64-bit literal.
    const qint64 values[] = {Q_INT64_C(9223372036854775807), Q_INT64_C(9007199254740993), -Q_INT64_C(9223372036854775807) - 1,
                             Q_INT64_C(9007199254740992), 42};
    for (const qint64 v : values) {
        auto q = db.query(QStringLiteral("select :v V"));
        q->paramByName(QStringLiteral("v")).setAsInteger(v);
        q->open();
        EXPECT_EQ(q->field(0).asInteger(), v);
        // The rule is a range with both ends included, not exactness value by value. So 2^53
        // arrives as Double and 2^53 + 1, which a double would round to 2^53, as Int64. The
        // smallest 64-bit value is a power of two that a double could hold, yet it is outside the
        // range and is expected as Int64.
        const bool exactInDouble = v >= -(Q_INT64_C(1) << 53) && v <= (Q_INT64_C(1) << 53);
        EXPECT_EQ(q->field(0).value().kind(), exactInDouble ? Any::Kind::Double : Any::Kind::Int64) << v;
        if (!exactInDouble) {
            // The text must show all digits, without the rounding or exponent a floating-point
            // format could bring.
            EXPECT_EQ(q->field(0).asString(), QString::number(v));
        }
    }
}

TEST_F(QueryTest, NavigationAndCounts)
{
    auto q = db.query(QStringLiteral("select id from item order by id"));
    q->open();
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->recordCount(), 3);
    q->last();
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).asInteger(), 3);
    q->prior();
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).asInteger(), 2);
    q->first();
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).asInteger(), 1);
    EXPECT_TRUE(q->bof());
    int opens = 0;
    // The handler is attached after the first opening, so the counter would show only a second
    // one.
    q->afterOpen = [&](db::DataSet&) { ++opens; };
    q->open(); // already open: nothing happens
    EXPECT_EQ(opens, 0);
    // The cursor is also left where it was, on the first row.
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).asInteger(), 1);
}

TEST_F(QueryTest, EmptyResult)
{
    auto q = db.query(QStringLiteral("select id from item where id > 99"));
    q->open();
    EXPECT_TRUE(q->eof());
    EXPECT_TRUE(q->isEmpty());
    EXPECT_EQ(q->recordCount(), 0);
    // With no rows the fields still exist, and reading one gives null rather than an error.
    EXPECT_TRUE(q->fieldByName(QStringLiteral("id")).isNull());
}

TEST_F(QueryTest, ClientSideEditNeverReachesTheDatabase)
{
    auto q = db.query(QStringLiteral("select id, name SEL from item order by id"));
    q->open();
    // This edits the current row, 0, through its field, while the next line addresses row 2,
    // column 1 directly without moving the cursor. Row 1 stays untouched, which the rowEdited
    // checks depend on.
    q->fieldByName(QStringLiteral("SEL")).setValue(Any(QStringLiteral("marked")));
    q->setValueAt(2, 1, Any(true));
    EXPECT_EQ(q->fieldByName(QStringLiteral("SEL")).asString(), QStringLiteral("marked"));
    EXPECT_TRUE(q->rowEdited(0));
    EXPECT_FALSE(q->rowEdited(1));
    EXPECT_TRUE(q->valueAt(2, 1).toBool());
    // A separate read from the database still finds the old name, so the edit lives only in the
    // rows held by the query.
    EXPECT_EQ(db.scalar(QStringLiteral("select name from item where id = 1")), QStringLiteral("alpha"));
    q->refresh(); // reopening drops the edits
    EXPECT_EQ(q->fieldByName(QStringLiteral("SEL")).asString(), QStringLiteral("alpha"));
}

TEST_F(QueryTest, MasterDetailFollowsTheMasterRow)
{
    db.exec(QStringLiteral("create table part(item_id integer, label text)"));
    db.exec(QStringLiteral("insert into part values (1,'a1'),(1,'a2'),(2,'b1')"));
    auto master = db.query(QStringLiteral("select id ITEM_ID from item order by id"));
    // The source takes a pointer to the master, and the detail a pointer to the source. Declared
    // in this order, they are destroyed in reverse, each before what it points to.
    db::DataSource source(master.get());
    auto detail = db.query(QStringLiteral("select label from part where item_id = :ITEM_ID order by label"));
    // ITEM_ID is never bound by hand. The detail takes it from the master's field of the same
    // name.
    detail->setMasterSource(&source);
    master->open();
    detail->open();
    EXPECT_EQ(detail->recordCount(), 2);
    EXPECT_EQ(detail->fieldByName(QStringLiteral("label")).asString(), QStringLiteral("a1"));
    master->next();
    EXPECT_EQ(detail->recordCount(), 1);
    EXPECT_EQ(detail->fieldByName(QStringLiteral("label")).asString(), QStringLiteral("b1"));
    master->next();
    // Item 3 has no parts, so the detail is empty there, and it fills again when the master
    // returns to item 1.
    EXPECT_TRUE(detail->isEmpty());
    master->first();
    EXPECT_EQ(detail->recordCount(), 2);
}

// A detail that follows its master runs again only when it is read, once,
// for the master's row at that moment; nobody reading it, it runs nothing.
// A detail of the detail follows the same way.
TEST_F(QueryTest, MasterDetailRunsTheDetailOnlyWhenRead)
{
    db.exec(QStringLiteral("create table part(item_id integer, label text)"));
    db.exec(QStringLiteral("insert into part values (1,'a1'),(1,'a2'),(2,'b1'),(3,'c1')"));
    db.exec(QStringLiteral("create table note(label text, body text)"));
    db.exec(QStringLiteral("insert into note values ('a1','first'),('b1','second'),('c1','third')"));
    auto master = db.query(QStringLiteral("select id ITEM_ID from item order by id"));
    db::DataSource source(master.get());
    auto detail = db.query(QStringLiteral("select label LABEL from part where item_id = :ITEM_ID order by label"));
    detail->setMasterSource(&source);
    db::DataSource detailSource(detail.get());
    auto notes = db.query(QStringLiteral("select body from note where label = :LABEL"));
    notes->setMasterSource(&detailSource);
    QList<qint64> opened;
    // Each run of the detail adds the master's id at that moment, so the list shows both how often
    // and for which row it ran.
    detail->beforeOpen = [&](db::DataSet&) { opened << master->fieldByName(QStringLiteral("ITEM_ID")).asInteger(); };
    master->open();
    detail->open();
    notes->open();
    EXPECT_EQ(opened, (QList<qint64>{1}));

    master->next();
    master->next();
    EXPECT_TRUE(detail->active());
    // The detail still counts as active although its rows belong to item 1. The pending flag says
    // that the next read must run it again.
    EXPECT_TRUE(detail->refreshPending());
    EXPECT_EQ(opened, (QList<qint64>{1})) << "moving the master ran the detail";
    // The detail of the detail reads its master first: both run once, on row 3.
    EXPECT_EQ(notes->fieldByName(QStringLiteral("body")).asString(), QStringLiteral("third"));
    EXPECT_EQ(opened, (QList<qint64>{1, 3}));
    EXPECT_EQ(detail->fieldByName(QStringLiteral("LABEL")).asString(), QStringLiteral("c1"));
    // The rows are already those of item 3, so this second read adds no run.
    EXPECT_EQ(opened, (QList<qint64>{1, 3}));

    // Closed and opened again after the master moved: one run, not two.
    master->first();
    detail->close();
    // Closing drops the pending refresh. Otherwise the opening below could run the statement and
    // the next read run it again.
    EXPECT_FALSE(detail->refreshPending());
    detail->open();
    EXPECT_EQ(opened, (QList<qint64>{1, 3, 1}));
    EXPECT_EQ(detail->recordCount(), 2);

    // A failing run is the read's failure, and leaves the detail closed.
    db.exec(QStringLiteral("drop table part"));
    // Moving the master raises nothing even though the table is gone. The error appears at
    // isEmpty(), the first read that needs the new rows.
    master->next();
    EXPECT_THROW(detail->isEmpty(), core::DatabaseError);
    EXPECT_FALSE(detail->active());
}

TEST_F(QueryTest, ExecSqlRunsEveryStatementOfABlock)
{
    // Both statements use the same :id, so one binding serves them. The name ends as 'y' only if
    // the update ran after the insert; the insert alone would leave 'x'.
    auto q = db.query(QStringLiteral("insert into item(id, name) values (:id, 'x'); update item set name = 'y' where id = :id;"));
    q->paramByName(QStringLiteral("id")).setAsInteger(10);
    q->execSQL();
    EXPECT_EQ(db.scalar(QStringLiteral("select name from item where id = 10")), QStringLiteral("y"));
}

TEST_F(QueryTest, EmptyTextBindsAsNull)
{
    auto q = db.query(QStringLiteral("select :t is null N"));
    // The parameter counts as bound here, since open() raises an error for one without a value,
    // but what reaches SQLite is null.
    q->paramByName(QStringLiteral("t")).setAsString(QString());
    q->open();
    EXPECT_EQ(q->field(0).asInteger(), 1);
}

TEST_F(QueryTest, DatabaseErrorsCarryTheMessage)
{
    auto q = db.query(QStringLiteral("select * from missing_table"));
    try {
        q->open();
        FAIL();
    } catch (const core::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing_table")));
    }
    // An opening that fails must not leave the query marked as open.
    EXPECT_FALSE(q->active());
}

TEST_F(QueryTest, UniDirectionalKeepsOnlyTheCurrentRow)
{
    db.exec(QStringLiteral("create table many(n integer)"));
    // Writes the numbers 1 to 5000, whose sum is 5000 * 5001 / 2 = 12502500. A row skipped or read
    // twice would change that total.
    db.exec(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where x < 5000) insert into many select x from c"));
    auto q = db.query(QStringLiteral("select n from many order by n"));
    q->setUniDirectional(true);
    q->open();
    qint64 sum = 0;
    while (!q->eof()) {
        sum += q->field(0).asInteger();
        q->next();
    }
    EXPECT_EQ(sum, 5000LL * 5001 / 2);
    // Rows already passed are not kept in this mode, so going back is refused with an error.
    EXPECT_THROW(q->first(), core::Error);
}

TEST_F(QueryTest, ChangingTheStatementClosesAndResetsParameters)
{
    auto q = db.query(QStringLiteral("select id from item where id = :a"));
    q->paramByName(QStringLiteral("a")).setAsInteger(1);
    q->open();
    q->setSql({QStringLiteral("select id from item where id = :a and 1 = :b")});
    EXPECT_FALSE(q->active());
    EXPECT_EQ(q->paramCount(), 2);
    // The name :a occurs in both statements, yet its value is dropped with the old text and has to
    // be bound again.
    EXPECT_FALSE(q->paramByName(QStringLiteral("a")).isBound());
    // The statement is given as a list of lines, and text() ends each with CR LF, the last one
    // included.
    EXPECT_EQ(q->text(), QStringLiteral("select id from item where id = :a and 1 = :b\r\n"));
}

namespace {
// Statements the connection has prepared and not finalized.
int preparedStatements(db::Connection& connection)
{
    int n = 0;
    // A null second argument asks SQLite for the connection's first statement, and passing the
    // last one found gives the next. The walk sees all statements on the connection, whichever
    // query prepared them.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db::sqliteHandle(connection), nullptr); s; s = sqlite3_next_stmt(db::sqliteHandle(connection), s))
        ++n;
    return n;
}
} // namespace

TEST_F(QueryTest, ReopeningReusesThePreparedStatementWithNewValues)
{
    auto q = db.query(QStringLiteral("select name from item where id = :id"));
    db::Connection& connection = db.database.connection();
    // Later counts are compared with this one, so statements prepared earlier on the connection do
    // not disturb them.
    const int before = preparedStatements(connection);
    // The last case returns to id 1, which shows that the reused statement takes the new value
    // each time and does not keep the rows of an earlier run.
    const std::pair<int, const char*> cases[] = {{1, "alpha"}, {2, "beta"}, {3, "gamma"}, {1, "alpha"}};
    for (const auto& [id, name] : cases) {
        q->close();
        q->paramByName(QStringLiteral("id")).setAsInteger(id);
        q->open();
        EXPECT_EQ(q->field(0).asString().toStdString(), name) << id;
        // Four openings share one prepared statement. A count that grew with each pass would mean
        // the text was being prepared again.
        EXPECT_EQ(preparedStatements(connection), before + 1) << id;
    }
    // Read to the end: the statement is given back at once, ready for the next opening.
    q->next();
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(connection.keptStatements(), 1);
    q->close();
    // The statement was already given back at the end of the rows, so closing must not hand it
    // over a second time.
    EXPECT_EQ(connection.keptStatements(), 1);
    EXPECT_EQ(preparedStatements(connection), before + 1);
}

TEST_F(QueryTest, ChangedTextPreparesItsOwnStatement)
{
    auto q = db.query(QStringLiteral("select name from item where id = :id"));
    q->paramByName(QStringLiteral("id")).setAsInteger(2);
    q->open();
    EXPECT_EQ(q->field(0).asString(), QStringLiteral("beta"));
    db::Connection& connection = db.database.connection();
    // This count already includes the statement of the first text. That one stays prepared after
    // the change, so the new text adds exactly one.
    const int before = preparedStatements(connection);
    q->setSqlText(QStringLiteral("select price from item where id = :id"));
    q->paramByName(QStringLiteral("id")).setAsInteger(2);
    q->open();
    EXPECT_EQ(q->fieldNames(), QStringList{QStringLiteral("price")});
    EXPECT_DOUBLE_EQ(q->field(0).asFloat(), 2.25);
    EXPECT_EQ(preparedStatements(connection), before + 1);
    // Two queries of the same text open at once each run their own statement.
    auto other = db.query(QStringLiteral("select price from item where id = :id"));
    other->paramByName(QStringLiteral("id")).setAsInteger(1);
    other->open();
    EXPECT_DOUBLE_EQ(other->field(0).asFloat(), 1.5);
    // Opening the other query on id 1 must not disturb this one, which still stands on id 2.
    EXPECT_DOUBLE_EQ(q->field(0).asFloat(), 2.25);
    // A schema change after the statement was kept: it is prepared again by SQLite.
    q->close();
    other->close();
    db.exec(QStringLiteral("alter table item add column extra text default 'e'"));
    auto star = db.query(QStringLiteral("select * from item where id = :id"));
    star->paramByName(QStringLiteral("id")).setAsInteger(1);
    star->open();
    // The item table has five columns here, the original four and extra. After the next change a
    // reopening must show six, so a field list kept from the first opening would be one short.
    const int columns = star->fieldCount();
    star->close();
    db.exec(QStringLiteral("alter table item add column more text"));
    star->open();
    EXPECT_EQ(star->fieldCount(), columns + 1);
}

TEST_F(QueryTest, KeptStatementsStayFew)
{
    db::Connection& connection = db.database.connection();
    // The number is part of the text, so no two passes can share a statement, and the loop goes
    // eight past the limit.
    for (int i = 0; i < db::Connection::maxKeptStatements + 8; ++i) {
        auto q = db.query(QStringLiteral("select %1 N").arg(i));
        q->open();
        EXPECT_EQ(q->field(0).asInteger(), i);
    }
    EXPECT_EQ(connection.keptStatements(), db::Connection::maxKeptStatements);
    // Equal to the number kept: statements pushed out by the limit are finalized, not merely
    // forgotten, or more would remain prepared.
    EXPECT_EQ(preparedStatements(connection), db::Connection::maxKeptStatements);
}

TEST_F(QueryTest, StoredDatesReadAsTheyParse)
{
    // Text of the stored form becomes a date exactly as DateTime::fromIso reads
    // it; text of that shape naming no real moment stays text.
    const std::pair<const char*, bool> cases[] = {
        {"2026-01-31 00:00:00", true}, {"2024-02-29 23:59:59", true}, {"1899-12-30 12:00:00", true},
        {"1850-06-15 06:30:15", true}, {"2026-02-29 10:00:00", false}, {"2026-13-01 00:00:00", false},
        {"2026-01-01 24:00:00", false}, {"2026-01-01 23:60:00", false},
    };
    db.exec(QStringLiteral("create table moment(t text, d date)"));
    for (const auto& [text, valid] : cases) {
        db.exec(QStringLiteral("delete from moment"));
        // Both places marked %1 take the same text, because arg() replaces all occurrences of the
        // lowest marker.
        db.exec(QStringLiteral("insert into moment values ('%1', '%1')").arg(QLatin1String(text)));
        // A declared DATE column, and an expression whose type shows in its value.
        auto q = db.query(QStringLiteral("select t || '' T, d from moment"));
        q->open();
        DateTime expected;
        // Checks the table of cases against fromIso first, so the comparisons below measure the
        // query against the parser itself.
        ASSERT_EQ(DateTime::fromIso(QLatin1String(text), expected), valid) << text;
        for (int column = 0; column < 2; ++column) {
            const Any v = q->field(column).value();
            if (valid) {
                ASSERT_EQ(v.kind(), Any::Kind::DateTime) << text << column;
                EXPECT_EQ(v.toDateTime().days(), expected.days()) << text << column;
            } else {
                EXPECT_EQ(v.toText(), QLatin1String(text)) << text << column;
            }
        }
    }
}
