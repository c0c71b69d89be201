#include "platform/db/Connection.h"

#include <sqlite3.h>

namespace db {

Connection::Connection(sqlite3* handle, Translator translator, ErrorMapper mapper,
                       std::function<void(sqlite3*)> closer)
    : m_handle(handle), m_translator(std::move(translator)), m_mapper(std::move(mapper)), m_closer(std::move(closer))
{
}

Connection::~Connection()
{
    if (!m_handle)
        return;
    if (m_closer)
        m_closer(m_handle);
    else
        sqlite3_close_v2(m_handle);
}

QString Connection::translate(const QString& text, const QHash<QString, ParamType>& types) const
{
    return m_translator ? m_translator(text, types) : text;
}

core::DatabaseError Connection::error(int sqliteCode, const QString& message) const
{
    if (m_mapper)
        return m_mapper(sqliteCode, message);
    return core::DatabaseError(QStringLiteral("SQLITE-%1").arg(sqliteCode), message);
}

core::DatabaseError Connection::lastError(int sqliteCode) const
{
    return error(sqliteCode, QString::fromUtf8(sqlite3_errmsg(m_handle)));
}

void Connection::execDirect(const QString& sqliteText)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_handle, sqliteText.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        throw error(rc, text);
    }
}

} // namespace db
