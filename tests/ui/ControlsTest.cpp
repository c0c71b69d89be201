/*
 * Drives ToolBar, DateEdit and CurrencyEdit through key presses, focus changes and rendered pixels
 * in a real window. The fixture places the control beside a plain line edit; focus() and leave()
 * move between the two, so a test can see what entering and leaving a field change. Date and
 * number forms come from core::moduleSettings(), which is shared by the whole process: the fixture
 * saves it, sets the separators the expected texts rely on, and puts it back at the end.
 */
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/ToolBar.h"

#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"

#include "support/QtApp.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <QEvent>
#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A shown, active window with a control under test and a plain edit.
class ControlTest : public ::testing::Test {
protected:
    // Saves the settings before changing them. TearDown() calls this again, so the original values
    // must be back in place by then.
    static void SetUpTestSuite()
    {
        testsupport::app();
        saved = core::moduleSettings();
        core::moduleSettings().decimalSeparator = QLatin1Char(',');
        core::moduleSettings().thousandSeparator = QLatin1Char('.');
        core::moduleSettings().dateSeparator = QLatin1Char('/');
        core::moduleSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    }
    static void TearDownTestSuite() { core::moduleSettings() = saved; }
    // The comma runs both parts in order. The restore must come first: otherwise SetUpTestSuite()
    // would save the changed settings as the originals, and the end of the suite would bring those
    // back.
    void TearDown() override { core::moduleSettings() = saved, SetUpTestSuite(); }

    // Hands the control to a new window, which owns it as a child, and returns the same pointer so
    // a test can create and show in one line. A second call deletes the earlier window together
    // with its control.
    template <class W>
    W* show(W* control)
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        control->setParent(window.get());
        layout->addWidget(control);
        other = new QLineEdit(window.get());
        layout->addWidget(other);
        window->resize(400, 120);
        window->show();
        // Keyboard focus and shortcuts work only in an active window, so everything after this
        // depends on the wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Focus starts in the plain edit, so a test first sees its control unfocused.
        other->setFocus();
        QApplication::processEvents();
        return control;
    }
    // Enters the widget as the Tab key would; a QLineEdit selects its whole text for that focus
    // reason.
    void focus(QWidget* w)
    {
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
    }
    void leave()
    {
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    static core::FormatSettings saved;
    std::unique_ptr<QWidget> window;
    // Owned by the window; valid only after show().
    QLineEdit* other = nullptr;
};

core::FormatSettings ControlTest::saved;

// ---- tool bar ----

