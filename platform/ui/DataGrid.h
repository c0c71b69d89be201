#pragma once

#include "platform/ui/DataSetModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHeaderView;
class QMenu;
class QTableView;

namespace db {
class DataSet;
}

namespace ui {

class GridViewModel;
class GroupByBox;
class GridFooter;

// A read-only grid over a data set: bold clickable column titles, an optional
// row indicator, columns sized to their content, optional check-box columns
// over client-side values, sorting and value filters from the headers (in
// memory, on the rows fetched, marks kept), an optional group-by box above the
// headers and footer summaries.
//
// The grid's current row follows the data set's cursor and moves it. The
// data set must outlive the binding (see DataSetModel).
class DataGrid : public QWidget {
    Q_OBJECT
public:
    enum class Summary { Count, Sum, Min, Max, Average };

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Binding may fetch every row of an open data set; a failure doing so is raised.
    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const;

    // Empty: one column per field, titled with the field's name.
    void setColumns(const QList<GridColumn>& columns);
    QList<GridColumn> columns() const;
    int columnCount() const;
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    // Every column without a width of its own is sized to its content.
    void sizeColumnsToContent();
    // The last shown column takes the rest of the width, never less than its
    // title; a longer text is cut at its edge and shown whole in the cell's
    // tool tip (as in every cell too narrow for its text).
    void setStretchLastColumn(bool on);

    void setRowIndicatorVisible(bool on);
    bool rowIndicatorVisible() const;

    // Clicking a title sorts by it (again: the other way round).
    void setHeaderSorting(bool on) { m_headerSorting = on; }
    bool headerSorting() const { return m_headerSorting; }
    // The header menu offers the column's values as filters.
    void setHeaderFiltering(bool on) { m_headerFiltering = on; }
    bool headerFiltering() const { return m_headerFiltering; }

    void sortByColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSort();
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;

    // Shows only the rows whose text in the column is one of texts (an empty
    // list removes the column's filter).
    void setColumnFilter(int column, const QStringList& texts);
    void clearColumnFilter(int column);
    void clearFilters();
    QStringList columnFilter(int column) const;
    // The distinct texts of a column, in sort order: what the filter offers.
    QStringList filterValues(int column) const;

    void setGroupByBoxVisible(bool on);
    bool groupByBoxVisible() const;
    void groupBy(int column); // -1 ungroups
    int groupColumn() const;
    static QString groupByPrompt();
    void setGroupExpanded(int viewRow, bool expanded);
    bool isGroupExpanded(int viewRow) const;
    void expandAllGroups();
    void collapseAllGroups();

    // A summary under a column over the rows that pass the filters, written
    // with a core::formatFloat pattern ("Total:,0"); empty patterns write the
    // plain number.
    void addFooterSummary(int column, Summary kind, const QString& format = QString(),
                          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    void clearFooterSummaries();
    QString footerText(int column) const;

    // Data set rows the grid shows, in its order (after filters, sorting and
    // grouping; rows of collapsed groups included).
    QList<int> visibleRows() const;
    int currentRow() const; // data set row; -1 on a group row or when empty
    void setCurrentRow(int dataSetRow);

    // Rows as the view has them, group rows included.
    int viewRowCount() const;
    bool isGroupRow(int viewRow) const;
    int dataSetRow(int viewRow) const;
    int viewRow(int dataSetRow) const;

    // Delays re-sorting and re-filtering while many marks change.
    void beginUpdate();
    void endUpdate();

    // The header menu of a column (sorting, grouping, filter values); the
    // caller owns it.
    QMenu* createHeaderMenu(int column, QWidget* parent = nullptr);

    // The grid a widget belongs to (the focus lands on the grid's table
    // view, not on the grid); nullptr when it is no part of a grid.
    static DataGrid* gridOf(QWidget* widget);

    QTableView* view() const { return m_view; }
    QHeaderView* header() const;
    QWidget* groupByBox() const;
    QWidget* footer() const;
    DataSetModel* model() const { return m_model; }
    GridViewModel* viewModel() const { return m_viewModel; }

signals:
    void titleClicked(int column);
    void rowDoubleClicked(int dataSetRow);
    void currentRowChanged(int dataSetRow);
    void groupingChanged(int column);

protected:
    void changeEvent(QEvent* event) override;

private:
    friend class GroupByBox;
    void onTitleClicked(int column);
    void onCurrentChanged(const QModelIndex& current);
    void onCursorMoved(int row);
    void onReset();
    void onArrangementChanged();
    void applyColumnSettings();
    void updateSpans();
    void updateFooter();
    void selectViewRow(int viewRow);
    QString summaryText(int index) const;

    struct FooterSummary {
        int column;
        Summary kind;
        QString format;
        Qt::Alignment alignment;
    };

    DataSetModel* m_model;
    GridViewModel* m_viewModel;
    QTableView* m_view;
    GroupByBox* m_groupBox;
    GridFooter* m_footer;
    QList<FooterSummary> m_summaries;
    bool m_headerSorting = true;
    bool m_headerFiltering = true;
    bool m_syncing = false;
};

} // namespace ui
