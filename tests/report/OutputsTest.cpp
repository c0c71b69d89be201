// Outputs drawn from the page model: renderer, PDF, archive, JSON, printer.

#include "ReportTestUtil.h"

#include "platform/core/Errors.h"
#include "platform/report/Archive.h"
#include "platform/report/Output.h"
#include "support/PdfTools.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace report;
using namespace reporttest;
using db::FieldType;

namespace {

// Takes a report through its outputs (PDF, archive, JSON, painted image, print options) and checks
// what each one produces. The OutputTest fixture prepares a two-page report; a test may still
// change it, then calls createRun and passes the run to a writer, which asks it for pages. PDFs
// are examined by command-line tools started through this helper, which returns their output or a
// "<failed: ...>" text, so those tools must be installed. Archives are read back and compared page
// by page with the run. The damage tests edit the bytes of a good archive and often recompute its
// checksum, so that a check other than the checksum has to refuse the file.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished is false both when the program could not start and when it takes longer than
    // 30 seconds. The text returned then makes the caller's comparison fail with the reason in
    // sight.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Picks one value out of lines such as "Pages:   2", which gives "2". Multiline mode lets the name
// match at the start of any line, and a field that is not there gives an empty string.
QString infoField(const QString& info, const QString& name)
{
    const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(name)),
                                QRegularExpression::MultilineOption);
    return re.match(info).captured(1).trimmed();
}

// Holds a report whose two pages carry an image, a line and text in regular, bold and italic.
// Pages are not made in SetUp, so a test can still add items, hooks or other data before its
// createRun.
class OutputTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        Rows rows;
        // The accented letters take every output beyond ASCII, and 25 rows are enough to spill
        // onto a second page.
        for (int i = 1; i <= 25; ++i)
            rows.push_back({i, QString("Linha %1 çãé").arg(i), i * 1.5});
        m_data = table({{"N", FieldType::Integer}, {"NOME", FieldType::Text}, {"VALOR", FieldType::Float}}, rows);
        pipe.setDataSet(m_data.get());
        QImage logo(20, 10, QImage::Format_RGB32);
        logo.fill(QColor(20, 40, 200));
        r.setPaper(Paper::A4, Orientation::Portrait);
        // The JSON test computes its positions from these margins: items start at 8.0 across and
        // 6.35 down.
        r.setMargins({.top = 6.35, .bottom = 6.35, .left = 8.0, .right = 6.35});
        r.setPrintJobName("Relatório");
        r.setPipeline(&pipe);
        r.pageHeader().setHeight(20);
        r.pageHeader().addImage({0.53, 0.27, 42.86, 14.82}).setPicture(logo);
        r.pageHeader().addLabel("Notas Entrada", Box::rightEdge(195, 5), arial(14, Bold), Align::Right);
        r.pageHeader().addLine({0, 16, 195.65});
        // The body is 297 - 12.7 of margins - 20 of header - 6 of footer = 258.3 mm, which holds
        // 21 bands of 12 mm. The remaining four rows go to page 2.
        r.detail().setHeight(12); // 21 rows to a page: two pages
        r.detail().addDBText("N", {0, 0, 10, 4}, arial(8), Align::Right);
        r.detail().addDBText("NOME", {12, 0, 60, 4}, arial(8, Italic));
        r.detail().addDBText("VALOR", {80, 0, 20, 4}, arial(8, Bold), Align::Right).setDisplayFormat("#,0.00");
        r.pageFooter().setHeight(6);
        r.pageFooter().addSystemVariable(SystemVariable::Kind::PageNumberDesc, {150, 1, 40, 4}, arial(8),
                                         Align::Right);
    }

    // Declared before the pipeline and the report that point to it, so it is destroyed after them.
    std::unique_ptr<db::MemoryDataSet> m_data;
    Pipeline pipe;
    Report r;
    testsupport::TempDir dir;
};

