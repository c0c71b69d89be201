#pragma once

#include <QLineEdit>

namespace ui {

// Numeric entry: only a number with at most `decimals` digits after the
// decimal separator can be typed or pasted. While focused it shows the plain
// number; otherwise the display form (the display format through
// core::formatFloat, or an empty text for zero when zeroEmpty is on).
// Right-aligned. Separators come from core::moduleSettings().
class CurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CurrencyEdit(QWidget* parent = nullptr);

    // While focused, the number typed so far (rounded to the decimals).
    double value() const;
    void setValue(double value);

    int decimals() const { return m_decimals; }
    void setDecimals(int decimals);

    // Empty format: thousands separators and the decimals ("#,0.00").
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format);

    bool zeroEmpty() const { return m_zeroEmpty; }
    void setZeroEmpty(bool on);

    // The display form of the value (what shows while not focused).
    QString displayedText() const;
    // The plain form shown while focused.
    QString editingText() const;

signals:
    void valueChanged(double value);
    // Focus arrived from another control / left to another control.
    void entered();
    void exited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void installValidator();
    double parse(const QString& text) const;
    void commit();
    void showForm();
    QString displayForm(double v) const;
    QString editingForm(double v) const;

    double m_value = 0.0;
    int m_decimals = 2;
    QString m_displayFormat;
    bool m_zeroEmpty = true;
    bool m_editing = false;
};

} // namespace ui
