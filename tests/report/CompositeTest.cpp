// A layout built the way the module's itemised layout is: a growing memo in a
// group header pushing regions, one of them stretching around a sub-report in
// columns, the next shifting below it; events switching blocks per run and
// per group; a label filled by the summary's event.

#include "ReportTestUtil.h"

#include "platform/report/TextMetrics.h"

using namespace report;
using namespace reporttest;
using db::FieldType;

namespace {

class CompositeTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        items = table({{"SEQ", FieldType::Integer}, {"FORNECEDOR", FieldType::Text}, {"ITEM", FieldType::Text},
                       {"TOTAL_NOTA", FieldType::Float}},
                      {{1, "Fornecedor A", "x1", 100.0}, {1, "Fornecedor A", "x2", 100.0},
                       {2, "Fornecedor B\rFazenda Boa Vista", "y1", 50.5}},
                      "Q_NotasItens");
        itemsPipe.setDataSet(items.get());
        instalments.setName("Q_Vencimentos");
        instalments.setColumns({{"DATA_VENCIMENTO", FieldType::Date}});
        instalmentsPipe.setDataSet(&instalments);
        instalmentsPipe.setMasterPipeline(&itemsPipe);

        r.setPaper(Paper::A4);
        r.setMargins({.top = 6.35, .bottom = 6.35, .left = 8.00, .right = 6.35});
        r.setPipeline(&itemsPipe);
        r.beforePrint = [this] {
            vencimentos->setVisible(showInstalments);
            caption->setVisible(showInstalments);
            total = 0;
        };

        Group& invoice = r.addGroup("seq").setReprintHeaderOnNewPage(false);
        Band& header = invoice.header(18.79, true).header();
        memo = &header.addDBMemo("FORNECEDOR", {42.33, 3.70, 55.01, 3.0}, arial(7));
        Region& region1 = header.addRegion({0.18, 6.62, 17.20, 5.51}).shiftRelativeTo(*memo);
        region1.addLabel("Vencimentos:", {1.06, 8.20}, arial(7, Bold));
        caption = &region1;
        Region& rgVencimentos = header.addRegion({17.65, 6.57, 176.37, 5.51}).setStretch(true).shiftRelativeTo(*memo);
        vencimentos = &rgVencimentos;
        SubReport& sr = rgVencimentos.addSubReport({17.65, 7.45, 175.06, 3.48});
        sr.report().setPipeline(&instalmentsPipe);
        sr.report().setColumns(4, 48.91);
        sr.report().title().setVisible(false);
        sr.report().summary().setVisible(false);
        sr.report().detail().setHeight(3.70).addDBText("data_vencimento", {0.58, 0.75, 13.14, 2.8}, arial(7));
        Region& rgTitulo = header.addRegion({0, 12.11, 195.65, 6.17}).shiftRelativeTo(rgVencimentos);
        rgTitulo.addLabel("Almox.", {4.76, 13.51}, arial(7));
        header.beforePrint = [this] {
            // Reopened for the invoice now current, as the module's event does.
            instalments.close();
            instalments.clearRows();
            if (itemsPipe.value("SEQ").toInt64() == 1) {
                for (int day = 1; day <= 6; ++day)
                    instalments.appendRow({core::DateTime::fromParts(2024, 5, day)});
            }
            instalments.open();
            caption->setVisible(showInstalments && !instalments.isEmpty());
        };
        header.afterPrint = [this] { total += itemsPipe.value("TOTAL_NOTA").toDouble(); };
        invoice.footer(5.56).footer().addLabel("Subtotal", Box::rightEdge(104.52, 0.22), arial(7));

