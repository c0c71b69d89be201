/*
 * Builds the flat buttons and the white bar that holds them. addButton() styles a button, records
 * the width asked for in a dynamic property and places it in the layout; event() later measures
 * the buttons again against that stored width. Buttons, dividers and other controls share one
 * horizontal layout that ends in a stretch. The styling functions also work on buttons that sit on
 * no bar.
 */
#include "platform/ui/ToolBar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <algorithm>

namespace ui {

namespace {

// The control character U+0001 stands in for "&&" while single marks are removed: "Save && &Close"
// becomes "Save & Close".
QString withoutMnemonic(QString text)
{
    // "&&" is a literal ampersand; a single "&" marks the accelerator.
    text.replace(QLatin1String("&&"), QChar(0x1));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

const char* const kStoredWidth = "korvaStoredWidth";

// The button's own width, or what its caption needs when that is more; the
// height stays as the window set it.
void fitButton(QToolButton* button)
{
    // Starts from the stored width, not the current one, so a button that grew for a long caption
    // shrinks back when a shorter one follows. With 70 stored, a hint of 85 gives 85 and a hint of
    // 60 gives 70.
    const int stored = button->property(kStoredWidth).toInt();
    const int width = std::max(stored, button->sizeHint().width());
    if (button->width() != width)
        button->setFixedWidth(width);
}

// A tool-bar button whose caption, when disabled, loses its bold type as well
// as its colour. Only the painting changes: the button keeps the size its bold
// caption needs, so enabling it moves nothing.
class FlatToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Changes the style option alone; sizeHint() goes on measuring the widget's own bold font.
        if (!isEnabled())
            option.font.setBold(false);
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

} // namespace

QColor navy()
{
    return QColor(0x00, 0x00, 0x80);
}

QColor disabledCaption()
{
    return QColor(0x80, 0x80, 0x80);
}

void makeFlatButton(QAbstractButton* button)
{
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    // Navy only while the button can be clicked; a disabled one greys out.
    QPalette palette = button->palette();
    // Both groups are set so that the caption stays navy when its window loses the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::ButtonText, navy());
        palette.setColor(group, QPalette::WindowText, navy());
    }
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledCaption());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledCaption());
    button->setPalette(palette);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    if (auto* tool = qobject_cast<QToolButton*>(button))
        tool->setAutoRaise(true);
}

void makePictureAboveCaption(QToolButton* button, QSize size)
{
    button->setFixedSize(size);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    // Measured with the full 24-pixel picture in place. If the hint is 6 pixels too tall the
    // picture shrinks to 18; it never goes below 16, even when the excess is larger.
    const int excess = button->sizeHint().height() - size.height();
    if (excess > 0) {
        const int side = std::max(16, 24 - excess);
        button->setIconSize(QSize(side, side));
    }
}

ToolBar::ToolBar(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("Panel_ToolBar"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layout->setContentsMargins(0, 5, 0, 3);
    m_layout->setSpacing(0);
    // The stretch must stay the last item: controls are inserted at count() - 1, just before it,
    // which packs them to the left in the order they were added.
    m_layout->addStretch(1);
}

QToolButton* ToolBar::addButton(const QString& caption, const QString& hint, const QIcon& icon, int width)
{
    auto* button = new FlatToolButton(this);
    button->setText(caption);
    button->setToolTip(hint);
    // Comes before fitButton(), because the bold font, like the icon and style set below, changes
    // the width the caption needs.
    makeFlatButton(button);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(QSize(16, 16));
        // Beside, not above: a 26-pixel button has no room for both stacked.
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // A width of zero or less means the bar's default, copied now: a later setButtonWidth() leaves
    // existing buttons as they are.
    button->setProperty(kStoredWidth, width > 0 ? width : m_buttonWidth);
    button->setFixedHeight(buttonHeight);
    fitButton(button);
    m_layout->insertWidget(m_layout->count() - 1, button);
    return button;
}

bool ToolBar::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LanguageChange)
        for (QToolButton* b : buttons())
            fitButton(b);
    return QWidget::event(event);
}

QFrame* ToolBar::addDivider(int width)
{
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedSize(width, buttonHeight);
    m_layout->insertWidget(m_layout->count() - 1, divider);
    return divider;
}

void ToolBar::addWidget(QWidget* widget)
{
    // The bar becomes the owner and deletes the widget with itself.
    widget->setParent(this);
    m_layout->insertWidget(m_layout->count() - 1, widget, 0, Qt::AlignVCenter);
}

QList<QToolButton*> ToolBar::buttons() const
{
    // Tool buttons nested inside an added control are not listed, so fitButton() leaves their
    // widths alone.
    return findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
}

QToolButton* ToolBar::button(const QString& caption) const
{
    const QString wanted = withoutMnemonic(caption);
    // When captions repeat, the first button in child order is returned.
    for (QToolButton* b : buttons()) {
        if (withoutMnemonic(b->text()) == wanted)
            return b;
    }
    return nullptr;
}

void ToolBar::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0xa0, 0xa0, 0xa0));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace ui
