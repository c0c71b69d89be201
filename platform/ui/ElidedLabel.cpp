/*
 * Keeps the whole text apart from what QLabel shows and cuts it anew when the text, size, font or
 * style changes.
 */
#include "platform/ui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

namespace ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Any width will do: the text gives way.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide()
{
    // QLabel's indent is -1 when unset; taking it as 0 avoids adding a pixel of room.
    const int room = contentsRect().width() - 2 * margin() - std::max(0, indent());
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, room));
    // Resizing calls this often, so an unchanged text is not set again.
    if (shown != text())
        QLabel::setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}

void setLabelText(QLabel* label, const QString& text)
{
    // QLabel::setText() is not virtual; called on an elided label it would leave m_full stale, and
    // the next resize would bring the old text back.
    if (auto* elided = qobject_cast<ElidedLabel*>(label))
        elided->setFullText(text);
    else
        label->setText(text);
}

} // namespace ui
