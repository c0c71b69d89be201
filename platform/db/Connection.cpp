#include "platform/db/Connection.h"

#include "platform/db/Reconnect.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace db {

namespace {

// A statement as the connection lends it: it knows whether it is out, and
// counts itself back in when given back or dropped, so that the connection
// can tell whether anything still reads from its driver.
class LentStatement final : public DriverStatement {
public:
    LentStatement(std::unique_ptr<DriverStatement> inner, std::shared_ptr<int> lent, quint64 generation)
        : m_inner(std::move(inner)), m_lent(std::move(lent)), m_generation(generation)
    {
    }
    ~LentStatement() override { setOut(false); }

    void setOut(bool out)
    {
        if (out != m_out)
            *m_lent += out ? 1 : -1;
        m_out = out;
    }
    quint64 generation() const { return m_generation; }

    int parameterCount() const override { return m_inner->parameterCount(); }
    QString parameterName(int index) const override { return m_inner->parameterName(index); }
    void bindNull(int index) override { m_inner->bindNull(index); }
    void bindInteger(int index, qint64 value) override { m_inner->bindInteger(index, value); }
    void bindFloat(int index, double value) override { m_inner->bindFloat(index, value); }
    void bindText(int index, const QString& value) override { m_inner->bindText(index, value); }
    void bindDate(int index, core::DateTime value) override { m_inner->bindDate(index, value); }
    void bindBlob(int index, const QByteArray& value) override { m_inner->bindBlob(index, value); }
    bool step() override { return m_inner->step(); }
    int columnCount() const override { return m_inner->columnCount(); }
    QString columnName(int column) const override { return m_inner->columnName(column); }
    FieldType columnType(int column) const override { return m_inner->columnType(column); }
    void readRow(std::vector<core::Any>& row, const std::vector<FieldType>& types) const override { m_inner->readRow(row, types); }
    void reset() override { m_inner->reset(); }
    bool canBatch() const override { return m_inner->canBatch(); }
    void addToBatch() override { m_inner->addToBatch(); }
    std::vector<std::unique_ptr<DriverStatement>> runBatch() override { return m_inner->runBatch(); }

private:
    std::unique_ptr<DriverStatement> m_inner;
    std::shared_ptr<int> m_lent;
    quint64 m_generation;
    bool m_out = false;
};

// What a connection that may log in again needs beside itself.
struct Reconnection {
    std::function<bool(Driver&)> lost;
    std::function<std::unique_ptr<Driver>(Driver&)> reopen;
    std::vector<std::pair<int, std::function<void()>>> setups;
    int nextSetup = 0;
    int count = 0;
    bool busy = false;
    bool needsSetup = false;
    // Statements of the current driver that are out; shared with each of
    // them, which may outlive the connection.
    std::shared_ptr<int> lent = std::make_shared<int>(0);
    quint64 generation = 0;
    // Lost drivers stay until the end: a result read from one may still be about.
    std::vector<std::unique_ptr<Driver>> lostDrivers;
};

std::mutex g_lock;
std::map<const Connection*, std::shared_ptr<Reconnection>> g_reconnections;

std::shared_ptr<Reconnection> reconnectionOf(const Connection* c)
{
    const std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_reconnections.find(c);
    return it == g_reconnections.end() ? nullptr : it->second;
}

std::shared_ptr<Reconnection> makeReconnection(const Connection* c)
{
    const std::lock_guard<std::mutex> lock(g_lock);
    auto& r = g_reconnections[c];
    if (!r)
        r = std::make_shared<Reconnection>();
    return r;
}

void forget(const Connection* c)
{
    std::shared_ptr<Reconnection> r;
    {
        const std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_reconnections.find(c);
        if (it == g_reconnections.end())
            return;
        r = std::move(it->second);
        g_reconnections.erase(it);
    }
}

} // namespace

void setReopen(Connection& connection, std::function<bool(Driver&)> lost, std::function<std::unique_ptr<Driver>(Driver&)> reopen)
{
    auto r = makeReconnection(&connection);
    r->lost = std::move(lost);
    r->reopen = std::move(reopen);
}

int addSessionSetup(Connection& connection, std::function<void()> setup)
{
    auto r = makeReconnection(&connection);
    r->setups.emplace_back(++r->nextSetup, std::move(setup));
    return r->nextSetup;
}

