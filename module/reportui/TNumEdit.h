#pragma once

#include "platform/core/FormatSettings.h"

#include <QLineEdit>
#include <functional>

// Single-line edit for numbers: filters keystrokes so that only a number can
// be typed, keeps at most Decimals digits after the decimal separator, shows
// the value formatted (aligned, thousands separators) while unfocused and
// can check a range when the user leaves it.
//
// Separators are the regional ones (core::regionalSettings()).
//
// Events run through the module's guard, so an error raised by a handler
// reaches the module's handler of unhandled errors, never Qt.
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };

    explicit TNumEdit(QWidget* AOwner = nullptr);
    ~TNumEdit() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

    quint8 Decimals() const { return FDecimals; }
    void SetDecimals(quint8 Value);

    bool ShowSeparator() const { return FShowSeparator; }
    void SetShowSeparator(bool Value);

    // Read from the text each time: digits and the first decimal separator
    // count, a '-' only as the first character; an empty text reads 0.
    long double Value() const;
    void SetValue(long double Value);

    // Both 0: no range. Otherwise both bounds apply.
    long double MinValue() const { return FMinValue; }
    void SetMinValue(long double Value) { FMinValue = Value; }
    long double MaxValue() const { return FMaxValue; }
    void SetMaxValue(long double Value) { FMaxValue = Value; }

    // Raised when the user leaves the control with a value outside the range;
    // without it the control beeps. Either way the focus stays.
    std::function<void(TNumEdit& Sender)> OnOutOfRange;
    // Focus arrived from another control of the window / left to another one.
    std::function<void(TNumEdit& Sender)> OnEnter;
    std::function<void(TNumEdit& Sender)> OnExit;
    // Every key, before the control handles it; setting Key to 0 consumes it.
    std::function<void(TNumEdit& Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    // Every character key, before the filter; may change it, or drop it by
    // setting it to a null character.
    std::function<void(TNumEdit& Sender, QChar& Key)> OnKeyPress;

    // The value with exactly Decimals digits after the separator, no
    // thousands separators: what the text becomes on entering the control.
    QString EditingText() const;
    // The same with thousands separators when ShowSeparator is on: what shows
    // while the control has no focus.
    QString DisplayText() const;

    static QString FormatValue(long double Value, int Decimals, bool Thousands,
                               const core::FormatSettings& Settings);
    static long double ParseValue(const QString& Text, QChar DecimalSeparator);

signals:
    // The control sounded the default beep (a rejected key, or a value out of
    // range without OnOutOfRange).
    void beeped();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Beep();
    int Caret() const;
    bool WholeTextSelected() const;
    bool Fits(const QString& Text) const;
    void Perform(QChar Key);
    void ToggleSign();
    void ApplyAlignment();
    void Reformat();

    TAlignment FAlignment = taRightJustify;
    quint8 FDecimals = 2;
    bool FShowSeparator = true;
    long double FMinValue = 0;
    long double FMaxValue = 0;

    bool FEntered = false;       // focused as far as enter and exit go
    bool FSelectOnPress = false; // the focus came with a mouse press
};
