// The differential checker of the two servers: a short run with a fixed seed
// over the run's cluster and its embedded twin finds no difference, and the
// checker does find, and cut down, differences where the servers' data differ.

#include "PgTestCluster.h"
#include "support/TempDir.h"
#include "tools/dialectcheck/DifferentialChecker.h"

#include "platform/db/Connection.h"
#include "platform/server/Dialect.h"
#include "platform/server/Server.h"

#include <gtest/gtest.h>

namespace {

// A session of the demo user on the cluster whose statements go through the
// dialect adapter's PostgreSQL back end.
std::shared_ptr<db::Connection> postgresConnection()
{
    server::pg::PgSession session = pgtest::session();
    auto catalog = std::make_shared<server::Catalog>(std::move(session.catalog));
    return std::make_shared<db::Connection>(std::move(session.driver), [catalog](const QString& text, const QHash<QString, db::ParamType>& types) {
        return server::translate(text, types, *catalog, server::Target::Postgres);
    });
}

TEST(DialectCheck, FixedSeedRunFindsNoDifference)
{
    constexpr quint64 seed = 20261218;
    constexpr int count = 1500;
    testsupport::TempDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("db"));
    const core::DeploymentSettings local = pgtest::createEmbeddedTwin(dir);
    dialectcheck::DifferentialChecker checker(server::connect(dir, local.user, local.password), postgresConnection());
    checker.prepare(0, local.rolePassword);
    checker.prepare(1, pgtest::settings(QStringLiteral("notaentrada.ini")).rolePassword);

    const dialectcheck::Summary s = checker.run(seed, count, 0, [](const dialectcheck::Difference& d) {
        ADD_FAILURE() << "minimal:  " << d.minimal.toStdString() << "\nembedded: " << (d.embedded.failed ? "error " : "") << d.embedded.text.toStdString()
                      << "\npostgres: " << (d.postgres.failed ? "error " : "") << d.postgres.text.toStdString()
                      << "\nfrom:     " << d.statement.toStdString();
    });
    EXPECT_EQ(s.statements, count);
    EXPECT_EQ(s.differences, 0);
    // Most statements give rows: the run compares answers, not only refusals.
    EXPECT_GT(s.statements - s.failedAlike, count / 2);
}

// Two embedded servers holding different years: the checker reports the
// statements that read the data, each cut down to a smaller one that still differs.
TEST(DialectCheck, FindsAndCutsDownDifferences)
{
    testsupport::TempDir tmp;
    const QString a = tmp.filePath(QStringLiteral("a")), b = tmp.filePath(QStringLiteral("b"));
    const core::DeploymentSettings sa = pgtest::createEmbeddedTwin(a, 7, 40);
    const core::DeploymentSettings sb = pgtest::createEmbeddedTwin(b, 8, 40);
    dialectcheck::DifferentialChecker checker(server::connect(a, sa.user, sa.password), server::connect(b, sb.user, sb.password));
    checker.prepare(0, sa.rolePassword);
    checker.prepare(1, sb.rolePassword);
    std::vector<dialectcheck::Difference> found;
    const dialectcheck::Summary s = checker.run(3, 40, 0, [&](const dialectcheck::Difference& d) { found.push_back(d); });
    ASSERT_GT(s.differences, 0);
    ASSERT_EQ(size_t(s.differences), found.size());
    for (const dialectcheck::Difference& d : found) {
        EXPECT_LE(d.minimal.size(), d.statement.size()) << d.statement.toStdString();
        EXPECT_FALSE(d.embedded == d.postgres) << d.minimal.toStdString();
        // What the checker reports is what the servers answer to the minimal statement.
        EXPECT_TRUE(checker.answer(0, d.minimal) == d.embedded) << d.minimal.toStdString();
        EXPECT_TRUE(checker.answer(1, d.minimal) == d.postgres) << d.minimal.toStdString();
    }
}

} // namespace