// Checks the PDF through independent readers: its structure, its document information, its fonts,
// and finally a full rendering of its pages.
TEST_F(OutputTest, PdfOpensWithItsPagesTitleAndEmbeddedFontSubsets)
{
    const QString file = dir.filePath("report.pdf");
    auto pages = r.createRun();
    writePdf(*pages, file);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(testsupport::pdfProblems(file), QString());
    const QString info = run("pdfinfo", {file});
    EXPECT_EQ(infoField(info, "Pages"), QString::number(pages->availablePageCount())) << info.toStdString();
    EXPECT_EQ(pages->availablePageCount(), 2);
    EXPECT_EQ(infoField(info, "Title"), "Relatório");
    EXPECT_EQ(infoField(info, "Encrypted"), "no");
    EXPECT_TRUE(infoField(info, "Page size").contains("(A4)")) << info.toStdString();

    // The first two lines are the column titles and the rule below them.
    const QStringList fonts = run("pdffonts", {file}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_GE(fonts.size(), 3) << fonts.join('\n').toStdString(); // regular, italic, bold
    // The three yes/no columns are embedded, subset and Unicode map; the two numbers at the end
    // are the font's object. The greedy middle skips type and encoding, whose names may contain
    // spaces.
    const QRegularExpression row(QStringLiteral("^(\\S+)\\s.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    for (const QString& line : fonts) {
        const auto m = row.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        // The report asks for Arial and the PDF carries Liberation Sans, so the substitute's name
        // is the one to look for.
        EXPECT_TRUE(m.captured(1).contains("LiberationSans")) << line.toStdString();
        EXPECT_EQ(m.captured(2), "yes") << "not embedded: " << line.toStdString();
        EXPECT_EQ(m.captured(3), "yes") << "not a subset: " << line.toStdString();
    }
    // A reader renders every page without complaint.
    QProcess render;
    render.start("pdftoppm", {"-r", "20", "-png", file, dir.filePath("shot")});
    ASSERT_TRUE(render.waitForFinished(30000));
    EXPECT_EQ(render.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(render.readAllStandardError()), QString());
    // pdftoppm adds the page number to the given prefix, so this file exists only if the second
    // page was rendered.
    EXPECT_TRUE(QFile::exists(dir.filePath("shot-2.png")));
}

TEST_F(OutputTest, PdfOfARangeHasOnlyThosePagesAndAFailedRunLeavesNoFile)
{
    const QString file = dir.filePath("range.pdf");
    auto pages = r.createRun();
    // Pages in a range count from 1, unlike page(i), which counts from 0.
    writePdf(*pages, file, PageRange::single(2));
    EXPECT_EQ(testsupport::pdfProblems(file), QString());
    EXPECT_EQ(infoField(run("pdfinfo", {file}), "Pages"), "1");

    const QString failed = dir.filePath("failed.pdf");
    // Row 20 is still on page 1, so the run fails after the writer has begun but before any page
    // is complete.
    r.detail().beforePrint = [&] {
        if (pipe.value("N").toInt64() == 20)
            throw core::Error("no data");
    };
    auto failing = r.createRun();
    EXPECT_THROW(writePdf(*failing, failed), core::Error);
    EXPECT_FALSE(QFile::exists(failed));
    EXPECT_FALSE(QFile::exists(failed + ".part"));
    // Hidden files are listed too, so a temporary with a dotted name would be noticed. The only
    // file left is the one written successfully before.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"range.pdf"}) << "no temporary left";
    EXPECT_THROW(writePdf(*pages, dir.filePath("missing/folder/x.pdf")), core::Error);
    // A valid range that selects none of the two pages is an error, not an empty PDF.
    EXPECT_THROW(writePdf(*pages, dir.filePath("none.pdf"), *PageRange::parse("7-9")), core::Error);
}

// The three file outputs, as the print dialog and korva-notas write them.
struct FileOutput {
    // Lets the tests below hold each writer to the same rules. The name appears in failure
    // messages, and the file gives the target its extension.
    const char* name;
    const char* file;
    std::function<void(PageSource&, const QString&)> write;
};

// The lambdas give the writers one signature and leave their further parameters, such as range and
// archive version, at their defaults.
const FileOutput kFileOutputs[] = {
    {"pdf", "r.pdf", [](PageSource& s, const QString& f) { writePdf(s, f); }},
    {"archive", "r.raf", [](PageSource& s, const QString& f) { writeArchive(s, f); }},
    {"json", "r.json", [](PageSource& s, const QString& f) { writeJsonFile(s, f); }},
};

// A link lies beside the target under the name target plus ".part" and leads to another file.
// Writing through it would replace "precious", so the test reads that file again after each
// output.
TEST_F(OutputTest, EveryFileOutputIgnoresAPlantedLinkAndLeavesNoTemporary)
{
    const QString victim = dir.filePath("victim.txt");
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("precious");
    }
    for (const FileOutput& o : kFileOutputs) {
        const QString target = dir.filePath(o.file);
        // The name a former writer used for its temporary, planted beforehand.
        ASSERT_TRUE(QFile::link(victim, target + ".part")) << o.name;
        auto pages = r.createRun();
        o.write(*pages, target);
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::ReadOnly));
        EXPECT_EQ(v.readAll(), QByteArray("precious")) << o.name;
        // The result has to be a regular file of its own; a link moved into the target's place
        // would still lead to the other file.
        EXPECT_FALSE(QFileInfo(target).isSymLink()) << o.name;
        EXPECT_GT(QFileInfo(target).size(), 100) << o.name;
        // The listing is sorted by name, so target, link and victim come in this order. Any
        // further entry would be a temporary left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{o.file, QString(o.file) + ".part", "victim.txt"}))
            << o.name;
        // Removing a link leaves the file it points to, so the victim is still there for the next
        // writer.
        QFile::remove(target + ".part");
        QFile::remove(target);
    }
}

// A folder takes the target's name first, then a run fails half-way. The same hook serves both
// parts: its counter shows whether any row was printed, and its exception breaks the second run.
TEST_F(OutputTest, EveryFileOutputRefusesAFolderBeforeTheRunAndAFailedRunLeavesNothing)
{
    int rows = 0;
    r.detail().beforePrint = [&] {
        ++rows;
        if (pipe.value("N").toInt64() == 20)
            throw core::Error("no data");
    };
    for (const FileOutput& o : kFileOutputs) {
        const QString target = dir.filePath(o.file);
        ASSERT_TRUE(QDir(dir.path()).mkdir(o.file));
        // The failing run of the previous writer has raised the counter, so it starts again at
        // zero for each one.
        rows = 0;
        auto pages = r.createRun();
        try {
            o.write(*pages, target);
            FAIL() << o.name << ": wrote over a folder";
        } catch (const core::Error& e) {
            EXPECT_EQ(e.message(), QString("Não foi possível gravar o arquivo \"%1\": o nome é de uma pasta").arg(target)) << o.name;
        }
        EXPECT_EQ(rows, 0) << o.name << ": refused before any page was made";
        // The folder has to go, or the second run would be refused for its name and would not
        // reach the failing row.
        ASSERT_TRUE(QDir(dir.path()).rmdir(o.file));

        auto failing = r.createRun();
        EXPECT_THROW(o.write(*failing, target), core::Error) << o.name;
        // The dot entries are excluded because every folder has them and the listing could then
        // not be empty.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
            << o.name;
    }
}

