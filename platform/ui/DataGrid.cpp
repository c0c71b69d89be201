/*
 * Shows a data set in a table with clickable titles, an optional group-by box above and summaries
 * below. Data flows from DataSetModel through GridViewModel, which sorts, filters and groups, into
 * the QTableView; rows therefore have two numberings, the data set's and the view's, and
 * sourceRow() and viewRow() convert between them. Title clicks, menus and drops change the view
 * model, whose reset and arrangement signals bring spans and footer up to date. The current row
 * and the data set's cursor follow each other, with m_syncing stopping one move from echoing back
 * as another.
 */
#include "platform/ui/DataGrid.h"

#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GridTitles.h"
#include "platform/ui/GridViewModel.h"
#include "platform/ui/RowIndicator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

namespace ui {

namespace {

// Ties GridHeader to GroupByBox: the drag carries the logical column number as decimal text under
// this type, and the box ignores drags without it.
const char* const columnMime = "application/x-korva-grid-column";

QString gridText(const char* text)
{
    return QCoreApplication::translate("grid", text);
}

// Column titles: bold, clickable with hover highlight; a title dragged onto
// the group-by box groups by its column.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(DataGrid* grid, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
        , m_grid(grid)
    {
        styleGridTitles(this);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressSection = -1;
        // The split cursor means the press is on a border between titles, where it begins a
        // resize, so no section is remembered and no drag can start.
        if (event->button() == Qt::LeftButton && cursor().shape() != Qt::SplitHCursor) {
            m_pressPos = event->position().toPoint();
            m_pressSection = logicalIndexAt(m_pressPos);
        }
        QHeaderView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A drag begins only from a remembered title, with the box showing and the pointer moved
        // by at least the platform's drag distance, so a slightly shaky click still counts as a
        // click.
        if (m_pressSection >= 0 && (event->buttons() & Qt::LeftButton) && m_grid->groupByBoxVisible()
            && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            const int section = m_pressSection;
            // Cleared first because exec() below runs its own event loop, and a further move must
            // not start a second drag.
            m_pressSection = -1;
            // Let the header forget the press, so the drag is not taken for a click.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QHeaderView::mouseReleaseEvent(&release);
            auto* mime = new QMimeData;
            mime->setData(QLatin1String(columnMime), QByteArray::number(section));
            auto* drag = new QDrag(this);
            drag->setMimeData(mime);
            const QString title = model() ? model()->headerData(section, Qt::Horizontal).toString() : QString();
            QPixmap pixmap(fontMetrics().horizontalAdvance(title) + 12, height());
            pixmap.fill(palette().color(QPalette::Button));
            QPainter painter(&pixmap);
            painter.setFont(font());
            painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
            painter.drawText(pixmap.rect(), Qt::AlignCenter, title);
            painter.end();
            drag->setPixmap(pixmap);
            drag->exec(Qt::MoveAction);
            return;
        }
        QHeaderView::mouseMoveEvent(event);
    }

private:
    DataGrid* m_grid;
    QPoint m_pressPos;
    int m_pressSection = -1;
};

} // namespace

