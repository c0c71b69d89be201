#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

class QKeyEvent;

namespace notas {

// What kind of control has the focus, as the Enter-key rules tell them apart.
enum class FocusKind { Other, ClassicGrid, MultiLineText, PackGrid };
FocusKind focusKind(const QWidget* focused);

// Moves a classic grid's current cell one column right, from the last column
// back to the first.
void selectNextGridColumn(QWidget* classicGrid);

// Lets a window see key presses before its controls do: every key press aimed
// at a widget of `window` goes to `handler` first; returning true swallows it.
class KeyPreview : public QObject {
public:
    using Handler = std::function<bool(QKeyEvent*)>;
    KeyPreview(QWidget* window, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    Handler m_handler;
};

bool isEnterKey(const QKeyEvent* event);

} // namespace notas
