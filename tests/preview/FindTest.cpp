// The preview's find box, driven by keys over a report whose only match is on
// its last page, written with other letter case and accents than typed.

#include "FocusKeys.h"
#include "module/reportui/PainelLocalizar.h"
#include "module/reportui/TF_Preview.h"
#include "module/reportui/TNumEdit.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/Run.h"
#include "platform/report/Viewer.h"
#include "platform/ui/Application.h"
#include "support/ModalDriver.h"
#include "support/QtApp.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Two hundred suppliers on A4 portrait; the last is the only one of its name.
struct Listing {
    std::unique_ptr<db::MemoryDataSet> data = std::make_unique<db::MemoryDataSet>();
    report::Pipeline pipe;
    report::Report rel;

    Listing()
    {
        using namespace report;
        data->setName(QStringLiteral("LISTA"));
        data->setColumns({{QStringLiteral("NOME"), db::FieldType::Text}, {QStringLiteral("VALOR"), db::FieldType::Float}});
        for (int i = 1; i <= 200; ++i)
            data->appendRow({core::Any(QStringLiteral("Fornecedor %1 Ltda").arg(i)), core::Any(i * 12.5)});
        data->appendRow({core::Any(QStringLiteral("JOÃO DA CONCEIÇÃO ME")), core::Any(1234.56)});
        pipe.setDataSet(data.get());
        rel.setPaper(Paper::A4);
        rel.setMargins({.top = 10, .bottom = 10, .left = 10, .right = 10});
        rel.setPrintJobName(QStringLiteral("Listagem de teste"));
        rel.setPipeline(&pipe);
        Band& detail = rel.detail().setHeight(6);
        detail.addDBText(QStringLiteral("NOME"), {0, 1, 100}, arial(9));
        detail.addDBText(QStringLiteral("VALOR"), Box::rightEdge(rel.printableWidth(), 1, 30), arial(9), Align::Right)
            .setDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
    }
};

// Pixels of the viewer in the colour of the current occurrence's mark.
int currentMarkPixels(report::Viewer& viewer)
{
    const QImage shot = viewer.viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(255, 150, 50))
                ++count;
    return count;
}

class FindTest : public ::testing::Test {
protected:
    QApplication* qapp = testsupport::app();
    ui::Application application;
    core::FormatSettings savedRegional = core::regionalSettings();
    core::FormatSettings savedModule = core::moduleSettings();
    QStringList errors;
    Listing listing;
    int pages = 0;
    std::unique_ptr<TF_Preview> preview;

