#pragma once

#include "platform/ui/DataSetModel.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <vector>

namespace ui {

// What a DataGrid shows of its DataSetModel: the rows that pass the header
// filters, sorted in memory (stable, so equal rows keep the data set's order)
// and, when grouped, headed by one row per group. Works on the rows already
// fetched and never touches the data set's own order.
class GridViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridViewModel(DataSetModel* source, QObject* parent = nullptr);

    DataSetModel* source() const { return m_source; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void clearSort();
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // A row passes when its display text in the column is one of the texts.
    void setFilter(int column, const QStringList& texts);
    void clearFilter(int column);
    void clearFilters();
    QStringList filter(int column) const;
    bool hasFilters() const { return !m_filters.isEmpty(); }
    // The distinct display texts of a column over every row, in sort order.
    QStringList distinctTexts(int column) const;

    void setGroupColumn(int column); // -1: no grouping
    int groupColumn() const { return m_groupColumn; }
    void setGroupExpanded(int viewRow, bool expanded);
    bool isGroupExpanded(int viewRow) const;
    void setAllGroupsExpanded(bool expanded);

    // Delays re-sorting and re-filtering while many rows change.
    void beginUpdate();
    void endUpdate();

    bool isGroupRow(int viewRow) const;
    int sourceRow(int viewRow) const; // -1 for a group row or out of range
    int viewRow(int sourceRow) const; // -1 when not shown
    // Every row that passes the filters, in the order shown (rows of a
    // collapsed group included).
    const std::vector<int>& orderedRows() const { return m_order; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void arrangementChanged();

private:
    struct Entry {
        int sourceRow; // -1 for a group row
        int group;     // index into m_groups
    };
    struct Group {
        QString text;
        int count = 0;
    };

    void sourceReset();
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void rearrange();            // keeps current and selected cells on their rows
    void rebuild();              // recomputes m_order, m_groups, m_entries
    bool passes(int row) const;
    bool arranged() const { return m_sortColumn >= 0 || m_groupColumn >= 0 || !m_filters.isEmpty(); }

    DataSetModel* m_source;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_groupColumn = -1;
    QHash<int, QSet<QString>> m_filters;
    QHash<int, QStringList> m_filterLists;
    QSet<QString> m_collapsed;
    int m_updateDepth = 0;
    bool m_pending = false;

    std::vector<int> m_order;
    std::vector<Group> m_groups;
    std::vector<Entry> m_entries;
    std::vector<int> m_viewRowOfSource;
};

} // namespace ui