// The box above the titles: a prompt while nothing is grouped, the grouping
// column with a close mark otherwise. Takes titles dropped on it.
class GroupByBox : public QFrame {
public:
    explicit GroupByBox(DataGrid* grid)
        : QFrame(grid)
        , m_grid(grid)
    {
        setAcceptDrops(true);
        setFrameShape(QFrame::NoFrame);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x90, 0x90, 0x90));
        setPalette(p);
        setFixedHeight(fontMetrics().height() + 16);
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }

    // Bounds of the grouping column's label, or a null rectangle while nothing is grouped.
    // Measured in bold because paintEvent() draws it bold; of the 30 extra pixels, 6 lie left of
    // the text and 20 right of it for the close mark, leaving 4 to spare.
    QRect chipRect() const
    {
        const int column = m_grid->groupColumn();
        if (column < 0)
            return QRect();
        QFont bold = font();
        bold.setBold(true);
        const int w = QFontMetrics(bold).horizontalAdvance(m_grid->model()->title(column)) + 30;
        return QRect(8, 4, w, height() - 8);
    }
    // An 18 pixel strip at the right end of the label, used both to draw the mark and to test
    // clicks, so the two cannot drift apart. A null chip gives a null rectangle, which contains no
    // point, so clicks on an ungrouped box fall through to QFrame.
    QRect closeRect() const
    {
        const QRect chip = chipRect();
        return chip.isNull() ? QRect() : QRect(chip.right() - 18, chip.top(), 18, chip.height());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const int column = m_grid->groupColumn();
        if (column < 0) {
            painter.setPen(QColor(0xf0, 0xf0, 0xf0));
            painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, DataGrid::groupByPrompt());
            return;
        }
        const QRect chip = chipRect();
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.setBrush(palette().color(QPalette::Button));
        painter.drawRect(chip.adjusted(0, 0, -1, -1));
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(chip.adjusted(6, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter, m_grid->model()->title(column));
        const QRect close = closeRect().adjusted(5, 0, -5, 0);
        const int cy = close.center().y();
        painter.drawLine(close.left(), cy - 4, close.right(), cy + 4);
        painter.drawLine(close.left(), cy + 4, close.right(), cy - 4);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && closeRect().contains(event->position().toPoint())) {
            guard([this] { m_grid->groupBy(-1); });
            return;
        }
        QFrame::mousePressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        QMenu* choose = menu.addMenu(gridText("Agrupar por"));
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            if (!m_grid->isColumnVisible(c) || m_grid->model()->column(c).checkBox)
                continue;
            QAction* a = choose->addAction(m_grid->model()->title(c));
            a->setCheckable(true);
            a->setChecked(c == m_grid->groupColumn());
            connect(a, &QAction::triggered, this, guarded([this, c] { m_grid->groupBy(c); }));
        }
        QAction* none = menu.addAction(gridText("Desagrupar"));
        none->setEnabled(m_grid->groupColumn() >= 0);
        connect(none, &QAction::triggered, this, guarded([this] { m_grid->groupBy(-1); }));
        menu.exec(event->globalPos());
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(QLatin1String(columnMime)))
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasFormat(QLatin1String(columnMime)))
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override
    {
        if (!event->mimeData()->hasFormat(QLatin1String(columnMime)))
            return;
        bool ok = false;
        const int column = event->mimeData()->data(QLatin1String(columnMime)).toInt(&ok);
        // The payload is plain text, so it is parsed and checked against the present column count
        // before it is used as an index.
        if (!ok || column < 0 || column >= m_grid->columnCount())
            return;
        event->acceptProposedAction();
        guard([this, column] { m_grid->groupBy(column); });
    }

private:
    DataGrid* m_grid;
};

// The summaries under the columns, following their widths and scrolling.
class GridFooter : public QWidget {
public:
    GridFooter(DataGrid* grid, QTableView* view)
        : QWidget(grid)
        , m_grid(grid)
        , m_view(view)
    {
        setFixedHeight(fontMetrics().height() + 10);
        setAutoFillBackground(true);
    }