// Reads the text back from each PDF page and looks for the strings of the page model in it, then
// examines the fonts.
TEST_F(OutputTest, PdfTextReadsBackAsPrintedWithEveryFontATrueTypeSubset)
{
    const QString file = dir.filePath("text.pdf");
    auto pages = r.createRun();
    writePdf(*pages, file);
    ASSERT_EQ(testsupport::pdfProblems(file), QString());
    for (int i = 0; i < pages->availablePageCount(); ++i) {
        const QString text = testsupport::pdfPageText(file, i + 1);
        EXPECT_EQ(testsupport::textsMissing(*pages->page(i), text), QStringList()) << text.toStdString();
    }
    EXPECT_TRUE(testsupport::pdfPageText(file, 1).contains("Linha 3 çãé"));
    const auto fonts = testsupport::pdfFonts(file);
    // The bold face is used at 14 and at 8 points but has to appear once, since one embedded font
    // serves all sizes.
    ASSERT_EQ(fonts.size(), 3); // regular, italic, bold: one font each, however many sizes
    QStringList names;
    for (const auto& f : fonts) {
        names << f.name;
        // Six capitals and a plus sign before the name are the PDF convention for a font that
        // carries only the glyphs in use.
        EXPECT_TRUE(QRegularExpression("^[A-Z]{6}\\+LiberationSans").match(f.name).hasMatch()) << f.name.toStdString();
        EXPECT_EQ(f.type, "CID TrueType");
        // With Identity-H the codes in the page are glyph numbers, not characters. Text can be
        // read back only through a map to Unicode, which the accented sample above exercises.
        EXPECT_EQ(f.encoding, "Identity-H");
        EXPECT_TRUE(f.embedded && f.subset) << f.name.toStdString();
    }
    names.sort();
    EXPECT_TRUE(names.join(' ').contains("LiberationSans-Bold ")) << names.join(' ').toStdString();
    EXPECT_TRUE(names.join(' ').contains("LiberationSans-Italic")) << names.join(' ').toStdString();
}

TEST_F(OutputTest, PdfPicturesAreWrittenOnceAndJpegFilesPassThrough)
{
    // The header's picture repeats on every page; a JPEG goes in as it is.
    QImage photo(40, 20, QImage::Format_RGB32);
    photo.fill(QColor(200, 60, 30));
    QByteArray jpeg;
    {
        // The block closes the buffer before the bytes are used as a finished JPEG.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&buffer, "JPEG", 90));
    }
    ASSERT_TRUE(r.pageHeader().addImage({60, 0.5, 20, 10}).loadPicture(jpeg));
    const QString file = dir.filePath("images.pdf");
    auto pages = r.createRun();
    writePdf(*pages, file);
    ASSERT_EQ(testsupport::pdfProblems(file), QString());
    const QStringList list = run("pdfimages", {"-list", file}).split('\n', Qt::SkipEmptyParts).mid(2);
    // pdfimages lists each use of a picture, so two pictures on two pages make four lines even
    // when each is stored once.
    ASSERT_EQ(list.size(), 4) << list.join('\n').toStdString(); // two pictures on each of two pages
    // Collects the object numbers per encoding. Repeated uses of one stored picture fall together
    // in the set, so a size of 1 means that it was written once for both pages.
    QMap<QString, QSet<QString>> objectsByEncoding;
    for (const QString& line : list) {
        const QStringList f = line.simplified().split(' ');
        ASSERT_GE(f.size(), 12);
        objectsByEncoding[f[8]] << f[10]; // enc, object id
    }
    EXPECT_EQ(objectsByEncoding.value("jpeg").size(), 1) << list.join('\n').toStdString();
    EXPECT_EQ(objectsByEncoding.value("image").size(), 1) << list.join('\n').toStdString();
    // The JPEG's bytes are in the file unchanged.
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Finding the exact bytes shows that the JPEG was not encoded again, and the count of one that
    // it was not stored for each page.
    EXPECT_EQ(pdf.readAll().count(jpeg), 1);
}

// Draws each page twice at one resolution, once from the PDF and once with the painter, and
// compares the pictures. The painter's picture takes its size from the PDF's, so the two match
// pixel for pixel.
TEST_F(OutputTest, PdfPagesLookAsTheScreenRendererDrawsThem)
{
    // Every alignment, style, a line and a picture, on both pages.
    r.pageHeader().addLabel("Centro ÁÉÍ AVATAR", {60, 10, 70, 5}, arial(9), Align::Center);
    r.detail().addDBText("NOME", {110, 0, 50, 4}, arial(8, BoldItalic), Align::Center);
    const QString file = dir.filePath("look.pdf");
    auto pages = r.createRun();
    writePdf(*pages, file);
    for (int i = 0; i < pages->availablePageCount(); ++i) {
        const QImage pdf = testsupport::pdfPagePicture(file, i + 1, testsupport::kPictureDpi);
        ASSERT_FALSE(pdf.isNull());
        const QImage screen = testsupport::painterPicture(*pages->page(i), pdf.size(), testsupport::kPictureDpi);
        QImage where;
        const auto d = testsupport::comparePictures(pdf, screen, &where);
        // Guards the comparison below: two blank pictures would not differ at all, so there must
        // be enough ink to compare.
        EXPECT_GT(d.inked, 5000);
        // differing is a share of the inked pixels, so 0.01 allows less than 1 %, which leaves
        // room for differences in edge smoothing.
        EXPECT_LT(d.differing, 0.01) << "page " << i + 1 << ": " << d.differing * 100 << " % of " << d.inked;
        if (HasFailure()) {
            pdf.save(dir.filePath(QStringLiteral("look-%1-pdf.png").arg(i + 1)));
            screen.save(dir.filePath(QStringLiteral("look-%1-screen.png").arg(i + 1)));
            where.save(dir.filePath(QStringLiteral("look-%1-diff.png").arg(i + 1)));
        }
    }
}

