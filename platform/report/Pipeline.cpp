/*
 * Gives a report run its field values and its walk over the rows of a data set, held directly or
 * reached through a data source. Values and types are looked up through column(), which remembers
 * the found position in the caller's FieldRef. A row copied by holdRow() can stand in for the
 * current one until openOrRewind() drops it. next() and holdRow() use the data set unchecked, so
 * one must be set by then.
 */
#include "platform/report/Pipeline.h"

#include "platform/core/Errors.h"

#include <QCoreApplication>

namespace report {

Pipeline::Pipeline(db::DataSet* dataSet, QString name) : m_name(std::move(name)), m_dataSet(dataSet) {}

Pipeline::Pipeline(db::DataSource* source, QString name) : m_name(std::move(name)), m_source(source) {}

void Pipeline::setDataSet(db::DataSet* dataSet)
{
    // One of the two sources is cleared when the other is set, because dataSet() prefers m_source
    // whenever it is not null.
    m_dataSet = dataSet;
    m_source = nullptr;
}

void Pipeline::setDataSource(db::DataSource* source)
{
    m_source = source;
    m_dataSet = nullptr;
}

db::DataSet* Pipeline::dataSet() const
{
    return m_source ? m_source->dataSet() : m_dataSet;
}

int Pipeline::column(FieldRef& field)
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return -1;
    const int cached = field.column;
    // The remembered column may come from an earlier opening or another data set, so both its
    // range and its name are checked. A cached 5 in a set that now has 4 fields falls through to
    // the search below.
    if (cached >= 0 && cached < ds->fieldCount()) {
        const QString& name = ds->field(cached).fieldName();
        // While kept here the column's name text cannot change or be freed:
        // the same text is the name found before, without comparing letters.
        if (name.constData() == field.found.constData() && name.size() == field.found.size())
            return cached;
        if (name.compare(field.name, Qt::CaseInsensitive) == 0) {
            field.found = name;
            return cached;
        }
    }
    int found = ds->fieldIndex(field.name);
    if (found < 0) {
        // Reached when fieldIndex() gives no match: the names are compared without regard to case,
        // and the first match wins.
        for (int i = 0; i < ds->fieldCount(); ++i) {
            if (ds->field(i).fieldName().compare(field.name, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
    }
    if (found < 0) {
        const QString owner = !m_name.isEmpty() ? m_name : ds->name();
        throw core::Error(QCoreApplication::translate("report", "%1: campo '%2' não encontrado")
                              .arg(owner, field.name));
    }
    field.column = found;
    field.found = ds->field(found).fieldName();
    return found;
}

core::Any Pipeline::value(const QString& field)
{
    // The reference starts at column -1 and is dropped on return, so each call by name searches
    // again; a caller reading many rows should keep its own FieldRef.
    FieldRef ref{field, -1, {}};
    return value(ref);
}

core::Any Pipeline::value(FieldRef& field)
{
    const int col = column(field);
    if (col < 0)
        return core::Any();
    // The column is still resolved against the open data set above, and the copy is indexed by
    // that same column number. A column beyond the copy gives an empty value.
    if (m_useHeld)
        return size_t(col) < m_held.size() ? m_held[size_t(col)] : core::Any();
    db::DataSet* ds = dataSet();
    if (ds->recNo() < 0 || ds->isEmpty())
        return core::Any();
    return ds->currentValue(col);
}

db::FieldType Pipeline::fieldType(FieldRef& field)
{
    const int col = column(field);
    if (col < 0)
        return db::FieldType::Unknown;
    return dataSet()->field(col).type();
}

bool Pipeline::hasField(const QString& field)
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return false;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        if (ds->field(i).fieldName().compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool Pipeline::active() const
{
    db::DataSet* ds = dataSet();
    return ds && ds->active();
}

void Pipeline::openOrRewind()
{
    db::DataSet* ds = dataSet();
    if (!ds) {
        throw core::Error(QCoreApplication::translate("report", "O pipeline '%1' não tem conjunto de dados.")
                              .arg(m_name));
    }
    // The held copy belongs to the previous pass; left on, it would hide the rows about to be
    // read.
    m_useHeld = false;
    m_heldValid = false;
    if (!ds->active())
        ds->open();
    else if (ds->uniDirectional() && ds->recNo() > 0)
        ds->refresh(); // its read rows are gone: read it again
    else
        ds->first();
}

bool Pipeline::eof() const
{
    db::DataSet* ds = dataSet();
    return !ds || !ds->active() || ds->eof();
}

void Pipeline::next()
{
    dataSet()->next();
}

bool Pipeline::isEmpty() const
{
    db::DataSet* ds = dataSet();
    return !ds || !ds->active() || ds->isEmpty();
}

void Pipeline::holdRow()
{
    db::DataSet* ds = dataSet();
    // The copy follows the column order, which value() relies on. useHeldRow(true) has an effect
    // only after this has run since the last openOrRewind().
    m_held.resize(size_t(ds->fieldCount()));
    for (int i = 0; i < ds->fieldCount(); ++i)
        m_held[size_t(i)] = ds->currentValue(i);
    m_heldValid = true;
}

bool Pipeline::canMoveBack() const
{
    db::DataSet* ds = dataSet();
    return ds && !ds->uniDirectional();
}

} // namespace report
