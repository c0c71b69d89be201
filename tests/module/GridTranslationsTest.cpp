/*
 * Checks how a data module turns a file of grid texts into live translations for the Qt context
 * "grid". The cases write an ini file into a temporary folder, pass its path to CarregaTraducao
 * and then read the outcome twice: from the localizer's list, selection and active flag, and from
 * QCoreApplication::translate. Such lookups go through the whole process, so what a case sees
 * depends on which data module is alive; each module is therefore a local variable, created after
 * testsupport::app().
 */
#include "support/QtApp.h"
#include "support/TempDir.h"

#include "module/data/GridTranslations.h"
#include "module/data/TDataModule_Library.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/LanguageDispatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The QFile closes when it goes out of scope, so the contents are on disk before the caller uses
// the path. A failed open is reported with EXPECT, since ASSERT cannot be used in a function that
// returns a value.
QString writeFile(const testsupport::TempDir& dir, const QByteArray& contents)
{
    const QString path = dir.filePath(QStringLiteral("traducaodevexpress.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
    return path;
}

// In the file itself, \\n is a backslash followed by n, and \\= a backslash followed by an equals
// sign. The tests expect the first to be read as a line break and the second as part of the key,
// giving "a=b". The comment at the top and the last line, which has no equals sign, must not stop
// the load.
const QByteArray kTwoLanguages =
    "; grid texts\n"
    "[Languages]\n"
    "Español\n"
    "English\n"
    "\n"
    "[Español]\n"
    "Desagrupar=Desagrupar (es)\n"
    "[English]\n"
    "Desagrupar=Ungroup\n"
    "Arraste o cabeçalho de uma coluna aqui para agrupar por essa coluna=Drag a column header here\\nto group by it\n"
    "a\\=b=equals\n"
    "line without an equals sign\n";

} // namespace

TEST(GridTranslations, FileOfTwoLanguagesSelectsTheSecondAndTranslatesTheGrid)
{
    testsupport::app();
    testsupport::TempDir dir;
    const QString path = writeFile(dir, kTwoLanguages);
    TDataModule_Library data;
    ASSERT_TRUE(data.CarregaTraducao(path));
    EXPECT_EQ(data.cxLocalizer->languages(), (QStringList{QStringLiteral("Español"), QStringLiteral("English")}));
    EXPECT_EQ(data.cxLocalizer->selectedLanguage(), 1);
    EXPECT_TRUE(data.cxLocalizer->active());

    EXPECT_EQ(QCoreApplication::translate("grid", "Desagrupar"), QStringLiteral("Ungroup"));
    EXPECT_EQ(ui::DataGrid::groupByPrompt(), QStringLiteral("Drag a column header here\nto group by it"));
    EXPECT_EQ(QCoreApplication::translate("grid", "a=b"), QStringLiteral("equals"));
    // Only the grid's own texts: another context with the same text stays.
    EXPECT_EQ(QCoreApplication::translate("TF_Relatorio_Nota_Entrada", "Desagrupar"), QStringLiteral("Desagrupar"));
    EXPECT_EQ(QCoreApplication::translate("grid", "Filtrar"), QStringLiteral("Filtrar"));

    ASSERT_TRUE(data.cxLocalizer->selectLanguage(0));
    EXPECT_EQ(QCoreApplication::translate("grid", "Desagrupar"), QStringLiteral("Desagrupar (es)"));
    // With two languages the valid indexes are 0 and 1, so 2 is refused.
    EXPECT_FALSE(data.cxLocalizer->selectLanguage(2));
}

// The module's language and the file together: the file's entries win, the
// grid texts it lacks follow the module's language.
TEST(GridTranslations, FileKeepsTheLastWordAfterALanguageSwitch)
{
    testsupport::app();
    testsupport::TempDir dir;
    const QString path = writeFile(dir, kTwoLanguages);
    TDataModule_Library data;
    ASSERT_TRUE(data.CarregaTraducao(path));
    // Going 2, 3, 2 makes each step a real change of language. Desagrupar stays English even under
    // 2, whose own texts are Spanish, because the file's selected language is English.
    for (int idioma : {2, 3, 2}) {
        ASSERT_TRUE(data.siLangDispatcher_Main->setActiveLanguage(idioma));
        EXPECT_EQ(QCoreApplication::translate("grid", "Desagrupar"), QStringLiteral("Ungroup")) << idioma;
        EXPECT_EQ(QCoreApplication::translate("grid", "Remover filtro"),
                  idioma == 2 ? QStringLiteral("Quitar filtro") : QStringLiteral("Remove filter"));
    }
    data.siLangDispatcher_Main->setActiveLanguage(1);
    EXPECT_EQ(QCoreApplication::translate("grid", "Remover filtro"), QStringLiteral("Remover filtro"));
}

TEST(GridTranslations, LanguageCountDecidesWhatIsSelected)
{
    testsupport::app();
    struct Case {
        const char* name;
        QByteArray contents;
        int selected;
        bool active;
    };
    // Without a [Languages] section the [English] entries exist but nothing selects them: the
    // index is -1 and the text stays untranslated. The load still returns true, even for an empty
    // file.
    const Case cases[] = {
        {"one language", "[Languages]\nEnglish\n[English]\nDesagrupar=Ungroup\n", 0, true},
        {"no language", "[English]\nDesagrupar=Ungroup\n", -1, false},
        {"empty file", "", -1, false},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        // A new module for each pass, destroyed when the pass ends; the check after the loop
        // relies on that.
        TDataModule_Library data;
        ASSERT_TRUE(data.CarregaTraducao(writeFile(dir, c.contents))) << c.name;
        EXPECT_EQ(data.cxLocalizer->selectedLanguage(), c.selected) << c.name;
        EXPECT_EQ(data.cxLocalizer->active(), c.active) << c.name;
        EXPECT_EQ(QCoreApplication::translate("grid", "Desagrupar"),
                  c.active ? QStringLiteral("Ungroup") : QStringLiteral("Desagrupar")) << c.name;
    }
    // Released with the data module: nothing stays installed.
    EXPECT_EQ(QCoreApplication::translate("grid", "Desagrupar"), QStringLiteral("Desagrupar"));
}

TEST(GridTranslations, MissingOrUnreadableFileIsNoError)
{
    testsupport::app();
    testsupport::TempDir dir;
    TDataModule_Library data;
    EXPECT_FALSE(data.CarregaTraducao(dir.filePath(QStringLiteral("absent.ini"))));
    EXPECT_FALSE(data.cxLocalizer->active());
    EXPECT_FALSE(data.CarregaTraducao(dir.path())); // a folder, not a file
    EXPECT_FALSE(data.cxLocalizer->active());
}

TEST(GridTranslations, FileIsLookedForBesideTheHostExecutable)
{
    testsupport::app();
    const QString path = TDataModule_Library::translationFilePath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("traducaodevexpress.ini"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
}
