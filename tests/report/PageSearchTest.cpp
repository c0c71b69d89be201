// Finding a text in a report's pages as printed: folding of case and accents,
// reading order, wrapping at either end, pages made only as far as needed,
// and where an occurrence stands on its page.

#include "ReportTestUtil.h"
#include "platform/report/PageSearch.h"
#include "platform/report/TextMetrics.h"

#include <gtest/gtest.h>

using namespace report;
using reporttest::table;

namespace {

// Names on A4, thirty rows a page; the amount right-aligned.
struct Names {
    // The report points at the pipeline and the pipeline at the data set, so the data is declared
    // first and destroyed last. For the same reason a Names is built in place and stays where it
    // is.
    std::unique_ptr<db::MemoryDataSet> data;
    Pipeline pipe;
    Report rel;

    explicit Names(const QStringList& names)
    {
        reporttest::Rows rows;
        // Row i holds 1234.56 times i + 1, so the first amounts print as 1.234,56, 2.469,12 and
        // 3.703,68.
        for (int i = 0; i < names.size(); ++i)
            rows.push_back({core::Any(names[i]), core::Any(1234.56 * (i + 1))});
        data = table({{"NOME", db::FieldType::Text}, {"VALOR", db::FieldType::Float}}, rows);
        pipe.setDataSet(data.get());
        rel.setPaper(Paper::A4);
        rel.setMargins({.top = 10, .bottom = 10, .left = 10, .right = 10});
        rel.setPipeline(&pipe);
        // A4 less two 10 mm margins leaves 277 mm of height; 277 / 9 gives the thirty whole rows a
        // page that the page numbers expected below rest on.
        Band& detail = rel.detail().setHeight(9);
        detail.addDBText("NOME", {0, 1, 120}, arial(9));
        detail.addDBText("VALOR", Box::rightEdge(rel.printableWidth(), 1, 40), arial(9), Align::Right)
            .setDisplayFormat("#,0.00;-#,0.00");
    }
};

// Numbers start at 1 while the list starts at 0: the entry at index 40 is "Fornecedor 41 Ltda".
QStringList filler(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("Fornecedor %1 Ltda").arg(i);
    return out;
}

class PageSearchTest : public reporttest::ReportTest {};

} // namespace

TEST(SearchFold, IgnoresCaseAndAccentsAndKeepsWhereEachUnitCameFrom)
{
    // Digits and punctuation pass through unchanged, which lets an amount be searched with its
    // separators.
    struct Case {
        QString text, folded;
    } cases[] = {
        {"JOÃO", "joao"},
        {"Ação Çedilha", "acao cedilha"},
        {"ÉÈÊË éèêë", "eeee eeee"},
        {"1.234,56", "1.234,56"},
        {"ﬁm", "fim"}, // a ligature is its letters
        {"Niño ÑANDÚ", "nino nandu"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchFold(c.text), c.folded) << c.text.toStdString();

    // Folding can lengthen a text, so origins maps each folded unit back to its place in the
    // source. Here three units become four: both letters of the ligature come from unit 1, giving
    // 0, 1, 1, 2.
    std::vector<int> origins;
    EXPECT_EQ(searchFold(u"aﬁb", &origins), "afib");
    EXPECT_EQ(origins, (std::vector<int>{0, 1, 1, 2}));
}

TEST_F(PageSearchTest, FindsTheOnlyOccurrenceOnTheLastPageMakingPagesOnlyAsFarAsThat)
{
    QStringList names = filler(200);
    names << QStringLiteral("JOÃO DA SILVA ME");
    Names r(names);
    // A run of its own counts the pages: 201 rows at thirty a page make seven. The search below
    // gets a fresh run, so the pages that exist there are the ones the search asked for.
    const int total = r.rel.createRun()->pageCount();
    ASSERT_GE(total, 6);

    std::unique_ptr<ReportRun> run = r.rel.createRun();
    // The search fetches pages through this callback, which holds the run by reference; the run
    // must outlive the search.
    PageSearch search([&](int i) { return run->page(i); }, QStringLiteral("joao da"));
    const auto found = search.next(std::nullopt, 0);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->wrapped);
    EXPECT_EQ(found->match.page, total - 1);
    // A match names its text by index into the records of its page, so both page and item are
    // needed to get the text back.
    EXPECT_EQ(run->page(found->match.page)->textOf(run->page(found->match.page)->records()[size_t(found->match.item)]).toString(),
              "JOÃO DA SILVA ME");
    // Position and length count units of the printed text: "JOÃO DA" is the first seven of it.
    EXPECT_EQ(found->match.from, 0);
    EXPECT_EQ(found->match.length, 7);
    EXPECT_EQ(search.ordinal(found->match), 1);

    // From itself it comes round to itself, past the end.
    const auto again = search.next(found->match, found->match.page);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->wrapped);
    EXPECT_EQ(again->match, found->match);
    // To come round, the search had to pass the last page, so by now the whole run is made and the
    // count covers all of it.
    EXPECT_TRUE(run->isComplete());
    EXPECT_EQ(search.countIn(run->availablePageCount()), 1);
}

