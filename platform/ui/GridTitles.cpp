/*
 * Gives a header view its mouse behaviour, resize mode and alignment, then a bold copy of its
 * current font, so the family and size stay.
 */
#include "platform/ui/GridTitles.h"

#include <QHeaderView>

namespace ui {

void styleGridTitles(QHeaderView* titles)
{
    titles->setSectionsClickable(true);
    titles->setHighlightSections(true);
    titles->setMouseTracking(true);
    titles->setAttribute(Qt::WA_Hover);
    titles->viewport()->setAttribute(Qt::WA_Hover);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = titles->font();
    bold.setBold(true);
    titles->setFont(bold);
}

} // namespace ui
