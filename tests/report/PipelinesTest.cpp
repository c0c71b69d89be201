// Runs over pipelines: detail pipelines, events, page breaks, on-demand pages.

#include "ReportTestUtil.h"

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/report/TextMetrics.h"
#include "platform/db/drivers/SqliteDriver.h"

#include <QTemporaryDir>
#include <sqlite3.h>

using namespace report;
using namespace reporttest;
using db::FieldType;

namespace {

class RunTest : public ReportTest {};

// A detail data set that follows its master's current row the way a query
// with a master data source does: it opens itself again whenever the master
// moves.
class LinkedDetail : public db::DataSet, public db::DataSetObserver {
public:
    // Takes the rows of all masters together, each with the key of the master it belongs to; they
    // need not be sorted or grouped by key. The master is held by reference and must outlive this
    // object.
    LinkedDetail(db::DataSet& master, std::vector<std::pair<qint64, QString>> rows)
        : m_master(master), m_rows(std::move(rows))
    {
        setName("detail");
        master.addObserver(this);
    }
    ~LinkedDetail() override
    {
        // Stops listening first, so no scroll of the master can reach an object being destroyed.
        // Closing here, and not in the base destructor, lets it still reach this class's
        // closeSource.
        m_master.removeObserver(this);
        close();
    }
    void dataSetChanged(db::DataSet&, db::DataSetEvent event) override
    {
        // A scroll while this set is closed is ignored; the key is read at the next opening
        // anyway.
        if (event == db::DataSetEvent::Scrolled && active())
            refresh();
    }
    int opens = 0;

protected:
    std::vector<Column> openSource() override
    {
        ++opens;
        // The key is taken once, at opening, and holds until the next one. The read position goes
        // back to 0 with it, otherwise a master row would miss the rows already passed for the one
        // before.
        m_key = m_master.fieldByName("ID").asInteger();
        m_next = 0;
        return {{"VALUE", FieldType::Text}};
    }
    bool fetchSource(std::vector<core::Any>& row) override
    {
        // The position survives between calls, so each call goes on after the last row returned.
        // For key 1 over (1, a), (3, c), (1, b) the calls give a, then b with c passed over, then
        // false.
        while (m_next < m_rows.size()) {
            const auto& r = m_rows[m_next++];
            if (r.first == m_key) {
                row = {r.second};
                return true;
            }
        }
        return false;
    }
    void closeSource() override {}

private:
    db::DataSet& m_master;
    std::vector<std::pair<qint64, QString>> m_rows;
    qint64 m_key = 0;
    size_t m_next = 0;
};

// Both pipelines are kept by address and must outlive the report's runs. The master needs a field
// ID and the detail a field VALUE, in any case. The sub-report starts 4 mm down, so a master row
// is 4 mm tall plus 4 mm for each detail row.
void masterDetailLayout(Report& r, Pipeline& master, Pipeline& detail)
{
    smallPage(r, 200);
    r.setPipeline(&master);
    r.detail().setDynamicHeight(true);
    r.detail().addDBText("ID", {0, 0, 10, 4});
    SubReport& sub = r.detail().addSubReport({10, 4, 60, 4});
    sub.report().setPipeline(&detail);
    sub.report().detail().setHeight(4).addDBText("value", {0, 0, 30, 4});
}

TEST_F(RunTest, DetailPipelineIsReadAgainForEachMasterRow)
{
    auto master = table({{"ID", FieldType::Integer}}, {{1}, {2}, {3}}, "master");
    // The master is opened first because the detail reads the master's ID as it opens.
    master->open();
    LinkedDetail detail(*master, {{1, "a"}, {3, "c"}, {1, "b"}});
    detail.open();
    Pipeline masterPipe(master.get());
    Pipeline detailPipe(&detail);
    detailPipe.setMasterPipeline(&masterPipe);
    Report r;
    masterDetailLayout(r, masterPipe, detailPipe);

    Generated out(r);
    EXPECT_EQ(out.texts(0), (QStringList{"1", "a", "b", "2", "3", "c"}));
    // The 10 mm margin, 4 mm down to the sub-report, and 4 mm for the row "a" before it.
    EXPECT_DOUBLE_EQ(out.text(0, "b").y, 10 + 4 + 4);
    EXPECT_DOUBLE_EQ(out.text(0, "2").y, 10 + 12); // the detail rows made row 1 12 mm tall
    EXPECT_DOUBLE_EQ(out.text(0, "3").y, 10 + 12 + 4);

    // Set to skip master rows without details, row 2 goes.
    detailPipe.setSkipWhenNoRecords(true);
    Generated skipped(r);
    // The setting belongs to the detail's pipeline, but what goes is the whole master row, its own
    // ID included.
    EXPECT_EQ(skipped.texts(0), (QStringList{"1", "a", "b", "3", "c"}));
}

// A session of its own over a plain SQLite file.
struct PlainDb {
    // Members are destroyed from the last to the first: the database goes before the session it
    // was built on, and the directory with the file goes after both.
    QTemporaryDir dir;
    db::Session session;
    db::Database database{session};

