// Page-model tests of the layout rules: groups, sums, formats, memos,
// regions, sub-reports in columns.

#include "ReportTestUtil.h"

#include "platform/core/DateTime.h"
#include "platform/report/TextMetrics.h"

#include <QRegularExpression>

using namespace report;
using namespace reporttest;
using db::FieldType;

namespace {

// Lays out small reports built in memory and checks the page model that results: which texts a
// page holds, in what order, and at which millimetre positions. A typical test fills a table,
// wraps it in a Pipeline, describes the bands and then constructs Generated, which runs the
// report; bands and hooks must therefore be complete before that line. Expected coordinates are
// page coordinates, so they add the 10 mm margin and the heights of the bands above to an item's
// place in its band. Tables and pipelines are handed over as plain pointers and are declared
// before the run that reads them. Line heights and text widths come from TextMetrics instead of
// being written as numbers, so the checks follow the installed font.
class LayoutTest : public ReportTest {};

TEST_F(LayoutTest, GroupFootersSumTheirGroupAndTheSummaryTheRun)
{
    // The rows come already ordered by GRP, and a change of value closes a group. The null in
    // group A must add nothing to the sums: A gives 1 + 2 = 3, and the whole run 3 + 10 + 0.5 =
    // 13.5.
    auto data = table({{"GRP", FieldType::Text}, {"VAL", FieldType::Float}},
                      {{"A", 1.0}, {"A", 2.0}, {"A", core::Any::null()}, {"B", 10.0}, {"C", 0.5}});
    Pipeline pipe(data.get(), "pipe");
    Report r;
    smallPage(r, 300);
    r.setPipeline(&pipe);
    auto& g = r.addGroup("grp"); // field names ignore case
    g.header(5).header().addDBText("GRP", {0, 0, 30, 5});
    g.footer(5).footer().addLabel("Sub", {0, 0, 10, 5});
    // resetOn starts the sum again for each group. Without it B's footer would carry A's 3 along
    // and print 13,0 instead of 10,0.
    g.footer().addSum("VAL", {10, 0, 20, 5}).resetOn(g).setDisplayFormat("0.0");
    r.detail().setHeight(5);
    r.detail().addDBText("VAL", {0, 0, 30, 5}).setDisplayFormat("0.0");
    r.summary().setHeight(5);
    r.summary().addLabel("Total", {0, 0, 10, 5});
    r.summary().addSum("VAL", {10, 0, 20, 5}).setDisplayFormat("0.0");

    Generated out(r);
    ASSERT_EQ(out.count, 1);
    // The null row prints no text, so "Sub" directly follows "2,0". Decimals are printed with a
    // comma although the format is written with a point.
    EXPECT_EQ(out.allTexts(), (QStringList{"A", "1,0", "2,0", "Sub", "3,0", "B", "10,0", "Sub", "10,0", "C", "0,5",
                                           "Sub", "0,5", "Total", "13,5"}));
    // Bands follow each other down the page: 5 mm each, from the top margin.
    const auto runs = out.page(0).texts();
    EXPECT_DOUBLE_EQ(runs[0].y, 10.0);
    EXPECT_DOUBLE_EQ(runs[1].y, 15.0);
    // Three group headers, five details and three footers make the eleven. The null row's band
    // counts as well: it has no text but still takes its 5 mm, which puts the summary at 65.
    EXPECT_DOUBLE_EQ(out.text(0, "Total").y, 10.0 + 5 * 11); // eleven bands above it
}

// headersOnPage2 counts the "Group" labels on the second page. Group B's own header is there in
// both cases, so the count is 1 without a reprint and 2 with it.
struct ReprintCase {
    bool reprint;
    int headersOnPage2;
};

class ReprintTest : public ReportTest, public ::testing::WithParamInterface<ReprintCase> {};

// The heights are chosen so that both cases end on page 2. With the reprinted header that page
// takes 10 + 2 * 15 + 5 for A and 10 + 15 + 5 for B, 75 mm of the 80 available.
TEST_P(ReprintTest, GroupHeaderIsReprintedOnTheNextPageOnlyWhenAsked)
{
    Rows rows;
    for (int i = 1; i <= 6; ++i)
        rows.push_back({"A", i});
    // A row of another group makes A's footer print at a group change, when the next record has
    // already been met, and not merely at the end of the data.
    rows.push_back({"B", 7});
    auto data = table({{"GRP", FieldType::Text}, {"N", FieldType::Integer}}, rows);
    Pipeline pipe(data.get());
    Report r;
    smallPage(r); // 80 mm of body
    r.setPipeline(&pipe);
    auto& g = r.addGroup("GRP").setReprintHeaderOnNewPage(GetParam().reprint);
    g.header(10).header().addLabel("Group", {0, 0, 20, 5});
    g.header().addDBText("GRP", {20, 0, 20, 5});
    g.footer(5).footer().addLabel("Footer", {0, 0, 20, 5});
    g.footer().addDBText("GRP", {20, 0, 20, 5});
    r.detail().setHeight(15);
    r.detail().addDBText("N", {0, 0, 20, 5});

    Generated out(r);
    ASSERT_EQ(out.count, 2);
    // Page 1: header and four rows (70 mm); the fifth row starts page 2.
    EXPECT_EQ(out.texts(0), (QStringList{"Group", "A", "1", "2", "3", "4"}));
    QStringList page2 = out.texts(1);
    EXPECT_EQ(page2.count("Group"), GetParam().headersOnPage2);
    if (GetParam().reprint) {
        EXPECT_EQ(page2.mid(0, 3), (QStringList{"Group", "A", "5"}));
        // Top margin 10 plus the 10 mm header. Without a reprint the row takes the header's place
        // at 10.
        EXPECT_DOUBLE_EQ(out.text(1, "5").y, 20.0); // below the reprinted header
    } else {
        EXPECT_EQ(page2.first(), "5");
        EXPECT_DOUBLE_EQ(out.text(1, "5").y, 10.0);
    }
    // The footer of A prints with A's last row current, not B's first.
    const int footerA = page2.indexOf("Footer");
    // indexOf finds the first footer on the page, which is A's because B's comes after it. The
    // assertion keeps a result of -1 from being used as a position in the next check.
    ASSERT_GE(footerA, 0);
    EXPECT_EQ(page2[footerA + 1], "A");
}

INSTANTIATE_TEST_SUITE_P(Both, ReprintTest, ::testing::Values(ReprintCase{true, 2}, ReprintCase{false, 1}));

// A display format may hold two parts split by a semicolon, the second one for negative values. An
// empty expected string means that no text at all reaches the page.
struct FormatCase {
    FieldType type;
    core::Any value;
    QString format;
    bool blankWhenZero;
    QString expected;
};

class FormatTest : public ReportTest, public ::testing::WithParamInterface<FormatCase> {};

// One value is printed beside a fixed "|" label. The label shows that the band was printed even in
// the cases where the value itself leaves nothing.
TEST_P(FormatTest, DataTextPrintsTheValueAsTheDisplayFormatSays)
{
    const FormatCase& c = GetParam();
    auto data = table({{"V", c.type}}, {{c.value}});
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    r.detail().setHeight(5);
    r.detail().addLabel("|", {0, 0, 5, 5});
    r.detail().addDBText("V", {10, 0, 60, 5}).setDisplayFormat(c.format).setBlankWhenZero(c.blankWhenZero);
    Generated out(r);
    QStringList expected{"|"};
    // A blank value adds no text run, not an empty one, so the expected list then holds the bar
    // alone.
    if (!c.expected.isEmpty())
        expected << c.expected;
    EXPECT_EQ(out.texts(0), expected);
}

// The differing decimals in "#,0.0000;-#,0.000000" show which part was used: 2.5 gives four
// decimals and -2.5 gives six. A null stays blank without blankWhenZero, a text column ignores
// both the number format and that flag, and a date held as ISO text prints like a real date.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatTest,
    ::testing::Values(
        FormatCase{FieldType::Float, 1234.5, "#,0.00;-#,0.00", false, "1.234,50"},
        FormatCase{FieldType::Float, -1234.5, "#,0.00;-#,0.00", false, "-1.234,50"},
        FormatCase{FieldType::Float, 0.0, "#,0.00;-#,0.00", true, ""},
        FormatCase{FieldType::Float, 0.0, "#,0.00;-#,0.00", false, "0,00"},
        FormatCase{FieldType::Float, core::Any::null(), "#,0.00;-#,0.00", false, ""},
        FormatCase{FieldType::Float, 2.5, "#,0.0000;-#,0.000000", false, "2,5000"},
        FormatCase{FieldType::Float, -2.5, "#,0.0000;-#,0.000000", false, "-2,500000"},
        FormatCase{FieldType::Integer, 42, "", false, "42"},
        FormatCase{FieldType::Integer, 0, "", true, ""},
        FormatCase{FieldType::Float, 2.5, "", false, "2,5"},
        FormatCase{FieldType::Date, core::DateTime::fromParts(2024, 3, 5), "", false, "05/03/2024"},
        FormatCase{FieldType::Date, core::DateTime::fromParts(2024, 3, 5, 14, 7), "dd/mm/yyyy hh:nn", false,
                   "05/03/2024 14:07"},
        FormatCase{FieldType::Date, "2024-03-05", "", false, "05/03/2024"},
        FormatCase{FieldType::Text, "abc", "#,0.00", true, "abc"}));

