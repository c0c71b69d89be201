/*
 * Presents the rows of an open data set as a Qt table, reading cell values on demand and keeping
 * only the column list, the field index of each column and a row count. Binding, new columns and
 * open or close notices all go through rebind(), which refreshes that state between
 * beginResetModel() and endResetModel(). The display, check, alignment and sort roles are derived
 * from value(). Writes go through setChecked(), which setData() calls for check-box columns.
 */
#include "platform/ui/DataSetModel.h"

#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QCollator>
#include <QFont>

namespace ui {

namespace {

// The kinds ordinalOf() can turn into a double; compare() and SortRole treat every other kind as
// text.
bool isOrdinal(const core::Any& v)
{
    return v.isNumber() || v.kind() == core::Any::Kind::Boolean || v.kind() == core::Any::Kind::DateTime;
}

double ordinalOf(const core::Any& v)
{
    if (v.kind() == core::Any::Kind::DateTime)
        return v.toDateTime().days();
    if (v.kind() == core::Any::Kind::Boolean)
        return v.toBool() ? 1.0 : 0.0;
    return v.toDouble();
}

// A NaN fails both tests and gives 0, so compare() reports such a pair as equal.
int sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Built once, on first use, with fixed Brazilian Portuguese rules, so text order does not depend
// on the machine's locale.
const QCollator& textCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

DataSetModel::DataSetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

DataSetModel::~DataSetModel()
{
    // The data set keeps this object's address as an observer, so it must still exist here to be
    // told to drop it.
    if (m_dataSet)
        m_dataSet->removeObserver(this);
}

void DataSetModel::setDataSet(db::DataSet* dataSet)
{
    // Binding the same data set again must not reset the views or register the observer twice.
    if (dataSet == m_dataSet)
        return;
    beginResetModel();
    if (m_dataSet)
        m_dataSet->removeObserver(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addObserver(this);
    try {
        // rebind() can throw after the reset has begun. The reset must still be ended, or the
        // views would stay in the middle of it; with no rows they have nothing to read. The new
        // data set stays bound.
        rebind();
    } catch (...) {
        m_rows = 0;
        endResetModel();
        throw;
    }
    endResetModel();
    // Sent after the reset, so that receivers look the row up among the new rows.
    emit cursorMoved(m_dataSet && m_dataSet->active() ? m_dataSet->recNo() : -1);
}

void DataSetModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    // An empty list hands the columns back to rebind(), which derives them from the fields. Over a
    // bound but closed data set the list stays empty until it opens.
    m_ownColumns = !columns.isEmpty();
    m_columns = columns;
    try {
        rebind();
    } catch (...) {
        m_rows = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

void DataSetModel::rebind()
{
    const bool open = m_dataSet && m_dataSet->active();
    // A closed data set keeps the columns it had, so reopening it (a new
    // search) keeps the grid's sorting and filters.
    if (!m_ownColumns && (open || !m_dataSet)) {
        m_columns.clear();
        if (open) {
            for (const QString& name : m_dataSet->fieldNames())
                {
                GridColumn column;
                column.field = name;
                m_columns.append(column);
            }
        }
    }
    // Kept parallel to m_columns. While the data set is closed every entry is -1, which makes
    // value() return an empty value.
    m_fieldIndex.clear();
    for (const GridColumn& c : m_columns)
        m_fieldIndex.append(open ? m_dataSet->fieldIndex(c.field) : -1);
    // Cleared first, so a recordCount() that throws leaves no stale count behind.
    m_rows = 0;
    if (open)
        m_rows = m_dataSet->recordCount();
}

void DataSetModel::dataSetChanged(db::DataSet& dataSet, db::DataSetEvent event)
{
    switch (event) {
    case db::DataSetEvent::Opened:
    case db::DataSetEvent::Closed:
        beginResetModel();
        try {
            rebind();
        } catch (...) {
            // A failure fetching the rows belongs to whoever opened the data set.
            m_rows = 0;
            endResetModel();
            throw;
        }
        endResetModel();
        emit cursorMoved(dataSet.active() ? dataSet.recNo() : -1);
        break;
    case db::DataSetEvent::Scrolled:
        emit cursorMoved(dataSet.recNo());
        break;
    case db::DataSetEvent::RowEdited:
        // The event names no row, so the whole table is reported as changed. Without rows or
        // columns there is no valid index to report.
        if (m_rows > 0 && !m_columns.isEmpty())
            emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
        break;
    }
}

QString DataSetModel::title(int column) const
{
    const GridColumn c = m_columns.value(column);
    // Only a null title falls back to the field's name; an empty but non-null one leaves the
    // header blank.
    const QString text = c.title.isNull() ? c.field : c.title;
    if (m_titleContext.isEmpty() || text.isEmpty())
        return text;
    return QCoreApplication::translate(m_titleContext.constData(), text.toUtf8().constData());
}

void DataSetModel::setTitleContext(const QByteArray& context)
{
    m_titleContext = context;
    retranslate();
}

void DataSetModel::retranslate()
{
    // Without columns the last section would be -1, an invalid range for the signal.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

core::Any DataSetModel::value(int row, int column) const
{
    const int field = fieldIndex(column);
    if (!m_dataSet || field < 0 || row < 0 || row >= m_rows)
        return core::Any();
    // A failed read shows as an empty cell, so no exception travels up into Qt's painting or
    // sorting code.
    try {
        return m_dataSet->valueAt(row, field);
    } catch (...) {
        return core::Any();
    }
}

QString DataSetModel::displayText(int row, int column) const
{
    const core::Any v = value(row, column);
    if (v.isNullOrEmpty())
        return QString();
    try {
        if (v.kind() == core::Any::Kind::Bytes)
            return QStringLiteral("(BLOB)");
        const QString& format = m_columns.at(column).displayFormat;
        if (v.isNumber() && !format.isEmpty())
            return core::formatFloat(format, v.toDouble(), core::moduleSettings());
        return v.toText(core::moduleSettings());
    } catch (...) {
        return QString();
    }
}

bool DataSetModel::isChecked(int row, int column) const
{
    const core::Any v = value(row, column);
    if (v.isNullOrEmpty())
        return false;
    try {
        // Only exactly 1 is ticked: 0, 2 and 0.5 are all clear, and a value that cannot be
        // converted is clear too.
        return v.toDouble() == 1.0;
    } catch (...) {
        return false;
    }
}

// Unlike the reading methods, this lets failures from the data set reach the caller.
void DataSetModel::setChecked(int row, int column, bool checked)
{
    const int field = fieldIndex(column);
    if (!m_dataSet || field < 0 || row < 0 || row >= m_rows)
        return;
    // Keep the column's kind, so the mark compares equal to what the statement gave.
    const core::Any current = m_dataSet->valueAt(row, field);
    const int mark = checked ? 1 : 0;
    core::Any value;
    // An integer column gets 1 or 0 in its own integer kind and a Double column gets 1.0 or 0.0;
    // anything else, such as text, gets a plain int.
    if (current.isInteger())
        value = core::Any::ofKind(current.kind(), mark);
    else if (current.kind() == core::Any::Kind::Double)
        value = core::Any(double(mark));
    else
        value = core::Any(mark);
    m_dataSet->setValueAt(row, field, value);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return QVariant();
    const GridColumn& c = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A check-box cell has no text, so the view draws the box alone.
        if (c.checkBox)
            return QVariant();
        return displayText(index.row(), index.column());
    case Qt::CheckStateRole:
        if (!c.checkBox || fieldIndex(index.column()) < 0)
            return QVariant();
        return isChecked(index.row(), index.column()) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        if (c.alignment)
            return int(c.alignment);
        // Decided cell by cell, so an empty cell in a numeric column is aligned left.
        const core::Any v = value(index.row(), index.column());
        return int((v.isNumber() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case SortRole: {
        const core::Any v = value(index.row(), index.column());
        if (v.isNullOrEmpty())
            return QVariant();
        try {
            if (isOrdinal(v))
                return ordinalOf(v);
            return v.toText(core::moduleSettings());
        } catch (...) {
            return QVariant();
        }
    }
    default:
        return QVariant();
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() >= m_columns.size()
        || !m_columns.at(index.column()).checkBox)
        return false;
    bool done = false;
    // done is set only once setChecked() has returned, so a write that throws is neither reported
    // as a success nor announced to the views.
    guard([&] {
        // Qt::Checked is 2; a partial check, 1, is therefore written as 0.
        setChecked(index.row(), index.column(), value.toInt() == Qt::Checked);
        done = true;
    });
    if (done)
        emit dataChanged(index, index, {Qt::CheckStateRole});
    return done;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return title(section);
    case Qt::TextAlignmentRole:
        return int(m_columns.at(section).titleAlignment);
    default:
        return QVariant();
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() < m_columns.size() && m_columns.at(index.column()).checkBox && fieldIndex(index.column()) >= 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Returns -1, 0 or 1. Two nulls are equal, and a null comes before any value. If only one side is
// ordinal, both are compared as text.
int DataSetModel::compare(const core::Any& a, const core::Any& b)
{
    const bool aNull = a.isNullOrEmpty();
    const bool bNull = b.isNullOrEmpty();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    try {
        if (isOrdinal(a) && isOrdinal(b))
            return sign(ordinalOf(a) - ordinalOf(b));
        const QString ta = a.toText(core::moduleSettings());
        const QString tb = b.toText(core::moduleSettings());
        // The collator ignores case, so "ana" and "Ana" tie here. The exact comparison then breaks
        // the tie by character code: 'A' (65) is below 'a' (97), so "Ana" comes first.
        const int byLetters = textCollator().compare(ta, tb);
        if (byLetters != 0)
            return byLetters < 0 ? -1 : 1;
        const int exact = QString::compare(ta, tb, Qt::CaseSensitive);
        return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
    } catch (...) {
        // Values that cannot be converted count as equal, which keeps exceptions out of a running
        // sort.
        return 0;
    }
}

} // namespace ui
