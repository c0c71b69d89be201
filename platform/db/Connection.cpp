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
    for (auto& kept : m_kept)
        sqlite3_finalize(kept.second);
    m_kept.clear();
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

sqlite3_stmt* Connection::takeStatement(const QString& sqliteText)
{
    // Newest first: a query reopened in a loop finds its statement at once.
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
        if (it->first == sqliteText) {
            sqlite3_stmt* statement = it->second;
            m_kept.erase(std::next(it).base());
            return statement;
        }
    }
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sqliteText.toUtf8();
    const int rc = sqlite3_prepare_v3(m_handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        auto failure = lastError(rc);
        sqlite3_finalize(statement);
        throw failure;
    }
    return statement;
}

void Connection::giveBack(const QString& sqliteText, sqlite3_stmt* statement)
{
    if (!statement)
        return;
    // Resetting ends the statement's read, as finalizing would.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    m_kept.emplace_back(sqliteText, statement);
    if (int(m_kept.size()) > maxKeptStatements) {
        sqlite3_finalize(m_kept.front().second);
        m_kept.erase(m_kept.begin());
    }
}

} // namespace db
