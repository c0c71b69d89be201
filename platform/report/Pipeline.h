#pragma once

#include "platform/core/Any.h"
#include "platform/db/DataSet.h"

#include <QString>
#include <vector>

namespace report {

// A field of a pipeline as an item names it, with its column found once per
// opening of the data set. Names match without regard to case.
struct FieldRef {
    QString name;
    int column = -1;
    QString found; // the column's own name when last found (shares its text)
};

// The engine's view of a data set: a report walks its rows in order. A
// pipeline can name a master pipeline: it is then read again, from its first
// row, every time a sub-report over it prints for a row of the master.
class Pipeline {
public:
    Pipeline() = default;
    explicit Pipeline(db::DataSet* dataSet, QString name = QString());
    explicit Pipeline(db::DataSource* source, QString name = QString());
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    void setName(const QString& name) { m_name = name; }
    const QString& name() const { return m_name; }

    void setDataSet(db::DataSet* dataSet);
    void setDataSource(db::DataSource* source);
    // The data set behind the pipeline (through its data source when it has one).
    db::DataSet* dataSet() const;

    void setMasterPipeline(Pipeline* master) { m_master = master; }
    Pipeline* masterPipeline() const { return m_master; }
    // When on, a master row whose detail pipeline has no rows is not printed.
    void setSkipWhenNoRecords(bool on) { m_skipWhenNoRecords = on; }
    bool skipWhenNoRecords() const { return m_skipWhenNoRecords; }

    // The value of a field on the current row: empty when the data set is
    // closed or has no current row; core::Error when there is no such field.
    core::Any value(const QString& field);
    core::Any value(FieldRef& field);
    db::FieldType fieldType(FieldRef& field);
    bool hasField(const QString& field);

    // Engine side.
    bool active() const;
    void openOrRewind();   // opens a closed data set, otherwise goes to its first row
    bool eof() const;
    void next();
    bool isEmpty() const;
    // Group footers print with the rows of the group that ended: the data set
    // moves back to it when it can, otherwise the pipeline keeps a copy of it.
    void holdRow();        // keeps a copy of the current row (before moving on)
    void useHeldRow(bool on) { m_useHeld = on && m_heldValid; }
    bool canMoveBack() const;

private:
    int column(FieldRef& field);

    QString m_name;
    db::DataSet* m_dataSet = nullptr;
    db::DataSource* m_source = nullptr;
    Pipeline* m_master = nullptr;
    bool m_skipWhenNoRecords = false;
    std::vector<core::Any> m_held;
    bool m_heldValid = false;
    bool m_useHeld = false;
};

} // namespace report