TEST_F(LayoutTest, SystemVariablesTakeTheRunStartAndThePageNumber)
{
    // The clock is static state, so it stays replaced for whatever runs next until resetClock is
    // called.
    core::DateTime::setClock([] { return core::DateTime::fromParts(2024, 12, 31, 23, 59, 30); });
    Report r;
    smallPage(r);
    r.pageHeader().setHeight(5);
    r.pageHeader().addSystemVariable(SystemVariable::Kind::PrintDateTime, {0, 0, 40, 5}).setDisplayFormat(
        "dd/mm/yyyy hh:nn");
    r.pageHeader().addSystemVariable(SystemVariable::Kind::PrintDate, {40, 0, 40, 5});
    r.pageFooter().setHeight(5);
    r.pageFooter().addSystemVariable(SystemVariable::Kind::PageNumberDesc, {0, 0, 30, 5});
    r.pageFooter().addSystemVariable(SystemVariable::Kind::PageNumber, {40, 0, 30, 5}, arial(8), Align::Right);
    r.pageFooter().addSystemVariable(SystemVariable::Kind::PrintJobName, {70, 0, 10, 5});
    r.setPrintJobName("Job");
    // The run takes its date and time here. The clock is moved into the next year before the first
    // page is asked for, yet the page must still show 31/12/2024 23:59.
    auto run = r.createRun();
    core::DateTime::setClock([] { return core::DateTime::fromParts(2025, 1, 1, 8, 0); });
    ASSERT_NE(run->page(0), nullptr);
    // The clock is put back before the texts are compared, since none of those checks needs it any
    // more.
    core::DateTime::resetClock();
    EXPECT_EQ(run->page(0)->textStrings(), (QStringList{"31/12/2024 23:59", "31/12/2024", "Page 1", "1", "Job"}));
    EXPECT_EQ(run->page(0)->findText("1")->align, Align::Right);
}

