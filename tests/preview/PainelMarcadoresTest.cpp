// The outline panel of the preview window: shown and hidden by its button and
// F9, filled in as pages are made, following the page shown, and moving the
// viewer to the entry clicked.

#include "module/reportui/PainelMarcadores.h"
#include "module/reportui/TF_Preview.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/DataSet.h"
#include "platform/report/OutlinePanel.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"
#include "platform/ui/Application.h"
#include "support/ModalDriver.h"
#include "support/QtApp.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Twelve invoices of twenty lines each, two to a page: one bookmark each.
struct Notas {
    std::unique_ptr<db::MemoryDataSet> data = std::make_unique<db::MemoryDataSet>();
    report::Pipeline pipe;
    report::Report rel;

    Notas()
    {
        using namespace report;
        data->setName(QStringLiteral("NOTAS"));
        data->setColumns({{QStringLiteral("NOTA"), db::FieldType::Integer}, {QStringLiteral("LINHA"), db::FieldType::Integer}});
        for (int n = 1; n <= 12; ++n)
            for (int l = 1; l <= 20; ++l)
                data->appendRow({core::Any(100 + n), core::Any(l)});
        pipe.setDataSet(data.get());
        rel.setPaper(Paper::A4);
        rel.setMargins({.top = 10, .bottom = 10, .left = 10, .right = 10});
        rel.setPrintJobName(QStringLiteral("Notas"));
        rel.setPipeline(&pipe);
        Group& g = rel.addGroup(QStringLiteral("NOTA"));
        g.header(10).header().addDBText(QStringLiteral("NOTA"), {0, 2, 30}, arial(11, Bold));
        g.header().setBookmark([this] { return QStringList{QStringLiteral("Nota ") + pipe.value(QStringLiteral("NOTA")).toText()}; });
        rel.detail().setHeight(6).addDBText(QStringLiteral("LINHA"), {10, 1, 20}, arial(9));
    }
};

class PainelMarcadoresTest : public ::testing::Test {
protected:
    QApplication* qapp = testsupport::app();
    ui::Application application;
    Notas notas;
    std::unique_ptr<TF_Preview> preview;

    void SetUp() override { preview = std::make_unique<TF_Preview>(application.mainWindow()); }

    // Shows the report; steps run once its first page is there.
    void execute(const std::function<void()>& steps)
    {
        testsupport::ModalDriver modal;
        bool ran = false;
        modal.whenModal([&](QWidget*) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return preview->Executed; }, 3000));
            ran = true;
            steps();
            preview->close();
        });
        preview->Execute(notas.rel);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(modal.waitForAll(5000));
    }

    report::OutlinePanel& painel() { return *preview->Marcadores->painel(); }
    QStringList titulos()
    {
        QStringList out;
        for (int i = 0; i < painel().topLevelItemCount(); ++i)
            out << painel().topLevelItem(i)->text(0);
        return out;
    }
};

TEST_F(PainelMarcadoresTest, ShowsTheOutlineAsPagesAreMadeAndTakesTheViewerThere)
{
    execute([&] {
        report::Viewer& viewer = *preview->ppViewer1;
        // Hidden at first; F9 shows it, the button hides it and shows it again.
        EXPECT_FALSE(painel().isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
        ASSERT_TRUE(QTest::qWaitFor([&] { return painel().isVisible(); }, 2000));
        EXPECT_TRUE(preview->Marcadores->botao()->isChecked());
        QTest::mouseClick(preview->Marcadores->botao(), Qt::LeftButton);
        EXPECT_FALSE(painel().isVisible());
        QTest::mouseClick(preview->Marcadores->botao(), Qt::LeftButton);
        EXPECT_TRUE(painel().isVisible());

        // Only what the first page holds (two invoices and the start of a
        // third): the rest is not generated for it.
        EXPECT_FALSE(viewer.pageSource()->isComplete());
        EXPECT_EQ(titulos(), QStringList({"Nota 101", "Nota 102", "Nota 103"}));
        // The entry of the page shown is the last one that starts on it or before.
        EXPECT_EQ(painel().currentItem()->text(0), "Nota 103");

        // Going on fills it in, and the mark follows.
        viewer.gotoPage(3);
        EXPECT_GE(titulos().size(), 6);
        EXPECT_LT(titulos().size(), 12);
        QString esperado;
        for (const auto& e : viewer.pageSource()->outline())
            if (e.page <= 2)
                esperado = e.title;
        EXPECT_EQ(painel().currentItem()->text(0), esperado);
        viewer.lastPage();
        ASSERT_EQ(titulos().size(), 12);
        EXPECT_EQ(titulos().last(), "Nota 112");
        EXPECT_EQ(painel().currentItem()->text(0), "Nota 112");

        // A click on an entry shows its page, scrolled to it.
        QTreeWidgetItem* quarta = painel().topLevelItem(3);
        const QRect onde = painel().visualItemRect(quarta);
        QTest::mouseClick(painel().viewport(), Qt::LeftButton, Qt::NoModifier, onde.center());
        const int pagina = viewer.absolutePageNo();
        const report::Page* page = viewer.pageSource()->page(pagina - 1);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->findText(QStringLiteral("104")).has_value()) << "page " << pagina;
        EXPECT_GT(viewer.verticalPosition(), 0);
        EXPECT_EQ(painel().currentItem(), quarta);

        preview->resize(1100, 760);
        QTest::qWait(500); // the resize and the paint settle
        const QImage shot = preview->grab().toImage();
        if (const char* where = std::getenv("KORVA_SCREENSHOT_DIR"))
            shot.save(QString::fromLocal8Bit(where) + QStringLiteral("/painel-marcadores.png"));
        EXPECT_FALSE(shot.isNull());
    });
}

} // namespace
