/*
 * Maps the rows of a DataSetModel to the rows a grid shows. rebuild() filters, orders and groups
 * the source rows into m_entries, and reading, editing and flags go through that table back to the
 * source. Changes of sorting, filtering or grouping run through rearrange(), which rebuilds and
 * moves persistent indexes along with their rows; a source reset calls rebuild() directly between
 * beginResetModel() and endResetModel(). m_order, m_groups, m_entries and m_viewRowOfSource are
 * recomputed together and hold only as a set. While an update is open, rearrange() just notes that
 * work is pending.
 */
#include "platform/ui/GridViewModel.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace ui {

namespace {

// The small funnel beside the title of a filtered column.
QIcon filterIcon()
{
    // Built on the first call and then shared. It can't be a namespace-level constant, because a
    // QPixmap needs the GUI application to exist.
    static const QIcon icon = [] {
        QPixmap pixmap(10, 10);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x00, 0x00, 0x80));
        const QPointF funnel[] = {{0, 1}, {10, 1}, {6, 5.5}, {6, 9.5}, {4, 8.5}, {4, 5.5}};
        painter.drawPolygon(funnel, 6);
        return QIcon(pixmap);
    }();
    return icon;
}

} // namespace

// The source must not be null and is not owned. Its reset is passed on in two halves: the lambda
// opens this model's reset and sourceReset() closes it. Header changes are forwarded as they are,
// since columns keep their numbers. The final rebuild() picks up rows the source already holds.
GridViewModel::GridViewModel(DataSetModel* source, QObject* parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, &GridViewModel::sourceReset);
    connect(source, &QAbstractItemModel::dataChanged, this, &GridViewModel::sourceDataChanged);
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    rebuild();
}

void GridViewModel::sourceReset()
{
    // Settings of columns the new result does not have are dropped.
    const int columns = m_source->columnCount();
    // Both hashes must keep the same keys, so the list goes together with its set. With 5 columns
    // left, a filter on column 6 is dropped and one on column 2 stays.
    for (auto it = m_filters.begin(); it != m_filters.end();) {
        if (it.key() >= columns) {
            m_filterLists.remove(it.key());
            it = m_filters.erase(it);
        } else {
            ++it;
        }
    }
    if (m_sortColumn >= columns)
        m_sortColumn = -1;
    if (m_groupColumn >= columns)
        m_groupColumn = -1;
    // Collapsed groups are remembered by their text, which belongs to the old rows. The full
    // rebuild below also covers any postponed work, so the pending mark is cleared too.
    m_collapsed.clear();
    m_pending = false;
    rebuild();
    endResetModel();
    emit arrangementChanged();
}

void GridViewModel::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A changed value can move a row, hide it or put it in another group, so the whole arrangement
    // is recomputed instead of passing on a cell range.
    if (arranged()) {
        rearrange();
        return;
    }
    // Without sorting, filtering or grouping the rows map one to one.
    if (topLeft.isValid() && bottomRight.isValid() && !m_entries.empty())
        emit dataChanged(index(topLeft.row(), topLeft.column()), index(bottomRight.row(), bottomRight.column()), roles);
    emit arrangementChanged();
}

// A column out of range, such as the -1 from clearSort(), turns sorting off, and the rows fall
// back to source order or to the group order.
void GridViewModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = (column >= 0 && column < m_source->columnCount()) ? column : -1;
    m_sortOrder = order;
    rearrange();
    // qMax keeps the last section at 0 when there are no columns.
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void GridViewModel::clearSort()
{
    sort(-1);
}

