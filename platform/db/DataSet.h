#pragma once

#include "platform/core/Any.h"
#include "platform/core/Export.h"
#include "platform/db/FieldTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class DataSet;

// A column of a data set, read on the data set's current row.
class KORVA_EXPORT Field {
public:
    Field(DataSet* owner, int index, QString name, FieldType type);

    const QString& fieldName() const { return m_name; }
    FieldType type() const { return m_type; }
    int index() const { return m_index; }

    core::Any value() const;
    bool isNull() const;
    QString asString() const; // null gives empty text; dates in the module's short form
    double asFloat() const;   // null gives 0
    qint64 asInteger() const; // rounded; null gives 0
    core::DateTime asDateTime() const;
    QByteArray asBytes() const;

    // A client-side edit of the current row, never written to the database.
    void setValue(const core::Any& value);

private:
    friend class DataSet;
    DataSet* m_owner;
    int m_index;
    QString m_name;
    FieldType m_type;
};

enum class DataSetEvent { Opened, Closed, Scrolled, RowEdited };

// Told about a data set's changes (a grid, a detail query, a report pipeline).
class KORVA_EXPORT DataSetObserver {
public:
    virtual ~DataSetObserver();
    virtual void dataSetChanged(DataSet& dataSet, DataSetEvent event) = 0;
};

// Links a data set to what shows or follows it (grids, detail queries, report
// pipelines). Holds no data of its own.
class KORVA_EXPORT DataSource {
public:
    explicit DataSource(DataSet* dataSet = nullptr) : m_dataSet(dataSet) {}
    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet) { m_dataSet = dataSet; }

private:
    DataSet* m_dataSet;
};

// A client-side result set with a cursor. Rows are fetched from the source as
// they are first read and kept (unless unidirectional), so navigation backwards,
// record counts and grids work on what has been fetched.
class KORVA_EXPORT DataSet {
public:
    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    void setName(const QString& name) { m_name = name; }
    const QString& name() const { return m_name; }

    void open();
    void close();
    bool active() const { return m_active; }
    // Closes and opens again.
    void refresh();
    // The rows held no longer apply (a detail whose master moved): the set
    // closes and opens again, raising its events, only when it is next read
    // (cursor, fields, values), so a detail nobody reads runs nothing. Its
    // observers are told the cursor moved. Nothing happens to a closed set;
    // closing drops the pending reopening; open() on it does nothing.
    void refreshWhenRead();
    bool refreshPending() const { return m_refreshPending; }

    // Events, as the platform names them. An exception from beforeOpen stops the opening.
    std::function<void(DataSet&)> beforeOpen;
    std::function<void(DataSet&)> afterOpen;
    std::function<void(DataSet&)> afterClose;

    // Fields (valid while open).
    int fieldCount() const
    {
        settle();
        return int(m_fields.size());
    }
    Field& field(int index);
    Field* findField(const QString& name);
    // Raises core::Error "<name>: Field 'X' not found" when missing.
    Field& fieldByName(const QString& name);
    int fieldIndex(const QString& name) const; // -1 when missing
    QStringList fieldNames() const;

    // Cursor.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const
    {
        settle();
        return m_eof;
    }
    bool bof() const
    {
        settle();
        return m_bof;
    }
    bool isEmpty() const;
    // 0-based row of the cursor, -1 when empty.
    int recNo() const
    {
        settle();
        return m_current;
    }
    int recordCount();                       // fetches every row
    void moveTo(int row);                    // 0-based; clamps to the rows there are

    // Keeps only the current row; for long forward-only reads such as reports.
    void setUniDirectional(bool on) { m_uniDirectional = on; }
    bool uniDirectional() const { return m_uniDirectional; }

    // Random access for grids (fetches as needed).
    core::Any valueAt(int row, int column);
    void setValueAt(int row, int column, const core::Any& value); // client-side edit
    bool rowEdited(int row) const;

    core::Any currentValue(int column) const;

    // Reads ahead of the cursor, for whoever needs the upcoming rows' values
    // before the cursor gets there (a detail batching its openings): fetches
    // until the current row and the count - 1 after it are held, and gives
    // how many of those there are (0 when closed or empty); valueAt reads them.
    // The cursor, eof and the events stay as they are; a failure to fetch is
    // kept for the fetch that would have met it.
    int readAhead(int count);

    void addObserver(DataSetObserver* observer);
    void removeObserver(DataSetObserver* observer);

protected:
    struct Column {
        QString name;
        FieldType type;
    };
    // Source side, implemented by Query and in-memory sets.
    virtual std::vector<Column> openSource() = 0;
    // Fetches the next row into row; false at the end.
    virtual bool fetchSource(std::vector<core::Any>& row) = 0;
    virtual void closeSource() = 0;

    void notify(DataSetEvent event);

private:
    friend class Field;
    // Runs a pending reopening before a read. Reading is const to callers;
    // the reopening it puts off is not.
    void settle() const
    {
        if (m_refreshPending)
            const_cast<DataSet*>(this)->refreshNow();
    }
    void refreshNow();
    bool fetchOne();
    bool ensureRow(int row);
    const std::vector<core::Any>* currentRow() const;
    void scrolled();

    QString m_name;
    bool m_active = false;
    bool m_refreshPending = false;
    bool m_eof = true;
    bool m_bof = true;
    bool m_sourceDone = true;
    bool m_uniDirectional = false;
    int m_current = -1;
    int m_base = 0; // row number of m_rows[0] (moves on when unidirectional)
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldIndex; // upper-case names
    // Rows leave at the front as a unidirectional set moves on, with rows
    // read ahead behind them: a deque drops them without moving the rest.
    std::deque<std::vector<core::Any>> m_rows;
    std::deque<bool> m_edited;
    std::vector<DataSetObserver*> m_observers;
    std::exception_ptr m_aheadFailure; // met while reading ahead
};

// A data set over rows held in memory, for tests and client-side lists.
class KORVA_EXPORT MemoryDataSet : public DataSet {
public:
    ~MemoryDataSet() override;
    void setColumns(std::vector<std::pair<QString, FieldType>> columns);
    void appendRow(std::vector<core::Any> row);
    void clearRows() { m_source.clear(); }

protected:
    std::vector<Column> openSource() override;
    bool fetchSource(std::vector<core::Any>& row) override;
    void closeSource() override;

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<core::Any>> m_source;
    size_t m_next = 0;
};

} // namespace db