    // Each entry pairs a logical column with its finished text and alignment. paintEvent() only
    // places them, so DataGrid::updateFooter() has to call this again when values change.
    void setTexts(QList<std::pair<int, std::pair<QString, Qt::Alignment>>> texts)
    {
        m_texts = std::move(texts);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
        const QHeaderView* header = m_view->horizontalHeader();
        // Left edge of the table's viewport in footer coordinates, which takes in the row
        // indicator's width when it is showing. With the viewport at 20 and a column scrolled to
        // -30, its cell starts at 20 - 30 + 1 = -9 and the clip rectangle cuts off what lies left
        // of 20.
        const int origin = m_view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
        const QRect visible(origin, 0, m_view->viewport()->width(), height());
        painter.setClipRect(visible);
        for (const auto& [column, text] : m_texts) {
            if (header->isSectionHidden(column))
                continue;
            const QRect cell(origin + header->sectionViewportPosition(column) + 1, 3, header->sectionSize(column) - 2,
                             height() - 6);
            painter.setPen(palette().color(QPalette::Mid));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            painter.setPen(palette().color(QPalette::ButtonText));
            const QRect inner = cell.adjusted(3, 0, -3, 0);
            painter.drawText(inner, int(text.second), fontMetrics().elidedText(text.first, Qt::ElideRight, inner.width()));
        }
    }

private:
    DataGrid* m_grid;
    QTableView* m_view;
    QList<std::pair<int, std::pair<QString, Qt::Alignment>>> m_texts;
};

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent)
    , m_model(new DataSetModel(this))
    , m_viewModel(new GridViewModel(m_model, this))
    , m_view(new QTableView(this))
    , m_groupBox(new GroupByBox(this))
    , m_footer(nullptr)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The custom headers go in before the connections below, which would otherwise attach to the
    // headers they replace. setModel() likewise comes before the connection to selectionModel(),
    // since it installs a new selection model.
    m_view->setHorizontalHeader(new GridHeader(this, m_view));
    m_view->setVerticalHeader(new RowIndicator(m_view));
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->setModel(m_viewModel);
    m_view->setItemDelegate(new GridDelegate(m_view));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(false);
    setFocusProxy(m_view);

    m_footer = new GridFooter(this, m_view);
    m_footer->hide();
    m_groupBox->hide();
    layout->addWidget(m_groupBox);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded([this](int section) { onTitleClicked(section); }));
    connect(m_view->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            guarded([this](const QPoint& pos) {
                const int column = m_view->horizontalHeader()->logicalIndexAt(pos);
                if (column < 0)
                    return;
                // The menu is built with the grid as parent, but unique_ptr deletes it as soon as
                // exec() returns, so menus do not pile up until the grid is destroyed.
                std::unique_ptr<QMenu> menu(createHeaderMenu(column, this));
                menu->exec(m_view->horizontalHeader()->mapToGlobal(pos));
            }));
    // The footer draws from live header positions and is not repainted by the header itself, so
    // resizing, geometry changes and scrolling are each connected to its update().
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalHeader(), &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view, &QTableView::doubleClicked, this, guarded([this](const QModelIndex& index) {
                // A double click on a group row opens or closes it; on a data row it reports the
                // data set's row number, not the view's.
                if (m_viewModel->isGroupRow(index.row())) {
                    m_viewModel->setGroupExpanded(index.row(), !m_viewModel->isGroupExpanded(index.row()));
                    return;
                }
                const int row = m_viewModel->sourceRow(index.row());
                if (row >= 0)
                    emit rowDoubleClicked(row);
            }));
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guarded([this](const QModelIndex& current) { onCurrentChanged(current); }));
    connect(m_model, &DataSetModel::cursorMoved, this, guarded([this](int row) { onCursorMoved(row); }));
    connect(m_viewModel, &QAbstractItemModel::modelReset, this, guarded([this] { onReset(); }));
    connect(m_viewModel, &GridViewModel::arrangementChanged, this, guarded([this] { onArrangementChanged(); }));
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataSet(db::DataSet* dataSet)
{
    m_model->setDataSet(dataSet);
}

db::DataSet* DataGrid::dataSet() const
{
    return m_model->dataSet();
}

void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);
}

QList<GridColumn> DataGrid::columns() const
{
    return m_model->columns();
}

int DataGrid::columnCount() const
{
    return m_model->columnCount();
}

// The choice lasts until the view model resets, when applyColumnSettings() sets visibility again
// from each column's own setting.
void DataGrid::setColumnVisible(int column, bool visible)
{
    m_view->setColumnHidden(column, !visible);
    m_footer->update();
}

bool DataGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && !m_view->isColumnHidden(column);
}

void DataGrid::setColumnWidth(int column, int width)
{
    m_view->setColumnWidth(column, width);
}

