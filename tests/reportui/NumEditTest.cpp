/*
 * Checks a numeric edit control from outside: text, caret, value and beeps after typed keys,
 * conversion between text and value, painting, range checks and event callbacks. NumEditTest fixes
 * the separators for the suite and gives each test a fresh active window with the focus in a
 * second edit, so entering the control is a step the test takes itself. Two forms of the number
 * recur: text() holds the editing form, DisplayText() the one shown without the focus. Key
 * behaviour is driven by the keyCases table.
 */
#include "module/reportui/TNumEdit.h"

#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/Application.h"

#include "support/ModalDriver.h"
#include "support/QtApp.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window with the control and a plain edit to move the focus to.
class NumEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::app();
        // regionalSettings() returns a reference to shared settings, so they are copied before the
        // change and put back when the suite ends. Fixed separators keep the expected texts
        // independent of the machine's locale.
        saved = core::regionalSettings();
        core::regionalSettings().decimalSeparator = QLatin1Char(',');
        core::regionalSettings().thousandSeparator = QLatin1Char('.');
    }
    static void TearDownTestSuite() { core::regionalSettings() = saved; }

    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new TNumEdit(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        window->resize(240, 80);
        window->show();
        // Focus events reach a widget only in the active window, so the test cannot start before
        // activation. Parking the focus in the other edit leaves the control unfocused.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        other->setFocus();
        QApplication::processEvents();
    }

    void focusEdit()
    {
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // ASSERT_TRUE returns from this helper alone: a failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE(edit->hasFocus());
    }

    // Types keys: '\b' Backspace, '\x03' Ctrl+C, '\x16' Ctrl+V, '\x18' Ctrl+X, others as characters.
    void type(const QString& keys)
    {
        for (QChar k : keys) {
            switch (k.unicode()) {
            case 8: QTest::keyClick(edit, Qt::Key_Backspace); break;
            case 3: QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier); break;
            case 22: QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); break;
            case 24: QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier); break;
            default: QTest::keyClick(edit, char(k.toLatin1())); break;
            }
        }
    }

    static core::FormatSettings saved;
    std::unique_ptr<QWidget> window;
    TNumEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

core::FormatSettings NumEditTest::saved;

struct KeyCase {
    const char* name;
    int decimals;
    const char* text;  // text before the keys
    int caret;         // caret before the keys; -1 selects all
    int selectLength;  // with caret >= 0: characters selected from the caret
    const char* keys;
    const char* clipboard; // for Ctrl+V
    const char* expectText;
    int expectCaret;
    double expectValue;
    int expectBeeps;
};

