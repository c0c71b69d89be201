/*
 * Keeps a number in a line edit that has two text forms, a plain one while editing and a formatted
 * one otherwise. m_editing selects the form and also where the number lives: while it is set the
 * number is parsed from the text, and otherwise m_value holds it. Focus arriving sets the flag,
 * and commit() clears it and reads the text back into m_value when focus leaves or the field is
 * hidden. The setters for decimals, format and empty zero save what was typed before they redraw.
 */
#include "platform/ui/CurrencyEdit.h"

#include "platform/core/Convert.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

namespace ui {

namespace {

// An optional leading minus, digits, and one decimal separator followed by at
// most `decimals` digits.
class NumberValidator : public QValidator {
public:
    NumberValidator(int decimals, QObject* parent)
        : QValidator(parent)
        , m_decimals(decimals)
    {
    }

    // Answers Acceptable or Invalid with no intermediate state, so an empty text and a lone minus
    // pass here and parse() has to handle them. With two decimals and a point as separator, 1.23
    // passes, while the 4 in 1.234 raises decimalsSeen to 3 and is refused.
    State validate(QString& input, int&) const override
    {
        const QChar separator = core::moduleSettings().decimalSeparator;
        int i = 0;
        if (i < input.size() && input.at(i) == QLatin1Char('-'))
            ++i;
        int decimalsSeen = -1;
        for (; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c == separator && decimalsSeen < 0 && m_decimals > 0) {
                decimalsSeen = 0;
            } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                if (decimalsSeen >= 0 && ++decimalsSeen > m_decimals)
                    return Invalid;
            } else {
                return Invalid;
            }
        }
        return Acceptable;
    }

private:
    int m_decimals;
};

} // namespace

CurrencyEdit::CurrencyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    installValidator();
    showForm();
}

void CurrencyEdit::installValidator()
{
    // setValidator() does not delete the previous validator, so it is fetched first and freed once
    // the line edit has stopped pointing at it.
    QValidator* old = const_cast<QValidator*>(validator());
    setValidator(new NumberValidator(m_decimals, this));
    delete old;
}

double CurrencyEdit::parse(const QString& text) const
{
    QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return 0.0;
    // The validator lets a number end in its separator, so 12 followed by a separator is read as
    // 12.
    if (t.endsWith(core::moduleSettings().decimalSeparator))
        t.chop(1);
    const std::optional<double> number = core::tryStrToFloat(t, core::moduleSettings());
    return number ? core::roundHalfAway(*number, m_decimals) : 0.0;
}

double CurrencyEdit::value() const
{
    return m_editing ? parse(text()) : m_value;
}

void CurrencyEdit::setValue(double value)
{
    const bool changed = value != m_value;
    m_value = value;
    showForm();
    // Replacing the text drops the selection, so a focused field selects it again and the next key
    // overwrites it.
    if (hasFocus())
        selectAll();
    if (changed)
        emit valueChanged(m_value);
}

void CurrencyEdit::setDecimals(int decimals)
{
    // The typed text is read under the old decimals before showForm() replaces it with m_value.
    if (m_editing)
        m_value = parse(text());
    m_decimals = qBound(0, decimals, 15);
    installValidator();
    showForm();
}

void CurrencyEdit::setDisplayFormat(const QString& format)
{
    if (m_editing)
        m_value = parse(text());
    m_displayFormat = format;
    showForm();
}

void CurrencyEdit::setZeroEmpty(bool on)
{
    if (m_editing)
        m_value = parse(text());
    m_zeroEmpty = on;
    showForm();
}

QString CurrencyEdit::displayForm(double v) const
{
    if (m_zeroEmpty && v == 0.0)
        return QString();
    QString format = m_displayFormat;
    if (format.isEmpty()) {
        format = QStringLiteral("#,0");
        if (m_decimals > 0)
            format += QLatin1Char('.') + QString(m_decimals, QLatin1Char('0'));
    }
    return core::formatFloat(format, v, core::moduleSettings());
}

QString CurrencyEdit::editingForm(double v) const
{
    if (m_zeroEmpty && v == 0.0)
        return QString();
    return core::floatToText(core::roundHalfAway(v, m_decimals), core::moduleSettings());
}

QString CurrencyEdit::displayedText() const
{
    return displayForm(value());
}

QString CurrencyEdit::editingText() const
{
    return editingForm(value());
}

void CurrencyEdit::showForm()
{
    setText(m_editing ? editingForm(m_value) : displayForm(m_value));
}

void CurrencyEdit::commit()
{
    const double typed = parse(text());
    // Cleared before the signal, so a slot that calls value() gets the committed m_value and not a
    // parse of the display form.
    m_editing = false;
    const bool changed = typed != m_value;
    m_value = typed;
    setText(displayForm(m_value));
    if (changed)
        emit valueChanged(m_value);
}

void CurrencyEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    const QChar separator = core::moduleSettings().decimalSeparator;
    if (typed.size() == 1 && (typed == QLatin1String(",") || typed == QLatin1String("."))
        && typed.at(0) != separator && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // The key goes on as a copy carrying the configured separator; its accepted state is
        // copied back because the caller looks only at the original event.
        QKeyEvent mapped(event->type(), event->key(), event->modifiers(), QString(separator),
                         event->isAutoRepeat(), ushort(event->count()));
        QLineEdit::keyPressEvent(&mapped);
        event->setAccepted(mapped.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CurrencyEdit::focusInEvent(QFocusEvent* event)
{
    if (!m_editing && event->reason() != Qt::PopupFocusReason) {
        m_editing = true;
        setText(editingForm(m_value));
        QLineEdit::focusInEvent(event);
        selectAll();
        emit entered();
        return;
    }
    QLineEdit::focusInEvent(event);
}

void CurrencyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || !m_editing)
        return;
    if (event->reason() == Qt::ActiveWindowFocusReason && window()->focusWidget() == this && isVisible())
        return; // the window lost activation; the field keeps its place in it
    commit();
    emit exited();
}

void CurrencyEdit::hideEvent(QHideEvent* event)
{
    // A focus-out that arrives after this finds m_editing cleared and returns without emitting
    // exited().
    if (m_editing)
        commit();
    QLineEdit::hideEvent(event);
}

} // namespace ui