    PlainDb()
    {
        const QString path = dir.filePath("plain.db");
        // The path is captured by value, since the driver function is kept and called after this
        // constructor has returned. Each call opens its own handle on the same file.
        session.registerDriver("PLAIN", [path](const db::ParamList&) {
            sqlite3* handle = nullptr;
            sqlite3_open(path.toUtf8().constData(), &handle);
            return std::make_shared<db::Connection>(std::make_unique<db::SqliteDriver>(handle));
        });
        database.setDatabaseName("Data_Base");
        // Must be the name registered above; it leads the database to the driver function.
        database.setDriverName("PLAIN");
    }
    // Gives back a closed query owned by the caller. It points at this object's session, so the
    // PlainDb must be declared before the queries and outlive them.
    std::unique_ptr<db::Query> query(const QString& name, const QString& text)
    {
        auto q = std::make_unique<db::Query>();
        q->setSession(&session);
        q->setName(name);
        q->setSqlText(text);
        return q;
    }
};

TEST_F(RunTest, DetailQueryFollowingItsMasterIsReadForEachMasterRow)
{
    PlainDb plain;
    // Note 2 has no instalments on purpose: it must print its own line with nothing under it.
    plain.database.connection().execDirect(
        "CREATE TABLE notas (seq INTEGER, grp TEXT); "
        "INSERT INTO notas VALUES (1, 'A'), (2, 'A'), (3, 'B'); "
        "CREATE TABLE parcelas (seq INTEGER, valor REAL); "
        "INSERT INTO parcelas VALUES (1, 10), (1, 11), (3, 30)");
    // The same column is selected twice: as id for the shared layout, and as seq for the detail's
    // :SEQ and the group footer.
    auto master = plain.query("Q_Notas", "SELECT seq AS id, seq, grp FROM notas ORDER BY seq");
    db::DataSource masterSource(master.get());
    auto detail = plain.query("Q_Parcelas", "SELECT valor AS Value FROM parcelas WHERE seq = :SEQ ORDER BY valor");
    // Linked before either query opens, so that the detail's first opening already has a master
    // row to take :SEQ from.
    detail->setMasterSource(&masterSource);
    master->open();
    detail->open();

    Pipeline masterPipe(&masterSource, "ppNotas");
    Pipeline detailPipe(detail.get(), "ppParcelas");
    detailPipe.setMasterPipeline(&masterPipe);
    Report r;
    masterDetailLayout(r, masterPipe, detailPipe);
    auto& g = r.addGroup("GRP");
    g.footer(4).footer().addDBText("SEQ", {0, 0, 10, 4});
    g.footer().addLabel("end", {10, 0, 10, 4});

    // Note 1 with 10 and 11, then note 2 with none, then the footer of group A with its last seq,
    // 2, and "end". Group B follows: note 3 with 30, and its footer with 3. Reading ahead to note
    // 3 must not leak into the footer of A.
    const QStringList expected{"1", "10", "11", "2", "2", "end", "3", "30", "3", "end"};
    EXPECT_EQ(Generated(r).texts(0), expected);
    // Printed again (a reprint from a preview): the same pages.
    EXPECT_EQ(Generated(r).texts(0), expected);
}

TEST_F(RunTest, DetailReopenedByABeforePrintEventPrintsTheNewRows)
{
    auto master = table({{"ID", FieldType::Integer}}, {{1}, {2}}, "master");
    db::MemoryDataSet detail;
    // The columns are set once and serve every refill below; only the rows are cleared.
    detail.setColumns({{"VALUE", FieldType::Text}});
    Pipeline masterPipe(master.get());
    Pipeline detailPipe(&detail);
    Report r;
    masterDetailLayout(r, masterPipe, detailPipe);
    int reopened = 0;
    // The detail pipeline has no master here: the event alone ties the two together. It runs
    // before the band's sub-report is read, so the rows put in now are the ones printed under this
    // master row.
    r.detail().beforePrint = [&] {
        const qint64 id = masterPipe.value("ID").toInt64();
        detail.close();
        detail.clearRows();
        // Appends as many rows as the ID says: v1.0 for 1, then v2.0 and v2.1 for 2.
        for (int i = 0; i < int(id); ++i)
            detail.appendRow({QString("v%1.%2").arg(id).arg(i)});
        detail.open();
        ++reopened;
    };
    Generated out(r);
    EXPECT_EQ(out.texts(0), (QStringList{"1", "v1.0", "2", "v2.0", "v2.1"}));
    // Once for each master row: measuring the growing band must not raise the event a second time.
    EXPECT_EQ(reopened, 2);
}

TEST_F(RunTest, EventsRunInOrderWithThePipelineOnTheirRow)
{
    auto data = table({{"GRP", FieldType::Text}, {"N", FieldType::Integer}},
                      {{"A", 1}, {"A", 2}, {"B", 3}}, "data");
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    QStringList log;
    // Builds a handler that logs its name and the N of the row the pipeline stands on, such as
    // "detail@2". The name is captured by value because the handler is called long after this
    // function has returned.
    auto at = [&](const char* what) {
        return [&log, &pipe, what] { log << QString("%1@%2").arg(what).arg(pipe.value("N").toInt64()); };
    };
    auto& g = r.addGroup("GRP");
    g.header(5).header().beforePrint = at("header");
    g.header().afterPrint = at("/header");
    g.footer(5).footer().beforePrint = at("footer");
    r.detail().setHeight(5).beforePrint = at("detail");
    r.detail().afterPrint = at("/detail");
    r.summary().setHeight(5).beforePrint = at("summary");
    r.beforePrint = [&] { log << "report"; };
    r.afterPrint = [&] { log << "/report"; };

    Generated out(r);
    // The footer of A is due only once row 3 shows a new group, yet it must see row 2; likewise
    // the summary, after the data has ended, still sees row 3.
    EXPECT_EQ(log, (QStringList{"report", "header@1", "/header@1", "detail@1", "/detail@1", "detail@2", "/detail@2",
                                "footer@2", "header@3", "/header@3", "detail@3", "/detail@3", "footer@3",
                                "summary@3", "/report"}));
    // Every run starts with the report's event; paging back raises nothing.
    log.clear();
    Generated again(r);
    EXPECT_EQ(log.first(), "report");
    log.clear();
    // Page 0 is already made and is handed out again without printing its bands anew.
    again.run->page(0);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(RunTest, UnidirectionalDataSetStillShowsTheLastRowOfAGroupInItsFooter)
{
    auto data = table({{"GRP", FieldType::Text}, {"N", FieldType::Integer}},
                      {{"A", 1}, {"A", 2}, {"B", 3}, {"B", 4}}, "data");
    // The data set can't step back, so when row 3 ends group A, the values of row 2 must come from
    // what was kept of it.
    data->setUniDirectional(true);
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    auto& g = r.addGroup("GRP");
    g.footer(5).footer().addDBText("N", {0, 0, 20, 5});
    g.footer().addDBText("GRP", {20, 0, 20, 5});
    r.summary().setHeight(5).addDBText("N", {0, 0, 20, 5});
    // Each footer gives the last N of its group, 2 and 4, with the group's own name, and the
    // summary the last N of all.
    EXPECT_EQ(Generated(r).texts(0), (QStringList{"2", "A", "4", "B", "4"}));
    // A second run reads the data again from its start.
    EXPECT_EQ(Generated(r).texts(0), (QStringList{"2", "A", "4", "B", "4"}));
}

TEST_F(RunTest, EventsMayChangeVisibilityAndTopBeforeTheBandPrints)
{
    auto data = table({{"PROP", FieldType::Integer}}, {{0}, {7}});
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    r.detail().setHeight(10);
    Label& name = r.detail().addLabel("Supplier", {0, 1.058, 30, 3});
    Label& prop = r.detail().addLabel("Property", {0, 4.75, 30, 3});
    // Both settings are made for either case, because a label keeps what it was last given:
    // otherwise row 2 would print with the look of row 1.
    r.detail().beforePrint = [&] {
        const bool has = pipe.value("PROP").toDouble() > 0;
        prop.setVisible(has);
        name.setTop(has ? 1.058 : 2.698);
    };
    Generated out(r);
    const auto runs = out.page(0).texts();
    // Two rows of two labels would give four texts; the hidden "Property" of the first row leaves
    // three.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "Supplier");
    // Row 1 starts at the 10 mm margin, so its name stands at 10 + 2.698. Row 2 starts 10 mm
    // lower, which gives 20 + 1.058 for the name and 20 + 4.75 for the property.
    EXPECT_NEAR(runs[0].y, 12.698, 1e-5);
    EXPECT_EQ(runs[1].text, "Supplier");
    EXPECT_NEAR(runs[1].y, 21.058, 1e-5);
    EXPECT_EQ(runs[2].text, "Property");
    EXPECT_NEAR(runs[2].y, 24.75, 1e-5);
}

TEST_F(RunTest, ExceptionFromAnEventEndsTheRunAndReachesTheCaller)
{
    Rows rows;
    for (int i = 1; i <= 40; ++i)
        rows.push_back({i});
    auto data = table({{"N", FieldType::Integer}}, rows);
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    // Four bands of 20 mm fill the 80 mm body, so the error at row 10 strikes while the third page
    // is being made.
    r.detail().setHeight(20).addDBText("N", {0, 0, 20, 5});
    int details = 0;
    r.detail().beforePrint = [&] {
        ++details;
        if (pipe.value("N").toInt64() == 10)
            throw core::Error("boom");
    };
    auto run = r.createRun();
    // The first page needs none of the rows near the error, so it comes without one.
    ASSERT_NE(run->page(0), nullptr);
    try {
        // Counting the pages makes all that remain, and that is where the event's exception comes
        // out.
        run->pageCount();
        FAIL() << "no error";
    } catch (const core::Error& e) {
        EXPECT_EQ(e.message(), "boom");
    }
    EXPECT_TRUE(run->failed());
    // Complete here means that no more pages will come, not that the run went well; failed() tells
    // the two apart.
    EXPECT_TRUE(run->isComplete());
    EXPECT_EQ(run->availablePageCount(), 2); // rows 1-8 made two whole pages
    EXPECT_EQ(details, 10);
    // The page under way at the error is not handed out, and asking for it neither throws again
    // nor runs the event once more, as the unchanged count shows.
    EXPECT_EQ(run->page(2), nullptr);
    EXPECT_EQ(details, 10);
}

TEST_F(RunTest, FieldNamesIgnoreCaseAndAMissingFieldIsAClearError)
{
    auto data = table({{"Codigo_Bem", FieldType::Integer}}, {{5}}, "Q_Bens");
    Pipeline pipe(data.get(), "ppBens");
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    r.detail().setHeight(5);
    DBText& text = r.detail().addDBText("CODIGO_BEM", {0, 0, 20, 5});
    EXPECT_EQ(Generated(r).texts(0), QStringList{"5"});
    // The report is the same one that has just printed; the new field name is looked up when the
    // next run reads it.
    text.setField("DESCRICAO");
    try {
        Generated failing(r);
        FAIL() << "no error";
    } catch (const core::Error& e) {
        // The message has to name both the field and the pipeline, so that the wrong layout entry
        // can be found from it.
        EXPECT_TRUE(e.message().contains("DESCRICAO")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("ppBens")) << e.message().toStdString();
    }
}

// The header takes 10 to 20 mm and the footer 84 to 90 mm, leaving 64 mm for bands. The pipeline
// may be null for a report that prints without data.
Report& framedReport(Report& r, Pipeline* pipe)
{
    smallPage(r); // 80 mm of body, less header and footer
    r.setPipeline(pipe);
    r.pageHeader().setHeight(10).addLabel("Head", {0, 0, 20, 5});
    r.pageFooter().setHeight(6).addSystemVariable(SystemVariable::Kind::PageNumberDesc, {60, 1, 20, 5},
                                                  arial(8), Align::Right);
    return r;
}

TEST_F(RunTest, PageHeaderAndFooterOnEveryPageAndBandsKeptWhole)
{
    Rows rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back({i});
    auto data = table({{"N", FieldType::Integer}}, rows);
    Pipeline pipe(data.get());
    Report r;
    framedReport(r, &pipe);
    r.detail().setHeight(15).addDBText("N", {0, 0, 20, 5});
    r.detail().addLabel("bottom", {0, 10, 20, 5});
    Generated out(r);
    // 64 mm between header and footer hold four 15 mm bands.
    ASSERT_EQ(out.count, 3);
    for (int p = 0; p < out.count; ++p) {
        const QStringList texts = out.texts(p);
        EXPECT_EQ(texts.first(), "Head");
        EXPECT_EQ(texts.last(), QString("Page %1").arg(p + 1));
        // The footer starts at 84 mm and its text stands 1 mm into it.
        EXPECT_DOUBLE_EQ(out.text(p, QString("Page %1").arg(p + 1)).y, 100 - 10 - 6 + 1);
        // Each band whole: its number and its "bottom" on the same page.
        EXPECT_EQ(texts.count("bottom"), texts.size() - 2 - texts.count("bottom"));
        for (const TextRun& t : out.page(p).texts())
            EXPECT_LE(t.y + t.h, 100 - 10 + 1e-6);
    }
    // Rows 1 to 4 fill the first page, so row 5 opens the second, right below the header at 10 +
    // 10 mm.
    EXPECT_EQ(out.texts(1)[1], "5");
    EXPECT_DOUBLE_EQ(out.text(1, "5").y, 20.0);
}

TEST_F(RunTest, BandTallerThanAPageIsCutBetweenItsLines)
{
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QString("line %1").arg(i);
    Report r;
    framedReport(r, nullptr);
    r.detail().setDynamicHeight(true);
    // The memo's box is only 4 mm high, but forty lines of 10 point type, about 3.5 mm each, need
    // over 140 mm. That is more than two frames of 64 mm, hence at least three pages. With no
    // pipeline the detail prints once.
    r.detail().addMemo(lines.join('\n'), {0, 0, 80, 4}, arial(10));
    r.summary().setHeight(5).addLabel("end", {0, 0, 20, 5});
    Generated out(r);
    ASSERT_GE(out.count, 3);
    QStringList seen;
    for (int p = 0; p < out.count; ++p) {
        for (const TextRun& t : out.page(p).texts()) {
            if (t.text.startsWith("line")) {
                seen << t.text;
                // Header bottom and footer top bound each line, so a line cut in two or run into
                // the footer would show here.
                EXPECT_GE(t.y, 20.0 - 1e-6);
                EXPECT_LE(t.y + t.h, 84.0 + 1e-6);
            }
        }
        EXPECT_EQ(out.texts(p).first(), "Head");
    }
    // The same list in the same order: no line is lost at a page break, printed twice or moved.
    EXPECT_EQ(seen, lines);
    EXPECT_TRUE(out.page(out.count - 1).findText("end").has_value());
}

TEST_F(RunTest, RunWithoutRowsGivesOnePageWithPageHeaderAndFooter)
{
    auto data = table({{"N", FieldType::Integer}}, {});
    Pipeline pipe(data.get());
    Report r;
    framedReport(r, &pipe);
    r.title().setHeight(5).addLabel("Title", {0, 0, 20, 5});
    r.detail().setHeight(5).addDBText("N", {0, 0, 20, 5});
    r.summary().setHeight(5).addLabel("Summary", {0, 0, 20, 5});
    int starts = 0;
    r.beforePrint = [&] { ++starts; };
    Generated out(r);
    ASSERT_EQ(out.count, 1);
    // Neither title nor summary prints when there are no rows, but the page frame does, and the
    // report's own event still runs once.
    EXPECT_EQ(out.texts(0), (QStringList{"Head", "Page 1"}));
    EXPECT_EQ(starts, 1);
}

TEST_F(RunTest, FirstPageIsReadyAfterAtMostTwoPagesWhateverTheLength)
{
    Rows rows;
    for (int i = 1; i <= 2000; ++i)
        rows.push_back({i});
    auto data = table({{"N", FieldType::Integer}}, rows);
    Pipeline pipe(data.get());
    Report r;
    framedReport(r, &pipe);
    r.detail().setHeight(8).addDBText("N", {0, 0, 20, 5});
    int details = 0;
    r.detail().beforePrint = [&] { ++details; };
    auto run = r.createRun();
    const Page* first = run->page(0);
    ASSERT_NE(first, nullptr);
    EXPECT_LE(run->availablePageCount(), 2);
    EXPECT_FALSE(run->isComplete());
    // Two pages of eight rows, plus the one row whose event may have run before it proved not to
    // fit.
    EXPECT_LE(details, 2 * 8 + 1); // eight 8 mm rows a page
    EXPECT_EQ(run->page(0), first); // kept, not made again
    EXPECT_EQ(run->pageCount(), 250);
    // Counting finishes the run from where it stood: 2000 rows at eight a page make 250 pages, and
    // no row's event ran twice, not even for the rows made before.
    EXPECT_EQ(details, 2000);
}

TEST_F(RunTest, ALaterRunRetiresAnUnfinishedOne)
{
    Rows rows;
    for (int i = 1; i <= 100; ++i)
        rows.push_back({i});
    auto data = table({{"N", FieldType::Integer}}, rows);
    Pipeline pipe(data.get());
    Report r;
    framedReport(r, &pipe);
    r.detail().setHeight(8).addDBText("N", {0, 0, 20, 5});
    auto first = r.createRun();
    ASSERT_NE(first->page(0), nullptr);
    // Both runs read the same pipeline, so the first can't go on once the second has begun.
    auto second = r.createRun();
    EXPECT_TRUE(first->isRetired());
    EXPECT_NE(first->page(0), nullptr); // what it made stays
    // Page 10 was not made before the run was retired. Making it now would take rows from the
    // second run, so it is refused with an error.
    EXPECT_THROW(first->page(10), core::Error);
    // The second run has all 100 rows to itself: twelve pages of eight and one of four.
    EXPECT_EQ(second->pageCount(), 13);
}

TEST_F(RunTest, GroupSetToStartANewPageDoesSo)
{
    auto data = table({{"GRP", FieldType::Text}}, {{"A"}, {"B"}, {"B"}, {"C"}});
    Pipeline pipe(data.get());
    Report r;
    framedReport(r, &pipe);
    auto& g = r.addGroup("GRP").setNewPage(true);
    g.header(5).header().addDBText("GRP", {0, 0, 20, 5});
    r.detail().setHeight(5);
    // The bands take 35 mm in all and would fit one page, so the breaks come from the group
    // setting alone. The first group starts on the first page, with no empty one before it, and
    // the two B rows stay together.
    Generated out(r);
    ASSERT_EQ(out.count, 3);
    EXPECT_EQ(out.texts(0), (QStringList{"Head", "A", "Page 1"}));
    EXPECT_EQ(out.texts(1), (QStringList{"Head", "B", "Page 2"}));
    EXPECT_EQ(out.texts(2), (QStringList{"Head", "C", "Page 3"}));
}

} // namespace
