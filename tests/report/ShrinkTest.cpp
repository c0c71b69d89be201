// Shrink to fit: a one-line text wider than its fixed box prints smaller,
// down to a floor, in the same box; below the floor it widens its box.

#include "ReportTestUtil.h"

#include "platform/report/Archive.h"
#include "platform/report/TextMetrics.h"

#include <QTemporaryDir>

using namespace report;
using namespace reporttest;
using db::FieldType;

namespace {

// The box spans x 30 to 44 mm with its centre at 37. generate sets the left margin to 0, so
// positions in the band are also positions on the page.
constexpr double kBoxLeft = 30;
constexpr double kBoxWidth = 14;
constexpr double kRow = 5; // band top on the page: top margin

// What becomes of the value.
enum class Outcome { Fits, Shrunk, Widened, Cut, FollowsText };

// One value with its settings and the expected outcome. The name becomes part of the test's name,
// so it must be unique and made of letters, digits or underscores.
struct ShrinkCase {
    const char* name;
    const char* value;
    Align align;
    bool shrink;
    bool autoSize;
    Outcome outcome;
};

class ShrinkTest : public ReportTest, public ::testing::WithParamInterface<ShrinkCase> {
protected:
    // One row: a 7-point label at the left as the row's reference, and the
    // value in a box 14 mm wide at 30 mm.
    TextRun generate(const ShrinkCase& c, std::unique_ptr<Generated>& out)
    {
        m_data = table({{"V", FieldType::Text}}, {{QString::fromLatin1(c.value)}});
        m_pipe = std::make_unique<Pipeline>(m_data.get());
        m_report = std::make_unique<Report>();
        smallPage(*m_report);
        // Replaces the margins smallPage has just set, so this must come after it.
        m_report->setMargins({.top = kRow, .bottom = 10, .left = 0, .right = 0});
        m_report->setPipeline(m_pipe.get());
        m_report->detail().setHeight(5);
        // Added before the value, so the label is the first text on the page and the value the
        // last; the test relies on front and back.
        m_report->detail().addLabel("Ref", {0, 0}, arial(7));
        DBText& item = m_report->detail().addDBText("V", {kBoxLeft, 0, kBoxWidth}, arial(7), c.align);
        item.setShrinkToFit(c.shrink).setAutoSize(c.autoSize);
        out = std::make_unique<Generated>(*m_report);
        const auto texts = out->page(0).texts();
        // A non-fatal check, because the fatal kind cannot be used in a function that returns a
        // value.
        EXPECT_EQ(texts.size(), 2u);
        return texts.back();
    }

    // Kept in the fixture because the pipeline and report hold plain pointers to each other's
    // sources. Reverse destruction removes the report first and the data last.
    std::unique_ptr<db::MemoryDataSet> m_data;
    std::unique_ptr<Pipeline> m_pipe;
    std::unique_ptr<Report> m_report;
};

double width(const Font& font, const QString& text)
{
    return TextMetrics::instance().width(font, text);
}

// The y of a run is its top edge. A smaller font has a smaller ascent, so a shrunk text must start
// lower to stay on the row's baseline.
double baseline(const TextRun& run)
{
    return run.y + TextMetrics::instance().ascent(run.font);
}

} // namespace

