#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QSize>
#include <QWidget>

class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QToolButton;

namespace ui {

// The navy of the module's button captions.
QColor navy();

// The grey of a disabled button's caption.
QColor disabledCaption();

// Flat button look: navy bold caption, hand cursor, no focus of its own; a
// disabled button shows its caption grey (and, on a tool bar, not bold).
// A "&" in the caption makes Alt+letter click the button.
void makeFlatButton(QAbstractButton* button);
// A button of the given size with its picture above its caption. A screen font
// with a taller line takes its room from the picture, never from the caption.
void makePictureAboveCaption(QToolButton* button, QSize size);

// The white tool bar across the top of module windows: 37 pixels high, a
// 5-pixel white band above the buttons and a line along its bottom edge.
class ToolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 37;
    static constexpr int buttonHeight = 26;

    explicit ToolBar(QWidget* parent = nullptr);

    // Width of buttons added without a size of their own.
    void setButtonWidth(int width) { m_buttonWidth = width; }
    int buttonWidth() const { return m_buttonWidth; }

    // A flat button; hint is its tooltip, the icon stands above the caption.
    QToolButton* addButton(const QString& caption, const QString& hint = QString(),
                           const QIcon& icon = QIcon(), int width = 0);
    // A vertical divider between groups of buttons.
    QFrame* addDivider(int width = 8);
    // Any other control (a page box, a zoom list).
    void addWidget(QWidget* widget);

    QList<QToolButton*> buttons() const;
    // The button with this caption ("&" ignored on both sides); nullptr when none.
    QToolButton* button(const QString& caption) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // After a language change a button widens to show its caption whole.
    bool event(QEvent* event) override;

private:
    QHBoxLayout* m_layout;
    int m_buttonWidth = 70;
};

} // namespace ui
