#pragma once

#include <QHeaderView>

class QTableView;

namespace ui {

// The row indicator of the grids: a narrow column left of the rows with a mark
// at the view's current row and no row numbers. The view repaints it when its
// current row changes (verticalHeader()->viewport()->update()).
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(QTableView* view);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    static constexpr int width_ = 12;
    QTableView* m_view;
};

} // namespace ui