// The text has words that fit the 25 mm column, an empty line made by the double line break, and
// one word wider than the column. The same run then checks how far the grown memo moves its
// neighbours and the next record.
TEST_F(LayoutTest, MemoWrapsAtWordsKeepsEmptyLinesAndPushesWhatLiesBelow)
{
    const QString text = "alpha beta gamma delta epsilon zeta\r\n\r\nsupercalifragilisticexpialidocious eta";
    auto data = table({{"MEMO", FieldType::Text}}, {{text}, {"one"}});
    Pipeline pipe(data.get());
    Report r;
    smallPage(r, 300);
    r.setPipeline(&pipe);
    // Lets the band grow with the memo. The checks on "below" and on the second record depend on
    // it.
    r.detail().setDynamicHeight(true);
    const Font font = arial(10);
    r.detail().addDBMemo("memo", {0, 2, 25, 5}, font);
    r.detail().addLabel("beside", {40, 2, 20, 4});
    r.detail().addLabel("below", {0, 9, 20, 4});
    Generated out(r);

    TextMetrics& m = TextMetrics::instance();
    const double spacing = m.lineSpacing(font);
    std::vector<TextRun> lines;
    // The memo sits at x 0 of the band, which is 10 on the page. The position test drops "beside",
    // printed at 50.
    for (const TextRun& t : out.page(0).texts())
        if (t.font == font && t.x == 10.0)
            lines.push_back(t);
    // First row: the memo's lines, then "below"; the second row's memo "one".
    ASSERT_GE(lines.size(), 5u);
    QStringList words;
    // A negative value means that no line has been seen yet, so the first line is not measured
    // against a predecessor.
    double lastY = -1;
    bool sawGap = false;
    for (const TextRun& line : lines) {
        // Ends the walk at the first text after the first record's memo, so lastY keeps the
        // position of that memo's last line.
        if (line.text == "one" || line.text == "below")
            break;
        EXPECT_FALSE(line.text.startsWith(' ') || line.text.endsWith(' '));
        // The long word cannot be broken at a space and may stick out of the column; the width
        // limit holds for the other lines.
        if (!line.text.contains("supercalifragilistic")) {
            EXPECT_LE(m.width(font, line.text), 25.0 + 1e-6) << line.text.toStdString();
        }
        // Neighbouring lines are one spacing apart and an empty line between them makes it two.
        // The 1.5 threshold tells the cases apart without relying on exact rounding.
        if (lastY >= 0 && line.y - lastY > spacing * 1.5) {
            EXPECT_NEAR(line.y - lastY, 2 * spacing, 1e-4); // the empty line stays
            sawGap = true;
        }
        lastY = line.y;
        words << line.text.split(' ');
    }
    EXPECT_TRUE(sawGap);
    // Whole words, in order: none was cut.
    EXPECT_EQ(words, text.simplified().split(' '));
    // The long word stands alone on its line.
    EXPECT_TRUE(out.page(0).findText("supercalifragilisticexpialidocious").has_value());

    const double memoTop = 12.0;
    // The last line adds its own height, not a line spacing, because no further line follows.
    // Growth is what the text needs beyond the 5 mm the memo was given.
    const double memoBottom = lastY + m.lineHeight(font);
    const double growth = memoBottom - (memoTop + 5);
    EXPECT_GT(growth, 10.0);
    EXPECT_DOUBLE_EQ(out.text(0, "beside").y, 12.0);
    // "below" was placed at 9 in the band, 19 on the page, and moves down by the full growth.
    // "beside" shares the memo's top, so it stays at 12.
    EXPECT_NEAR(out.text(0, "below").y, 19.0 + growth, 1e-4);
    // The next row starts where the grown band ends.
    EXPECT_NEAR(out.text(0, "one").y, 10.0 + (9 + 4 + growth) + 2, 1e-4);
}

