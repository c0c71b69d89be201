/*
 * Checks that choosing a language number updates the dispatcher, emits its signal and makes open
 * windows look their text up again. The path runs from setActiveLanguage through Qt's
 * LanguageChange event to the window's changeEvent, which reads whichever translator is installed
 * in the application. That application is shared by the tests, so the last case also checks that a
 * destroyed dispatcher leaves no translator behind.
 */
#include "platform/ui/LanguageDispatcher.h"

#include "platform/ui/DataGrid.h"

#include "support/QtApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window that retranslates its one label, as module windows do.
class Window : public QWidget {
public:
    Window()
        : label(new QLabel(this))
    {
        // Fills the label at construction, since no event is sent just because a window is
        // created.
        retranslate();
    }
    QLabel* label;
    int changes = 0;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            ++changes;
            // Starts again from the Portuguese key, never from the shown text, so Spanish
            // "Proveedor" can turn back into "Fornecedor".
            retranslate();
        }
        QWidget::changeEvent(event);
    }

private:
    void retranslate() { label->setText(QCoreApplication::translate("uitest", "Fornecedor")); }
};

class LanguageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::app(); }
};

TEST_F(LanguageTest, KnowsThreeLanguagesAndStartsInPortuguese)
{
    ui::LanguageDispatcher dispatcher;
    EXPECT_EQ(ui::LanguageDispatcher::languageCount(), 3);
    EXPECT_EQ(dispatcher.activeLanguage(), 1);
    EXPECT_EQ(dispatcher.activeLanguageName(), QStringLiteral("Portuguese"));
    EXPECT_EQ(ui::LanguageDispatcher::languageName(2), QStringLiteral("Spanish"));
    EXPECT_EQ(ui::LanguageDispatcher::languageName(3), QStringLiteral("English"));
    EXPECT_EQ(ui::LanguageDispatcher::languageName(4), QString());
}

TEST_F(LanguageTest, SwitchingTellsEveryOpenWindow)
{
    ui::LanguageDispatcher dispatcher;
    // Points at a folder without translations, so the switch must succeed and notify even though
    // nothing can be loaded.
    dispatcher.setTranslationSource(QStringLiteral("/nonexistent"), QStringLiteral("none"));
    Window first;
    Window second;
    QSignalSpy changed(&dispatcher, &ui::LanguageDispatcher::languageChanged);
    EXPECT_TRUE(dispatcher.setActiveLanguage(3));
    EXPECT_EQ(dispatcher.activeLanguageName(), QStringLiteral("English"));
    ASSERT_EQ(changed.count(), 1);
    // The signal's first argument is the new language number, not its name.
    EXPECT_EQ(changed.at(0).at(0).toInt(), 3);
    EXPECT_GE(first.changes, 1);
    EXPECT_GE(second.changes, 1);
    EXPECT_FALSE(dispatcher.translationInstalled()); // no file: the windows keep their texts
    EXPECT_EQ(first.label->text(), QStringLiteral("Fornecedor"));
}

TEST_F(LanguageTest, NumbersOutsideTheListChangeNothing)
{
    ui::LanguageDispatcher dispatcher;
    QSignalSpy changed(&dispatcher, &ui::LanguageDispatcher::languageChanged);
    EXPECT_FALSE(dispatcher.setActiveLanguage(0));
    EXPECT_FALSE(dispatcher.setActiveLanguage(4));
    // Still the starting language: a refused number leaves the earlier choice in force.
    EXPECT_EQ(dispatcher.activeLanguage(), 1);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(LanguageTest, InstallsTheLanguagesTranslationWhenPresent)
{
#ifndef KORVA_TEST_QM_DIR
    GTEST_SKIP() << "lrelease was not found when the tests were configured";
#else
    auto dispatcher = std::make_unique<ui::LanguageDispatcher>();
    dispatcher->setTranslationSource(QStringLiteral(KORVA_TEST_QM_DIR), QStringLiteral("uitest"));
    EXPECT_EQ(dispatcher->translationFile(2), QStringLiteral(KORVA_TEST_QM_DIR "/uitest_es.qm"));
    Window window;
    // The window exists before the switch, so its label can only change through the event.
    ASSERT_TRUE(dispatcher->setActiveLanguage(2));
    EXPECT_TRUE(dispatcher->translationInstalled());
    EXPECT_EQ(window.label->text(), QStringLiteral("Proveedor"));
    // Comes from a static function, so the prompt follows the language without a grid.
    EXPECT_EQ(ui::DataGrid::groupByPrompt(),
              QStringLiteral("Arrastre el encabezado de una columna aquí para agrupar por esa columna"));

    // Back to the windows' own language.
    ASSERT_TRUE(dispatcher->setActiveLanguage(1));
    // Portuguese needs no translator; the Spanish one must be gone for the keys to show through.
    EXPECT_FALSE(dispatcher->translationInstalled());
    EXPECT_EQ(window.label->text(), QStringLiteral("Fornecedor"));

    // Destroying the dispatcher takes its translation away.
    dispatcher->setActiveLanguage(2);
    dispatcher.reset();
    // Asks the application directly, since the dispatcher no longer exists.
    EXPECT_EQ(QCoreApplication::translate("uitest", "Fornecedor"), QStringLiteral("Fornecedor"));
#endif
}

} // namespace
