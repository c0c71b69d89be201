#pragma once

// Internal: the deterministic demo rows of a new database.

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <variant>
#include <vector>

namespace server {

class AdminSession;

struct DemoSummary {
    QList<qint64> companies;
    int suppliers = 0;
    int invoices = 0;
    int items = 0;
    int taxLines = 0;
    int titles = 0;
    int assets = 0;
};

// A date of the demo rows (midnight).
struct DemoDate {
    QDate date;
};
// A value of a demo row: null, whole number, number, text, date or bytes.
using DemoValue = std::variant<std::monostate, qint64, double, QString, DemoDate, QByteArray>;
using DemoRow = std::vector<DemoValue>;

// Where the rows of one table go, one at a time.
class DemoTableSink {
public:
    virtual ~DemoTableSink();
    virtual void row(const DemoRow& values) = 0;
};

// Where the demo rows go: the embedded server's files, or a PostgreSQL
// database by bulk copy. Tables are named "SCHEMA.TABLE".
class DemoRowSink {
public:
    virtual ~DemoRowSink();
    virtual std::unique_ptr<DemoTableSink> table(const QString& name, const QStringList& columns) = 0;
};

// Fills the schemas inside the caller's transaction. Same seed, same rows,
// whatever the sink.
DemoSummary generateDemoData(AdminSession& admin, quint64 seed, int invoices);
DemoSummary generateDemoData(DemoRowSink& sink, quint64 seed, int invoices);

// A company logo: a bitmap file (BMP) of width x height pixels.
QByteArray makeLogo(int width, int height, const QColor& base, const QColor& accent, int variant);

} // namespace server