// The box is exactly high enough for two lines: the second starts one spacing down and ends a line
// height later, with 0.01 mm to absorb rounding. The third would need another whole spacing and is
// dropped, although the band itself may grow.
TEST_F(LayoutTest, MemoThatDoesNotStretchPrintsOnlyTheLinesItsHeightHolds)
{
    const Font font = arial(10);
    const double lh = TextMetrics::instance().lineHeight(font);
    const double spacing = TextMetrics::instance().lineSpacing(font);
    Report r;
    smallPage(r);
    r.detail().setDynamicHeight(true);
    r.detail().addMemo("l1\nl2\nl3\nl4", {0, 0, 50, spacing + lh + 0.01}, font).setStretch(false);
    r.detail().addLabel("after", {0, spacing + lh + 0.01, 20, 4});
    Generated out(r);
    EXPECT_EQ(out.texts(0), (QStringList{"l1", "l2", "after"}));
}

// Two records share one band, and the second hides the region. The follower must close the gap
// without losing its 1 mm distance.
TEST_F(LayoutTest, HiddenRegionHidesItsChildrenAndTheItemBelowTakesItsPlace)
{
    auto data = table({{"SHOW", FieldType::Integer}}, {{1}, {0}});
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    Band& d = r.detail();
    d.setDynamicHeight(true);
    d.addLabel("A", {0, 0, 20, 4});
    Region& region = d.addRegion({0, 5, 60, 10}).setBorder(true, 0.5);
    // Children of a region are placed in band coordinates, not from the region's corner: y 6
    // prints at 16, whereas counting from the region's top at 5 would give 21.
    region.addLabel("inside", {2, 6, 20, 4});
    d.addLabel("below", {0, 16, 20, 4}).shiftRelativeTo(region);
    // Runs before each printing of the band and reads the current record, so visibility is decided
    // anew for every row and has to be set in both directions.
    d.beforePrint = [&] { region.setVisible(pipe.value("show").toInt64() == 1); };
    Generated out(r);
    const QStringList texts = out.texts(0);
    EXPECT_EQ(texts, (QStringList{"A", "inside", "below", "A", "below"}));
    const auto runs = out.page(0).texts();
    EXPECT_DOUBLE_EQ(runs[0].y, 10.0);
    EXPECT_DOUBLE_EQ(runs[1].y, 16.0);
    EXPECT_DOUBLE_EQ(runs[1].x, 12.0);
    EXPECT_DOUBLE_EQ(runs[2].y, 26.0);
    // Second row: band at 30 (the first was 20 tall), no region, "below" moved up.
    EXPECT_DOUBLE_EQ(runs[3].y, 30.0);
    // With the region gone, "below" keeps its 1 mm distance from where the region began: 30 + 5 +
    // 1.
    EXPECT_DOUBLE_EQ(runs[4].y, 36.0);
    // The border is the region's box, drawn for the first row only.
    const auto lines = out.page(0).lines();
    // A border is drawn as four separate lines. The first is the top edge at 10 + 5, reaching x 10
    // + 60; the second ends at the bottom edge, 15 + 10.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_DOUBLE_EQ(lines[0].y1, 15.0);
    EXPECT_DOUBLE_EQ(lines[0].x2, 70.0);
    EXPECT_DOUBLE_EQ(lines[1].y2, 25.0);
    EXPECT_FLOAT_EQ(lines[0].width, 0.5f);
}