// With full decimals, a digit typed inside them overwrites the next one: in 1,23 with the caret at
// 3, a 9 gives 1,29 and caret 4. At the end there is nothing to overwrite, so it beeps. A comma
// typed into a text without one cuts what follows to the allowed decimals: 12345 with the caret at
// 1 becomes 1,23. If a comma stands further on, the caret jumps past it. Pasting skips the limit,
// so 1,253 keeps three decimals.
const KeyCase keyCases[] = {
    {"DigitInsideFullDecimalsReplaces", 2, "1,23", 3, 0, "9", "", "1,29", 4, 1.29, 0},
    {"DigitAtEndOfFullDecimalsBeeps", 2, "1,23", 4, 0, "9", "", "1,23", 4, 1.23, 1},
    {"DigitOverSelectedDecimalReplacesIt", 2, "1,23", 3, 1, "7", "", "1,27", 4, 1.27, 0},
    {"DigitBeforeSeparatorInserts", 2, "1,23", 1, 0, "4", "", "14,23", 2, 14.23, 0},
    {"BackspaceAtEndDeletesLastDigit", 2, "1,23", 4, 0, "\b", "", "1,2", 3, 1.2, 0},
    {"BackspaceInsideFullDecimalsDeletesOneDigit", 2, "1,23", 3, 0, "\b", "", "1,3", 2, 1.3, 0},
    {"CopyAtEndOfFullDecimalsChangesNothing", 2, "1,23", 4, 0, "\x03", "", "1,23", 4, 1.23, 0},
    {"CopyInsideFullDecimalsChangesNothing", 2, "1,23", 3, 0, "\x03", "", "1,23", 3, 1.23, 0},
    {"PasteInsideFullDecimalsIsNotFiltered", 2, "1,23", 3, 0, "\x16", "5", "1,253", 4, 1.253, 0},
    {"CutOfSelectedDecimals", 2, "1,23", 2, 2, "\x18", "", "1,", 2, 1.0, 0},
    {"CommaWithSeparatorJumpsAfterIt", 2, "12,34", 1, 0, ",", "", "12,34", 3, 12.34, 0},
    {"CommaCutsToDecimalsAndInserts", 2, "12345", 1, 0, ",", "", "1,23", 2, 1.23, 0},
    {"CommaAtEndInserts", 2, "12", 2, 0, ",", "", "12,", 3, 12.0, 0},
    {"PointBecomesDecimalSeparator", 2, "12", 2, 0, ".", "", "12,", 3, 12.0, 0},
    {"CommaOverWholeTextReplacesIt", 2, "12,34", -1, 0, ",", "", ",", 1, 0.0, 0},
    {"MinusOnPositiveNegates", 2, "5", 1, 0, "-", "", "-5", 2, -5.0, 0},
    {"MinusTwiceRestores", 2, "5", 1, 0, "--", "", "5", 1, 5.0, 0},
    {"MinusOnZeroDoesNothing", 2, "0", 1, 0, "-", "", "0", 1, 0.0, 0},
    {"MinusOnWholeSelectionReplacesIt", 2, "12,50", -1, 0, "-", "", "-", 1, 0.0, 0},
    {"MinusOnEmptyTextTypesSign", 2, "", 0, 0, "-5", "", "-5", 2, -5.0, 0},
    {"DigitAtStartOfNegativeBeeps", 2, "-5", 0, 0, "1", "", "-5", 0, -5.0, 1},
    {"MinusAtStartOfNegativeMakesPositive", 2, "-5", 0, 0, "-", "", "5", 0, 5.0, 0},
    {"DigitInsideNegativeInserts", 2, "-5", 2, 0, "3", "", "-53", 3, -53.0, 0},
    {"DecimalSeparatorBeepsWithoutDecimals", 0, "12", 2, 0, ",", "", "12", 2, 12.0, 1},
    {"LettersBlanksAndPlusBeep", 2, "12", 2, 0, "a +", "", "12", 2, 12.0, 3},
    {"TypingANumberFromEmpty", 2, "", 0, 0, "12,5", "", "12,5", 4, 12.5, 0},
    {"ThirdDecimalAtEndBeeps", 2, "", 0, 0, "1,234", "", "1,23", 4, 1.23, 1},
    {"WholeNumbersWithoutDecimals", 0, "", 0, 0, "1234", "", "1234", 4, 1234.0, 0},
};

class NumEditKeys : public NumEditTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(NumEditKeys, GiveTextCaretAndValue)
{
    const KeyCase& c = GetParam();
    // The order matters. SetDecimals() rewrites the text, and entering the control rewrites and
    // selects it, so both come before the row's own text and caret. The spy starts last and counts
    // the beeps of the keys alone.
    edit->SetDecimals(quint8(c.decimals));
    focusEdit();
    edit->setText(QString::fromUtf8(c.text));
    if (c.caret < 0)
        edit->selectAll();
    else if (c.selectLength > 0)
        edit->setSelection(c.caret, c.selectLength);
    else
        edit->setCursorPosition(c.caret);
    QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    QSignalSpy beeps(edit, &TNumEdit::beeped);

    type(QString::fromUtf8(c.keys));

    EXPECT_EQ(edit->text(), QString::fromUtf8(c.expectText));
    EXPECT_EQ(edit->cursorPosition(), c.expectCaret);
    // Value() is compared as a double within a few units in the last place, so decimals such as
    // 1.29, which have no exact binary form, do not fail on representation alone.
    EXPECT_DOUBLE_EQ(double(edit->Value()), c.expectValue);
    EXPECT_EQ(beeps.count(), c.expectBeeps);
}

