/*
 * Checks how a change of language number in the dispatcher reaches windows. One kind of window
 * redraws its own text on a LanguageChange event; the other holds plain literals that
 * WidgetTranslator rewrites from outside, which the dispatcher does for marked windows.
 * Translators are installed in the one application object the tests share, so dispatchers and
 * translators that install one are held by pointer and can be destroyed within a test. Cases that
 * need the compiled Spanish texts depend on KORVA_TEST_QM_DIR being defined at build time.
 */
#include "platform/ui/LanguageDispatcher.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/WidgetTranslator.h"

#include "support/QtApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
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
        // Sets the first text through the same lookup as later changes, so a window built after a
        // switch already shows the active language.
        retranslate();
    }
    QLabel* label;
    // Counts LanguageChange events, so a test can tell that the event arrived even when the text
    // stays the same.
    int changes = 0;

protected:
    // Looks the text up again from its literal instead of translating what the label shows, so any
    // switch, including back to Portuguese, works without remembering the previous one. The event
    // still goes on to QWidget for its own handling.
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            ++changes;
            retranslate();
        }
        QWidget::changeEvent(event);
    }

private:
    // The Portuguese text is itself the lookup key. When no installed translator knows it,
    // translate() returns the key, so the label reads "Fornecedor".
    void retranslate() { label->setText(QCoreApplication::translate("uitest", "Fornecedor")); }
};

// Widgets need an application object first, so it is obtained once before the first test of the
// suite.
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
    // Valid numbers run from 1 to 3. Past the end the name is empty rather than a repeat of the
    // last one.
    EXPECT_EQ(ui::LanguageDispatcher::languageName(4), QString());
}

TEST_F(LanguageTest, SwitchingTellsEveryOpenWindow)
{
    ui::LanguageDispatcher dispatcher;
    dispatcher.setTranslationSource(QStringLiteral("/nonexistent"), QStringLiteral("none"));
    Window first;
    Window second;
    QSignalSpy changed(&dispatcher, &ui::LanguageDispatcher::languageChanged);
    EXPECT_TRUE(dispatcher.setActiveLanguage(3));
    EXPECT_EQ(dispatcher.activeLanguageName(), QStringLiteral("English"));
    // Stops the test here if the signal is missing, because at(0) on an empty spy would read out
    // of range.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 3);
    // The windows must get the event although no translation file exists. The exact number of
    // events is left open, so only a minimum is checked.
    EXPECT_GE(first.changes, 1);
    EXPECT_GE(second.changes, 1);
    EXPECT_FALSE(dispatcher.translationInstalled()); // no file: the windows keep their texts
    EXPECT_EQ(first.label->text(), QStringLiteral("Fornecedor"));
}

TEST_F(LanguageTest, NumbersOutsideTheListChangeNothing)
{
    ui::LanguageDispatcher dispatcher;
    QSignalSpy changed(&dispatcher, &ui::LanguageDispatcher::languageChanged);
    // 0 and 4 are the nearest numbers outside 1 to 3. A refused number must neither move the
    // active language nor emit the signal.
    EXPECT_FALSE(dispatcher.setActiveLanguage(0));
    EXPECT_FALSE(dispatcher.setActiveLanguage(4));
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
    // The path is built as folder, base name, underscore, language code and extension: language 2
    // with base "uitest" gives uitest_es.qm.
    EXPECT_EQ(dispatcher->translationFile(2), QStringLiteral(KORVA_TEST_QM_DIR "/uitest_es.qm"));
    Window window;
    ASSERT_TRUE(dispatcher->setActiveLanguage(2));
    EXPECT_TRUE(dispatcher->translationInstalled());
    EXPECT_EQ(window.label->text(), QStringLiteral("Proveedor"));
    // The grid's prompt is asked for without any grid existing, so it too has to follow the
    // installed translation.
    EXPECT_EQ(ui::DataGrid::groupByPrompt(),
              QStringLiteral("Arrastre el encabezado de una columna aquí para agrupar por esa columna"));

    // Back to the windows' own language.
    ASSERT_TRUE(dispatcher->setActiveLanguage(1));
    // Language 1 is the one the texts are written in, so selecting it succeeds with no translator
    // installed.
    EXPECT_FALSE(dispatcher->translationInstalled());
    EXPECT_EQ(window.label->text(), QStringLiteral("Fornecedor"));

    // Destroying the dispatcher takes its translation away.
    dispatcher->setActiveLanguage(2);
    dispatcher.reset();
    // A translator left behind in the application would give "Proveedor" here and leak into later
    // tests.
    EXPECT_EQ(QCoreApplication::translate("uitest", "Fornecedor"), QStringLiteral("Fornecedor"));
#endif
}

#ifdef KORVA_TEST_QM_DIR

