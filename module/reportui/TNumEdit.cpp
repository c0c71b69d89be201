/*
 * Implements a numeric line edit that keeps no number of its own: Value() parses the text on each
 * call and SetValue writes formatted text back. A key passes OnKeyDown, is reduced to one
 * character, passes OnKeyPress and the filter, and reaches Perform, which inserts it if it fits
 * the width. Entering rewrites the text in editing form; leaving checks the range and may take the
 * focus back, with FEntered telling a real entry from a passing loss of focus. Without focus,
 * paintEvent draws DisplayText, so the thousands separators it adds are painted but not stored.
 */
#include "module/reportui/TNumEdit.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Control codes as Ctrl+letter produces them, by place in the alphabet: C is 3, V is 22, X is 24.
// Ctrl+H gives 8 and so acts as Backspace.
constexpr char16_t kBackspace = 8;
constexpr char16_t kCopy = 3;
constexpr char16_t kPaste = 22;
constexpr char16_t kCut = 24;

// QLineEdit keeps this much room on both sides of its text.
constexpr int kHorizontalMargin = 2;

// Adds one unit in the last place of a string of decimal digits.
void IncrementDigits(std::string& Digits)
{
    // Carries from the right: "129" becomes "130", while "999" becomes "000" and then "1000". The
    // string grows by one in the second case, and the caller must move the decimal point along.
    for (size_t i = Digits.size(); i-- > 0;) {
        if (Digits[i] != '9') {
            ++Digits[i];
            return;
        }
        Digits[i] = '0';
    }
    Digits.insert(Digits.begin(), '1');
}

// Fixed-point digits of a non-negative value, '.' as separator: the value's
// shortest decimal form rounded half away from zero to Decimals places, with
// at most 20 significant digits (those past the 20th are written as zeros).
std::string FixedDigits(long double Value, int Decimals)
{
    // Fixed notation writes out the whole exponent, which for an extended long double can take
    // nearly 5000 characters.
    std::vector<char> buffer(6000);
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value, std::chars_format::fixed);
    const std::string shortest(buffer.data(), result.ptr);
    const size_t point = shortest.find('.');
    std::string integer = shortest.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : shortest.substr(point + 1);

    // The digits are joined without the point and integerLength remembers where it belongs. For
    // 2.345 with 2 decimals this gives "234"; the next digit, 5, rounds it to "235", written as
    // 2.35.
    std::string digits = integer + fraction.substr(0, std::min(fraction.size(), size_t(Decimals)));
    size_t integerLength = integer.size();
    if (fraction.size() > size_t(Decimals) && fraction[size_t(Decimals)] >= '5') {
        const size_t before = digits.size();
        IncrementDigits(digits);
        // 9.996 with 2 decimals turns "999" into "1000"; the extra digit belongs to the integer
        // part, giving 10.00 and not 1.000.
        integerLength += digits.size() - before;
    }
    // Pads short fractions: 1.5 with 2 decimals is "15" here and becomes "150".
    digits.resize(integerLength + size_t(Decimals), '0');

    const size_t first = digits.find_first_not_of('0');
    // Counting starts at the first non-zero digit, so leading zeros do not use up the limit of 20.
    if (first != std::string::npos && digits.size() - first > 20) {
        const size_t cut = first + 20;
        const bool up = digits[cut] >= '5';
        std::string head = digits.substr(0, cut);
        if (up) {
            const size_t before = head.size();
            IncrementDigits(head);
            integerLength += head.size() - before;
        }
        // Zeros replace the dropped digits so that the number keeps its magnitude, also when the
        // carry made head one digit longer.
        digits = head + std::string(digits.size() - cut, '0');
        digits.resize(integerLength + size_t(Decimals), '0');
    }

    std::string out = digits.substr(0, integerLength);
    const size_t lead = out.find_first_not_of('0');
    out = lead == std::string::npos ? std::string("0") : out.substr(lead);
    if (Decimals > 0)
        out += '.' + digits.substr(integerLength);
    return out;
}

} // namespace

TNumEdit::TNumEdit(QWidget* AOwner)
    : QLineEdit(AOwner)
{
    ApplyAlignment();
}

TNumEdit::~TNumEdit() = default;