INSTANTIATE_TEST_SUITE_P(Table, NumEditKeys, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(NumEditTest, ReadsValueFromText)
{
    const struct {
        const char* text;
        long double value;
    } cases[] = {
        {"", 0}, {"-", 0}, {"abc", 0}, {"-1.234,5", -1234.5L}, {"12,3,4", 12.34L}, {"5-", 5}, {" -5", 5}, {"-0,00", 0},
    };
    // A minus counts only as the very first character, so "5-" and " -5" both give 5. Points are
    // skipped, and so is a second comma, while the digits after it still count: 12,3,4 gives
    // 12.34.
    for (const auto& c : cases) {
        const long double v = TNumEdit::ParseValue(QString::fromUtf8(c.text), QLatin1Char(','));
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_FALSE(v < 0 && c.value == 0) << c.text << " reads as a negative zero that counts as negative";
    }
}

TEST_F(NumEditTest, WritesEditingAndDisplayForms)
{
    const core::FormatSettings& s = core::regionalSettings();
    EXPECT_EQ(TNumEdit::FormatValue(1234567.891L, 2, false, s), QStringLiteral("1234567,89"));
    EXPECT_EQ(TNumEdit::FormatValue(1234567.891L, 2, true, s), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(TNumEdit::FormatValue(-1234.5L, 2, true, s), QStringLiteral("-1.234,50"));
    EXPECT_EQ(TNumEdit::FormatValue(1234, 0, true, s), QStringLiteral("1.234"));
    EXPECT_EQ(TNumEdit::FormatValue(999, 0, true, s), QStringLiteral("999"));
    // Half away from zero, on the value's shortest decimal form.
    EXPECT_EQ(TNumEdit::FormatValue(0.125L, 2, false, s), QStringLiteral("0,13"));
    EXPECT_EQ(TNumEdit::FormatValue(2.5L, 0, false, s), QStringLiteral("3"));
    EXPECT_EQ(TNumEdit::FormatValue(-2.5L, 0, false, s), QStringLiteral("-3"));
    // 1.005 has no exact binary form, so this result depends on rounding its decimal digits, not
    // the stored binary value.
    EXPECT_EQ(TNumEdit::FormatValue(1.005L, 2, false, s), QStringLiteral("1,01"));
    // The carry can lengthen the number: 9.999 becomes 10,00, and 999999.5 gains a digit and with
    // it a second separator.
    EXPECT_EQ(TNumEdit::FormatValue(9.999L, 2, true, s), QStringLiteral("10,00"));
    EXPECT_EQ(TNumEdit::FormatValue(999999.5L, 0, true, s), QStringLiteral("1.000.000"));
    EXPECT_EQ(TNumEdit::FormatValue(-0.001L, 2, false, s), QStringLiteral("0,00"));
    EXPECT_EQ(TNumEdit::FormatValue(0, 0, false, s), QStringLiteral("0"));
}

TEST_F(NumEditTest, WritesAtMostTwentySignificantDigits)
{
    const long double big = TNumEdit::ParseValue(QStringLiteral("123456789012345678901234"), QLatin1Char(','));
    const QString text = TNumEdit::FormatValue(big, 2, false, core::regionalSettings());
    // 24 integer digits plus a comma and two decimals. Zeros follow the twentieth digit, which
    // itself goes unchecked because a 64-bit mantissa does not hold that many digits reliably.
    ASSERT_EQ(text.size(), 24 + 3) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("1234567890123456789"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("0000,00"))) << text.toStdString();
}

TEST_F(NumEditTest, StartsEmptyRightAlignedWithTwoDecimals)
{
    TNumEdit fresh;
    EXPECT_EQ(fresh.text(), QString());
    EXPECT_EQ(fresh.Value(), 0);
    EXPECT_EQ(fresh.Decimals(), 2);
    EXPECT_TRUE(fresh.ShowSeparator());
    EXPECT_EQ(fresh.Alignment(), TNumEdit::taRightJustify);
    EXPECT_TRUE(fresh.alignment() & Qt::AlignRight);
    // Both bounds at 0 mean no range check: under these defaults a text of 1,5 can be left and
    // OnExit runs.
    EXPECT_EQ(fresh.MinValue(), 0);
    EXPECT_EQ(fresh.MaxValue(), 0);
}

TEST_F(NumEditTest, EnteringShowsEditingFormAllSelectedAndLeavingShowsDisplayForm)
{
    focusEdit();
    // The empty text reads as 0 and is rewritten with two decimals on entry.
    EXPECT_EQ(edit->text(), QStringLiteral("0,00"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("0,00"));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("0,00"));

    edit->SetValue(1234.5L);
    EXPECT_EQ(edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("1.234,50"));
    edit->SetShowSeparator(false);
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("1234,50"));

    // Whatever was typed is normalised on the next entry.
    edit->setText(QStringLiteral("-1.2,345"));
    focusEdit();
    // The point is dropped, giving -12,345, and rounding half away from zero to two decimals makes
    // it -12,35.
    EXPECT_EQ(edit->text(), QStringLiteral("-12,35"));
}

