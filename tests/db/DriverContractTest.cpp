// What every driver of the access layer must do, whatever its engine: open
// from a parameter list, typed binds (64-bit integers exact, an empty text as
// null), stepping, column names and types, errors under Oracle codes, and
// transactions. Each row of driverCases() is one driver; every test runs
// against every row. A new driver adds its row: how to register it, the
// parameters of a fresh database and of one it cannot open, and its text of
// the scratch table. The statements of the tests themselves are plain SQL
// every engine takes, with ":NAME" parameters.

#include "platform/core/Errors.h"
#include "PgScratch.h"
#include "platform/db/Connection.h"
#include "platform/db/Params.h"
#include "platform/db/Session.h"
#include "platform/db/drivers/PgDriver.h"
#include "platform/db/drivers/SqliteDriver.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

struct DriverCase {
    std::string name;
    QString driverName;
    std::function<void(db::Session&)> install;
    // A fresh, empty database of its own, under the scratch folder dir.
    std::function<db::ParamList(const QString& dir)> freshDatabase;
    // Parameters the driver cannot open a connection with.
    std::function<db::ParamList(const QString& dir)> unreachable;
    // CONTRATO: ID a 64-bit integer key, N a number, T a text (up to 40
    // characters), R a text that may not be null, D a date with time, B bytes.
    QString createTable;
};

void PrintTo(const DriverCase& c, std::ostream* os)
{
    *os << c.name;
}

db::ParamList pgDatabase(const QString& dir)
{
    return pgScratchDatabase(dir);
}

std::vector<DriverCase> driverCases()
{
    return {
        {"Sqlite", QStringLiteral("SQLITE"), db::registerSqliteDriver,
         [](const QString& dir) { return db::ParamList({QStringLiteral("DATABASE NAME=") + QDir(dir).filePath(QStringLiteral("contrato.db"))}); },
         [](const QString& dir) { return db::ParamList({QStringLiteral("DATABASE NAME=") + QDir(dir).filePath(QStringLiteral("sem/pasta/contrato.db"))}); },
         QStringLiteral("CREATE TABLE CONTRATO (ID INTEGER PRIMARY KEY, N NUMBER, T VARCHAR2(40), R VARCHAR2(40) NOT NULL, D DATE, B BLOB)")},
        {"Postgres", QStringLiteral("POSTGRES"), db::registerPgDriver, pgDatabase,
         [](const QString& dir) {
             return db::ParamList({QStringLiteral("SERVER NAME=postgresql:///korva?host=") + QDir(dir).filePath(QStringLiteral("sem/pasta"))});
         },
         QStringLiteral("CREATE TABLE CONTRATO (ID NUMERIC(19) PRIMARY KEY, N NUMERIC, T VARCHAR(40), R VARCHAR(40) NOT NULL, "
                        "D TIMESTAMP(0), B BYTEA)")},
    };
}

using Statement = std::unique_ptr<db::DriverStatement>;

int parameterIndex(const db::DriverStatement& statement, const QString& name)
{
    for (int i = 0; i < statement.parameterCount(); ++i)
        if (statement.parameterName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    ADD_FAILURE() << "no parameter " << name.toStdString();
    return -1;
}

std::vector<core::Any> currentRow(const db::DriverStatement& statement)
{
    std::vector<db::FieldType> types;
    for (int i = 0; i < statement.columnCount(); ++i)
        types.push_back(statement.columnType(i));
    std::vector<core::Any> row;
    statement.readRow(row, types);
    return row;
}

const QRegularExpression& oracleCode()
{
    static const QRegularExpression re(QStringLiteral("^ORA-\\d{5}$"));
    return re;
}

class DriverContract : public ::testing::TestWithParam<DriverCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        GetParam().install(session);
        connection = session.connect(GetParam().driverName, GetParam().freshDatabase(dir.path()));
        driver().run(GetParam().createTable);
    }

    db::Driver& driver() { return connection->driver(); }

    std::shared_ptr<db::Connection> secondConnection()
    {
        return session.connect(GetParam().driverName, GetParam().freshDatabase(dir.path()));
    }

    // Inserts row id (R = 'r', the rest null), then lets more bind what else it will.
    void insert(qint64 id, const std::function<void(db::DriverStatement&)>& more = {})
    {
        Statement st = driver().prepare(QStringLiteral("INSERT INTO CONTRATO (ID, N, T, R, D, B) VALUES (:ID, :N, :T, :R, :D, :B)"));
        for (const char* name : {"N", "T", "D", "B"})
            st->bindNull(parameterIndex(*st, QString::fromLatin1(name)));
        st->bindInteger(parameterIndex(*st, QStringLiteral("ID")), id);
        st->bindText(parameterIndex(*st, QStringLiteral("R")), QStringLiteral("r"));
        if (more)
            more(*st);
        EXPECT_FALSE(st->step());
    }

    double count(db::Driver& on, const QString& where = QString())
    {
        Statement st = on.prepare(QStringLiteral("SELECT COUNT(*) AS QTD FROM CONTRATO") + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        EXPECT_TRUE(st->step());
        return currentRow(*st).at(0).toDouble();
    }

    QTemporaryDir dir;
    db::Session session;
    std::shared_ptr<db::Connection> connection;
};

