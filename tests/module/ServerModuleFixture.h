#pragma once

#include "ModuleFixture.h"

#include "platform/core/DeploymentSettings.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

// A small database made once per test program (schema, role, demo user and
// the rows the module's tests read), and around each test: the module started
// and a host connection in the default session, set up as a host sets up its
// own (role, national settings, current company 1).
class ServerModuleTest : public ModuleTest {
public:
    using Binds = std::vector<std::pair<QString, core::Any>>; // parameter name, value

    static void SetUpTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    static QString folder();
    static const core::DeploymentSettings& settings();
    // The bytes of a small bitmap file, as company 1 holds for its logo.
    static QByteArray bitmapBytes();

    db::Session::Handle handle() const { return m_handle; }
    db::Connection& hostConnection() const;

    // Runs a statement over the host's own connection.
    void hostExec(const QString& sql, const Binds& binds = {});
    std::unique_ptr<db::Query> hostQuery(const QString& sql, const Binds& binds = {});
    QString hostScalar(const QString& sql, const Binds& binds = {});
    void setCompany(int company);

    // A session row as the host writes it; a null value when value is null.
    void addSessionRow(const QString& name, const core::Any& value, int n);

    // Hands the host's connection over, as the export does.
    void handOver() { module().DBSync(m_handle); }

private:
    db::Session::Handle m_handle = 0;
    std::unique_ptr<db::Database> m_hostDb;
};