TEST_F(NumEditTest, SettingDecimalsReformatsTheValue)
{
    edit->SetValue(12.345L);
    EXPECT_EQ(edit->text(), QStringLiteral("12,35"));
    edit->SetDecimals(0);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    // The value is read back from the text, so decimals cut off earlier do not return: 12,35
    // became 12, and three decimals now give 12,000 rather than 12,345.
    edit->SetDecimals(3);
    EXPECT_EQ(edit->text(), QStringLiteral("12,000"));
}

TEST_F(NumEditTest, PageBoxShowsThousandsWhileUnfocused)
{
    edit->SetDecimals(0);
    edit->SetAlignment(TNumEdit::taCenter);
    edit->SetValue(1234);
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("1.234"));
    EXPECT_EQ(edit->text(), QStringLiteral("1234"));
    EXPECT_TRUE(edit->alignment() & Qt::AlignHCenter);
}

namespace {

// Left and right ends of the dark pixels of a rendering.
std::pair<int, int> inkExtent(QWidget* w)
{
    const QImage image = w->grab().toImage();
    // Starting from the width and -1 makes a blank image recognisable: right stays -1, which the
    // test checks first. The loops leave out the outer three pixels so that the border does not
    // count as ink.
    int left = image.width();
    int right = -1;
    for (int y = 3; y < image.height() - 3; ++y) {
        for (int x = 3; x < image.width() - 3; ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

} // namespace

TEST_F(NumEditTest, PaintsTheDisplayFormAtItsAlignment)
{
    // The focus is in the other edit, so no caret or selection disturbs the measured pixels.
    edit->SetValue(5);
    const int width = edit->width();
    const auto right = inkExtent(edit);
    ASSERT_GE(right.second, 0) << "nothing painted";
    EXPECT_GT(right.first, width / 2);
    EXPECT_GT(right.second, width - 15);

    edit->SetAlignment(TNumEdit::taLeftJustify);
    const auto left = inkExtent(edit);
    EXPECT_LT(left.first, 15);
    EXPECT_LT(left.second, width / 2);

    edit->SetAlignment(TNumEdit::taCenter);
    const auto centre = inkExtent(edit);
    EXPECT_NEAR((centre.first + centre.second) / 2.0, width / 2.0, 6.0);
}

TEST_F(NumEditTest, OutOfRangeKeepsTheFocusAndRaisesNoExit)
{
    edit->SetMinValue(1);
    edit->SetMaxValue(10);
    int outOfRange = 0;
    int exits = 0;
    edit->OnOutOfRange = [&](TNumEdit& sender) {
        EXPECT_EQ(&sender, edit);
        ++outOfRange;
    };
    edit->OnExit = [&](TNumEdit&) { ++exits; };
    focusEdit();
    // 11 is above the maximum, so leaving calls OnOutOfRange, returns the focus with the text
    // selected and holds OnExit back. The bound itself is allowed: with 10 the focus moves on and
    // OnExit runs once.
    edit->setText(QStringLiteral("11"));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("11"));

    edit->setText(QStringLiteral("10"));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(NumEditTest, OutOfRangeWithoutHandlerBeeps)
{
    // One bound set and the other left at 0: no value passes.
    edit->SetMinValue(1);
    QSignalSpy beeps(edit, &TNumEdit::beeped);
    focusEdit();
    // 5 passes the minimum of 1 but exceeds the maximum of 0.
    edit->setText(QStringLiteral("5"));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(NumEditTest, EnterAndExitRunOncePerVisit)
{
    int enters = 0;
    int exits = 0;
    edit->OnEnter = [&](TNumEdit&) { ++enters; };
    edit->OnExit = [&](TNumEdit&) { ++exits; };
    focusEdit();
    EXPECT_EQ(enters, 1);

    // A popup or another window taking the activation is no exit.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    // Without waiting for each activation, the two requests could cancel out and the control would
    // not see its window go inactive.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 0);

    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(exits, 1);
    focusEdit();
    EXPECT_EQ(enters, 2);
}

TEST_F(NumEditTest, ClickIntoUnfocusedControlSelectsAllAndSecondClickPlacesCaret)
{
    edit->SetValue(123);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 8, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("123,00"));

    // The delay exceeds the double-click interval, so Qt treats this as a separate click; a double
    // click could select text again.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 8, edit->height() / 2),
                      QApplication::doubleClickInterval() + 50);
    EXPECT_FALSE(edit->hasSelectedText());
}

TEST_F(NumEditTest, KeyPressEventMayChangeOrDropTheKey)
{
    // Runs before the control filters the character: x becomes 7 and is accepted, and a null QChar
    // drops the 1 without a beep. The first 7 replaces the selected 0,00, so x1x leaves 77.
    edit->OnKeyPress = [](TNumEdit&, QChar& key) {
        if (key == QLatin1Char('x'))
            key = QLatin1Char('7');
        else if (key == QLatin1Char('1'))
            key = QChar();
    };
    QSignalSpy beeps(edit, &TNumEdit::beeped);
    focusEdit();
    type(QStringLiteral("x1x"));
    EXPECT_EQ(edit->text(), QStringLiteral("77"));
    EXPECT_EQ(beeps.count(), 0);
}

TEST_F(NumEditTest, KeyDownSeesEveryKeyAndMayConsumeIt)
{
    QList<int> seen;
    // Setting key to 0 consumes it, so 5 is recorded but not typed. Return is reported too,
    // although it changes no text.
    edit->OnKeyDown = [&](TNumEdit&, int& key, Qt::KeyboardModifiers) {
        seen << key;
        if (key == Qt::Key_5)
            key = 0;
    };
    focusEdit();
    edit->setText(QString());
    type(QStringLiteral("456"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("46"));
    EXPECT_EQ(seen, (QList<int>{Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_Return}));
}

TEST_F(NumEditTest, HandlerErrorsReachTheModuleHandler)
{
    ui::Application application;
    QStringList caught;
    application.setErrorHandler([&](const std::exception& e) { caught << QString::fromUtf8(e.what()); });
    // OnExit is called during a focus change, so its exception has to be caught there and passed
    // to the error handler instead of unwinding through Qt's event delivery.
    edit->OnExit = [](TNumEdit& sender) {
        throw core::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(sender.text()));
    };
    focusEdit();
    edit->setText(QStringLiteral("1,5"));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(caught, QStringList{QStringLiteral("'1,5' is not a valid integer value")});
}

TEST_F(NumEditTest, WindowShortcutsComeBeforeTheControlsKeys)
{
    int undo = 0;
    auto* action = new QAction(window.get());
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++undo; });
    focusEdit();
    // A Qt line edit normally claims Ctrl+Z for its own undo. The count shows that the window's
    // action gets the key even while the control has the focus.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undo, 1);
}