void GridViewModel::setFilter(int column, const QStringList& texts)
{
    if (column < 0 || column >= m_source->columnCount())
        return;
    // An empty list means no filter, not a filter that hides every row.
    if (texts.isEmpty()) {
        clearFilter(column);
        return;
    }
    // The set serves the lookup per row in passes(); the list keeps the caller's order for
    // filter() to return.
    m_filters.insert(column, QSet<QString>(texts.begin(), texts.end()));
    m_filterLists.insert(column, texts);
    rearrange();
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridViewModel::clearFilter(int column)
{
    if (!m_filters.remove(column))
        return;
    m_filterLists.remove(column);
    rearrange();
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridViewModel::clearFilters()
{
    if (m_filters.isEmpty())
        return;
    m_filters.clear();
    m_filterLists.clear();
    rearrange();
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

QStringList GridViewModel::filter(int column) const
{
    return m_filterLists.value(column);
}

// Reads all source rows, whatever filters are set, so texts hidden at the moment are still listed.
// The order comes from comparing the values, not their texts, and a repeated text is kept at its
// first place only.
QStringList GridViewModel::distinctTexts(int column) const
{
    if (column < 0 || column >= m_source->columnCount())
        return {};
    const int rows = m_source->rowCount();
    std::vector<int> order(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        order[size_t(r)] = r;
    // Each value is fetched once here rather than again in each comparison.
    std::vector<core::Any> keys(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        keys[size_t(r)] = m_source->value(r, column);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return DataSetModel::compare(keys[size_t(a)], keys[size_t(b)]) < 0;
    });
    QStringList texts;
    QSet<QString> seen;
    for (int r : order) {
        const QString text = m_source->displayText(r, column);
        if (!seen.contains(text)) {
            seen.insert(text);
            texts << text;
        }
    }
    return texts;
}

void GridViewModel::setGroupColumn(int column)
{
    const int wanted = (column >= 0 && column < m_source->columnCount()) ? column : -1;
    if (wanted == m_groupColumn)
        return;
    m_groupColumn = wanted;
    // The remembered texts name groups of the previous column.
    m_collapsed.clear();
    rearrange();
}

bool GridViewModel::isGroupExpanded(int viewRow) const
{
    if (!isGroupRow(viewRow))
        return false;
    // Only collapsed groups are recorded, so a group that newly appears starts expanded.
    return !m_collapsed.contains(m_groups[size_t(m_entries[size_t(viewRow)].group)].text);
}

void GridViewModel::setGroupExpanded(int viewRow, bool expanded)
{
    if (!isGroupRow(viewRow))
        return;
    // This refers into m_groups, which rearrange() clears, so it must not be read after that call.
    const QString& text = m_groups[size_t(m_entries[size_t(viewRow)].group)].text;
    if (expanded == !m_collapsed.contains(text))
        return;
    if (expanded)
        m_collapsed.remove(text);
    else
        m_collapsed.insert(text);
    rearrange();
}

void GridViewModel::setAllGroupsExpanded(bool expanded)
{
    if (m_groupColumn < 0)
        return;
    m_collapsed.clear();
    if (!expanded) {
        for (const Group& g : m_groups)
            m_collapsed.insert(g.text);
    }
    rearrange();
}

// Calls nest: after two beginUpdate() calls, only the second endUpdate() rearranges, and only if
// something asked for it meanwhile. An endUpdate() without a matching begin is ignored.
void GridViewModel::beginUpdate()
{
    ++m_updateDepth;
}

void GridViewModel::endUpdate()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0 && m_pending) {
        m_pending = false;
        rearrange();
    }
}

// A row has to pass the filter of every filtered column; within one column, matching a single text
// is enough.
bool GridViewModel::passes(int row) const
{
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        if (!it.value().contains(m_source->displayText(row, it.key())))
            return false;
    }
    return true;
}

void GridViewModel::rebuild()
{
    const int rows = m_source->rowCount();
    m_order.clear();
    m_order.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        if (m_filters.isEmpty() || passes(r))
            m_order.push_back(r);
    }

    // Sorting by the group column only sets the direction of the groups; rows inside a group then
    // keep source order.
    const bool bySort = m_sortColumn >= 0 && m_sortColumn != m_groupColumn;
    if (m_groupColumn >= 0 || bySort) {
        // Keys are indexed by source row, so the vectors span all rows although only those that
        // passed the filters are filled.
        std::vector<core::Any> groupKeys(static_cast<size_t>(rows));
        std::vector<core::Any> sortKeys(static_cast<size_t>(rows));
        for (int r : m_order) {
            if (m_groupColumn >= 0)
                groupKeys[size_t(r)] = m_source->value(r, m_groupColumn);
            if (bySort)
                sortKeys[size_t(r)] = m_source->value(r, m_sortColumn);
        }
        const bool groupDescending = m_sortColumn == m_groupColumn && m_sortOrder == Qt::DescendingOrder;
        const bool sortDescending = m_sortOrder == Qt::DescendingOrder;
        // The group key decides first, so each group's rows end up adjacent, and the sort key only
        // orders rows within a group. Take rows 0 (Rome, 5), 1 (Oslo, 2) and 2 (Rome, 9), grouped
        // by city and sorted by amount descending: if Oslo compares before Rome, m_order becomes
        // 1, 2, 0.
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            if (m_groupColumn >= 0) {
                int c = DataSetModel::compare(groupKeys[size_t(a)], groupKeys[size_t(b)]);
                if (groupDescending)
                    c = -c;
                if (c != 0)
                    return c < 0;
            }
            if (bySort) {
                int c = DataSetModel::compare(sortKeys[size_t(a)], sortKeys[size_t(b)]);
                if (sortDescending)
                    c = -c;
                return c < 0;
            }
            return false;
        });
    }

    m_groups.clear();
    m_entries.clear();
    m_entries.reserve(m_order.size());
    m_viewRowOfSource.assign(size_t(rows), -1);
    // A group row is added whenever the text differs from the previous row's. Orders 1, 2, 0 from
    // the example give the entries Oslo, row 1, Rome, row 2, row 0, and m_viewRowOfSource becomes
    // 4, 1, 3.
    for (int r : m_order) {
        if (m_groupColumn >= 0) {
            const QString text = m_source->displayText(r, m_groupColumn);
            if (m_groups.empty() || m_groups.back().text != text) {
                m_groups.push_back(Group{text, 0});
                m_entries.push_back(Entry{-1, int(m_groups.size()) - 1});
            }
            // Counted before the collapse test, so a collapsed group still shows its full count.
            // Its rows keep -1 in m_viewRowOfSource.
            ++m_groups.back().count;
            if (m_collapsed.contains(text))
                continue;
        }
        m_viewRowOfSource[size_t(r)] = int(m_entries.size());
        m_entries.push_back(Entry{r, int(m_groups.size()) - 1});
    }
}