int DataGrid::columnWidth(int column) const
{
    return m_view->columnWidth(column);
}

void DataGrid::sizeColumnsToContent()
{
    QHeaderView* header = m_view->horizontalHeader();
    // A column that takes the rest of the width starts from its title alone:
    // sized to a long text it would push its title out of sight.
    int filling = -1;
    if (header->stretchLastSection()) {
        // Walks the visual order from the right, as the stretched section is the last one shown
        // and not the one with the highest logical number.
        for (int v = header->count() - 1; v >= 0 && filling < 0; --v) {
            const int c = header->logicalIndex(v);
            if (!header->isSectionHidden(c))
                filling = c;
        }
    }
    for (int c = 0; c < columnCount(); ++c) {
        const int width = m_model->column(c).width;
        if (width > 0)
            m_view->setColumnWidth(c, width);
        else if (c == filling)
            m_view->setColumnWidth(c, header->sectionSizeHint(c));
        else
            m_view->resizeColumnToContents(c);
    }
}

void DataGrid::setStretchLastColumn(bool on)
{
    m_view->horizontalHeader()->setStretchLastSection(on);
    // Which column is sized by its title alone depends on the stretch flag, so the widths are
    // worked out again.
    sizeColumnsToContent();
}

void DataGrid::setRowIndicatorVisible(bool on)
{
    m_view->verticalHeader()->setVisible(on);
}

bool DataGrid::rowIndicatorVisible() const
{
    // Tests the header's own hidden flag, so the answer holds even while the grid itself is not on
    // screen.
    return !m_view->verticalHeader()->isHidden();
}

void DataGrid::sortByColumn(int column, Qt::SortOrder order)
{
    m_viewModel->sort(column, order);
    QHeaderView* h = m_view->horizontalHeader();
    // The arrow follows the column the view model reports after the call, not the argument, and
    // disappears when that is negative.
    h->setSortIndicatorShown(m_viewModel->sortColumn() >= 0);
    if (m_viewModel->sortColumn() >= 0)
        h->setSortIndicator(m_viewModel->sortColumn(), order);
}

void DataGrid::clearSort()
{
    sortByColumn(-1);
}

int DataGrid::sortColumn() const
{
    return m_viewModel->sortColumn();
}

Qt::SortOrder DataGrid::sortOrder() const
{
    return m_viewModel->sortOrder();
}

void DataGrid::setColumnFilter(int column, const QStringList& texts)
{
    m_viewModel->setFilter(column, texts);
}

void DataGrid::clearColumnFilter(int column)
{
    m_viewModel->clearFilter(column);
}

void DataGrid::clearFilters()
{
    m_viewModel->clearFilters();
}

QStringList DataGrid::columnFilter(int column) const
{
    return m_viewModel->filter(column);
}

QStringList DataGrid::filterValues(int column) const
{
    return m_viewModel->distinctTexts(column);
}

void DataGrid::setGroupByBoxVisible(bool on)
{
    m_groupBox->setVisible(on);
    // The box holds the close mark and the ungroup menu, and createHeaderMenu() offers grouping
    // only while it shows, so hiding it ungroups too.
    if (!on)
        groupBy(-1);
}

bool DataGrid::groupByBoxVisible() const
{
    return !m_groupBox->isHidden();
}

void DataGrid::groupBy(int column)
{
    // The old column is kept for comparison, so groupingChanged is emitted only when the view
    // model's column really differs, not for a repeated request.
    const int before = m_viewModel->groupColumn();
    m_viewModel->setGroupColumn(column);
    m_groupBox->update();
    if (m_viewModel->groupColumn() != before)
        emit groupingChanged(m_viewModel->groupColumn());
}

int DataGrid::groupColumn() const
{
    return m_viewModel->groupColumn();
}

QString DataGrid::groupByPrompt()
{
    return gridText("Arraste o cabeçalho de uma coluna aqui para agrupar por essa coluna");
}

void DataGrid::setGroupExpanded(int viewRow, bool expanded)
{
    m_viewModel->setGroupExpanded(viewRow, expanded);
}