TEST_F(ControlTest, ToolBarIsWhiteWithFlatNavyBoldButtons)
{
    auto* bar = show(new ui::ToolBar);
    QToolButton* sair = bar->addButton(QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"), QIcon(), 65);
    QFrame* divider = bar->addDivider();
    QToolButton* imprime = bar->addButton(QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"));
    QApplication::processEvents(); // lays out the buttons added to the shown bar

    EXPECT_EQ(bar->height(), 37);
    EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(bar->autoFillBackground());
    EXPECT_EQ(sair->size(), QSize(65, 26));
    // The stored 70 px, or more when the bold caption needs it: never cut.
    EXPECT_EQ(imprime->height(), 26);
    // The font decides the size hint, so the expected width is worked out here: a hint of 60 gives
    // 70, a hint of 84 gives 84.
    EXPECT_EQ(imprime->width(), std::max(70, imprime->sizeHint().width()));
    EXPECT_EQ(divider->width(), 8);
    for (QToolButton* b : {sair, imprime}) {
        EXPECT_TRUE(b->autoRaise());
        EXPECT_TRUE(b->font().bold());
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), QColor(0, 0, 0x80));
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        // A button that takes no focus leaves it in the field being edited, so a click on the bar
        // is no exit from that field.
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(sair->toolTip(), QStringLiteral("Fechar a tela"));
    // The lookup takes the caption without its '&'.
    EXPECT_EQ(bar->button(QStringLiteral("Imprime")), imprime);
    EXPECT_EQ(bar->buttons(), (QList<QToolButton*>{sair, imprime}));
    // Left to right in the order added.
    EXPECT_LT(sair->x(), divider->x());
    EXPECT_LT(divider->x(), imprime->x());
}

TEST_F(ControlTest, ToolBarButtonWidensForALongerCaptionAndBack)
{
    auto* bar = show(new ui::ToolBar);
    QToolButton* sair = bar->addButton(QStringLiteral("&Sair"), QString(), QIcon(), 65);
    QApplication::processEvents();
    ASSERT_EQ(sair->width(), 65);
    sair->setText(QStringLiteral("&Salir de la ventana ahora"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers at once, so the widths can be checked on the next line without running
    // the event loop.
    QCoreApplication::sendEvent(bar, &change);
    EXPECT_GT(sair->width(), 65);
    EXPECT_GE(sair->width(), sair->sizeHint().width());
    EXPECT_EQ(sair->height(), 26);
    sair->setText(QStringLiteral("&Sair"));
    QCoreApplication::sendEvent(bar, &change);
    // The bar must remember the 65 given to addButton(); growing from the last width alone would
    // never bring the button back.
    EXPECT_EQ(sair->width(), 65);
}

namespace {

// The ink of a button's caption on the white bar: how many pixels are navy,
// how many grey, and how wide the ink runs.
struct Tinta {
    int azuis = 0;
    int cinza = 0;
    int largura = 0;
};

// Scans the rendered button pixel by pixel. left starts beyond the right edge and right at -1, so
// a picture without ink ends with right < left and a width of 0; ink from column 10 to column 49
// gives 40.
Tinta tintaDe(QWidget* button)
{
    const QImage image = button->grab().toImage();
    Tinta t;
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Thresholds instead of one exact colour, because smoothed letter edges blend navy
            // into white. Navy (0, 0, 128) leads by 128 and counts, a half blend (128, 128, 192)
            // leads by 64 and counts, white leads by 0 and does not.
            const bool azul = c.blue() > 80 && c.blue() - c.red() > 50 && c.blue() - c.green() > 50;
            // Grey means three nearly equal channels below 200. The white background is equal too,
            // but 255 is not below 200.
            const bool cinza = std::abs(c.red() - c.green()) < 10 && std::abs(c.green() - c.blue()) < 10 && c.red() < 200;
            t.azuis += azul;
            t.cinza += cinza;
            if (azul || cinza) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    t.largura = right < left ? 0 : right - left + 1;
    return t;
}

} // namespace

TEST_F(ControlTest, ADisabledToolBarButtonLooksDisabledAndKeepsItsSize)
{
    auto* bar = show(new ui::ToolBar);
    QToolButton* localiza = bar->addButton(QStringLiteral("&Localizar"), QString(), QIcon(), 120);
    QApplication::processEvents();
    const QSize size = localiza->size();
    const Tinta ativo = tintaDe(localiza);

    localiza->setEnabled(false);
    QApplication::processEvents();
    const Tinta inativo = tintaDe(localiza);
    EXPECT_EQ(localiza->palette().color(QPalette::Disabled, QPalette::ButtonText), ui::disabledCaption());
    EXPECT_NE(ui::disabledCaption(), ui::navy());
    EXPECT_GT(ativo.azuis, 20);
    // No grey while enabled and no navy while disabled: the two looks must not mix.
    EXPECT_EQ(ativo.cinza, 0);
    EXPECT_EQ(inativo.azuis, 0);
    EXPECT_GT(inativo.cinza, 20);
    // Not bold either: the same caption takes less room.
    EXPECT_LT(inativo.largura, ativo.largura);
    // The thinner caption must not shrink the button, or its neighbours on the bar would move.
    EXPECT_EQ(localiza->size(), size);

    localiza->setEnabled(true);
    QApplication::processEvents();
    // The same pixel count as before means that both the navy and the bold came back.
    EXPECT_EQ(tintaDe(localiza).azuis, ativo.azuis);
    EXPECT_EQ(localiza->size(), size);
}

TEST_F(ControlTest, ToolBarCaptionsGiveAltAccelerators)
{
    auto* bar = show(new ui::ToolBar);
    QToolButton* sair = bar->addButton(QStringLiteral("&Sair"));
    QToolButton* imprime = bar->addButton(QStringLiteral("&Imprime"));
    QApplication::processEvents();
    QSignalSpy sairClicks(sair, &QToolButton::clicked);
    QSignalSpy imprimeClicks(imprime, &QToolButton::clicked);
    // Focus sits in another field, so the accelerators have to work from anywhere in the window.
    focus(other);

    // A shortcut clicks the button the animated way, a moment later.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sairClicks.count() == 1; }, 2000));
    EXPECT_EQ(imprimeClicks.count(), 0);

    imprime->setEnabled(false);
    QTest::keyClick(window.get(), Qt::Key_I, Qt::AltModifier);
    // A shortcut's click arrives late, so checking at once would pass even with a click on its
    // way.
    QTest::qWait(300);
    EXPECT_EQ(imprimeClicks.count(), 0);
    EXPECT_EQ(sairClicks.count(), 1);
}

TEST_F(ControlTest, ToolBarButtonWithIconShowsItBesideTheCaptionWhole)
{
    auto* bar = show(new ui::ToolBar);
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    QToolButton* b = bar->addButton(QStringLiteral("&Visualiza"), QString(), QIcon(picture), 65);
    QApplication::processEvents();
    // A picture above the caption would not fit the 26-pixel button.
    EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The size hint covers icon and caption together; if it fits the real size, neither is cut.
    EXPECT_LE(b->sizeHint().height(), b->height());
    EXPECT_LE(b->sizeHint().width(), b->width());
}

// ---- date edit ----

TEST_F(ControlTest, DateEditStartsWithTheEmptyMask)
{
    auto* edit = show(new ui::DateEdit);
    // dd/mm/yyyy turns into two, two and four blanks around the separators, ten characters in all.
    EXPECT_EQ(edit->maskedText(), QStringLiteral("  /  /    "));
    EXPECT_EQ(edit->emptyMask(), QStringLiteral("  /  /    "));
    EXPECT_TRUE(edit->isEmptyMask());
    // Empty counts as valid and gives no date, unlike a partly typed one, for which date() throws.
    EXPECT_TRUE(edit->isValid());
    EXPECT_EQ(edit->date(), std::nullopt);
    EXPECT_TRUE(edit->value().isNull());
}

TEST_F(ControlTest, DateEditTakesTypedDates)
{
    auto* edit = show(new ui::DateEdit);
    focus(edit);
    edit->setCursorPosition(0);
    // Only the eight digits are typed; the mask steps over the separators.
    QTest::keyClicks(edit, QStringLiteral("10052024"));
    EXPECT_EQ(edit->maskedText(), QStringLiteral("10/05/2024"));
    ASSERT_TRUE(edit->date().has_value());
    EXPECT_EQ(*edit->date(), core::DateTime::fromParts(2024, 5, 10));
    EXPECT_EQ(edit->value().toDateTime(), core::DateTime::fromParts(2024, 5, 10));
    EXPECT_FALSE(edit->isEmptyMask());
    // Letters do not fit the mask.
    edit->clearDate();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_TRUE(edit->isEmptyMask());
}

TEST_F(ControlTest, DateEditNamesAPartlyTypedOrImpossibleDate)
{
    auto* edit = show(new ui::DateEdit);
    // One row for each way to fail: the year missing, 31 February, day 0 and month 13. The second
    // text is both what the field shows and what the error quotes, blanks included.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"1005", "10/05/    "}, {"31022024", "31/02/2024"}, {"00012024", "00/01/2024"}, {"10132024", "10/13/2024"}};
    for (const auto& c : cases) {
        edit->clearDate();
        focus(edit);
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->maskedText(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(edit->isValid()) << c.typed;
        // tryDate() answers a bad date with nullopt, where date() throws an error that names the
        // text.
        EXPECT_EQ(edit->tryDate(), std::nullopt) << c.typed;
        try {
            (void)edit->date();
            // Reached only when date() did not throw; without it a missing error would go
            // unnoticed.
            ADD_FAILURE() << "no error for " << c.typed;
        } catch (const core::ConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid date").arg(QString::fromLatin1(c.shown)));
        }
    }
}

TEST_F(ControlTest, DateEditShowsAndClearsDates)
{
    auto* edit = show(new ui::DateEdit);
    edit->setDate(core::DateTime::fromParts(2024, 1, 2, 15, 30));
    EXPECT_EQ(edit->maskedText(), QStringLiteral("02/01/2024"));
    EXPECT_EQ(*edit->date(), core::DateTime::fromParts(2024, 1, 2)); // no time
    edit->clearDate();
    EXPECT_TRUE(edit->isEmptyMask());
}

TEST_F(ControlTest, DateEditFollowsTheModulesDateForm)
{
    // Changed before the control is made, so this says nothing about controls that already exist.
    // TearDown() puts the usual test settings back.
    core::moduleSettings().shortDateFormat = QStringLiteral("yyyy/mm/dd");
    // The '/' in the date form stands for this separator, which is why the text below shows '-'.
    core::moduleSettings().dateSeparator = QLatin1Char('-');
    auto* edit = show(new ui::DateEdit);
    EXPECT_EQ(edit->maskedText(), QStringLiteral("    -  -  "));
    edit->setDate(core::DateTime::fromParts(2024, 5, 10));
    EXPECT_EQ(edit->maskedText(), QStringLiteral("2024-05-10"));
    EXPECT_EQ(*edit->date(), core::DateTime::fromParts(2024, 5, 10));
}

// ---- currency edit ----

TEST_F(ControlTest, CurrencyEditShowsTheDisplayFormWhileUnfocused)
{
    auto* edit = show(new ui::CurrencyEdit);
    EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
    EXPECT_EQ(edit->text(), QString()); // zero shown empty
    edit->setValue(1234.5);
    EXPECT_EQ(edit->text(), QStringLiteral("1.234,50"));
    edit->setDisplayFormat(QStringLiteral("0"));
    // Without decimals 1234.5 becomes 1235; rounding halves to the even digit would give 1234.
    EXPECT_EQ(edit->text(), QStringLiteral("1235"));
    edit->setValue(0);
    EXPECT_EQ(edit->text(), QString());
    edit->setZeroEmpty(false);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    // An empty format brings back the default form with two decimals.
    edit->setDisplayFormat(QString());
    EXPECT_EQ(edit->text(), QStringLiteral("0,00"));
}

TEST_F(ControlTest, CurrencyEditTakesOnlyANumberWithItsDecimals)
{
    auto* edit = show(new ui::CurrencyEdit);
    QSignalSpy changed(edit, &ui::CurrencyEdit::valueChanged);
    QSignalSpy exited(edit, &ui::CurrencyEdit::exited);
    focus(edit);
    EXPECT_EQ(edit->text(), QString());
    // Key by key: "-1" goes in, 'a' is refused, '2' goes in, '.' becomes the decimal comma, "34"
    // fills the two decimals, '5' is one too many and 'x' is no digit.
    QTest::keyClicks(edit, QStringLiteral("-1a2.345x"));
    EXPECT_EQ(edit->text(), QStringLiteral("-12,34"));
    EXPECT_DOUBLE_EQ(edit->value(), -12.34);
    leave();
    EXPECT_EQ(edit->text(), QStringLiteral("-12,34"));
    EXPECT_DOUBLE_EQ(edit->value(), -12.34);
    // Nine keys and the exit give a single valueChanged, so listeners are not called for each key.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(exited.count(), 1);

    // Entering shows the plain number, all selected.
    edit->setValue(1234.5);
    focus(edit);
    // While focused the text has neither thousands separators nor padding: "1.234,50" at rest
    // becomes "1234,5".
    EXPECT_EQ(edit->text(), QStringLiteral("1234,5"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1234,5"));
}

TEST_F(ControlTest, CurrencyEditRejectsPastedTextThatIsNoNumber)
{
    auto* edit = show(new ui::CurrencyEdit);
    // With no decimals allowed, a pasted "12,5" is refused whole and not cut to 12.
    edit->setDecimals(0);
    focus(edit);
    QApplication::clipboard()->setText(QStringLiteral("12,5"));
    edit->paste();
    EXPECT_EQ(edit->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("125"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("125"));
    leave();
    EXPECT_DOUBLE_EQ(edit->value(), 125.0);
    EXPECT_EQ(edit->text(), QStringLiteral("125"));
}

} // namespace