// Compares a run that keeps its pages with runs that drop them once written. A dropped page still
// counts in availablePageCount, but asking for it again is an error.
TEST_F(OutputTest, AnExportKeepsNoPageOnceWrittenAndTheViewerRunKeepsThemAll)
{
    auto kept = r.createRun();
    writePdf(*kept, dir.filePath("kept.pdf"));
    EXPECT_EQ(kept->availablePageCount(), 2);
    EXPECT_NE(kept->page(0), nullptr);
    EXPECT_GT(kept->cacheBytes(), 0u);

    auto streamed = r.createRun();
    // Set before the writer starts, because the pages are made and dropped while it runs.
    streamed->setKeepPages(false);
    writePdf(*streamed, dir.filePath("streamed.pdf"));
    EXPECT_EQ(streamed->availablePageCount(), 2);
    EXPECT_EQ(streamed->cacheBytes(), 0u);
    EXPECT_THROW(streamed->page(0), core::Error);
    QFile a(dir.filePath("kept.pdf")), b(dir.filePath("streamed.pdf"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Dropping pages may save memory but must not change the output; equal lengths are the test
    // for that.
    EXPECT_EQ(a.size(), b.size());

    // The archive writer too, with the same pages.
    auto archived = r.createRun();
    archived->setKeepPages(false);
    writeArchive(*archived, dir.filePath("streamed.raf"));
    EXPECT_EQ(archived->availablePageCount(), 2);
    EXPECT_EQ(archived->cacheBytes(), 0u);
    EXPECT_THROW(archived->page(0), core::Error);
    // The streamed run has no pages left to compare, so the archive is checked against the run
    // that kept them.
    auto back = readArchive(dir.filePath("streamed.raf"));
    ASSERT_EQ(back->pageCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(back->page(i)->sameContent(*kept->page(i))) << "page " << i + 1;

    // Printing to a file goes the same way.
    PrintOptions options;
    options.toFile = true;
    options.fileName = dir.filePath("printed.pdf");
    // print makes a run of its own. The file type is left at its default, which gives a PDF.
    r.print(options);
    EXPECT_EQ(testsupport::pdfProblems(options.fileName), QString());
    EXPECT_EQ(infoField(run("pdfinfo", {options.fileName}), "Pages"), "2");
}

// Draws a page built by hand, without a report, and counts dark pixels inside and outside the
// places where ink belongs. At 10 pixels per millimetre the 50 x 30 mm page fills the 500 x 300
// image.
TEST_F(OutputTest, RendererDrawsTextAndLinesInsideTheirBoxes)
{
    auto resources = std::make_shared<ResourceTable>();
    Page page(50, 30, resources);
    // Text refers to its font by index, so the font is entered in the same table that the page was
    // created with.
    page.addText(10, 5, 20, 5, Align::Left, resources->fontIndex(arial(12, Bold)), u"MMMM");
    page.addLine(5, 20, 45, 20, 2.0);
    QImage image(500, 300, QImage::Format_RGB32); // 10 px per mm
    // A new QImage has undefined contents, and the counts need a white ground.
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter p(&image);
        PageRenderer::render(p, page, QPointF(0, 0), 10.0);
    }
    // Counts pixels darker than middle grey. The right and lower bounds are excluded, so adjoining
    // areas do not count a pixel twice.
    auto dark = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(dark(100, 50, 300, 100), 500);   // the text's box
    EXPECT_EQ(dark(0, 0, 90, 190), 0);         // left of it and above the line
    EXPECT_EQ(dark(310, 0, 500, 190), 0);      // right of it
    // The line is about 7 pixels thick around y = 200. Over the 380 columns counted that is some
    // 2660 dark pixels, so 2000 leaves room for softened edges.
    EXPECT_GT(dark(60, 195, 440, 205), 2000);  // a 2 pt line is 0.7 mm thick
    EXPECT_EQ(dark(0, 210, 500, 300), 0);
}

// Adds the archive version to the fixture, so the same report is written and read back in each
// format.
class ArchiveVersionTest : public OutputTest, public ::testing::WithParamInterface<quint16> {};

// Both versions: the one written now and the one older files have.
TEST_P(ArchiveVersionTest, ArchiveReadBackGivesTheSamePages)
{
    const QString file = dir.filePath("report.raf");
    auto pages = r.createRun();
    writeArchive(*pages, file, PageRange(), GetParam());
    {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The version number starts at byte 8 of the file, and its low byte is enough for small
        // numbers.
        EXPECT_EQ(quint8(written.read(10).at(8)), GetParam());
    }
    auto back = readArchive(file);
    ASSERT_EQ(back->pageCount(), pages->pageCount());
    EXPECT_EQ(back->title(), "Relatório");
    for (int i = 0; i < pages->availablePageCount(); ++i)
        EXPECT_TRUE(back->page(i)->sameContent(*pages->page(i))) << "page " << i + 1;
    // Compares the whole documents once more in text form, next to the page by page check.
    EXPECT_EQ(toJson(*back), toJson(*pages));
    ASSERT_EQ(back->page(0)->images().size(), 1u);
    // The colour of the fixture's logo shows that the picture's pixels came back, not just its
    // place.
    EXPECT_EQ(back->page(0)->images()[0].image.pixelColor(3, 3), QColor(20, 40, 200));

    // A range keeps only its pages.
    writeArchive(*pages, file, PageRange::single(2), GetParam());
    auto second = readArchive(file);
    ASSERT_EQ(second->pageCount(), 1);
    // Page 2 of the run becomes the first page of the archive, hence index 0 against index 1.
    EXPECT_TRUE(second->page(0)->sameContent(*pages->page(1)));
}

// Version 1 is fixed in the list, while the second entry follows the constant. Raising the
// constant therefore leaves the version in between without a case until one is added.
INSTANTIATE_TEST_SUITE_P(Versions, ArchiveVersionTest, ::testing::Values(quint16(1), kArchiveVersion),
                         [](const ::testing::TestParamInfo<quint16>& info) { return "v" + std::to_string(info.param); });

// A run shown to its end keeps every page, most of them packed once its
// budget is passed, and gives each back as it was, forwards and backwards.
TEST_F(OutputTest, AKeptRunPacksWhatPassesItsBudgetAndGivesThePagesBack)
{
    Rows rows;
    // At 21 rows to a page, 2000 rows make 96 pages, enough for the budget below to matter.
    for (int i = 1; i <= 2000; ++i)
        rows.push_back({i, QString("Linha %1").arg(i), i * 0.5});
    auto data = table({{"N", FieldType::Integer}, {"NOME", FieldType::Text}, {"VALOR", FieldType::Float}}, rows);
    pipe.setDataSet(data.get());
    // This run keeps the default budget, packs nothing and serves as the reference for both
    // contents and memory.
    auto whole = r.createRun();
    const int n = whole->pageCount();
    ASSERT_GT(n, 90);
    EXPECT_EQ(whole->packedPageCount(), 0);

    auto run = r.createRun();
    // The budget is set before the pages are made, so packing goes on while the run proceeds.
    run->setCacheBudget(64 * 1024);
    ASSERT_EQ(run->pageCount(), n);
    EXPECT_GT(run->packedPageCount(), n / 2);
    EXPECT_LT(run->cacheBytes() * 2, whole->cacheBytes());
    // Jumps between both ends and the middle and comes back to pages already seen, so pages are
    // unpacked in either direction and more than once.
    for (int i : {n - 1, 0, n / 2, n / 2 - 1, n - 1, 1, 0})
        EXPECT_TRUE(run->page(i)->sameContent(*whole->page(i))) << "page " << i + 1;
    // A page just given out stays whole while a few others are asked for.
    const Page* kept = run->page(7);
    for (int i = 10; i < 14; ++i)
        run->page(i);
    EXPECT_TRUE(kept->sameContent(*whole->page(7)));
}

TEST_F(OutputTest, ArchiveOfManyPagesIsReadPageByPageFromTheFile)
{
    Rows rows;
    for (int i = 1; i <= 2000; ++i)
        rows.push_back({i, QString("Linha %1").arg(i), i * 0.5});
    auto data = table({{"N", FieldType::Integer}, {"NOME", FieldType::Text}, {"VALOR", FieldType::Float}}, rows);
    pipe.setDataSet(data.get());
    const QString file = dir.filePath("long.raf");
    auto written = r.createRun();
    // The writing run drops its pages, so a second run is made below to compare with.
    written->setKeepPages(false);
    writeArchive(*written, file);
    ASSERT_GT(written->availablePageCount(), 90);

    auto pages = r.createRun();
    auto back = readArchive(file);
    ASSERT_EQ(back->pageCount(), pages->pageCount());
    size_t all = 0;
    for (int i = 0; i < pages->availablePageCount(); ++i) {
        const Page* page = back->page(i);
        ASSERT_TRUE(page);
        // Adds up what the pages would take if all were held at once, the measure for the cache
        // check at the end.
        all += page->memoryUsage();
        EXPECT_TRUE(page->sameContent(*pages->page(i))) << "page " << i + 1;
    }
    // Back to the first page, read again from the file; only a few pages held.
    EXPECT_TRUE(back->page(0)->sameContent(*pages->page(0)));
    // After a walk through every page the reader may hold less than an eighth of their total, so
    // it cannot have kept the whole document in memory.
    EXPECT_LT(back->cacheBytes() * 8, all);
}

// CRC-32 (IEEE) of bytes [from, to), written at the trailer's checksum (8
// bytes before the end).
QByteArray withChecksum(QByteArray bytes, qsizetype from, qsizetype to)
{
    // Works bit by bit from the low end: all ones at the start, the polynomial in its reversed
    // form, and all bits inverted at the end. Each of these steps is part of the standard checksum
    // and has to stay for the reader to accept the result.
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = from; i < to; ++i) {
        crc ^= quint8(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    // Stores the low byte first: 0x12345678 becomes 78 56 34 12.
    for (int k = 0; k < 4; ++k)
        bytes[bytes.size() - 8 + k] = char((crc >> (8 * k)) & 0xFF);
    return bytes;
}

// In a version-1 file the sum leaves out the 16 header bytes and the 8-byte trailer. For a file of
// 1000 bytes it covers 16 to 991 and is stored at 992.
QByteArray withCrc(QByteArray bytes)
{
    // Recomputes the trailer's checksum after a change inside the body.
    return withChecksum(bytes, 16, bytes.size() - 8);
}

// The archive with its first picture record replaced (format and PNG bytes),
// lengths and checksum made to fit, as a hostile file would be.
QByteArray withPicture(const QByteArray& bytes, quint32 format, const QByteArray& png)
{
    // Reads a 32-bit number stored low byte first. Each byte is made unsigned and widened before
    // the shift, since a plain char may be negative and a shift by 24 could overflow an int.
    auto u32 = [&](qsizetype at) {
        return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
               | quint32(quint8(bytes[at + 3])) << 24;
    };
    auto le = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int k = 0; k < 4; ++k)
            b[k] = char((v >> (8 * k)) & 0xFF);
        return b;
    };
    // There is no table of offsets, so the picture is found by walking the body: each variable
    // part begins with its length, which has to be read to get past it.
    qsizetype at = 16;
    at += 4 + u32(at) + 8; // title, created
    const quint32 fonts = u32(at);
    at += 4;
    // A font record is a length, that many bytes of name and nine bytes of fixed size.
    for (quint32 i = 0; i < fonts; ++i)
        at += 4 + u32(at) + 8 + 1;
    // The count must be at least one, or the bytes that follow would be something other than a
    // picture record.
    EXPECT_GE(u32(at), 1u) << "the fixture has a picture";
    at += 4;
    // A picture record holds its format, its length and its data, so the whole record is the data
    // plus 8 bytes.
    const qsizetype oldLength = 8 + u32(at + 4);
    QByteArray out = bytes.left(at) + le(format) + le(quint32(png.size())) + png + bytes.mid(at + oldLength);
    // The header keeps the body's length at byte 12, which is the file without its 16 header and 8
    // trailer bytes. It changes with the size of the new picture.
    const QByteArray body = le(quint32(out.size() - 16 - 8));
    out.replace(12, 4, body);
    // The checksum comes last, once the body has its final bytes.
    return withCrc(out);
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds the same picture as the fixture's logo, so putting it into the archive should change
// nothing visible. One case below also searches for these bytes to find the record.
QByteArray logoPng()
{
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(QColor(20, 40, 200));
    return png(logo);
}

// damage receives the bytes of a good archive and returns the changed ones. message is a part of
// the error text that reading them must give.
struct DamageCase {
    const char* name;
    std::function<QByteArray(const QByteArray&)> damage;
    const char* message;
};

// A damaged archive written to bad, and reading it refused with a message
// that says what and names the file.
void readingFailsClearly(const QString& bad, const QByteArray& damaged, const char* message)
{
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(damaged);
    // Closing writes out what is still buffered, so the reader sees the complete file.
    out.close();
    try {
        readArchive(bad);
        // Reached only when readArchive returned normally, which is the failure this helper looks
        // for.
        FAIL() << "read without error";
    } catch (const core::Error& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(message))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QFileInfo(bad).fileName())) << e.message().toStdString();
    }
}