bool DataGrid::isGroupExpanded(int viewRow) const
{
    return m_viewModel->isGroupExpanded(viewRow);
}

void DataGrid::expandAllGroups()
{
    m_viewModel->setAllGroupsExpanded(true);
}

void DataGrid::collapseAllGroups()
{
    m_viewModel->setAllGroupsExpanded(false);
}

void DataGrid::addFooterSummary(int column, Summary kind, const QString& format, Qt::Alignment alignment)
{
    m_summaries.append(FooterSummary{column, kind, format, alignment});
    m_footer->show();
    updateFooter();
}

void DataGrid::clearFooterSummaries()
{
    m_summaries.clear();
    m_footer->hide();
    updateFooter();
}

// Works over the view model's ordered rows. Count takes the number of rows, blank values included;
// the other kinds use only values that convert to a number. For values 10, blank, abc and 20,
// Count gives 4, Sum 30, Min 10, Max 20 and Average 30 / 2 = 15. The index must be valid.
QString DataGrid::summaryText(int index) const
{
    const FooterSummary& s = m_summaries.at(index);
    const std::vector<int>& rows = m_viewModel->orderedRows();
    double result = 0.0;
    if (s.kind == Summary::Count) {
        result = double(rows.size());
    } else {
        int count = 0;
        double sum = 0.0;
        double low = 0.0;
        double high = 0.0;
        for (int r : rows) {
            const core::Any v = m_model->value(r, s.column);
            if (v.isNullOrEmpty())
                continue;
            double d = 0.0;
            try {
                d = v.toDouble();
            } catch (...) {
                continue; // text that is no number takes no part
            }
            // The first number sets both bounds; starting from 0.0 would give a false minimum for
            // positive numbers and a false maximum for negative ones.
            low = count == 0 ? d : std::min(low, d);
            high = count == 0 ? d : std::max(high, d);
            sum += d;
            ++count;
        }
        // With no numbers there is no minimum or maximum and the average would divide by zero, so
        // these show blank, while a sum is still formatted as zero.
        if (count == 0 && s.kind != Summary::Sum)
            return QString();
        switch (s.kind) {
        case Summary::Sum: result = sum; break;
        case Summary::Min: result = low; break;
        case Summary::Max: result = high; break;
        case Summary::Average: result = sum / count; break;
        case Summary::Count: break;
        }
    }
    try {
        if (s.format.isEmpty())
            return core::floatToText(result, core::moduleSettings());
        return core::formatFloat(s.format, result, core::moduleSettings());
    } catch (...) {
        return QString();
    }
}

// Gives the first summary added for the column, or an empty text if it has none; later ones for
// the same column are reached through summaryText().
QString DataGrid::footerText(int column) const
{
    for (int i = 0; i < m_summaries.size(); ++i) {
        if (m_summaries.at(i).column == column)
            return summaryText(i);
    }
    return QString();
}

void DataGrid::updateFooter()
{
    QList<std::pair<int, std::pair<QString, Qt::Alignment>>> texts;
    for (int i = 0; i < m_summaries.size(); ++i) {
        // A summary for a column beyond the current ones is skipped but kept in m_summaries, so it
        // appears once a reset brings that column.
        if (m_summaries.at(i).column < columnCount())
            texts.append({m_summaries.at(i).column, {summaryText(i), m_summaries.at(i).alignment}});
    }
    m_footer->setTexts(std::move(texts));
}

QList<int> DataGrid::visibleRows() const
{
    const std::vector<int>& rows = m_viewModel->orderedRows();
    return QList<int>(rows.begin(), rows.end());
}

int DataGrid::currentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_viewModel->sourceRow(current.row()) : -1;
}

void DataGrid::setCurrentRow(int dataSetRow)
{
    // A row the view model does not place gives a negative number and leaves the selection alone.
    const int row = m_viewModel->viewRow(dataSetRow);
    if (row >= 0)
        selectViewRow(row);
}