TEST_F(PageSearchTest, StopsAtTheFirstPageWithAnOccurrence)
{
    QStringList names = filler(300);
    // Index 40 is the 41st row; with thirty rows a page it falls on the second page, index 1, of
    // ten.
    names[40] = QStringLiteral("Transportes Águia");
    Names r(names);
    std::unique_ptr<ReportRun> run = r.rel.createRun();
    PageSearch search([&](int i) { return run->page(i); }, QStringLiteral("AGUIA"));
    const auto found = search.next(std::nullopt, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->match.page, 1);
    // Two pages are needed; the limit of three leaves room for one page made ahead.
    EXPECT_LE(run->availablePageCount(), 3) << "pages made beyond the one needed";
    EXPECT_FALSE(run->isComplete());
}

TEST_F(PageSearchTest, GoesForwardAndBackInReadingOrderAndWrapsAtBothEnds)
{
    QStringList names = filler(120); // "Fornecedor 1 Ltda" ... ; "1 l" only in rows 1, 11, ..., 101
    Names r(names);
    std::unique_ptr<ReportRun> run = r.rel.createRun();
    // Folded to "1 ltda", this fits the numbers ending in 1: 1, 11, 21 and so on up to 111, twelve
    // of the 120 names, spread over four pages.
    PageSearch search([&](int i) { return run->page(i); }, QStringLiteral("1 LTDA"));

    QStringList forward;
    std::optional<TextMatch> at;
    // Twelve steps visit the twelve occurrences and the thirteenth returns to the first, the one
    // step reported as wrapped. The page argument stays 0 throughout, so it is the match passed in
    // that decides where the search goes on.
    for (int i = 0; i < 13; ++i) {
        const auto f = search.next(at, 0);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->wrapped, i == 12) << i;
        at = f->match;
        const Page* p = run->page(at->page);
        forward << p->textOf(p->records()[size_t(at->item)]).toString();
    }
    const QStringList expected = {"Fornecedor 1 Ltda",  "Fornecedor 11 Ltda", "Fornecedor 21 Ltda",
                                  "Fornecedor 31 Ltda", "Fornecedor 41 Ltda", "Fornecedor 51 Ltda",
                                  "Fornecedor 61 Ltda", "Fornecedor 71 Ltda", "Fornecedor 81 Ltda",
                                  "Fornecedor 91 Ltda", "Fornecedor 101 Ltda", "Fornecedor 111 Ltda",
                                  "Fornecedor 1 Ltda"};
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(search.ordinal(*at), 1);

    // Back from the first: round to the last occurrence.
    const auto back = search.previous(at, at->page);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->wrapped);
    // Ordinals count from 1 in reading order, so the last of twelve is 12 and one step further
    // back gives 11 without wrapping.
    EXPECT_EQ(search.ordinal(back->match), 12);
    const auto backAgain = search.previous(back->match, back->match.page);
    ASSERT_TRUE(backAgain);
    EXPECT_FALSE(backAgain->wrapped);
    EXPECT_EQ(search.ordinal(backAgain->match), 11);
}

TEST_F(PageSearchTest, FindsAmountsAsPrintedAndTellsWhereTheyStand)
{
    Names r(filler(3)); // 1.234,56  2.469,12  3.703,68
    std::unique_ptr<ReportRun> run = r.rel.createRun();
    PageSearch search([&](int i) { return run->page(i); }, QStringLiteral("469,12"));
    const auto found = search.next(std::nullopt, 0);
    ASSERT_TRUE(found);
    const Page* p = run->page(0);
    const Page::Record& rec = p->records()[size_t(found->match.item)];
    ASSERT_EQ(p->textOf(rec).toString(), "2.469,12");
    // The match starts after "2." and covers the six characters of "469,12".
    EXPECT_EQ(found->match.from, 2);
    EXPECT_EQ(found->match.length, 6);
    EXPECT_TRUE(search.next(found->match, 0)->wrapped) << "the only occurrence comes round";

    // Right-aligned: the occurrence ends at the box's right edge, after "2.".
    const QRectF box = search.box(found->match);
    const Font font = p->resources()->fonts[size_t(Page::fontOf(rec))];
    // The amount ends with the searched text, so the width of that piece alone, in the record's
    // own font, tells how wide the box must be.
    const double width = TextMetrics::instance().width(font, u"469,12");
    EXPECT_NEAR(box.right(), rec.a + rec.c, 0.01);
    EXPECT_NEAR(box.width(), width, 0.01);
    EXPECT_NEAR(box.top(), rec.b, 0.01);

    // The page holds "1.234,56"; without the point there is nothing to match.
    PageSearch none([&](int i) { return run->page(i); }, QStringLiteral("1234,56"));
    EXPECT_FALSE(none.next(std::nullopt, 0)) << "amounts are found as printed, with their separators";
    // The names do contain spaces, yet a text of blanks alone counts as no search at all and finds
    // nothing.
    PageSearch blank([&](int i) { return run->page(i); }, QStringLiteral("   "));
    EXPECT_TRUE(blank.isEmpty());
    EXPECT_FALSE(blank.next(std::nullopt, 0));
}
