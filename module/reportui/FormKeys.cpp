/*
 * Gives a window a first look at its key presses, with helpers for deciding what Enter should do
 * in the focused control. KeyPreview filters the events of the whole application and passes on
 * only those of its own window; a handler can then use isEnterKey, focusKind and
 * selectNextGridColumn.
 */
#include "module/reportui/FormKeys.h"

#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

namespace notas {

FocusKind focusKind(const QWidget* focused)
{
    if (!focused)
        return FocusKind::Other;
    // The data grid of the control pack wraps a table view of its own.
    for (const QWidget* w = focused; w; w = w->parentWidget())
        if (qobject_cast<const ui::DataGrid*>(w))
            return FocusKind::PackGrid;
    if (qobject_cast<const QTableView*>(focused))
        return FocusKind::ClassicGrid;
    // Both classes are tested because neither derives from the other.
    if (qobject_cast<const QPlainTextEdit*>(focused) || qobject_cast<const QTextEdit*>(focused))
        return FocusKind::MultiLineText;
    return FocusKind::Other;
}

void selectNextGridColumn(QWidget* classicGrid)
{
    auto* view = qobject_cast<QTableView*>(classicGrid);
    if (!view || !view->model())
        return;
    const int columns = view->model()->columnCount();
    if (columns == 0)
        return;
    QModelIndex current = view->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    // With four columns, column 3 gives (3 + 1) % 4 = 0, in the same row. Without a current cell
    // the first one is chosen.
    const int column = current.isValid() ? (current.column() + 1) % columns : 0;
    view->setCurrentIndex(view->model()->index(row, column));
}

bool isEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

KeyPreview::KeyPreview(QWidget* window, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    // Installed on the application, since a filter on the window alone would not see events sent
    // to its child controls. The window owns this object.
    qApp->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != m_window)
        return false;
    // A key the focused control ignores travels on to its parents; look at it once.
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : m_window;
    // Without a focused widget, the window itself is the one accepted.
    if (widget != first)
        return false;
    // Stays false unless the handler returns true, so by default the key goes on to the control.
    bool swallow = false;
    ui::guard([&] { swallow = m_handler(static_cast<QKeyEvent*>(event)); });
    return swallow;
}

} // namespace notas