// A window written in Portuguese, every kind of text the translator handles.
struct Janela {
    Janela()
    {
        window.setWindowTitle(QStringLiteral("Notas"));
        label = new QLabel(QStringLiteral("Fornecedor"), &window);
        button = new QPushButton(QStringLiteral("&Sair"), &window);
        button->setToolTip(QStringLiteral("Fecha a tela"));
        group = new QGroupBox(QStringLiteral("Data"), &window);
        combo = new QComboBox(&window);
        // "10%" is expected to come through the translation pass unchanged, next to an item that
        // does change.
        combo->addItems({QStringLiteral("Notas"), QStringLiteral("10%")});
        action = new QAction(QStringLiteral("&Sair"), &window);
        window.addAction(action);
        data = new QLabel(QStringLiteral("Notas"), &window);
        // The text equals the window title, which does get translated, so only this mark can
        // account for the label keeping "Notas".
        ui::WidgetTranslator::setTranslatable(data, false);
    }
    // Parent of all the widgets below and owner of them through Qt, so the raw pointers are valid
    // only as long as this struct lives.
    QWidget window;
    QLabel* label;
    QPushButton* button;
    QGroupBox* group;
    QComboBox* combo;
    QAction* action;
    QLabel* data;
};

TEST_F(LanguageTest, WidgetTranslatorTranslatesEveryTextAndBack)
{
    Janela j;
    auto translator = std::make_unique<QTranslator>();
    ASSERT_TRUE(translator->load(QStringLiteral(KORVA_TEST_QM_DIR "/uitest_es.qm")));
    QCoreApplication::installTranslator(translator.get());
    // Installing the translator does not rewrite literals already set on widgets; this pass does.
    // The context must match the one the texts have in the .qm file.
    ui::WidgetTranslator::translate(&j.window, "uitest");
    EXPECT_EQ(j.window.windowTitle(), QStringLiteral("Facturas"));
    EXPECT_EQ(j.label->text(), QStringLiteral("Proveedor"));
    EXPECT_EQ(j.button->text(), QStringLiteral("&Salir"));
    EXPECT_EQ(j.button->toolTip(), QStringLiteral("Cierra la ventana"));
    EXPECT_EQ(j.group->title(), QStringLiteral("Fecha"));
    EXPECT_EQ(j.combo->itemText(0), QStringLiteral("Facturas"));
    EXPECT_EQ(j.combo->itemText(1), QStringLiteral("10%"));
    EXPECT_EQ(j.action->text(), QStringLiteral("&Salir"));
    EXPECT_EQ(j.data->text(), QStringLiteral("Notas")) << "marked as data";

    // A text the program sets between two passes is the new source.
    j.label->setText(QStringLiteral("Data"));
    // The label showed "Proveedor" after the first pass. Now it holds "Data", which must be taken
    // as a new source and become "Fecha", not be overwritten by the translation of the old one.
    ui::WidgetTranslator::translate(&j.window, "uitest");
    EXPECT_EQ(j.label->text(), QStringLiteral("Fecha"));
    // Without this flag the loop would pass silently if the label were not among the listed texts.
    bool achou = false;
    for (const ui::WidgetTranslator::Text& t : ui::WidgetTranslator::texts(&j.window))
        if (t.owner == j.label) {
            achou = true;
            EXPECT_EQ(ui::WidgetTranslator::sourceOf(t), QStringLiteral("Data"));
        }
    EXPECT_TRUE(achou);

    // Without the translation every text comes back to its source.
    translator.reset();
    // Destroying a QTranslator also removes it from the application, so this pass finds no
    // translations and falls back to the sources. The label returns to "Data", the replaced
    // source, not to "Fornecedor".
    ui::WidgetTranslator::translate(&j.window, "uitest");
    EXPECT_EQ(j.window.windowTitle(), QStringLiteral("Notas"));
    EXPECT_EQ(j.label->text(), QStringLiteral("Data"));
    EXPECT_EQ(j.button->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(j.button->toolTip(), QStringLiteral("Fecha a tela"));
    EXPECT_EQ(j.group->title(), QStringLiteral("Data"));
    EXPECT_EQ(j.combo->itemText(0), QStringLiteral("Notas"));
    EXPECT_EQ(j.action->text(), QStringLiteral("&Sair"));
}

// Module windows follow the language, open or shown later; the host's do not.
TEST_F(LanguageTest, DispatcherTranslatesModuleWindowsOnly)
{
    // Follows three windows: one marked and shown before the switch, one shown but never marked,
    // and one created after it. Only the marked ones may change.
    auto dispatcher = std::make_unique<ui::LanguageDispatcher>();
    dispatcher->setTranslationSource(QStringLiteral(KORVA_TEST_QM_DIR), QStringLiteral("uitest"));
    dispatcher->setWindowContext("uitest");
    Janela aberta;
    ui::LanguageDispatcher::markModuleWindow(&aberta.window);
    aberta.window.show();
    Janela doHost;
    doHost.window.show();
    ASSERT_TRUE(dispatcher->setActiveLanguage(2));
    EXPECT_EQ(aberta.label->text(), QStringLiteral("Proveedor"));
    EXPECT_EQ(doHost.label->text(), QStringLiteral("Fornecedor"));

    Janela depois;
    ui::LanguageDispatcher::markModuleWindow(&depois.window);
    EXPECT_EQ(depois.label->text(), QStringLiteral("Fornecedor")) << "written in Portuguese";
    // The language does not change here, so showing the window is what has to trigger its
    // translation.
    depois.window.show();
    EXPECT_EQ(depois.label->text(), QStringLiteral("Proveedor")) << "translated as it shows";

    // The switch back must also reach the window that was marked after the first switch.
    ASSERT_TRUE(dispatcher->setActiveLanguage(1));
    EXPECT_EQ(aberta.label->text(), QStringLiteral("Fornecedor"));
    EXPECT_EQ(depois.button->text(), QStringLiteral("&Sair"));
}

#endif

} // namespace