int DataGrid::viewRowCount() const
{
    return m_viewModel->rowCount();
}

bool DataGrid::isGroupRow(int viewRow) const
{
    return m_viewModel->isGroupRow(viewRow);
}

int DataGrid::dataSetRow(int viewRow) const
{
    return m_viewModel->sourceRow(viewRow);
}

int DataGrid::viewRow(int dataSetRow) const
{
    return m_viewModel->viewRow(dataSetRow);
}

void DataGrid::beginUpdate()
{
    m_viewModel->beginUpdate();
}

void DataGrid::endUpdate()
{
    m_viewModel->endUpdate();
}

DataGrid* DataGrid::gridOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<DataGrid*>(w))
            return grid;
        // Tested after the cast, so a grid that is itself a window is found, but the search does
        // not go from a dialog to the grid that owns it.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

QHeaderView* DataGrid::header() const
{
    return m_view->horizontalHeader();
}

QWidget* DataGrid::groupByBox() const
{
    return m_groupBox;
}

QWidget* DataGrid::footer() const
{
    return m_footer;
}

// Builds the menu for one title and hands it to the caller, who shows it and deletes it or leaves
// that to the parent. A column out of range gives an empty menu. The sections depend on the header
// sorting, group-by box and header filtering settings at the time of the call.
QMenu* DataGrid::createHeaderMenu(int column, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (column < 0 || column >= columnCount())
        return menu;
    if (m_headerSorting) {
        QAction* up = menu->addAction(gridText("Ordenar em ordem crescente"));
        connect(up, &QAction::triggered, this, guarded([this, column] { sortByColumn(column, Qt::AscendingOrder); }));
        QAction* down = menu->addAction(gridText("Ordenar em ordem decrescente"));
        connect(down, &QAction::triggered, this, guarded([this, column] { sortByColumn(column, Qt::DescendingOrder); }));
        QAction* none = menu->addAction(gridText("Remover ordenação"));
        none->setEnabled(sortColumn() >= 0);
        connect(none, &QAction::triggered, this, guarded([this] { clearSort(); }));
    }
    if (groupByBoxVisible()) {
        menu->addSeparator();
        QAction* group = menu->addAction(gridText("Agrupar por esta coluna"));
        group->setEnabled(groupColumn() != column);
        connect(group, &QAction::triggered, this, guarded([this, column] { groupBy(column); }));
        QAction* ungroup = menu->addAction(gridText("Desagrupar"));
        ungroup->setEnabled(groupColumn() >= 0);
        connect(ungroup, &QAction::triggered, this, guarded([this] { groupBy(-1); }));
    }
    if (m_headerFiltering && !m_model->column(column).checkBox) {
        menu->addSeparator();
        QMenu* values = menu->addMenu(gridText("Filtrar"));
        QAction* all = values->addAction(gridText("(Todos)"));
        connect(all, &QAction::triggered, this, guarded([this, column] { clearColumnFilter(column); }));
        values->addSeparator();
        const QStringList current = columnFilter(column);
        // Choosing an entry passes a list of just that text, so ticks do not add up. A blank text
        // gets a label for display, but the filter receives the blank itself.
        for (const QString& text : filterValues(column)) {
            QAction* a = values->addAction(text.isEmpty() ? gridText("(Vazios)") : text);
            a->setCheckable(true);
            a->setChecked(current.contains(text));
            connect(a, &QAction::triggered, this, guarded([this, column, text] { setColumnFilter(column, {text}); }));
        }
        QAction* remove = menu->addAction(gridText("Remover filtro"));
        remove->setEnabled(!current.isEmpty());
        connect(remove, &QAction::triggered, this, guarded([this, column] { clearColumnFilter(column); }));
    }
    return menu;
}

void DataGrid::onTitleClicked(int column)
{
    if (m_headerSorting) {
        // The first click on a title sorts ascending, the next descending, and the one after
        // ascending again; a click on another title starts from ascending.
        const Qt::SortOrder order = (sortColumn() == column && sortOrder() == Qt::AscendingOrder)
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sortByColumn(column, order);
    }
    emit titleClicked(column);
}