TEST_P(DriverContract, OpensFromParametersAndRefusesWhatItCannotOpen)
{
    // Two connections to the same database see the same table.
    auto other = secondConnection();
    EXPECT_EQ(count(other->driver()), 0.0);
    try {
        session.connect(GetParam().driverName, GetParam().unreachable(dir.path()));
        FAIL() << "opened an unreachable database";
    } catch (const core::DatabaseError& e) {
        EXPECT_TRUE(oracleCode().match(e.code()).hasMatch()) << e.code().toStdString();
        EXPECT_TRUE(e.message().startsWith(e.code())) << e.message().toStdString();
    }
}

TEST_P(DriverContract, IntegersBindExactlyToSixtyFourBits)
{
    // 2^53 + 1 is the first integer a double cannot hold.
    const qint64 values[] = {0, -1, (qint64(1) << 53) + 1, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() + 1};
    for (qint64 v : values)
        insert(v);
    for (qint64 v : values) {
        // The literal in the text: what was stored is exactly v.
        EXPECT_EQ(count(driver(), QStringLiteral("ID = %1").arg(v)), 1.0) << v;
        // Bound in a condition: it finds v and not its neighbour (2^53 for 2^53 + 1).
        Statement st = driver().prepare(QStringLiteral("SELECT COUNT(*) FROM CONTRATO WHERE ID = :ID"));
        for (const qint64 probe : {v, v ^ 1}) {
            st->bindInteger(0, probe);
            ASSERT_TRUE(st->step());
            EXPECT_EQ(currentRow(*st).at(0).toDouble(), probe == v ? 1.0 : 0.0) << probe;
            st->reset();
        }
    }
}

TEST_P(DriverContract, EachTypeReadsBackAsItWasBound)
{
    const core::DateTime moment = core::DateTime::fromParts(2026, 3, 10, 14, 30, 5);
    const QByteArray bytes("\0\1\2\xff bytes", 10);
    struct Case {
        const char* label;
        const char* column;
        std::function<void(db::DriverStatement&, int)> bind;
        core::Any expected;
    };
    const Case cases[] = {
        {"float", "N", [](db::DriverStatement& s, int i) { s.bindFloat(i, 2.5); }, core::Any(2.5)},
        {"integer as a number", "N", [](db::DriverStatement& s, int i) { s.bindInteger(i, 42); }, core::Any(42.0)},
        {"text", "T", [](db::DriverStatement& s, int i) { s.bindText(i, QStringLiteral("ação 'dupla' \"x\"")); }, core::Any(QStringLiteral("ação 'dupla' \"x\""))},
        {"date", "D", [&](db::DriverStatement& s, int i) { s.bindDate(i, moment); }, core::Any(moment)},
        {"bytes", "B", [&](db::DriverStatement& s, int i) { s.bindBlob(i, bytes); }, core::Any(bytes)},
        {"null number", "N", [](db::DriverStatement& s, int i) { s.bindNull(i); }, core::Any::null()},
        {"null date", "D", [](db::DriverStatement& s, int i) { s.bindNull(i); }, core::Any::null()},
        {"empty text", "T", [](db::DriverStatement& s, int i) { s.bindText(i, QString()); }, core::Any::null()},
    };
    qint64 id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ++id;
        const QString column = QString::fromLatin1(c.column);
        insert(id, [&](db::DriverStatement& s) { c.bind(s, parameterIndex(s, column)); });
        Statement st = driver().prepare(QStringLiteral("SELECT %1 FROM CONTRATO WHERE ID = :ID").arg(column));
        st->bindInteger(0, id);
        ASSERT_TRUE(st->step());
        const core::Any value = currentRow(*st).at(0);
        EXPECT_EQ(value.kind(), c.expected.kind()) << core::kindName(value.kind());
        switch (c.expected.kind()) {
        case core::Any::Kind::Double: EXPECT_EQ(value.toDouble(), c.expected.toDouble()); break;
        case core::Any::Kind::UString: EXPECT_EQ(value.toText(), c.expected.toText()); break;
        case core::Any::Kind::DateTime: EXPECT_DOUBLE_EQ(value.toDateTime().days(), c.expected.toDateTime().days()); break;
        case core::Any::Kind::Bytes: EXPECT_EQ(value.toBytes(), c.expected.toBytes()); break;
        default: EXPECT_TRUE(value.isNull()); break;
        }
        EXPECT_FALSE(st->step());
    }
    // The empty text is null in the database too, not only when read back.
    EXPECT_EQ(count(driver(), QStringLiteral("T IS NULL AND ID = %1").arg(id)), 1.0);
}