// Shares the report fixture and takes one way of damaging a version-1 file for each test.
class DamagedArchiveTest : public OutputTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedArchiveTest, DamagedOrForeignFileGivesAClearError)
{
    // Hand-made from a version-1 file, whose layout the cases below follow.
    const QString good = dir.filePath("good.raf");
    auto pages = r.createRun();
    writeArchive(*pages, good, PageRange(), 1);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    readingFailsClearly(dir.filePath("bad.raf"), GetParam().damage(bytes), GetParam().message);
}

// The cases go from files that are not archives at all to files with one wrong value. Those that
// recompute the checksum cannot be refused for a mismatch, so the reader must check the value
// itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedArchiveTest,
    ::testing::Values(
        DamageCase{"empty", [](const QByteArray&) { return QByteArray(); }, "não é um arquivo de relatório"},
        DamageCase{"foreign", [](const QByteArray&) { return QByteArray("%PDF-1.4\nnot an archive at all\n"); },
                   "não é um arquivo de relatório"},
        DamageCase{"truncated", [](const QByteArray& b) { return b.left(b.size() - 100); }, "danificado"},
        DamageCase{"extended", [](const QByteArray& b) { return b + "more"; }, "danificado"},
        DamageCase{"flippedByte",
                   [](const QByteArray& b) {
                       QByteArray c = b;
                       // An exclusive or with a non-zero value is sure to change the byte,
                       // whatever it was.
                       c[c.size() / 2] = char(c[c.size() / 2] ^ 0x5A);
                       return c;
                   },
                   "danificado"},
        DamageCase{"laterVersion",
                   [](const QByteArray& b) {
                       QByteArray c = b;
                       // The header lies outside the checksum, so the sum still fits, and the
                       // error has to name the version instead of calling the file damaged.
                       c[8] = 99;
                       return c;
                   },
                   "versão 99"},
        DamageCase{"hugeCountWithGoodChecksum",
                   [](const QByteArray& b) {
                       // The font count sits right after the title and the date.
                       QByteArray c = b;
                       // Takes the low two bytes of the title's length, enough for the short title
                       // of the fixture. The font count then lies after the 16 header bytes, the 4
                       // length bytes, the title and the 8-byte date.
                       const quint32 titleLength = quint8(c[16]) | quint8(c[17]) << 8;
                       const qsizetype at = 16 + 4 + titleLength + 8;
                       // Four bytes of 0xFF declare 4294967295 fonts, a count the reader must not
                       // take as a size to reserve.
                       for (int k = 0; k < 4; ++k)
                           c[at + k] = char(0xFF);
                       return withCrc(c);
                   },
                   "danificado"},
        DamageCase{"badFontIndexWithGoodChecksum",
                   [](const QByteArray& b) {
                       // The last record is the footer's page number: point it at a font
                       // that does not exist.
                       QByteArray c = b;
                       // The two bytes just before the 8-byte trailer are the last ones of the
                       // body.
                       const qsizetype meta = c.size() - 8 - 2;
                       c[meta + 1] = char(0x7F);
                       return withCrc(c);
                   },
                   "danificado"},
        // Pictures: known formats of at most 32 bits a pixel, a declared size
        // no larger than their place needs, checked before decoding.
        DamageCase{"pictureIn16BytesAPixel",
                   [](const QByteArray& b) { return withPicture(b, quint32(QImage::Format_RGBA32FPx4), logoPng()); },
                   "danificado"},
        DamageCase{"pictureInAnUnknownFormat", [](const QByteArray& b) { return withPicture(b, 9999, logoPng()); },
                   "danificado"},
        DamageCase{"pictureInNoFormat", [](const QByteArray& b) { return withPicture(b, 0, logoPng()); }, "danificado"},
        DamageCase{"pictureThatIsNoPng",
                   [](const QByteArray& b) { return withPicture(b, quint32(QImage::Format_RGB32), "GIF89a not a png"); },
                   "danificado"},
        DamageCase{"pictureFarLargerThanItsPlace",
                   [](const QByteArray& b) {
                       // 32 KB of PNG declaring 5700 x 5700 pixels, drawn 43 mm wide.
                       QImage huge(5700, 5700, QImage::Format_Grayscale8);
                       // An even picture compresses very well, so a small record declares 32
                       // million pixels, about 130 MB once decoded at four bytes each.
                       huge.fill(0);
                       return withPicture(b, quint32(QImage::Format_RGB32), png(huge));
                   },
                   "danificado"},
        DamageCase{"pictureLengthBeyondTheFile",
                   [](const QByteArray& b) {
                       QByteArray c = withPicture(b, quint32(QImage::Format_RGB32), logoPng());
                       // The known PNG is put in first so that it can be searched for. The four
                       // bytes before it are its length.
                       const qsizetype at = c.indexOf(logoPng()) - 4;
                       for (int k = 0; k < 4; ++k)
                           c[at + k] = char(0xFF);
                       // withPicture made the sum fit before the length was changed, so it has to
                       // be computed again.
                       return withCrc(c);
                   },
                   "danificado"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A version-2 file with its trailer's checksum made to fit a change.
QByteArray withCrc2(QByteArray bytes)
{
    // The version-2 trailer has 16 bytes and begins with the directory's 8-byte offset. The sum
    // ends before it, so that offset is not covered; the sum itself is still stored 8 bytes before
    // the end.
    return withChecksum(bytes, 16, bytes.size() - 16);
}

// Reads the directory's offset from the start of the trailer. It is stored low byte first, so the
// loop begins with the last byte and shifts upwards.
quint64 directoryOf(const QByteArray& bytes)
{
    quint64 at = 0;
    for (int k = 7; k >= 0; --k)
        at = at << 8 | quint8(bytes[bytes.size() - 16 + k]);
    return at;
}

// Runs the same kind of cases on the current format, whose directory and trailer version 1 does
// not have.
class DamagedArchive2Test : public OutputTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedArchive2Test, DamagedFileGivesAClearError)
{
    const QString good = dir.filePath("good.raf");
    auto pages = r.createRun();
    writeArchive(*pages, good);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // Recomputing the sum of an untouched file must change nothing. Otherwise the cases that use
    // the helper could be refused for a wrong sum and prove nothing about their own damage.
    ASSERT_EQ(withCrc2(bytes), bytes) << "the helper keeps a sound file sound";
    readingFailsClearly(dir.filePath("bad.raf"), GetParam().damage(bytes), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedArchive2Test,
    ::testing::Values(
        DamageCase{"truncated", [](const QByteArray& b) { return b.left(b.size() - 100); }, "danificado"},
        DamageCase{"extended", [](const QByteArray& b) { return b + "more"; }, "danificado"},
        DamageCase{"flippedPageByte",
                   [](const QByteArray& b) {
                       QByteArray c = b;
                       // This byte lies behind the header, and the checksum is left as it was, so
                       // the change has to be noticed when the file is read.
                       c[40] = char(c[40] ^ 0x5A);
                       return c;
                   },
                   "danificado"},
        DamageCase{"laterVersion",
                   [](const QByteArray& b) {
                       QByteArray c = b;
                       c[8] = 99;
                       return c;
                   },
                   "versão 99"},
        DamageCase{"directoryPastTheEnd",
                   [](const QByteArray& b) {
                       QByteArray c = b;
                       // The offset becomes a huge positive number far past the end. No new
                       // checksum is needed, because the sum does not cover the trailer.
                       for (int k = 0; k < 8; ++k)
                           c[c.size() - 16 + k] = char(0x7F);
                       return c;
                   },
                   "danificado"},
        DamageCase{"secondPageBeforeTheFirstWithGoodChecksum",
                   [](const QByteArray& b) {
                       // The last offset of the directory is the second page's.
                       QByteArray c = b;
                       // The directory ends where the 16-byte trailer begins, so its last 8-byte
                       // entry starts 24 bytes before the end.
                       const qsizetype at = c.size() - 16 - 8;
                       // Writes 16, low byte first. That is the first position behind the header,
                       // so the second page would no longer come after the first.
                       for (int k = 0; k < 8; ++k)
                           c[at + k] = char(k == 0 ? 16 : 0);
                       return withCrc2(c);
                   },
                   "danificado"},
        DamageCase{"badFontIndexWithGoodChecksum",
                   [](const QByteArray& b) {
                       // The last page's last record, right before the directory,
                       // is the footer's page number: point it at a font that does not exist.
                       QByteArray c = b;
                       // The pages end where the directory begins, so its offset leads to the last
                       // record's final two bytes.
                       const qsizetype meta = qsizetype(directoryOf(c)) - 2;
                       c[meta + 1] = char(0x7F);
                       return withCrc2(c);
                   },
                   "danificado"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Replaces the logo by an equal one. If lengths or checksum were put together wrongly, this file
// would be refused as well, and the picture cases above would pass for the wrong reason.
TEST_F(OutputTest, AnUntouchedPictureRecordReadsBack)
{
    // The helper that builds hostile files keeps a sound one sound.
    const QString good = dir.filePath("good.raf");
    auto pages = r.createRun();
    writeArchive(*pages, good, PageRange(), 1);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString again = dir.filePath("again.raf");
    QFile out(again);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(withPicture(in.readAll(), quint32(QImage::Format_RGB32), logoPng()));
    out.close();
    EXPECT_EQ(readArchive(again)->pageCount(), 2);
}

// A picture of 6000 x 2000 pixels printed 42 mm wide is reduced when the archive is written. The
// stored copy is read from the page's resource table, not from its place on the page.
TEST_F(OutputTest, ALargeLogoIsStoredNoLargerThanItsPlaceNeedsAndReadsBack)
{
    QImage logo(6000, 2000, QImage::Format_ARGB32);
    logo.fill(QColor(20, 40, 200));
    Report big;
    big.setPaper(Paper::A4, Orientation::Portrait);
    big.setPipeline(&pipe);
    big.pageHeader().setHeight(20);
    big.pageHeader().addImage({0, 0, 42.0, 14.0}).setPicture(logo);
    big.detail().setHeight(12);
    big.detail().addDBText("N", {0, 0, 10, 4}, arial(8), Align::Right);
    auto pages = big.createRun();
    const QString file = dir.filePath("logo.raf");
    writeArchive(*pages, file);
    auto back = readArchive(file);
    const Page* first = back->page(0);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->resources()->images.size(), size_t(1));
    const QImage& stored = first->resources()->images.front();
    // 42 mm at 1200 dpi is 1985 pixels; a picture keeps at least 2048 a side.
    EXPECT_EQ(stored.width(), 2048);
    // The 3:1 shape is kept: 2048 / 3 is about 682.7, and one pixel either way allows for
    // rounding.
    EXPECT_NEAR(stored.height(), 683, 1);
    // The reduced copy keeps the pixel format, and with it the alpha channel.
    EXPECT_EQ(stored.format(), QImage::Format_ARGB32);
}

// Pins down the JSON that other programs read: the exact keys of each kind of item, positions with
// the margins added, and fonts referred to by index.
TEST_F(OutputTest, JsonHasTheDocumentedShapeWithPositionsOnThePage)
{
    auto pages = r.createRun();
    const QJsonDocument doc = QJsonDocument::fromJson(toJson(*pages, PageRange::single(1)));
    ASSERT_TRUE(doc.isObject());
    const QJsonArray list = doc.object().value("pages").toArray();
    ASSERT_EQ(list.size(), 1);
    const QJsonObject page = list[0].toObject();
    EXPECT_EQ(page.value("width").toDouble(), 210.0);
    EXPECT_EQ(page.value("height").toDouble(), 297.0);
    const QJsonArray items = page.value("items").toArray();
    ASSERT_EQ(items.size(), pages->page(0)->itemCount());
    QSet<QString> kinds;
    for (const auto& v : items) {
        const QJsonObject item = v.toObject();
        const QString kind = item.value("kind").toString();
        kinds << kind;
        // The full key list is compared, so a key that is added fails the test just like one that
        // is dropped.
        QStringList keys = item.keys();
        keys.sort();
        if (kind == "text")
            EXPECT_EQ(keys, (QStringList{"align", "font", "h", "kind", "text", "w", "x", "y"}));
        else if (kind == "line")
            EXPECT_EQ(keys, (QStringList{"kind", "width", "x1", "x2", "y1", "y2"}));
        else
            EXPECT_EQ(keys, (QStringList{"h", "kind", "w", "x", "y"}));
    }
    EXPECT_EQ(kinds, (QSet<QString>{"text", "line", "image"}));
    // The image of the header, moved by the margins.
    const QJsonObject image = items[0].toObject();
    EXPECT_EQ(image.value("kind").toString(), "image");
    // Left margin 8.0 plus 0.53, and below it top margin 6.35 plus 0.27.
    EXPECT_DOUBLE_EQ(image.value("x").toDouble(), 8.53);
    EXPECT_DOUBLE_EQ(image.value("y").toDouble(), 6.62);
    EXPECT_DOUBLE_EQ(image.value("w").toDouble(), 42.86);
    // Items come in the order the header's were added: image, label, line. The line ends at 8 +
    // 195.65 and has the default width, as none was set.
    const QJsonObject line = items[2].toObject();
    EXPECT_DOUBLE_EQ(line.value("x2").toDouble(), 203.65);
    EXPECT_DOUBLE_EQ(line.value("width").toDouble(), 0.75);
    QJsonObject name;
    for (const auto& v : items)
        if (v.toObject().value("text").toString() == "Linha 1 çãé")
            name = v.toObject();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(name.value("align").toString(), "left");
    EXPECT_DOUBLE_EQ(name.value("x").toDouble(), 20.0);
    // The first detail row starts below the header, at 6.35 + 20, and its name column at 8 + 12 =
    // 20 across.
    EXPECT_DOUBLE_EQ(name.value("y").toDouble(), 26.35);
    // Each font named once, after the pages; a text refers to it by index.
    const QJsonArray fonts = doc.object().value("fonts").toArray();
    ASSERT_TRUE(name.value("font").isDouble());
    ASSERT_LT(name.value("font").toInt(), fonts.size());
    // Turns each font into compact text so that a set can compare them. As many different texts as
    // fonts means that none is listed twice.
    QSet<QString> named;
    for (const auto& f : fonts)
        named << QString::fromUtf8(QJsonDocument(f.toObject()).toJson(QJsonDocument::Compact));
    EXPECT_EQ(named.size(), fonts.size());
    for (const auto& v : items)
        if (v.toObject().value("kind").toString() == "text") {
            const QJsonValue index = v.toObject().value("font");
            // isDouble has to be asked as well, because toInt gives 0 for a value that is no
            // number, and 0 would pass as an index.
            EXPECT_TRUE(index.isDouble() && index.toInt() >= 0 && index.toInt() < fonts.size());
        }
    const QJsonObject font = fonts.at(name.value("font").toInt()).toObject();
    EXPECT_EQ(font.value("family").toString(), "Arial");
    EXPECT_EQ(font.value("size").toDouble(), 8.0);
    EXPECT_FALSE(font.value("bold").toBool());
    EXPECT_TRUE(font.value("italic").toBool());
}

// in and out list sample pages, counted from 1, that the parsed range must contain or leave out.
// Both are empty for texts that must be refused.
struct RangeCase {
    const char* text;
    bool valid;
    QList<int> in;
    QList<int> out;
};

class PageRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PageRangeTest, SelectionParses)
{
    const auto range = PageRange::parse(QString::fromLatin1(GetParam().text));
    // Refusal is an expected result here, so validity is compared first, and the page checks are
    // skipped when there is no range.
    ASSERT_EQ(range.has_value(), GetParam().valid);
    if (!range)
        return;
    for (int p : GetParam().in)
        EXPECT_TRUE(range->contains(p)) << p;
    for (int p : GetParam().out)
        EXPECT_FALSE(range->contains(p)) << p;
}

// Commas and semicolons both separate, blanks are ignored, and "4-" has no upper end. Empty text,
// page 0, a range running backwards and an empty place between commas are refused as a whole, not
// read in part.
INSTANTIATE_TEST_SUITE_P(Texts, PageRangeTest,
                         ::testing::Values(RangeCase{"1-3, 5", true, {1, 2, 3, 5}, {4, 6}},
                                           RangeCase{" 4- ", true, {4, 5, 1000}, {3}},
                                           RangeCase{"2;7", true, {2, 7}, {1, 3, 8}},
                                           RangeCase{"", false, {}, {}},
                                           RangeCase{"0", false, {}, {}},
                                           RangeCase{"3-1", false, {}, {}},
                                           RangeCase{"1,,2", false, {}, {}},
                                           RangeCase{"a", false, {}, {}}));

TEST_F(OutputTest, PrintingWithoutAPrinterIsAClearErrorBeforeTheRunStarts)
{
    // With a printer installed the call could really print, so the test is skipped there.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    int runs = 0;
    // The report's own hook counts started runs. It must stay at zero, since the printer has to be
    // looked for before any work is done.
    r.beforePrint = [&] { ++runs; };
    PrintOptions options;
    options.printerName = "Default";
    try {
        r.print(options);
        FAIL() << "printed without a printer";
    } catch (const core::Error& e) {
        EXPECT_TRUE(e.message().contains("impressora")) << e.message().toStdString();
    }
    EXPECT_EQ(runs, 0);
}

TEST_F(OutputTest, PrintOptionsToAFileWriteItWithoutADialog)
{
    PrintOptions options;
    options.toFile = true;
    options.fileType = FileType::Archive;
    options.fileName = dir.filePath("out.raf");
    // Makes print use the text in range. Page "2" of the two-page report then gives an archive of
    // one page.
    options.pages = PrintOptions::Pages::Range;
    options.range = "2";
    r.print(options);
    EXPECT_EQ(readArchive(options.fileName)->pageCount(), 1);
    // A range that cannot be parsed must raise an error instead of falling back to all pages.
    options.range = "x";
    EXPECT_THROW(r.print(options), core::Error);
}

} // namespace