// Three growths follow one another: the memo outgrows its 4 mm, the region follows the memo, and
// "next" follows the region at its designed distance of 7 - 6 = 1 mm.
TEST_F(LayoutTest, StretchingRegionGrowsWithItsContentAndPushesItsFollower)
{
    const Font font = arial(10);
    Report r;
    smallPage(r, 200);
    r.detail().setDynamicHeight(true);
    Region& region = r.detail().addRegion({0, 0, 80, 6}).setStretch(true);
    region.addMemo("one\ntwo\nthree\nfour", {0, 1, 80, 4}, font);
    r.detail().addLabel("next", {0, 7, 20, 4}).shiftRelativeTo(region);
    Generated out(r);
    TextMetrics& m = TextMetrics::instance();
    const double memoBottom = 1 + 3 * m.lineSpacing(font) + m.lineHeight(font);
    // Makes sure that the text really needs more than the region's 6 mm; otherwise the position
    // check below would say nothing about stretching.
    ASSERT_GT(memoBottom, 6.0);
    EXPECT_NEAR(out.text(0, "next").y, 10 + memoBottom + 1, 1e-4);
}

// Six rows in four columns of 20 mm fill one row and half of the next. The sixth, with i = 5,
// lands at x 10 + 5 + 20 + 1 = 36 and y 10 + 2 + 4 + 0.5 = 16.5.
TEST_F(LayoutTest, SubReportFillsItsColumnsLeftToRightThenRowByRow)
{
    auto master = table({{"ID", FieldType::Integer}}, {{1}});
    Rows detailRows;
    for (int i = 1; i <= 6; ++i)
        detailRows.push_back({QString("d%1").arg(i)});
    auto detail = table({{"VALUE", FieldType::Text}}, detailRows, "D");
    Pipeline masterPipe(master.get());
    Pipeline detailPipe(detail.get());
    // Ties the detail rows to the master record. No linking fields are given here, so all six rows
    // print under the single master row.
    detailPipe.setMasterPipeline(&masterPipe);

    Report r;
    smallPage(r, 200);
    r.setPipeline(&masterPipe);
    r.detail().setDynamicHeight(true);
    SubReport& sub = r.detail().addSubReport({5, 2, 80, 3});
    ChildReport& child = sub.report();
    child.setPipeline(&detailPipe);
    child.setColumns(4, 20);
    // A hidden title or summary must take no height either: if the 3 mm counted, the rows and
    // "after" would sit lower than expected.
    child.title().setHeight(3).setVisible(false);
    child.title().addLabel("Title", {0, 0, 20, 3});
    child.summary().setHeight(3).setVisible(false);
    child.summary().addLabel("Summary", {0, 0, 20, 3});
    child.detail().setHeight(4);
    child.detail().addDBText("value", {1, 0.5, 18, 3});
    r.detail().addLabel("after", {0, 6, 20, 4}).shiftRelativeTo(sub);

    Generated out(r);
    EXPECT_EQ(out.texts(0), (QStringList{"d1", "d2", "d3", "d4", "d5", "d6", "after"}));
    for (int i = 0; i < 6; ++i) {
        const TextRun t = out.text(0, QString("d%1").arg(i + 1));
        EXPECT_DOUBLE_EQ(t.x, 10 + 5 + (i % 4) * 20 + 1) << i;
        EXPECT_DOUBLE_EQ(t.y, 10 + 2 + (i / 4) * 4 + 0.5) << i;
    }
    // Two rows of 4 mm: the item below follows the sub-report's 8 mm.
    EXPECT_DOUBLE_EQ(out.text(0, "after").y, 10 + 2 + 8 + 1);
}

