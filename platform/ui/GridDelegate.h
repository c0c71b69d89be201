#pragma once

#include <QStyledItemDelegate>

namespace ui {

// The data grid's cells: check boxes centred in their cells, toggled by a
// click on the box or Space; a text cut at the cell's edge shows whole in the
// cell's tool tip.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    static bool isCheckCell(const QModelIndex& index);
    static QRect checkRect(const QStyleOptionViewItem& option, const QWidget* widget);
};

} // namespace ui
