#pragma once

// Runs Oracle statements on one server connection through the access layer, as
// the module does, and renders results as compact text for comparisons:
// columns joined by '|', rows by ';', null as "(null)", numbers without
// trailing zeros, dates as "YYYY-MM-DD HH:MM:SS".

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"

#include <QDate>
#include <QVariant>
#include <memory>
#include <vector>

namespace servertest {

struct P {
    QString name;
    QVariant value; // int/qint64: integer, double: float, QDate: date, QString: text, invalid: null text
};

class Runner {
public:
    explicit Runner(std::shared_ptr<db::Connection> connection);
    ~Runner();

    db::Connection& connection() { return *m_connection; }
    db::Database& database() { return m_database; }

    // The rendered rows; with header, the column names first.
    QString rows(const QString& sql, const std::vector<P>& params = {}, bool header = false);
    void exec(const QString& sql, const std::vector<P>& params = {});
    // The full message of the error the statement raises, or "" when it runs.
    QString error(const QString& sql, const std::vector<P>& params = {});

    static QString render(const core::Any& value);

private:
    void bind(db::Query& q, const std::vector<P>& params);

    std::shared_ptr<db::Connection> m_connection;
    db::Session m_session;
    db::Database m_database;
};

} // namespace servertest