// Persistent indexes, which views use for the current and selected cells, hold view rows. They are
// therefore noted as source rows or group texts before rebuild() and turned back into view rows
// after it.
void GridViewModel::rearrange()
{
    if (m_updateDepth > 0) {
        m_pending = true;
        return;
    }
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // sourceRow is a source row from 0 up, -1 for a group row found again by its text, or -2 for
    // an index that leads nowhere.
    struct Place {
        int sourceRow;
        QString group;
        int column;
    };
    std::vector<Place> places;
    places.reserve(size_t(before.size()));
    for (const QModelIndex& i : before) {
        if (!i.isValid() || i.row() >= int(m_entries.size())) {
            places.push_back(Place{-2, QString(), 0});
            continue;
        }
        const Entry& e = m_entries[size_t(i.row())];
        places.push_back(Place{e.sourceRow, e.sourceRow < 0 ? m_groups[size_t(e.group)].text : QString(), i.column()});
    }

    rebuild();

    QModelIndexList after;
    after.reserve(before.size());
    for (const Place& p : places) {
        int row = -1;
        if (p.sourceRow >= 0) {
            row = viewRow(p.sourceRow);
        } else if (p.sourceRow == -1) {
            // A group's position may have changed, so it is looked up by text.
            for (size_t v = 0; v < m_entries.size(); ++v) {
                if (m_entries[v].sourceRow < 0 && m_groups[size_t(m_entries[v].group)].text == p.group) {
                    row = int(v);
                    break;
                }
            }
        }
        // A row now filtered out or inside a collapsed group gets an invalid index. One entry is
        // appended for each place, because changePersistentIndexList() pairs the two lists by
        // position.
        after.append(row >= 0 ? index(row, p.column) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    emit arrangementChanged();
}

bool GridViewModel::isGroupRow(int viewRow) const
{
    return viewRow >= 0 && viewRow < int(m_entries.size()) && m_entries[size_t(viewRow)].sourceRow < 0;
}

int GridViewModel::sourceRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= int(m_entries.size()))
        return -1;
    return m_entries[size_t(viewRow)].sourceRow;
}

int GridViewModel::viewRow(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= int(m_viewRowOfSource.size()))
        return -1;
    return m_viewRowOfSource[size_t(sourceRow)];
}

int GridViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int GridViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

// Source rows are answered by the source; group rows are made up here, with their text in column 0
// and the same grey in every column.
QVariant GridViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return QVariant();
    const Entry& e = m_entries[size_t(index.row())];
    if (e.sourceRow >= 0)
        return m_source->data(m_source->index(e.sourceRow, index.column()), role);

    const Group& g = m_groups[size_t(e.group)];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() != 0)
            return QVariant();
        // A column titled City with two Rome rows gives "City: Rome (2)" when untranslated.
        return QCoreApplication::translate("grid", "%1: %2 (%3)")
            .arg(m_source->title(m_groupColumn), g.text)
            .arg(g.count);
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::BackgroundRole:
        return QColor(0xe8, 0xe8, 0xe8);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool GridViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Group rows and invalid indexes both come out as -1 and refuse the edit.
    const int row = sourceRow(index.isValid() ? index.row() : -1);
    if (row < 0)
        return false;
    return m_source->setData(m_source->index(row, index.column()), value, role);
}

QVariant GridViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DecorationRole && m_filters.contains(section))
        return filterIcon();
    return m_source->headerData(section, orientation, role);
}

Qt::ItemFlags GridViewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return Qt::NoItemFlags;
    const Entry& e = m_entries[size_t(index.row())];
    // Enabled only: a group row can be neither selected nor edited.
    if (e.sourceRow < 0)
        return Qt::ItemIsEnabled;
    return m_source->flags(m_source->index(e.sourceRow, index.column()));
}

} // namespace ui