    void SetUp() override
    {
        core::regionalSettings() = core::FormatSettings{};
        core::moduleSettings() = core::FormatSettings{};
        application.setErrorHandler([this](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
        pages = listing.rel.createRun()->pageCount();
        preview = std::make_unique<TF_Preview>(application.mainWindow());
    }

    void TearDown() override
    {
        preview.reset();
        core::regionalSettings() = savedRegional;
        core::moduleSettings() = savedModule;
    }

    report::Viewer& viewer() { return *preview->ppViewer1; }
    PainelLocalizar& box() { return *preview->P_Localizar; }
    QString status() { return preview->L_Status->text(); }

    // Shows the preview modally; steps run once the first page shows with
    // the page box focused. The driver closes the window if they did not.
    void execute(const std::function<void()>& steps)
    {
        testsupport::ModalDriver modal;
        bool ran = false;
        modal.whenModal([&](QWidget* w) {
            ASSERT_EQ(w, preview.get());
            ASSERT_TRUE(QTest::qWaitFor([&] { return preview->Executed && focused() == preview->NumEdit1; }, 3000));
            ran = true;
            steps();
        });
        preview->Execute(listing.rel);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(modal.waitForAll(5000));
        EXPECT_EQ(errors, QStringList());
    }
};

} // namespace

TEST_F(FindTest, FindsTheOnlyMatchOnTheLastPageIgnoringCaseAndAccents)
{
    ASSERT_GE(pages, 5);
    execute([&] {
        EXPECT_TRUE(box().isHidden());
        EXPECT_EQ(viewer().pageCountSoFar(), 1) << "only the first page is made before any search";

        key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(box().isVisible());
        ASSERT_EQ(focused(), box().E_Texto);
        QTest::keyClicks(focused(), QStringLiteral("joao da conceicao"));
        key(Qt::Key_Return);

        // The last page shows, its occurrence marked in view.
        EXPECT_EQ(viewer().absolutePageNo(), pages);
        EXPECT_EQ(preview->NumEdit1->Value(), pages);
        ASSERT_TRUE(box().atual());
        EXPECT_EQ(box().atual()->page, pages - 1);
        EXPECT_GT(currentMarkPixels(viewer()), 50) << "the occurrence is not marked where the view stands";
        EXPECT_TRUE(status().startsWith(QStringLiteral("Ocorrência 1")) || status() == QStringLiteral("1 de 1"))
            << status().toStdString();
        EXPECT_EQ(focused(), box().E_Texto) << "Enter stays in the find box";
        testsupport::saveScreenshot(preview.get(), QStringLiteral("preview-find"));

        // F3 goes past the end, round to the same one, and says so.
        viewer().firstPage();
        viewer().lastPage();
        key(Qt::Key_F3);
        EXPECT_EQ(viewer().absolutePageNo(), pages);
        EXPECT_EQ(status(), QStringLiteral("Fim do relatório: a busca continuou da primeira página. 1 de 1"));

        // Shift+F3 from there goes back past the start, the same way round.
        key(Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(status(), QStringLiteral("Início do relatório: a busca continuou da última página. 1 de 1"));
        EXPECT_GT(currentMarkPixels(viewer()), 50);

        // Esc closes the box (not the window) and the keys go back to paging.
        key(Qt::Key_Escape);
        EXPECT_TRUE(box().isHidden());
        EXPECT_TRUE(preview->isVisible());
        EXPECT_EQ(focused(), preview->NumEdit1);
        EXPECT_EQ(currentMarkPixels(viewer()), 0) << "the marks go with the box";
        key(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(viewer().absolutePageNo(), 1);

        // A second Esc is the window's again.
        key(Qt::Key_Escape);
        EXPECT_FALSE(preview->isVisible());
    });
}

TEST_F(FindTest, FindsAmountsAsPrintedAndSaysWhenNothingMatches)
{
    execute([&] {
        key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(focused(), box().E_Texto);
        QTest::keyClicks(focused(), QStringLiteral("1.234,56"));
        key(Qt::Key_Return);
        EXPECT_EQ(viewer().absolutePageNo(), pages);
        ASSERT_TRUE(box().atual());

        // Round once, so every page is known and the count is whole.
        key(Qt::Key_F3);
        EXPECT_EQ(status(), QStringLiteral("Fim do relatório: a busca continuou da primeira página. 1 de 1"));

        // A new text starts from the top of the page shown: the first
        // supplier of the last page, 46 rows to a page before it.
        const int perPage = 46;
        ASSERT_EQ(pages, 201 / perPage + 1);
        box().E_Texto->selectAll();
        QTest::keyClicks(focused(), QStringLiteral("LTDA"));
        key(Qt::Key_Return);
        EXPECT_EQ(viewer().absolutePageNo(), pages);
        EXPECT_EQ(status(), QStringLiteral("%1 de 200").arg((pages - 1) * perPage + 1));
        // Backwards over the page break.
        viewer().firstPage();
        viewer().gotoPage(pages);
        key(Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(viewer().absolutePageNo(), pages - 1);
        EXPECT_EQ(status(), QStringLiteral("%1 de 200").arg((pages - 1) * perPage));

        box().E_Texto->selectAll();
        QTest::keyClicks(focused(), QStringLiteral("nada assim"));
        key(Qt::Key_Return);
        EXPECT_EQ(status(), QStringLiteral("Texto não encontrado: \"nada assim\""));
        EXPECT_FALSE(box().atual());
        EXPECT_EQ(currentMarkPixels(viewer()), 0);
    });
}
