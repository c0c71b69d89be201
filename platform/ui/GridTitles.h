#pragma once

class QHeaderView;

namespace ui {

// The grids' column titles: bold, left-aligned, clickable, lighting up under
// the mouse, resizable by dragging their edges.
void styleGridTitles(QHeaderView* titles);

} // namespace ui
