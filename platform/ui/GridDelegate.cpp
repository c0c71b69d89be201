/*
 * Draws and toggles the check cells of a grid and decides when a cut text gets a tool tip. A cell
 * counts as a check cell when its model gives a value for Qt::CheckStateRole, and painting, input
 * and tool tips each branch on that test, leaving the cases they don't handle to
 * QStyledItemDelegate. The delegate keeps no state of its own: a toggle goes straight to the model
 * through setData().
 */
#include "platform/ui/GridDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

namespace ui {

bool GridDelegate::isCheckCell(const QModelIndex& index)
{
    return index.data(Qt::CheckStateRole).isValid();
}

// Painting and hit testing both call this, so the box drawn and the area that takes the click stay
// the same. A 16 by 16 box in a cell 100 wide and 20 high starts 42 pixels in and 2 down.
QRect GridDelegate::checkRect(const QStyleOptionViewItem& option, const QWidget* widget)
{
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!isCheckCell(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // With the indicator flag and the text left in, the style would draw a second box at its usual
    // place beside the text. This first pass still supplies the cell's background and selection.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    QStyleOptionViewItem box = opt;
    box.rect = checkRect(option, widget);
    box.state = box.state & ~QStyle::State_HasFocus;
    // A partially checked value is drawn as off, since only Qt::Checked counts as on.
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (!isCheckCell(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || !checkRect(option, option.widget).contains(me->position().toPoint()))
            return false;
        // True tells the view the event is used up, so the double-click does not go on to open an
        // editor.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true; // a double-click on the box means nothing more
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    // Anything but Qt::Checked becomes checked, a partial state included.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// A text cut at the cell's edge shows whole in the cell's tool tip.
bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() || isCheckCell(index)
        || index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // A cell shows one line: the lines after a break are cut as well.
    const bool severalLines = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                              || text.contains(QChar::LineSeparator);
    // A size hint of 140 in a cell 100 wide shows the tip; exactly 100 counts as fitting. Hiding
    // takes down a tip left from a neighbouring cell.
    if (text.isEmpty() || (!severalLines && sizeHint(option, index).width() <= option.rect.width())) {
        QToolTip::hideText();
        return true;
    }
    // As rich text, so a long text wraps and no character of it is taken for markup.
    QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), view->viewport(),
                       option.rect);
    return true;
}

} // namespace ui