// With no rows the sub-report drops its visible title too and shrinks from 6 mm to nothing.
// "after" keeps its 9 - 8 = 1 mm distance, now measured from the sub-report's top at 2.
TEST_F(LayoutTest, EmptySubReportTakesNoHeight)
{
    auto master = table({{"ID", FieldType::Integer}}, {{1}});
    auto detail = table({{"VALUE", FieldType::Text}}, {}, "D");
    Pipeline masterPipe(master.get());
    Pipeline detailPipe(detail.get());
    Report r;
    smallPage(r);
    r.setPipeline(&masterPipe);
    r.detail().setDynamicHeight(true);
    SubReport& sub = r.detail().addSubReport({0, 2, 80, 6});
    sub.report().setPipeline(&detailPipe);
    sub.report().title().setHeight(3).addLabel("Title", {0, 0, 20, 3});
    sub.report().detail().setHeight(4).addDBText("VALUE", {0, 0, 20, 4});
    r.detail().addLabel("after", {0, 9, 20, 4}).shiftRelativeTo(sub);
    Generated out(r);
    EXPECT_EQ(out.texts(0), QStringList{"after"});
    EXPECT_DOUBLE_EQ(out.text(0, "after").y, 10 + 2 + 1);
}

// The order of items on the page decides which one covers the other where they overlap, so an
// image added before a label has to stay before it.
TEST_F(LayoutTest, ItemsAreDrawnInTheOrderTheyWereAdded)
{
    Report r;
    smallPage(r);
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    r.detail().setHeight(20);
    r.detail().addImage({0, 5, 40, 10}).setPicture(picture);
    r.detail().addLabel("over", {0, 0, 20, 4});
    Generated out(r);
    const Page& p = out.page(0);
    ASSERT_EQ(p.itemCount(), 2);
    EXPECT_EQ(p.kind(0), Page::Kind::Image);
    EXPECT_EQ(p.kind(1), Page::Kind::Text);
}