TEST_P(ShrinkTest, PrintsInTheLargestSizeThatFitsItsBoxDownToTheFloor)
{
    const ShrinkCase& c = GetParam();
    const QString value = QString::fromLatin1(c.value);
    std::unique_ptr<Generated> out;
    const TextRun run = generate(c, out);
    const TextRun ref = out->page(0).texts().front();
    const Font seven = arial(7);
    // The width at the original 7 points, from which it follows whether the value fits the box
    // without shrinking.
    const double natural = width(seven, value);

    if (c.outcome == Outcome::FollowsText) {
        // Its width follows the text: nothing to shrink.
        EXPECT_EQ(run.font.size, 7.0);
        EXPECT_EQ(run.text, value);
        EXPECT_NEAR(run.w, natural, 1e-6);
        return;
    }
    if (c.outcome == Outcome::Cut) {
        // Off by default: cut at a whole character, as any fixed box.
        EXPECT_EQ(run.font.size, 7.0);
        EXPECT_LT(run.text.size(), value.size());
        // Cutting keeps the aligned side: a right-aligned value loses its first characters, the
        // others lose their last.
        EXPECT_TRUE(c.align == Align::Right ? value.endsWith(run.text) : value.startsWith(run.text));
        return;
    }

    EXPECT_EQ(run.text, value) << "never cut";
    EXPECT_EQ(run.align, c.align);
    EXPECT_NEAR(baseline(run), baseline(ref), 1e-4) << "the row keeps one baseline";
    if (c.outcome == Outcome::Fits) {
        // Makes sure the case is what it claims to be with the font in use, before checking that
        // nothing changed.
        ASSERT_LE(natural, kBoxWidth);
        EXPECT_EQ(run.font.size, 7.0);
        EXPECT_DOUBLE_EQ(run.x, kBoxLeft);
        EXPECT_DOUBLE_EQ(run.w, kBoxWidth);
        return;
    }
    EXPECT_LT(run.font.size, 7.0);
    EXPECT_GE(run.font.size, TextItem::kShrinkFloor);
    const double printed = width(run.font, value);
    if (c.outcome == Outcome::Shrunk) {
        // A size strictly above the floor separates this outcome from Widened, where the floor has
        // been reached.
        ASSERT_GT(run.font.size, TextItem::kShrinkFloor);
        // The box as stored, and the largest size (in tenths) that fits it.
        EXPECT_NEAR(run.x, kBoxLeft, 1e-4);
        EXPECT_NEAR(run.w, kBoxWidth, 1e-4);
        EXPECT_LE(printed, kBoxWidth + 0.01);
        Font larger = run.font;
        // The next tenth up, for example 6.3 becomes 64 and then 6.4. Rounding removes the binary
        // remainder of the multiplication. This size must already be too wide, or the shrinking
        // went further than needed.
        larger.size = std::round(run.font.size * 10 + 1) / 10;
        EXPECT_GT(width(larger, value), kBoxWidth);
    } else {
        // Not even the floor holds it: the box widens away from its alignment.
        EXPECT_EQ(run.font.size, TextItem::kShrinkFloor);
        EXPECT_GT(printed, kBoxWidth);
        EXPECT_NEAR(run.w, printed, 1e-4);
        // The aligned edge or centre stays put. A text 18 mm wide would start at 26 when
        // right-aligned, 30 when left-aligned and 28 when centred.
        switch (c.align) {
        case Align::Right: EXPECT_NEAR(run.x + run.w, kBoxLeft + kBoxWidth, 1e-4); break;
        case Align::Left: EXPECT_NEAR(run.x, kBoxLeft, 1e-4); break;
        case Align::Center: EXPECT_NEAR(run.x + run.w / 2, kBoxLeft + kBoxWidth / 2, 1e-4); break;
        }
    }
}

// The same 14 characters are shrunk, cut or left to set their own width depending on the two
// flags, while the 24-character value is too wide even at the floor. In AutoWidth both flags are
// on, and following the text wins over shrinking.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShrinkTest,
    ::testing::Values(
        ShrinkCase{"Fits", "1.234,56", Align::Right, true, false, Outcome::Fits},
        ShrinkCase{"WideRight", "999.999.999,99", Align::Right, true, false, Outcome::Shrunk},
        ShrinkCase{"WideLeft", "31/12/26 23:59", Align::Left, true, false, Outcome::Shrunk},
        ShrinkCase{"WideCentred", "999.999.999,99", Align::Center, true, false, Outcome::Shrunk},
        ShrinkCase{"BeyondTheFloorRight", "9.999.999.999.999,999999", Align::Right, true, false, Outcome::Widened},
        ShrinkCase{"BeyondTheFloorLeft", "9.999.999.999.999,999999", Align::Left, true, false, Outcome::Widened},
        ShrinkCase{"BeyondTheFloorCentred", "9.999.999.999.999,999999", Align::Center, true, false, Outcome::Widened},
        ShrinkCase{"OffByDefault", "999.999.999,99", Align::Right, false, false, Outcome::Cut},
        ShrinkCase{"AutoWidth", "999.999.999,99", Align::Right, true, true, Outcome::FollowsText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, ShrunkTextKeepsItsSizeThroughTheArchive)
{
    auto data = table({{"V", FieldType::Text}}, {{QStringLiteral("999.999.999,99")}});
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    r.detail().setHeight(5);
    r.detail().addDBText("V", {0, 0, 15}, arial(7), Align::Right).setShrinkToFit(true);
    Generated out(r);
    const TextRun run = out.page(0).texts().front();
    // Without real shrinking the comparison after reading back would prove nothing about the
    // stored size.
    ASSERT_LT(run.font.size, 7.0);

    QTemporaryDir dir;
    const QString file = dir.filePath("shrunk.raf");
    writeArchive(*out.run, file);
    auto back = readArchive(file);
    ASSERT_EQ(back->pageCount(), 1);
    EXPECT_TRUE(back->page(0)->sameContent(out.page(0)));
    // Compared exactly: the archive must return the very size that was printed, not one rounded on
    // the way.
    EXPECT_EQ(back->page(0)->texts().front().font.size, run.font.size);
}