void removeSessionSetup(Connection& connection, int key)
{
    if (auto r = reconnectionOf(&connection))
        r->setups.erase(std::remove_if(r->setups.begin(), r->setups.end(), [key](const auto& s) { return s.first == key; }), r->setups.end());
}

int reconnections(const Connection& connection)
{
    auto r = reconnectionOf(&connection);
    return r ? r->count : 0;
}

// Logs in again when the link is lost and nothing of it is open (the lost
// link's kept statements go with it), then sets the new session up. Until
// every set-up has run, no statement runs: a session without its role would
// read empty tables as if they were.
using Kept = std::vector<std::pair<QString, std::unique_ptr<DriverStatement>>>;

static void ensureLive(Connection& c, std::unique_ptr<Driver>& driver, Kept& kept)
{
    auto r = reconnectionOf(&c);
    if (!r || r->busy)
        return;
    r->busy = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{r->busy};
    if (r->reopen && *r->lent == 0 && r->lost(*driver)) {
        kept.clear();
        std::unique_ptr<Driver> fresh = r->reopen(*driver);
        r->lostDrivers.push_back(std::move(driver));
        driver = std::move(fresh);
        ++r->generation;
        r->lent = std::make_shared<int>(0);
        c.noteChange();
        ++r->count;
        r->needsSetup = true;
    }
    if (!r->needsSetup)
        return;
    for (const auto& setup : r->setups)
        setup.second();
    r->needsSetup = false;
}

Connection::Connection(std::unique_ptr<Driver> driver, Translator translator)
    : m_driver(std::move(driver)), m_translator(std::move(translator))
{
    if (!m_driver)
        throw core::DatabaseError(QString(), QStringLiteral("Conexão sem driver de banco de dados."));
}

Connection::~Connection()
{
    // Kept statements go before the driver connection they belong to.
    m_kept.clear();
    forget(this);
}

QString Connection::translate(const QString& text, const QHash<QString, ParamType>& types) const
{
    return m_translator ? m_translator(text, types) : text;
}

void Connection::execDirect(const QString& driverText)
{
    run(driverText);
}

void Connection::run(const QString& driverText, const std::function<void(DriverStatement&)>& bind)
{
    ensureLive(*this, m_driver, m_kept);
    // Counted before and after: a failure may have changed something too.
    noteChange();
    try {
        m_driver->run(driverText, bind);
    } catch (...) {
        noteChange();
        throw;
    }
    noteChange();
}

void Connection::beginTransaction()
{
    ensureLive(*this, m_driver, m_kept);
    noteChange();
    m_driver->beginTransaction();
}

void Connection::commit()
{
    noteChange();
    m_driver->commit();
}

void Connection::rollback()
{
    noteChange();
    m_driver->rollback();
}

std::unique_ptr<DriverStatement> Connection::takeStatement(const QString& driverText)
{
    ensureLive(*this, m_driver, m_kept);
    std::unique_ptr<DriverStatement> statement;
    // Newest first: a query reopened in a loop finds its statement at once.
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
        if (it->first == driverText) {
            statement = std::move(it->second);
            m_kept.erase(std::next(it).base());
            break;
        }
    }
    auto r = reconnectionOf(this);
    if (!statement)
        statement = r ? std::make_unique<LentStatement>(m_driver->prepare(driverText), r->lent, r->generation) : m_driver->prepare(driverText);
    if (auto* lent = dynamic_cast<LentStatement*>(statement.get()))
        lent->setOut(true);
    return statement;
}

void Connection::giveBack(const QString& driverText, std::unique_ptr<DriverStatement> statement)
{
    if (!statement)
        return;
    if (auto r = reconnectionOf(this)) {
        auto* lent = dynamic_cast<LentStatement*>(statement.get());
        // One of a lost driver, or not ours at all: dropped, never kept.
        if (!lent || lent->generation() != r->generation)
            return;
        lent->setOut(false);
    }
    // Resetting ends the statement's read, as dropping it would.
    statement->reset();
    m_kept.emplace_back(driverText, std::move(statement));
    if (int(m_kept.size()) > maxKeptStatements)
        m_kept.erase(m_kept.begin());
}

} // namespace db
