/*
 * Walks a cursor over rows pulled one at a time from a source that a subclass supplies through
 * openSource(), fetchSource() and closeSource(). Rows enter m_rows through fetchOne() alone,
 * mostly by way of ensureRow(), so the source is read only as far as something asks. Row numbers
 * are absolute: row r sits at m_rows[r - m_base], and m_base leaves 0 only when a unidirectional
 * set drops rows it has passed. A Field holds no data of its own but reads its owner's current
 * row. MemoryDataSet is such a source over rows held in memory.
 */
#include "platform/db/DataSet.h"

#include "platform/core/Errors.h"
#include "platform/core/Format.h"

#include <algorithm>
#include <utility>

namespace db {

// ---- Field ----------------------------------------------------------------

Field::Field(DataSet* owner, int index, QString name, FieldType type)
    : m_owner(owner), m_index(index), m_name(std::move(name)), m_type(type)
{
}

core::Any Field::value() const
{
    return m_owner->currentValue(m_index);
}

bool Field::isNull() const
{
    return value().isNullOrEmpty();
}

QString Field::asString() const
{
    const core::Any v = value();
    if (v.kind() == core::Any::Kind::DateTime)
        return core::dateTimeToText(v.toDateTime(), core::moduleSettings());
    // Integers are tested before other numbers, so they are written from the 64-bit value and not
    // through a double, which is exact for whole numbers only up to 2^53.
    if (v.isInteger())
        return QString::number(v.toInt64());
    if (v.isNumber())
        return core::floatToText(v.toDouble(), core::moduleSettings());
    return v.toText();
}

double Field::asFloat() const
{
    return value().toDouble();
}

qint64 Field::asInteger() const
{
    return value().toInt64();
}

core::DateTime Field::asDateTime() const
{
    const core::Any v = value();
    return v.isNullOrEmpty() ? core::DateTime() : v.toDateTime();
}

QByteArray Field::asBytes() const
{
    const core::Any v = value();
    return v.isNullOrEmpty() ? QByteArray() : v.toBytes();
}

void Field::setValue(const core::Any& value)
{
    if (m_owner->recNo() < 0)
        throw core::Error(QStringLiteral("%1: não há registro atual para alterar.").arg(m_owner->name()));
    // Goes through setValueAt() so that the row is marked as edited and the observers hear of it.
    m_owner->setValueAt(m_owner->recNo(), m_index, value);
}

DataSetObserver::~DataSetObserver() = default;

// ---- DataSet --------------------------------------------------------------

DataSet::DataSet() = default;

DataSet::~DataSet()
{
    // Subclasses close their source in their own destructor; here only our state goes.
    m_observers.clear();
}

void DataSet::open()
{
    if (m_active)
        return;
    if (beforeOpen)
        beforeOpen(*this);
    std::vector<Column> columns = openSource();
    // A detail reopened for every master row brings the same columns each time:
    // its fields and their index by name stay.
    bool sameColumns = columns.size() == m_fields.size();
    for (size_t i = 0; sameColumns && i < columns.size(); ++i)
        sameColumns = m_fields[i]->m_type == columns[i].type && m_fields[i]->m_name == columns[i].name;
    // Only here are Field objects destroyed: a Field pointer or reference outlives a close and
    // reopen only while names, types and their order stay the same.
    if (!sameColumns) {
        m_fields.clear();
        m_fieldIndex.clear();
        for (int i = 0; i < int(columns.size()); ++i) {
            m_fields.push_back(std::make_unique<Field>(this, i, columns[size_t(i)].name, columns[size_t(i)].type));
            const QString key = columns[size_t(i)].name.toUpper();
            // With duplicate names the first column wins: for ID, NOME, id the key "ID" stays at
            // 0, and the third column is reached by index only.
            if (!m_fieldIndex.contains(key))
                m_fieldIndex.insert(key, i);
        }
    }
    m_rows.clear();
    m_edited.clear();
    m_base = 0;
    m_aheadFailure = nullptr;
    m_sourceDone = false;
    m_active = true;
    try {
        // The first row is fetched at once, so an empty result is known from the start: m_current
        // is then -1, and both m_bof and m_eof are set below.
        m_current = fetchOne() ? 0 : -1;
    } catch (...) {
        // A failed first fetch leaves the set closed and its source released; neither afterOpen
        // nor the Opened event happens.
        m_active = false;
        m_sourceDone = true;
        closeSource();
        throw;
    }
    m_bof = true;
    m_eof = m_current < 0;
    if (afterOpen)
        afterOpen(*this);
    notify(DataSetEvent::Opened);
}

void DataSet::close()
{
    // Cleared even when the set is already closed, so a pending refresh does not survive close().
    // The fields stay, for open() to compare with the new columns.
    m_refreshPending = false;
    if (!m_active)
        return;
    closeSource();
    m_active = false;
    m_sourceDone = true;
    m_aheadFailure = nullptr;
    m_rows.clear();
    m_edited.clear();
    m_current = -1;
    m_eof = m_bof = true;
    if (afterClose)
        afterClose(*this);
    notify(DataSetEvent::Closed);
}

// The cursor returns to the first row and edits held in m_rows are lost. A closed set ends up
// open.
void DataSet::refresh()
{
    close();
    open();
}

void DataSet::refreshWhenRead()
{
    if (!m_active)
        return;
    // Only a flag is set, so asking again while it is set adds no second reopening; refreshNow()
    // does the work.
    m_refreshPending = true;
    notify(DataSetEvent::Scrolled);
}

void DataSet::refreshNow()
{
    // Cleared first: the events of the reopening read the set again.
    m_refreshPending = false;
    refresh();
}

Field& DataSet::field(int index)
{
    settle();
    if (index < 0 || index >= fieldCount())
        throw core::Error(QStringLiteral("%1: índice de campo fora do intervalo: %2").arg(m_name).arg(index));
    return *m_fields[size_t(index)];
}

Field* DataSet::findField(const QString& name)
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

Field& DataSet::fieldByName(const QString& name)
{
    if (Field* f = findField(name))
        return *f;
    throw core::Error(QStringLiteral("%1: Field '%2' not found").arg(m_name.isEmpty() ? QStringLiteral("DataSet") : m_name, name));
}

// The name is upper-cased as the keys were in open(), which makes the lookup ignore case; -1 means
// no such field.
int DataSet::fieldIndex(const QString& name) const
{
    settle();
    return m_fieldIndex.value(name.toUpper(), -1);
}

QStringList DataSet::fieldNames() const
{
    settle();
    QStringList names;
    for (const auto& f : m_fields)
        names << f->fieldName();
    return names;
}

bool DataSet::fetchOne()
{
    // Once the source has reported its end it is not asked again until the set is reopened.
    if (m_sourceDone)
        return false;
    // A failure kept by readAhead() is raised once: exchange() empties the holder before the
    // throw, so the next call turns to the source again.
    if (m_aheadFailure)
        std::rethrow_exception(std::exchange(m_aheadFailure, nullptr));
    std::vector<core::Any> row;
    if (!fetchSource(row)) {
        m_sourceDone = true;
        return false;
    }
    // A short row is padded to one value per field, since valueAt() and setValueAt() check the
    // column against the field count and not against the row.
    row.resize(m_fields.size());
    m_rows.push_back(std::move(row));
    m_edited.push_back(false);
    return true;
}

int DataSet::readAhead(int count)
{
    settle();
    if (!m_active || m_current < 0 || count <= 0)
        return 0;
    try {
        // The current row counts as the first. With m_current 5 and count 10, row 14 is wanted; if
        // the source ends after 12 rows, rows 5 to 11 are there and the result is 7. A failure
        // kept earlier is thrown again by fetchOne() and kept anew.
        ensureRow(m_current + count - 1);
    } catch (...) {
        // Raised where the cursor would have met it, not here.
        m_aheadFailure = std::current_exception();
    }
    return std::min(count, m_base + int(m_rows.size()) - m_current);
}

// Makes an absolute row available without moving the cursor. With m_base 4 and one row held, row 6
// takes two fetches. False means the row was dropped, is negative or lies past the end; a source
// failure passes through.
bool DataSet::ensureRow(int row)
{
    if (row < m_base)
        return false;
    while (row - m_base >= int(m_rows.size())) {
        if (!fetchOne())
            return false;
    }
    return true;
}

const std::vector<core::Any>* DataSet::currentRow() const
{
    if (!m_active || m_current < m_base || m_current - m_base >= int(m_rows.size()))
        return nullptr;
    return &m_rows[size_t(m_current - m_base)];
}

// A closed or empty set and a column out of range read as null instead of raising.
core::Any DataSet::currentValue(int column) const
{
    settle();
    const auto* row = currentRow();
    if (!row || column < 0 || column >= int(row->size()))
        return core::Any::null();
    return (*row)[size_t(column)];
}

bool DataSet::isEmpty() const
{
    settle();
    return m_current < 0;
}

void DataSet::scrolled()
{
    if (m_uniDirectional && m_current > m_base) {
        // Keep only the current row.
        const int drop = m_current - m_base;
        // Rows already read ahead of the cursor stay. With m_base 3 and m_current 5, two rows go
        // and m_base becomes 5, so row numbers keep their meaning.
        m_rows.erase(m_rows.begin(), m_rows.begin() + drop);
        m_edited.erase(m_edited.begin(), m_edited.begin() + drop);
        m_base = m_current;
    }
    notify(DataSetEvent::Scrolled);
}

void DataSet::first()
{
    settle();
    if (!m_active)
        throw core::Error(QStringLiteral("%1: operação não permitida com o conjunto de dados fechado").arg(m_name));
    // Row 0 is still held while m_base is 0, so a unidirectional set accepts first() until it has
    // moved on.
    if (m_uniDirectional && m_base > 0)
        throw core::Error(QStringLiteral("%1: operação não permitida em um conjunto de dados unidirecional").arg(m_name));
    m_bof = true;
    m_eof = m_current < 0;
    if (m_current > 0) {
        m_current = 0;
        scrolled();
    }
}

void DataSet::next()
{
    settle();
    if (!m_active || m_current < 0) {
        m_eof = true;
        return;
    }
    // Past the last row the cursor stays on it and only m_eof changes, which ends a loop that
    // tests for the end. If the fetch raises, cursor and flags are as before.
    if (ensureRow(m_current + 1)) {
        ++m_current;
        m_bof = false;
        m_eof = false;
        scrolled();
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    settle();
    if (!m_active || m_current < 0)
        return;
    if (m_uniDirectional)
        throw core::Error(QStringLiteral("%1: operação não permitida em um conjunto de dados unidirecional").arg(m_name));
    // On row 0 the cursor stays and only m_bof is set, mirroring next().
    if (m_current > 0) {
        --m_current;
        m_eof = false;
        m_bof = false;
        scrolled();
    } else {
        m_bof = true;
    }
}

void DataSet::last()
{
    settle();
    if (!m_active || m_current < 0)
        return;
    while (fetchOne()) {
        // m_current and m_base move together after each fetch, so they still agree if the next one
        // raises. With m_base 3 and one row held, a fetch gives m_current 4, one row dropped and
        // m_base 4.
        if (m_uniDirectional) {
            // Drop rows as they pass; only the last one stays.
            m_current = m_base + int(m_rows.size()) - 1;
            const int drop = int(m_rows.size()) - 1;
            m_rows.erase(m_rows.begin(), m_rows.begin() + drop);
            m_edited.erase(m_edited.begin(), m_edited.begin() + drop);
            m_base = m_current;
        }
    }
    m_current = m_base + int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = false;
    scrolled();
}

int DataSet::recordCount()
{
    settle();
    if (!m_active)
        return 0;
    if (m_uniDirectional)
        throw core::Error(QStringLiteral("%1: operação não permitida em um conjunto de dados unidirecional").arg(m_name));
    // The count is exact because the source is read to its end, and all its rows stay in memory;
    // the cursor does not move.
    while (fetchOne()) {
    }
    return int(m_rows.size());
}

void DataSet::moveTo(int row)
{
    settle();
    if (!m_active || m_current < 0)
        return;
    if (row < 0)
        row = 0;
    if (!ensureRow(row))
        row = m_base + int(m_rows.size()) - 1;
    if (row < m_base)
        throw core::Error(QStringLiteral("%1: operação não permitida em um conjunto de dados unidirecional").arg(m_name));
    m_bof = row == 0;
    m_eof = false;
    if (row != m_current) {
        m_current = row;
        scrolled();
    }
}

// May fetch up to the row asked for, but leaves the cursor alone and tells no observer.
core::Any DataSet::valueAt(int row, int column)
{
    settle();
    if (!m_active || !ensureRow(row) || column < 0 || column >= fieldCount())
        return core::Any::null();
    return m_rows[size_t(row - m_base)][size_t(column)];
}

void DataSet::setValueAt(int row, int column, const core::Any& value)
{
    settle();
    if (!m_active || !ensureRow(row) || column < 0 || column >= fieldCount())
        throw core::Error(QStringLiteral("%1: registro ou campo inexistente (%2, %3)").arg(m_name).arg(row).arg(column));
    // Only the held copy changes; closing or reopening the set discards it along with its edited
    // mark.
    m_rows[size_t(row - m_base)][size_t(column)] = value;
    m_edited[size_t(row - m_base)] = true;
    notify(DataSetEvent::RowEdited);
}

bool DataSet::rowEdited(int row) const
{
    settle();
    // A row not fetched yet counts as unedited and is not fetched for the question.
    const int i = row - m_base;
    return i >= 0 && i < int(m_edited.size()) && m_edited[size_t(i)];
}

void DataSet::addObserver(DataSetObserver* observer)
{
    // Registering twice has no effect, so an observer is told once per event. The pointer is not
    // owned: an observer must be removed before it is destroyed.
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void DataSet::removeObserver(DataSetObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void DataSet::notify(DataSetEvent event)
{
    // An observer may remove itself while being told.
    const auto observers = m_observers;
    // The live list is checked again before each call, because an observer told earlier may have
    // removed, and even destroyed, a later one. One added meanwhile waits for the next event.
    for (DataSetObserver* o : observers)
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            o->dataSetChanged(*this, event);
}

// ---- MemoryDataSet --------------------------------------------------------

MemoryDataSet::~MemoryDataSet()
{
    // The callback is dropped so that it never receives a set being destroyed. close() has to run
    // here, while the virtual closeSource() still reaches this class.
    afterClose = nullptr;
    close();
}

void MemoryDataSet::setColumns(std::vector<std::pair<QString, FieldType>> columns)
{
    m_columns.clear();
    for (auto& c : columns)
        m_columns.push_back({c.first, c.second});
}

// A row appended while the set is open is still met, unless the end was already reached; then it
// shows after a reopening.
void MemoryDataSet::appendRow(std::vector<core::Any> row)
{
    m_source.push_back(std::move(row));
}

std::vector<DataSet::Column> MemoryDataSet::openSource()
{
    m_next = 0;
    return m_columns;
}

bool MemoryDataSet::fetchSource(std::vector<core::Any>& row)
{
    if (m_next >= m_source.size())
        return false;
    // The row is copied, so edits in the set leave m_source as it was and a refresh brings the
    // original values back.
    row = m_source[m_next++];
    return true;
}

void MemoryDataSet::closeSource()
{
    m_next = 0;
}

} // namespace db