// x, y, w and h are the expected place on the page, with the 10 mm margins included.
struct ImageCase {
    bool stretch;
    bool aspect;
    bool center;
    double x, y, w, h;
};

class ImageTest : public ReportTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageTest, PictureIsPlacedInItsBox)
{
    const ImageCase& c = GetParam();
    QImage picture(40, 10, QImage::Format_RGB32); // 4:1, 10 x 2.5 mm at 4 dots per mm
    picture.fill(Qt::blue);
    // The resolution sets the picture's natural size. Without it the unstretched cases would
    // depend on QImage's default resolution.
    picture.setDotsPerMeterX(4000);
    picture.setDotsPerMeterY(4000);
    Report r;
    smallPage(r);
    r.detail().setHeight(20);
    r.detail().addImage({0, 0, 40, 20}).setPicture(picture);
    // The cast holds because the band has exactly one item, the image added just above.
    static_cast<Image&>(r.detail().item(0)).setStretch(c.stretch).setMaintainAspectRatio(c.aspect).setCenter(c.center);
    Generated out(r);
    const auto images = out.page(0).images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_DOUBLE_EQ(images[0].x, c.x);
    EXPECT_DOUBLE_EQ(images[0].y, c.y);
    EXPECT_DOUBLE_EQ(images[0].w, c.w);
    EXPECT_DOUBLE_EQ(images[0].h, c.h);
}

// Keeping the 4:1 shape in the 40 x 20 box gives 40 x 10, centred at 10 + (20 - 10) / 2 = 15.
// Unstretched, the 10 x 2.5 picture is centred at 10 + 15 = 25 and 10 + 8.75 = 18.75.
INSTANTIATE_TEST_SUITE_P(Modes, ImageTest,
                         ::testing::Values(ImageCase{true, false, true, 10, 10, 40, 20},
                                           ImageCase{true, true, true, 10, 15, 40, 10},
                                           ImageCase{true, true, false, 10, 10, 40, 10},
                                           ImageCase{false, false, true, 25, 18.75, 10, 2.5},
                                           ImageCase{false, false, false, 10, 10, 10, 2.5}));

// Boxes given without a width take the width of their text. The left one grows from its x, while
// the right one keeps its right edge at 10 + 50 however long the text is.
TEST_F(LayoutTest, AutomaticWidthFollowsTheTextFromItsAnchor)
{
    const Font font = arial(9);
    Report r;
    smallPage(r);
    r.detail().setHeight(10);
    r.detail().addLabel("Left", {5, 0}, font);
    r.detail().addLabel("Right:", Box::rightEdge(50, 0), font, Align::Right);
    Generated out(r);
    TextMetrics& m = TextMetrics::instance();
    const TextRun left = out.text(0, "Left");
    EXPECT_DOUBLE_EQ(left.x, 15);
    EXPECT_NEAR(left.w, m.width(font, QStringLiteral("Left")), 1e-4);
    EXPECT_NEAR(left.h, m.lineHeight(font), 1e-4);
    const TextRun right = out.text(0, "Right:");
    EXPECT_NEAR(right.x + right.w, 60, 1e-4);
    EXPECT_NEAR(right.w, m.width(font, QStringLiteral("Right:")), 1e-4);
}