TEST_P(DriverContract, StepsThroughEveryRowOnceAndRunsAgainAfterReset)
{
    const int rows = 2500; // more than one page of a driver that fetches in pages
    driver().beginTransaction();
    Statement add = driver().prepare(QStringLiteral("INSERT INTO CONTRATO (ID, R) VALUES (:ID, :R)"));
    for (int i = 1; i <= rows; ++i) {
        add->bindInteger(0, i);
        add->bindText(1, QStringLiteral("linha %1").arg(i));
        EXPECT_FALSE(add->step());
        add->reset();
    }
    driver().commit();

    Statement st = driver().prepare(QStringLiteral("SELECT ID, R FROM CONTRATO WHERE ID >= :DESDE ORDER BY ID"));
    for (const int from : {1, rows - 9}) {
        st->bindInteger(0, from);
        int seen = 0;
        double expected = from;
        while (st->step()) {
            const auto row = currentRow(*st);
            EXPECT_EQ(row.at(0).toDouble(), expected);
            EXPECT_EQ(row.at(1).toText(), QStringLiteral("linha %1").arg(qint64(expected)));
            expected += 1;
            ++seen;
        }
        EXPECT_EQ(seen, rows - from + 1);
        st->reset();
    }
}

// Two reads of one session taken in turn, with writes between their rows:
// each gives its own rows, in order, none lost or repeated (a driver that
// asks for a read's next page early must hand every page to its own read).
TEST_P(DriverContract, ReadsTakenInTurnEachGiveTheirOwnRows)
{
    const int rows = 1800;
    driver().beginTransaction();
    Statement add = driver().prepare(QStringLiteral("INSERT INTO CONTRATO (ID, R) VALUES (:ID, 'r')"));
    for (int i = 1; i <= rows; ++i) {
        add->bindInteger(0, i);
        EXPECT_FALSE(add->step());
        add->reset();
    }
    driver().commit();

    Statement up = driver().prepare(QStringLiteral("SELECT ID FROM CONTRATO WHERE ID <= :ATE ORDER BY ID"));
    Statement down = driver().prepare(QStringLiteral("SELECT ID FROM CONTRATO ORDER BY ID DESC"));
    up->bindInteger(0, rows - 100);
    Statement mark = driver().prepare(QStringLiteral("UPDATE CONTRATO SET T = 'lida' WHERE ID = :ID"));
    double nextUp = 1, nextDown = rows;
    bool upOn = true, downOn = true;
    while (upOn || downOn) {
        if (upOn && (upOn = up->step())) {
            ASSERT_EQ(currentRow(*up).at(0).toDouble(), nextUp);
            nextUp += 1;
        }
        if (downOn && (downOn = down->step())) {
            ASSERT_EQ(currentRow(*down).at(0).toDouble(), nextDown);
            mark->bindFloat(0, nextDown);
            EXPECT_FALSE(mark->step());
            mark->reset();
            nextDown -= 1;
        }
    }
    EXPECT_EQ(nextUp, rows - 100 + 1);
    EXPECT_EQ(nextDown, 0.0);
    up->reset();
    down->reset();
    // Once the reads are done, what was written between their rows is everybody's.
    auto other = secondConnection();
    EXPECT_EQ(count(other->driver(), QStringLiteral("T = 'lida'")), double(rows));
}

