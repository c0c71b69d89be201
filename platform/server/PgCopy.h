#pragma once

// Internal: the demo rows into PostgreSQL by COPY, table by table, in pages
// of a few megabytes (the generator writes several tables at once; one
// connection copies one table at a time).

#include "platform/server/DemoData.h"

#include <QByteArray>
#include <map>

struct pg_conn;

namespace server::pg {

class CopySink final : public DemoRowSink {
public:
    explicit CopySink(pg_conn* conn) : m_conn(conn) {}
    std::unique_ptr<DemoTableSink> table(const QString& name, const QStringList& columns) override;
    // Copies what is still buffered; call before committing.
    void finish();

private:
    friend class CopyTable;
    struct Buffer {
        QByteArray command; // COPY "S"."T" (…) FROM STDIN
        QByteArray rows;
    };
    void flush(Buffer& buffer);

    pg_conn* m_conn;
    std::map<QString, Buffer> m_buffers; // references stay valid as tables are added
};

} // namespace server::pg