void DataGrid::selectViewRow(int viewRow)
{
    // Keeps the current column so that the view does not jump sideways, moving right past hidden
    // ones, as a hidden cell cannot be scrolled to. The search ends at the last column.
    int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    while (column < columnCount() - 1 && m_view->isColumnHidden(column))
        ++column;
    const QModelIndex target = m_viewModel->index(viewRow, column);
    m_view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(target);
}

void DataGrid::onCurrentChanged(const QModelIndex& current)
{
    // The row header is repainted before the early returns, so it is refreshed also when the
    // change came from the data set and the rest is skipped.
    m_view->verticalHeader()->viewport()->update();
    if (m_syncing || !current.isValid())
        return;
    const int row = m_viewModel->sourceRow(current.row());
    // A negative number means the view row has no data set row behind it, so the cursor stays
    // where it is and no signal goes out.
    if (row < 0)
        return;
    db::DataSet* ds = m_model->dataSet();
    if (ds && ds->active() && ds->recNo() != row) {
        // The move can come back through cursorMoved; the flag makes onCursorMoved() ignore it.
        m_syncing = true;
        try {
            ds->moveTo(row);
        } catch (...) {
            // Without this reset a failed move would leave the flag set and end the syncing
            // between cursor and selection.
            m_syncing = false;
            throw;
        }
        m_syncing = false;
    }
    emit currentRowChanged(row);
}

void DataGrid::onCursorMoved(int row)
{
    if (m_syncing || row < 0)
        return;
    const int viewRow = m_viewModel->viewRow(row);
    if (viewRow < 0 || viewRow == m_view->currentIndex().row())
        return;
    // onCurrentChanged() returns early under the flag, so the data set is not moved again and
    // currentRowChanged is emitted once, below.
    m_syncing = true;
    selectViewRow(viewRow);
    m_syncing = false;
    emit currentRowChanged(row);
}

void DataGrid::applyColumnSettings()
{
    for (int c = 0; c < columnCount(); ++c)
        m_view->setColumnHidden(c, !m_model->column(c).visible);
    // Sizing comes after hiding, because the column that fills the rest is the last one still
    // visible.
    sizeColumnsToContent();
}

void DataGrid::onReset()
{
    // A reset discards the table's current index and may bring other columns, so column settings,
    // sort arrow and spans are applied again before the cursor's row is selected. That selection
    // goes through onCursorMoved(), which scrolls to the row with the final widths in place.
    applyColumnSettings();
    QHeaderView* h = m_view->horizontalHeader();
    h->setSortIndicatorShown(sortColumn() >= 0);
    if (sortColumn() >= 0)
        h->setSortIndicator(sortColumn(), sortOrder());
    updateSpans();
    db::DataSet* ds = m_model->dataSet();
    if (ds && ds->active() && ds->recNo() >= 0)
        onCursorMoved(ds->recNo());
    updateFooter();
    m_groupBox->update();
}

void DataGrid::onArrangementChanged()
{
    updateSpans();
    updateFooter();
    m_view->verticalHeader()->viewport()->update();
}

// Each group row becomes one cell stretched across the columns. Spans are stored by view row
// number, so after a rearrangement they are cleared and set anew; with fewer than two columns
// there is nothing to join.
void DataGrid::updateSpans()
{
    m_view->clearSpans();
    if (m_viewModel->groupColumn() < 0 || columnCount() < 2)
        return;
    for (int r = 0; r < m_viewModel->rowCount(); ++r) {
        if (m_viewModel->isGroupRow(r))
            m_view->setSpan(r, 0, 1, columnCount());
    }
}

void DataGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The model goes first, because the box and the footer read their texts from it when they
        // are refreshed.
        m_model->retranslate();
        m_groupBox->update();
        m_view->viewport()->update();
        updateFooter();
    }
    QWidget::changeEvent(event);
}

} // namespace ui