TEST_P(DriverContract, ColumnsHaveTheirNamesAndTypes)
{
    insert(7, [](db::DriverStatement& s) {
        s.bindFloat(parameterIndex(s, QStringLiteral("N")), 1.25);
        s.bindText(parameterIndex(s, QStringLiteral("T")), QStringLiteral("t"));
        s.bindDate(parameterIndex(s, QStringLiteral("D")), core::DateTime::fromParts(2026, 1, 31));
        s.bindBlob(parameterIndex(s, QStringLiteral("B")), QByteArray("b"));
    });
    const std::pair<const char*, db::FieldType> expected[] = {
        {"ID", db::FieldType::Float}, {"N", db::FieldType::Float}, {"T", db::FieldType::Text},
        {"R", db::FieldType::Text},   {"D", db::FieldType::Date},  {"B", db::FieldType::Blob},
    };
    // Declared by the table, whether or not a row came back.
    for (const int id : {7, 8}) {
        Statement st = driver().prepare(QStringLiteral("SELECT ID, N, T, R, D, B FROM CONTRATO WHERE ID = :ID"));
        st->bindInteger(0, id);
        EXPECT_EQ(st->step(), id == 7);
        ASSERT_EQ(st->columnCount(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(st->columnName(i).toUpper().toStdString(), expected[i].first);
            EXPECT_EQ(st->columnType(i), expected[i].second) << id << expected[i].first;
        }
    }
    // An expression with no declared type: its value's type, on a row.
    Statement st = driver().prepare(QStringLiteral("SELECT COUNT(*) AS QTD FROM CONTRATO"));
    ASSERT_TRUE(st->step());
    EXPECT_EQ(st->columnName(0).toUpper(), QStringLiteral("QTD"));
    EXPECT_EQ(st->columnType(0), db::FieldType::Float);
}

TEST_P(DriverContract, ErrorsCarryOracleCodesAndLeaveTheConnectionWorking)
{
    insert(1);
    const std::pair<const char*, const char*> cases[] = {
        {"INSERT INTO CONTRATO (ID, R) VALUES (1, 'outra')", "ORA-00001"},
        {"INSERT INTO CONTRATO (ID, R) VALUES (2, NULL)", "ORA-01400"},
        {"SELECT ID FROM NAO_EXISTE", "ORA-00942"},
        {"SELECT NAO_EXISTE FROM CONTRATO", "ORA-00904"},
        {"SELEC ID FROM CONTRATO", "ORA-00900"},
    };
    for (const auto& [text, code] : cases) {
        try {
            // Some engines refuse while preparing, others when the statement runs.
            Statement st = driver().prepare(QString::fromLatin1(text));
            while (st->step()) {
            }
            ADD_FAILURE() << text << " ran";
        } catch (const core::DatabaseError& e) {
            EXPECT_EQ(e.code().toStdString(), code) << text << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(e.code())) << e.message().toStdString();
        }
        EXPECT_EQ(count(driver()), 1.0) << text;
    }
    // An empty text is null, also for a column that must have a value.
    try {
        insert(3, [](db::DriverStatement& s) { s.bindText(parameterIndex(s, QStringLiteral("R")), QString()); });
        ADD_FAILURE() << "an empty text filled a column that may not be null";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01400"));
    }
}

TEST_P(DriverContract, TransactionsCommitOrRollBackAsAWhole)
{
    auto other = secondConnection();
    EXPECT_FALSE(driver().inTransaction());

    driver().beginTransaction();
    EXPECT_TRUE(driver().inTransaction());
    insert(1);
    insert(2);
    EXPECT_EQ(count(driver()), 2.0);
    driver().rollback();
    EXPECT_FALSE(driver().inTransaction());
    EXPECT_EQ(count(driver()), 0.0);

    driver().beginTransaction();
    insert(3);
    // Another session sees only what is committed.
    EXPECT_EQ(count(other->driver()), 0.0);
    driver().commit();
    EXPECT_FALSE(driver().inTransaction());
    EXPECT_EQ(count(other->driver()), 1.0);

    // A failing statement inside a transaction: rolling back undoes what came before it too.
    driver().beginTransaction();
    insert(4);
    EXPECT_THROW(insert(3), core::DatabaseError);
    driver().rollback();
    EXPECT_EQ(count(driver()), 1.0);
    EXPECT_EQ(count(driver(), QStringLiteral("ID = 4")), 0.0);

    // Outside a transaction every statement commits on its own.
    insert(5);
    EXPECT_EQ(count(other->driver()), 2.0);
}

TEST_P(DriverContract, RunsTheStatementsOfATextInOrder)
{
    driver().run(QStringLiteral("INSERT INTO CONTRATO (ID, R) VALUES (:ID, 'antes'); UPDATE CONTRATO SET R = 'depois' WHERE ID = :ID"),
                 [](db::DriverStatement& s) { s.bindInteger(parameterIndex(s, QStringLiteral("ID")), 9); });
    EXPECT_EQ(count(driver(), QStringLiteral("ID = 9 AND R = 'depois'")), 1.0);
    // The first failure stops the text; what ran before it stays.
    EXPECT_THROW(driver().run(QStringLiteral("INSERT INTO CONTRATO (ID, R) VALUES (10, 'x'); INSERT INTO CONTRATO (ID, R) VALUES (9, 'y'); "
                                             "INSERT INTO CONTRATO (ID, R) VALUES (11, 'z')")),
                 core::DatabaseError);
    EXPECT_EQ(count(driver()), 2.0);
    EXPECT_EQ(count(driver(), QStringLiteral("ID = 11")), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverContract, ::testing::ValuesIn(driverCases()),
                         [](const ::testing::TestParamInfo<DriverCase>& info) { return info.param.name; });

} // namespace
