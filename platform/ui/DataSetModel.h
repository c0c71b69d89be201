#pragma once

#include <QByteArray>
#include "platform/core/Any.h"
#include "platform/db/DataSet.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace ui {

// A column of a grid over a data set.
struct GridColumn {
    QString field;         // data set column; matched without regard to letter case
    QString title;         // header text; a null text shows the field's name
    int width = 0;         // pixels; 0 sizes the column to its content
    bool checkBox = false; // ticked for the value 1, clear otherwise; toggling writes 1 or 0 client-side
    bool visible = true;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment alignment = {}; // none: numbers right, everything else left
    QString displayFormat;        // for numbers, a core::formatFloat pattern
};

// A read-only table over a db::DataSet, told about its changes as an observer.
// Without columns of its own it shows one column per field, titled with the
// field's name. A check-box column is the only thing that can change, and only
// the data set's client-side copy (db::DataSet::setValueAt).
//
// The data set must outlive the binding: unbind (setDataSet(nullptr)) before
// destroying it.
class DataSetModel : public QAbstractTableModel, private db::DataSetObserver {
    Q_OBJECT
public:
    // The value of a cell as a QVariant fit for ordering (numbers as double,
    // dates as days, text as text, null as an invalid variant).
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const { return m_dataSet; }

    // Empty: one column per field of the open data set.
    void setColumns(const QList<GridColumn>& columns);
    bool hasOwnColumns() const { return m_ownColumns; }
    const QList<GridColumn>& columns() const { return m_columns; }
    GridColumn column(int column) const { return m_columns.value(column); }
    // The data set column shown in a grid column; -1 when not bound.
    int fieldIndex(int column) const { return m_fieldIndex.value(column, -1); }
    // The column's title (its own, or else the field's name), translated
    // under the title context when one is set.
    QString title(int column) const;
    void setTitleContext(const QByteArray& context);
    // Tells the views the titles changed (after a language change).
    void retranslate();

    core::Any value(int row, int column) const;
    QString displayText(int row, int column) const;
    bool isChecked(int row, int column) const;
    void setChecked(int row, int column, bool checked);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Compares two values the way a grid sorts them: null first, numbers by
    // value, dates by time, text by letters then case.
    static int compare(const core::Any& a, const core::Any& b);

signals:
    // The data set's cursor moved to this row (-1 when empty or closed).
    void cursorMoved(int row);

private:
    void dataSetChanged(db::DataSet& dataSet, db::DataSetEvent event) override;
    void rebind();

    db::DataSet* m_dataSet = nullptr;
    QList<GridColumn> m_columns;
    QByteArray m_titleContext;
    QList<int> m_fieldIndex;
    bool m_ownColumns = false;
    int m_rows = 0;
};

} // namespace ui