TEST_F(LayoutTest, TextWiderThanAFixedBoxIsCutOnTheSideAwayFromItsAlignment)
{
    auto data = table({{"V", FieldType::Text}}, {{"abcdefghijklmnop"}});
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    r.detail().setHeight(10);
    // A label would otherwise widen to fit its text, and nothing would be cut.
    r.detail().addLabel("ABCDEFGHIJKLMNOP", {0, 0, 10, 4}, arial(10), Align::Left).setAutoSize(false);
    r.detail().addDBText("V", {20, 0, 10, 4}, arial(10), Align::Right); // data texts keep their box
    Generated out(r);
    const QStringList texts = out.texts(0);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(QString("ABCDEFGHIJKLMNOP").startsWith(texts[0]));
    // Fewer than the full 16 characters proves that a cut was made, and more than 2 that a fair
    // part of the text was kept.
    EXPECT_LT(texts[0].size(), 16);
    EXPECT_GT(texts[0].size(), 2);
    EXPECT_TRUE(QString("abcdefghijklmnop").endsWith(texts[1]));
    EXPECT_LT(texts[1].size(), 16);
    for (const TextRun& t : out.page(0).texts()) {
        EXPECT_LE(TextMetrics::instance().width(t.font, t.text), 10.0 + 1e-3);
        // The run keeps the width of its box even though the text in it became shorter, so
        // alignment still works from the box.
        EXPECT_DOUBLE_EQ(t.w, 10.0);
    }
}

// A given width serves labels as an anchor and not as a limit: a right-aligned text keeps the
// box's right edge at 51.852, a centred one keeps the middle at 25.
TEST_F(LayoutTest, LabelsAndSystemVariablesGrowFromTheSideTheyAreAlignedTo)
{
    const Font font = arial(9);
    Report r;
    smallPage(r);
    r.detail().setHeight(10);
    // A page number given a box far narrower than "12" keeps its right edge.
    r.detail().addLabel("Pag.: 12345", {40, 0, 1.852, 4}, font, Align::Right);
    r.detail().addLabel("centred text", {0, 5, 30, 4}, font, Align::Center);
    Generated out(r);
    TextMetrics& m = TextMetrics::instance();
    const TextRun right = out.text(0, "Pag.: 12345");
    EXPECT_NEAR(right.x + right.w, 10 + 40 + 1.852, 1e-4);
    EXPECT_NEAR(right.w, m.width(font, QStringLiteral("Pag.: 12345")), 1e-4);
    const TextRun centred = out.text(0, "centred text");
    EXPECT_NEAR(centred.x + centred.w / 2, 10 + 15, 1e-4);
}

} // namespace

// Both cases use the same report, so only the rows differ. Without rows the page header and footer
// still print, while title, detail and summary give way to the no-data band directly below the
// header.
TEST_F(LayoutTest, NoDataBandPrintsOnceBelowThePageHeaderOnlyWhenThereAreNoRows)
{
    for (const bool vazio : {true, false}) {
        auto data = table({{"V", FieldType::Integer}}, vazio ? Rows{} : Rows{{1}, {2}});
        Pipeline pipe(data.get());
        Report r;
        smallPage(r);
        r.setPipeline(&pipe);
        r.pageHeader().setHeight(8).addLabel("Head", {0, 0});
        r.pageFooter().setHeight(5).addLabel("Foot", {0, 0});
        r.title().setHeight(5).addLabel("Title", {0, 0});
        r.detail().setHeight(5).addDBText("V", {0, 0, 20});
        r.summary().setHeight(5).addLabel("Summary", {0, 0});
        int raised = 0;
        r.noData().setHeight(6).addLabel("Nothing matched", {2, 1});
        // Counts the hook's calls: once when the band prints, and not at all when there are rows.
        r.noData().beforePrint = [&] { ++raised; };

        Generated out(r);
        ASSERT_EQ(out.count, 1);
        if (vazio) {
            EXPECT_EQ(out.texts(0), (QStringList{"Head", "Nothing matched", "Foot"}));
            EXPECT_DOUBLE_EQ(out.text(0, "Nothing matched").y, 10 + 8 + 1);
            EXPECT_DOUBLE_EQ(out.text(0, "Nothing matched").x, 10 + 2);
            EXPECT_EQ(raised, 1);
        } else {
            EXPECT_EQ(out.texts(0), (QStringList{"Head", "Title", "1", "2", "Summary", "Foot"}));
            EXPECT_EQ(raised, 0);
        }
    }
}