TEST_F(NumEditTest, NoMoreCanBeTypedThanTheBoxShows)
{
    // A 34 pixel box with bold digits is too narrow for twelve of them. The exact limit depends on
    // the font, so the checks ask for more than one digit, fewer than twelve, and that those kept
    // are the first ones typed.
    edit->setFixedWidth(34);
    QFont bold = edit->font();
    bold.setBold(true);
    edit->setFont(bold);
    edit->SetDecimals(0);
    QApplication::processEvents();
    QSignalSpy beeps(edit, &TNumEdit::beeped);
    focusEdit();
    edit->setText(QString());
    type(QStringLiteral("123456789012"));
    EXPECT_LT(edit->text().size(), 12);
    EXPECT_GT(edit->text().size(), 1);
    EXPECT_GT(beeps.count(), 0);
    EXPECT_TRUE(QStringLiteral("123456789012").startsWith(edit->text()));
}

TEST_F(NumEditTest, ReadOnlyControlKeepsItsText)
{
    edit->SetValue(5);
    edit->setReadOnly(true);
    focusEdit();
    edit->setCursorPosition(1);
    // In an editable control these keys change the sign, insert a digit and handle the separator.
    // All three paths must respect read-only mode themselves wherever they use setText(), which
    // Qt's read-only flag does not stop.
    type(QStringLiteral("-9,"));
    EXPECT_EQ(edit->text(), QStringLiteral("5,00"));
}

} // namespace
