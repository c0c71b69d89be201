/*
 * Mirrors the outline of the viewer's page source in a tree and ties the two together both ways.
 * refresh runs at construction and on pageChanged, appending entries not yet in the tree and
 * marking the current one. open goes the other way, from an item's stored index to a place in the
 * viewer. m_items runs parallel to m_entries, so one index serves both.
 */
#include "platform/report/OutlinePanel.h"

#include "platform/report/Viewer.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace report {

namespace {
constexpr int kEntryRole = Qt::UserRole + 1;
}

OutlinePanel::OutlinePanel(Viewer* viewer, QWidget* parent) : QTreeWidget(parent), m_viewer(viewer)
{
    setObjectName(QStringLiteral("outlinePanel"));
    setColumnCount(1);
    header()->hide();
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { open(item); });
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { open(item); });
    connect(viewer, &Viewer::pageChanged, this, &OutlinePanel::refresh);
    refresh();
}

void OutlinePanel::refresh()
{
    const PageSource* source = m_viewer->pageSource();
    std::vector<PageSource::OutlineEntry> entries = source ? source->outline() : std::vector<PageSource::OutlineEntry>();
    // Another run (a reprint, another report): start again.
    if (source != m_source || entries.size() < m_entries.size()) {
        // clear() deletes the tree's items, so the pointers to them in m_items and m_open must go
        // too.
        clear();
        m_entries.clear();
        m_items.clear();
        m_open.clear();
        m_source = source;
    }
    for (size_t i = m_entries.size(); i < entries.size(); ++i) {
        const PageSource::OutlineEntry& e = entries[i];
        const size_t level = size_t(std::max(0, e.level));
        // Cutting the path to the entry's level leaves its parent last. With levels 0, 1, 1 the
        // third entry cuts it back to one item and becomes a sibling of the second.
        m_open.resize(std::min(m_open.size(), level));
        auto* item = m_open.empty() ? new QTreeWidgetItem(this) : new QTreeWidgetItem(m_open.back());
        item->setText(0, e.title);
        item->setToolTip(0, QCoreApplication::translate("report", "%1 (página %2)").arg(e.title).arg(e.page + 1));
        item->setData(0, kEntryRole, qulonglong(i));
        m_items.push_back(item);
        m_open.push_back(item);
    }
    m_entries = std::move(entries);

    // The entry of the page shown: the last one that starts on or before it.
    const int page = m_viewer->absolutePageNo() - 1;
    QTreeWidgetItem* current = nullptr;
    // Stops at the first entry of a later page, so it relies on entries being in page order.
    for (size_t i = 0; i < m_entries.size() && m_entries[i].page <= page; ++i)
        current = m_items[i];
    if (current && current != currentItem()) {
        const QSignalBlocker quiet(this);
        setCurrentItem(current);
        scrollToItem(current);
    }
}

void OutlinePanel::open(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const size_t i = size_t(item->data(0, kEntryRole).toULongLong());
    if (i >= m_entries.size())
        return;
    // A copy, because refresh replaces m_entries and runs on pageChanged.
    const PageSource::OutlineEntry e = m_entries[i];
    m_viewer->showPlace(e.page + 1, e.top);
    // Among several entries on one page refresh marks the last; this marks the one chosen.
    setCurrentItem(item);
}

} // namespace report
