#pragma once

#include "platform/report/Run.h"

#include <QTreeWidget>
#include <vector>

namespace report {

class Viewer;

// The outline of what a viewer shows, beside it: the bookmarks of the pages
// made so far (it fills in as the viewer's run makes pages, never asking for
// more), the entry of the page shown marked as the viewer moves, and a click
// (or Enter) on an entry taking the viewer to its page and place.
class OutlinePanel : public QTreeWidget {
    Q_OBJECT
public:
    explicit OutlinePanel(Viewer* viewer, QWidget* parent = nullptr);

    // Takes in the bookmarks of new pages and marks the entry of the page shown.
    void refresh();

private:
    void open(QTreeWidgetItem* item);

    Viewer* m_viewer;
    const PageSource* m_source = nullptr;
    std::vector<PageSource::OutlineEntry> m_entries;
    std::vector<QTreeWidgetItem*> m_items; // by entry
    std::vector<QTreeWidgetItem*> m_open;  // the last item of each level
};

} // namespace report