        r.detail().setDynamicHeight(true);
        r.detail().addDBText("ITEM", {0.53, 0.27, 11.91}, arial(7));
        r.summary().setHeight(3.97);
        Label& label88 = r.summary().addLabel("Label88", {150.02, 0.27, 23.81}, arial(7), Align::Right);
        r.summary().beforePrint = [this, &label88] { label88.setText(QString::number(total, 'f', 2)); };
    }

    double headerTop(const Generated& out, int invoice) const
    {
        // The memo's first line sits 3.70 below its header's top.
        const QString first = invoice == 1 ? "Fornecedor A" : "Fornecedor B";
        return out.text(0, first).y - 3.70;
    }

    std::unique_ptr<db::MemoryDataSet> items;
    db::MemoryDataSet instalments;
    Pipeline itemsPipe;
    Pipeline instalmentsPipe;
    Report r;
    DBMemo* memo = nullptr;
    Item* caption = nullptr;
    Item* vencimentos = nullptr;
    bool showInstalments = true;
    double total = 0;
};

TEST_F(CompositeTest, InstalmentsInColumnsPushTheHeadingsDown)
{
    Generated out(r);
    ASSERT_EQ(out.count, 1);
    const double top1 = headerTop(out, 1);
    EXPECT_NEAR(out.text(0, "Vencimentos:").y, top1 + 8.20, 1e-4);
    // Six instalments: four in the first row, two in the second.
    for (int day = 1; day <= 6; ++day) {
        const TextRun t = out.text(0, QString("%1/05/2024").arg(day, 2, 10, QLatin1Char('0')));
        EXPECT_NEAR(t.x, 8 + 17.65 + 0.58 + ((day - 1) % 4) * 48.91, 1e-4) << day;
        EXPECT_NEAR(t.y, top1 + 7.45 + ((day - 1) / 4) * 3.70 + 0.75, 1e-4) << day;
    }
    // The instalment region grew to hold two rows; the headings follow it.
    const double regionBottom = 7.45 + 2 * 3.70;
    EXPECT_NEAR(out.text(0, "Almox.").y, top1 + regionBottom + 0.03 + (13.51 - 12.11), 1e-4);
    EXPECT_EQ(out.allTexts().filter("Fazenda").size(), 1);
    EXPECT_EQ(out.texts(0).last(), "150.50");
}

TEST_F(CompositeTest, TwoLineSupplierMovesTheBlocksDownAndAnEmptyRegionKeepsItsHeight)
{
    Generated out(r);
    const double top2 = headerTop(out, 2);
    TextMetrics& m = TextMetrics::instance();
    const double growth = m.lineSpacing(arial(7)) + m.lineHeight(arial(7)) - 3.0;
    ASSERT_GT(growth, 1.0);
    EXPECT_NEAR(out.text(0, "Fazenda Boa Vista").y, top2 + 3.70 + m.lineSpacing(arial(7)), 1e-4);
    // No instalments for invoice 2: no caption; the region keeps its stored height.
    EXPECT_EQ(out.texts(0).count("Vencimentos:"), 1);
    const QList<TextRun> headings = [&] {
        QList<TextRun> list;
        for (const TextRun& t : out.page(0).texts())
            if (t.text == "Almox.")
                list << t;
        return list;
    }();
    ASSERT_EQ(headings.size(), 2);
    EXPECT_NEAR(headings[1].y, top2 + 12.11 + growth + (13.51 - 12.11), 1e-4);
}

TEST_F(CompositeTest, WithoutInstalmentsTheHeadingsFollowTheInvoiceLine)
{
    showInstalments = false;
    Generated out(r);
    const QStringList texts = out.allTexts();
    EXPECT_FALSE(texts.contains("Vencimentos:"));
    EXPECT_FALSE(texts.contains("01/05/2024"));
    const double top1 = headerTop(out, 1);
    // The hidden region's place: its stored top plus the gap to the headings.
    EXPECT_NEAR(out.text(0, "Almox.").y, top1 + 6.57 + 0.03 + (13.51 - 12.11), 1e-4);
    // A second run starts afresh: the total is not doubled.
    Generated again(r);
    EXPECT_EQ(again.texts(0).last(), "150.50");
}

} // namespace
