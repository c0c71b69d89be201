// A connection whose server went away under open queries: every call of the
// driver then fails with ORA-03113, resets included. Closing and destroying
// the queries must not raise again, above all while the first failure is
// still on its way out (a second exception there ends the process).

#include "DbFixture.h"

#include "platform/core/Errors.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

core::DatabaseError lost()
{
    return core::DatabaseError(QStringLiteral("ORA-03113"), QStringLiteral("ORA-03113: end-of-file on communication channel"));
}

// Each call goes through to the real statement until the line is cut.
class CutStatement : public db::DriverStatement {
public:
    CutStatement(std::unique_ptr<db::DriverStatement> inner, const bool& cut) : m_inner(std::move(inner)), m_cut(cut) {}
    int parameterCount() const override { return m_inner->parameterCount(); }
    QString parameterName(int i) const override { return m_inner->parameterName(i); }
    void bindNull(int i) override { check(), m_inner->bindNull(i); }
    void bindInteger(int i, qint64 v) override { check(), m_inner->bindInteger(i, v); }
    void bindFloat(int i, double v) override { check(), m_inner->bindFloat(i, v); }
    void bindText(int i, const QString& v) override { check(), m_inner->bindText(i, v); }
    void bindDate(int i, core::DateTime v) override { check(), m_inner->bindDate(i, v); }
    void bindBlob(int i, const QByteArray& v) override { check(), m_inner->bindBlob(i, v); }
    bool step() override { return check(), m_inner->step(); }
    int columnCount() const override { return m_inner->columnCount(); }
    QString columnName(int c) const override { return m_inner->columnName(c); }
    db::FieldType columnType(int c) const override { return m_inner->columnType(c); }
    void readRow(std::vector<core::Any>& row, const std::vector<db::FieldType>& types) const override { m_inner->readRow(row, types); }
    void reset() override { check(), m_inner->reset(); }

private:
    void check() const
    {
        if (m_cut)
            throw lost();
    }
    std::unique_ptr<db::DriverStatement> m_inner;
    const bool& m_cut;
};

class CutDriver : public db::Driver {
public:
    CutDriver(std::unique_ptr<db::Driver> inner, const bool& cut) : m_inner(std::move(inner)), m_cut(cut) {}
    QString name() const override { return m_inner->name(); }
    std::unique_ptr<db::DriverStatement> prepare(const QString& text) override
    {
        if (m_cut)
            throw lost();
        return std::make_unique<CutStatement>(m_inner->prepare(text), m_cut);
    }
    void run(const QString& text, const std::function<void(db::DriverStatement&)>& bind) override
    {
        if (m_cut)
            throw lost();
        m_inner->run(text, bind);
    }
    void beginTransaction() override { m_inner->beginTransaction(); }
    void commit() override { m_inner->commit(); }
    void rollback() override { m_inner->rollback(); }
    bool inTransaction() const override { return m_inner->inTransaction(); }

private:
    std::unique_ptr<db::Driver> m_inner;
    const bool& m_cut;
};

struct CutDb : PlainDb {
    bool cut = false;
    CutDb()
    {
        const QString path = dir.filePath(QStringLiteral("cut.db"));
        session.registerDriver(QStringLiteral("CUT"), [this, path](const db::ParamList&) {
            sqlite3* handle = nullptr;
            sqlite3_open(path.toUtf8().constData(), &handle);
            return std::make_shared<db::Connection>(std::make_unique<CutDriver>(std::make_unique<db::SqliteDriver>(handle), cut));
        });
        database.setDriverName(QStringLiteral("CUT"));
        exec(QStringLiteral("CREATE TABLE t (n INTEGER)"));
        exec(QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 50) INSERT INTO t SELECT n FROM s"));
    }
};

} // namespace

TEST(LostConnection, QueriesOpenWhenTheServerGoesCloseAndDieWithoutASecondError)
{
    CutDb d;
    // A master and its detail open, the failure raised while both are alive:
    // their destructors run during the unwinding.
    QString seen;
    try {
        auto master = d.query(QStringLiteral("SELECT n FROM t ORDER BY n"));
        auto detail = d.query(QStringLiteral("SELECT n FROM t WHERE n = :n"));
        db::DataSource source(master.get());
        detail->setMasterSource(&source);
        master->open();
        detail->open();
        master->next();
        d.cut = true;
        master->next(); // the detail reopens over the cut line
        ADD_FAILURE() << "the cut line raised nothing";
    } catch (const core::DatabaseError& e) {
        seen = e.code();
    }
    EXPECT_EQ(seen, QStringLiteral("ORA-03113"));

    // Closing an open query over a cut line raises nothing; its statement is
    // not kept for later.
    d.cut = false;
    auto q = d.query(QStringLiteral("SELECT n FROM t"));
    q->open();
    d.cut = true;
    EXPECT_NO_THROW(q->close());
    EXPECT_EQ(d.database.connection().keptStatements(), 0);

    // The line back: the query runs again, prepared afresh.
    d.cut = false;
    q->open();
    int rows = 0;
    for (; !q->eof(); q->next())
        ++rows;
    EXPECT_EQ(rows, 50);
}
