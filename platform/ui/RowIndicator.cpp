/*
 * Paints a narrow vertical header beside a table: first the stock section, then a small triangle
 * on the row that holds the view's current index.
 */
#include "platform/ui/RowIndicator.h"

#include <QPainter>
#include <QTableView>

namespace ui {

RowIndicator::RowIndicator(QTableView* view)
    : QHeaderView(Qt::Vertical, view)
    , m_view(view)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedWidth(width_);
}

QSize RowIndicator::sizeHint() const
{
    return QSize(width_, QHeaderView::sizeHint().height());
}

void RowIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // With no current index, as in an empty table, no row gets a mark.
    if (!m_view->currentIndex().isValid() || m_view->currentIndex().row() != logicalIndex)
        return;
    // A small triangle pointing at the row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::WindowText));
    const QPointF c = QRectF(rect).center();
    // The tip lies 2.5 pixels right of the centre, so the 5 by 8 triangle points towards the
    // cells.
    const QPointF mark[] = {{c.x() - 2.5, c.y() - 4}, {c.x() + 2.5, c.y()}, {c.x() - 2.5, c.y() + 4}};
    painter->drawPolygon(mark, 3);
    painter->restore();
}

} // namespace ui