QString TNumEdit::FormatValue(long double Value, int Decimals, bool Thousands, const core::FormatSettings& Settings)
{
    // NaN and infinity have no digits to format, so they are written as zero.
    if (!std::isfinite(Value))
        Value = 0;
    const std::string digits = FixedDigits(std::fabs(Value), Decimals);
    const size_t point = digits.find('.');
    const std::string integer = digits.substr(0, point);
    QString text;
    for (size_t i = 0; i < integer.size(); ++i) {
        // Groups are counted from the right: in 1234567 a separator goes in before index 1, with 6
        // digits left, and before index 4, with 3 left. The test i > 0 keeps 123 from starting
        // with one.
        if (Thousands && i > 0 && (integer.size() - i) % 3 == 0)
            text += Settings.thousandSeparator;
        text += QLatin1Char(integer[i]);
    }
    if (point != std::string::npos) {
        text += Settings.decimalSeparator;
        text += QString::fromLatin1(digits.substr(point + 1));
    }
    // A value that rounds to nothing is written without its sign.
    const bool nonZero = digits.find_first_not_of("0.") != std::string::npos;
    if (Value < 0 && nonZero)
        text.prepend(QLatin1Char('-'));
    return text;
}

long double TNumEdit::ParseValue(const QString& Text, QChar DecimalSeparator)
{
    // The leading zero makes an empty text or one starting with the separator parse: ",5" becomes
    // "0.5". Other characters are skipped, so with a comma as separator "1.234,5" reads as 1234.5.
    std::string digits = "0";
    bool separator = false;
    for (QChar c : Text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += char(c.unicode());
        } else if (c == DecimalSeparator && !separator) {
            digits += '.';
            separator = true;
        }
    }
    long double value = 0;
    std::string number = digits;
    if (number.back() == '.')
        number += '0';
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
    // from_chars leaves value untouched when the number is too large, which would read as 0; the
    // largest long double is used instead.
    if (result.ec == std::errc::result_out_of_range)
        value = std::numeric_limits<long double>::max();
    // A lone '-', as when a negative number is being started, leaves digits at "0" and reads as
    // plain zero.
    if (digits != "0" && !Text.isEmpty() && Text.at(0) == QLatin1Char('-'))
        value = -value;
    return value;
}

long double TNumEdit::Value() const
{
    return ParseValue(text(), core::regionalSettings().decimalSeparator);
}

QString TNumEdit::EditingText() const
{
    return FormatValue(Value(), FDecimals, false, core::regionalSettings());
}

QString TNumEdit::DisplayText() const
{
    return FormatValue(Value(), FDecimals, FShowSeparator, core::regionalSettings());
}

void TNumEdit::Reformat()
{
    // Passing the value through the text rounds or pads it to FDecimals. setText drops the
    // selection, so it is made again while the control has focus.
    setText(EditingText());
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetValue(long double Value)
{
    setText(FormatValue(Value, FDecimals, false, core::regionalSettings()));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetDecimals(quint8 Value)
{
    const long double current = this->Value();
    FDecimals = Value;
    // The text is rewritten at the new precision, so digits can be lost for good: going from 2
    // decimals to 0 turns 12.50 into 13, and going back gives 13.00.
    SetValue(current);
}

void TNumEdit::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    ApplyAlignment();
    Reformat();
}

void TNumEdit::SetShowSeparator(bool Value)
{
    if (Value == FShowSeparator)
        return;
    FShowSeparator = Value;
    Reformat();
}

// Qt's alignment governs the focused edit only; paintEvent places the unfocused text from
// FAlignment itself, and the two must agree or the text jumps when the focus changes.
void TNumEdit::ApplyAlignment()
{
    Qt::Alignment horizontal = Qt::AlignRight;
    if (FAlignment == taLeftJustify)
        horizontal = Qt::AlignLeft;
    else if (FAlignment == taCenter)
        horizontal = Qt::AlignHCenter;
    setAlignment(horizontal | Qt::AlignVCenter);
}

void TNumEdit::Beep()
{
    QApplication::beep();
    emit beeped();
}

int TNumEdit::Caret() const
{
    // With a selection this is its left end, whichever end the cursor is on, because typed text
    // replaces it from there.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

bool TNumEdit::WholeTextSelected() const
{
    // An empty text counts as wholly selected.
    return selectedText().size() == text().size();
}

bool TNumEdit::Fits(const QString& Text) const
{
    // The edit does not scroll: no more can be typed than its width shows.
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    // Takes off the same margins as the right-aligned case in paintEvent, so a text that just fits
    // starts exactly at the left margin there.
    const int room = contents.width() - 2 * kHorizontalMargin - 1;
    return fontMetrics().horizontalAdvance(Text) <= room;
}

bool TNumEdit::event(QEvent* e)
{
    // Shortcuts of the window come before the control's own keys, as the
    // windows' context-menu keys (Ctrl+Z, Ctrl+G, Enter) rely on.
    if (e->type() == QEvent::ShortcutOverride) {
        // QLineEdit would claim its editing keys by accepting this event. Left ignored, the key is
        // first offered to shortcuts and comes to keyPressEvent if none takes it.
        e->ignore();
        return false;
    }
    return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    int key = e->key();
    if (OnKeyDown) {
        ui::guard([&] { OnKeyDown(*this, key, e->modifiers()); });
        // Zero is the one change that counts: the code below works from the event, not from key.
        if (key == 0) {
            e->accept();
            return;
        }
    }

    // The character the key types, as the platform's key-press event sees it.
    QChar c;
    // Shift and the keypad flag do not affect the route a key takes, so they are masked out; Alt
    // and Meta combinations go to the base class unfiltered.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods & (Qt::AltModifier | Qt::MetaModifier)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_Backspace && !(mods & Qt::ControlModifier))
        c = QChar(kBackspace);
    else if ((mods & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        c = QChar(char16_t(e->key() - Qt::Key_A + 1));
    else if (!(mods & Qt::ControlModifier) && e->text().size() == 1 && e->text().at(0).isPrint())
        c = e->text().at(0);
    if (c.isNull()) {
        // Navigation, Delete, Enter and the like: the edit's own handling.
        QLineEdit::keyPressEvent(e);
        return;
    }
    e->accept();

    if (OnKeyPress) {
        // Cleared as the handler's last step, so if OnKeyPress throws, the flag stays true and the
        // key is dropped.
        bool failed = true;
        ui::guard([&] {
            OnKeyPress(*this, c);
            failed = false;
        });
        if (failed || c.isNull())
            return;
    }

    const QChar decimal = core::regionalSettings().decimalSeparator;
    // Either key types the regional separator, so the keypad's point works where the comma is the
    // separator.
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        c = decimal;

    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const char16_t code = c.unicode();
    if (!(digit || c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('.') || code == kBackspace
          || code == kCopy || code == kPaste || code == kCut)) {
        Beep();
        return;
    }
    if (isReadOnly()) {
        // Nothing but copying changes a read-only edit.
        if (code == kCopy)
            copy();
        return;
    }
    // A digit typed in front of the minus sign would push it off the first position, where
    // ParseValue looks for it, and the number would turn positive.
    if (Value() < 0 && Caret() == 0 && !hasSelectedText() && c != QLatin1Char('-')) {
        Beep();
        return;
    }
    if (c == decimal && FDecimals == 0) {
        Beep();
        return;
    }

    // With everything selected, or an empty text, the sign starts a new number; otherwise it flips
    // the sign wherever the caret stands.
    if (c == QLatin1Char('-')) {
        if (!WholeTextSelected())
            ToggleSign();
        else
            Perform(c);
        return;
    }

    if (c == decimal) {
        const int separator = text().indexOf(decimal);
        // The number already has a separator, so the key just moves the caret behind it.
        if (separator >= 0 && !WholeTextSelected()) {
            setCursorPosition(separator + 1);
            return;
        }
        const int caret = Caret();
        // Digits right of the caret become decimals, so the surplus is cut first. With 2 decimals
        // and "123456", caret at 2, the text is cut to "1234" and the separator then gives
        // "12,34".
        if (!WholeTextSelected() && caret + FDecimals < text().size()) {
            setText(text().left(caret + FDecimals));
            setCursorPosition(caret);
        }
        Perform(c);
        return;
    }

    // Backspace and the clipboard keys are not part of this rule: they act as
    // in any edit, and pasted text is not filtered.
    if (digit) {
        const QString t = text();
        const int separator = t.indexOf(decimal);
        const int caret = Caret();
        // When the decimals are full, typing among them pushes the last one out: in "1,23" with 2
        // decimals and the caret right after the comma, 9 cuts the text to "1,2" and gives "1,92".
        // At the end of the text there is nothing to push out, so the key is refused.
        if (separator >= 0 && caret > separator && t.size() - separator - 1 >= FDecimals && !hasSelectedText()) {
            if (caret >= t.size()) {
                Beep();
                return;
            }
            setText(t.left(t.size() - 1));
            setCursorPosition(caret);
        }
    }
    Perform(c);
}

// Edits the text directly, so the digits typed so far are not reformatted. The caret stays beside
// the same digit: "12" with the caret at 1 becomes "-12" with it at 2. Zero has no sign to flip.
void TNumEdit::ToggleSign()
{
    const QString before = text();
    const int caret = Caret();
    const long double value = Value();
    QString after = before;
    if (value > 0)
        after.prepend(QLatin1Char('-'));
    else if (value < 0)
        after.remove(0, 1);
    else
        return;
    setText(after);
    setCursorPosition(qMax(0, caret + int(after.size() - before.size())));
}

void TNumEdit::Perform(QChar Key)
{
    const QString t = text();
    const int start = Caret();
    const int length = hasSelectedText() ? int(selectedText().size()) : 0;
    switch (Key.unicode()) {
    case kBackspace:
        backspace();
        return;
    case kCopy:
        copy();
        return;
    case kCut:
        cut();
        return;
    case kPaste: {
        const QString pasted = QApplication::clipboard()->text();
        if (pasted.isEmpty())
            return;
        // Measures the text as it would be with the selection replaced. A paste that is too wide
        // is refused whole, not shortened.
        if (!Fits(QString(t).replace(start, length, pasted))) {
            Beep();
            return;
        }
        paste();
        return;
    }
    default:
        if (!Fits(QString(t).replace(start, length, QString(Key)))) {
            Beep();
            return;
        }
        insert(QString(Key));
        return;
    }
}

void TNumEdit::focusInEvent(QFocusEvent* e)
{
    if (FEntered) {
        // Back after the window was inactive, a popup closed, or the range
        // check kept the focus here: no new entry.
        QLineEdit::focusInEvent(e);
        return;
    }
    // Set before OnEnter runs, so that when the handler opens a window and the focus comes back,
    // it is not taken for a second entry.
    FEntered = true;
    setText(EditingText());
    QLineEdit::focusInEvent(e);
    if (OnEnter)
        ui::guard([this] { OnEnter(*this); });
    // QLineEdit's press handling places the caret and drops a selection, so selecting all now
    // would be lost; mousePressEvent does it afterwards.
    if (e->reason() == Qt::MouseFocusReason) {
        // The press that brought the focus selects all once it has placed the caret.
        FSelectOnPress = true;
        deselect();
    } else {
        selectAll();
    }
    update();
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    FSelectOnPress = false;
    // A switch to another window or an opened popup does not end the entry as long as this edit is
    // still its window's focus widget: no range check and no OnExit.
    const bool stays = (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
                       && window()->focusWidget() == this && isVisible();
    QLineEdit::focusOutEvent(e);
    update();
    if (!FEntered || stays)
        return;

    const long double value = Value();
    const bool noRange = FMinValue == 0 && FMaxValue == 0;
    if (noRange || (FMinValue <= value && value <= FMaxValue)) {
        // Cleared before OnExit, so if the handler sends the focus back here, that counts as a new
        // entry.
        FEntered = false;
        if (OnExit)
            ui::guard([this] { OnExit(*this); });
        return;
    }
    if (OnOutOfRange)
        ui::guard([this] { OnOutOfRange(*this); });
    else
        Beep();
    // FEntered is still true here, so the returning focus neither reformats the rejected text nor
    // raises OnEnter again.
    selectAll();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void TNumEdit::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (FSelectOnPress) {
        FSelectOnPress = false;
        selectAll();
    }
}

void TNumEdit::hideEvent(QHideEvent* e)
{
    // Hiding ends the entry with no range check or OnExit from here; the next focus is a new
    // entry.
    FEntered = false;
    FSelectOnPress = false;
    QLineEdit::hideEvent(e);
}

void TNumEdit::paintEvent(QPaintEvent* e)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const QString shown = DisplayText();
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = metrics.horizontalAdvance(shown);
    const int left = r.left();
    const int right = r.left() + r.width(); // one past the last pixel
    int x = left + kHorizontalMargin;
    if (FAlignment == taRightJustify)
        x = right - textWidth - kHorizontalMargin - 1;
    else if (FAlignment == taCenter)
        x = (left + right - textWidth) / 2;
    // Vertically where the edit puts its own text, so nothing jumps on focus.
    const int y = r.top() + (r.height() - metrics.height() + 1) / 2;

    // The thousands separators can make the shown text wider than the one Fits admitted, so it is
    // clipped to keep it off the frame.
    painter.setClipRect(r);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(x, y + metrics.ascent(), shown);
}
