// PDF for the records office: characters the font lacks, PDF/A-1b, the same
// bytes for the same request, and the outline of the groups.

#include "ReportTestUtil.h"

#include "platform/core/DateTime.h"
#include "platform/report/Archive.h"
#include "platform/report/FontFallback.h"
#include "platform/report/Output.h"
#include "platform/report/TextMetrics.h"
#include "support/PdfTools.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>

using namespace report;
using namespace reporttest;
using db::FieldType;

namespace {

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

struct Script {
    const char* name;
    QString text;  // what the page model holds and the text layer gives back
    QString font;  // a face that must be embedded for it; empty: the report font alone
};

// Names of the faces of a PDF, without their subset tags.
QStringList faceNames(const QString& file)
{
    QStringList names;
    for (const auto& f : testsupport::pdfFonts(file))
        names << f.name.section(QLatin1Char('+'), 1);
    return names;
}

class FallbackTest : public ReportTest {
protected:
    // One page: each text in a label, left and right aligned.
    std::unique_ptr<ReportRun> pageOf(const QStringList& texts) { return pageOf(r, texts); }
    std::unique_ptr<ReportRun> pageOf(Report& r, const QStringList& texts)
    {
        smallPage(r, 200);
        r.setPrintJobName("Fallback");
        double top = 0;
        for (const QString& t : texts) {
            r.title().addLabel(t, {0, top, 80, 6}, arial(10));
            r.title().addLabel(t, Box::rightEdge(80, top + 6), arial(9, Bold), Align::Right);
            top += 12;
        }
        r.title().setHeight(top + 2);
        return r.createRun();
    }
    Report r;
    testsupport::TempDir dir;
};

TEST_F(FallbackTest, TextsTheFontLacksAreDrawnByFacesThatHaveThemAndReadBackAsWritten)
{
    const Script scripts[] = {
        {"hebrew", QString::fromUtf8("שלום עולם Ltda 12"), ""},
        {"arabic", QString::fromUtf8("شركة النور"), "DejaVu"},
        {"chinese", QString::fromUtf8("北京贸易公司"), "Droid"},
        {"devanagari", QString::fromUtf8("नमस्ते भारत"), "Devanagari"},
        {"emoji", QString::fromUtf8("Café 😀 ok"), "DejaVu"},
        {"combining", QString::fromUtf8("Joa\u0303o e\u0301 x\u0327"), ""},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        Report each;
        auto run = pageOf(each, {s.text});
        const QString file = dir.filePath(QStringLiteral("%1.pdf").arg(s.name));
        writePdf(*run, file);
        ASSERT_EQ(testsupport::pdfProblems(file), QString());
        const QString text = testsupport::pdfPageText(file, 1);
        // Every word reads back (a right-to-left one in reading order or as
        // shown; readers may add direction marks), composed as written.
        QString plain = text.normalized(QString::NormalizationForm_C);
        plain.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
        // Readers space out the syllables of some scripts as they see fit.
        plain.remove(QLatin1Char(' '));
        for (const QString& word : s.text.normalized(QString::NormalizationForm_C).split(' ')) {
            QString backwards = word;
            std::reverse(backwards.begin(), backwards.end());
            EXPECT_TRUE(plain.contains(word) || plain.contains(backwards)) << word.toStdString() << " in " << text.toStdString();
        }
        EXPECT_FALSE(text.contains(QChar(1))) << text.toStdString();
        if (!s.font.isEmpty()) {
            EXPECT_TRUE(faceNames(file).join(' ').contains(s.font)) << faceNames(file).join(' ').toStdString();
        }
        for (const auto& f : testsupport::pdfFonts(file))
            EXPECT_TRUE(f.embedded && f.subset && f.type == "CID TrueType") << f.name.toStdString();
        // The PDF shows what the screen shows, ink for ink.
        const QImage pdf = testsupport::pdfPagePicture(file, 1, testsupport::kPictureDpi);
        const QImage screen = testsupport::painterPicture(*run->page(0), pdf.size(), testsupport::kPictureDpi);
        const auto d = testsupport::comparePictures(pdf, screen);
        EXPECT_GT(d.inked, 400);
        EXPECT_LT(d.differing, 0.02) << d.differing * 100 << " % of " << d.inked;
        EXPECT_EQ(testsupport::pdfaProblems(file), QString());
    }
}

TEST_F(FallbackTest, MeasuringUsesTheFacesThatDrawTheText)
{
    testsupport::app();
    TextMetrics& m = TextMetrics::instance();
    const Font f = arial(10);
    // Chinese characters are square and wide; the report font's own
    // (missing) glyph would measure them all alike and narrow.
    const QString han = QString::fromUtf8("北京贸易");
    EXPECT_GT(m.width(f, han), 4 * 10 * kPointMm * 0.9);
    // Pieces add up to the whole, and every piece is drawn by a face that has it.
    const QString mixed = QString::fromUtf8("Nota 12 — שלום — नमस्ते 😀");
    double sum = 0;
    for (const auto& p : FontFallback::instance().split(f, mixed))
        sum += m.width(p.font, p.shown);
    EXPECT_NEAR(m.width(f, mixed), sum, 1e-6);
    EXPECT_TRUE(FontFallback::instance().covers(f, QStringLiteral("Ação 1.234,56")));
    EXPECT_FALSE(FontFallback::instance().covers(f, mixed));
}

TEST_F(FallbackTest, EveryGlyphReadsBackAsItsOwnCharacterEvenWhenGlyphsAreShared)
{
    // Two characters no installed font has share the replacement glyph; NUL
    // and another control character show their pictures.
    const QString none1 = QString(QChar(0x0378));
    const QString none2 = QString(QChar(0x0379));
    const QString withNul = QStringLiteral("AB") + QChar(0) + QStringLiteral("CD");
    auto run = pageOf({QStringLiteral("x") + none1 + QStringLiteral("y"), QStringLiteral("p") + none2 + QStringLiteral("q"),
                       withNul});
    const QString file = dir.filePath("shared.pdf");
    writePdf(*run, file);
    ASSERT_EQ(testsupport::pdfProblems(file), QString());
    const QString text = testsupport::pdfPageText(file, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("x") + none1 + QStringLiteral("y"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("p") + none2 + QStringLiteral("q"))) << text.toStdString();
    // The text around a NUL is not cut, and no U+0001 stands for it.
    EXPECT_TRUE(text.contains(QStringLiteral("AB")) && text.contains(QStringLiteral("CD"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(1))) << text.toStdString();
    // The replacement is visible: the replaced character takes ink.
    const QImage pdf = testsupport::pdfPagePicture(file, 1, 100);
    const QImage screen = testsupport::painterPicture(*run->page(0), pdf.size(), 100);
    EXPECT_LT(testsupport::comparePictures(pdf, screen).differing, 0.02);
    auto inkIn = [](const QImage& img, QRectF mm) {
        const double k = img.width() / 100.0; // pixels per mm on the 100 mm page
        int ink = 0;
        for (int y = int(mm.top() * k); y < int(mm.bottom() * k); ++y)
            for (int x = int(mm.left() * k); x < int(mm.right() * k); ++x)
                ink += qGray(img.pixel(x, y)) < 128;
        return ink;
    };
    const TextRun t = *run->page(0)->findText(QStringLiteral("x") + none1 + QStringLiteral("y"));
    const double xWidth = TextMetrics::instance().width(t.font, QStringLiteral("x"));
    const double markWidth = TextMetrics::instance().width(t.font, none1);
    EXPECT_GT(markWidth, 0.5);
    EXPECT_GT(inkIn(pdf, QRectF(t.x + xWidth, t.y, markWidth, t.h)), 10);
}

TEST_F(FallbackTest, TheSameRequestGivesTheSameBytesWithItsPrintDateInTheFile)
{
    smallPage(r, 100);
    r.setPrintJobName("Mesmo");
    r.title().setHeight(10);
    r.title().addLabel(QString::fromUtf8("Relatório שלום 北京"), {0, 0, 80, 6}, arial(10));
    r.title().addSystemVariable(SystemVariable::Kind::PrintDateTime, {0, 6, 40, 4}, arial(8))
        .setDisplayFormat("dd/mm/yyyy hh:nn");
    QImage logo(30, 10, QImage::Format_ARGB32);
    logo.fill(QColor(200, 30, 30, 128));
    r.title().addImage({50, 6, 30, 4}).setPicture(logo);
    const core::DateTime when = core::DateTime::fromParts(2026, 3, 5, 14, 7, 0);
    r.setPrintDateTime(when);
    QByteArray first[3], second[3];
    for (QByteArray* out : {first, second}) {
        auto run = r.createRun();
        writePdf(*run, dir.filePath("same.pdf"));
        writeArchive(*run, dir.filePath("same.raf"));
        writeJsonFile(*run, dir.filePath("same.json"));
        out[0] = bytesOf(dir.filePath("same.pdf"));
        out[1] = bytesOf(dir.filePath("same.raf"));
        out[2] = bytesOf(dir.filePath("same.json"));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(first[i] == second[i]) << "output " << i;
    // Every date of the file is the print date; the archive keeps it too.
    const QString info = testsupport::runTool("pdfinfo", {"-isodates", dir.filePath("same.pdf")}).out;
    EXPECT_TRUE(info.contains(QRegularExpression("CreationDate:\\s+2026-03-05T14:07:00"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("ModDate:\\s+2026-03-05T14:07:00"))) << info.toStdString();
    const QString meta = testsupport::runTool("pdfinfo", {"-meta", dir.filePath("same.pdf")}).out;
    EXPECT_TRUE(meta.contains("<xmp:CreateDate>2026-03-05T14:07:00")) << meta.toStdString();
    EXPECT_TRUE(meta.contains("<pdfaid:part>1</pdfaid:part>")) << meta.toStdString();
    auto back = readArchive(dir.filePath("same.raf"));
    EXPECT_EQ(back->printedAt(), when);
    writePdf(*back, dir.filePath("again.pdf"));
    EXPECT_EQ(testsupport::pdfaProblems(dir.filePath("again.pdf")), QString());
    // Another print date, another file.
    r.setPrintDateTime(core::DateTime::fromParts(2026, 3, 5, 14, 8, 0));
    auto later = r.createRun();
    writePdf(*later, dir.filePath("later.pdf"));
    EXPECT_FALSE(bytesOf(dir.filePath("later.pdf")) == first[0]);
    // The picture with transparency is flattened, in colour, with no soft mask.
    EXPECT_EQ(testsupport::pdfaProblems(dir.filePath("same.pdf")), QString());
    const QStringList images = testsupport::runTool("pdfimages", {"-list", dir.filePath("same.pdf")})
                                   .out.split('\n', Qt::SkipEmptyParts)
                                   .mid(2);
    ASSERT_EQ(images.size(), 1) << images.join('\n').toStdString();
    EXPECT_EQ(images[0].simplified().split(' ').value(2), "image");
    EXPECT_EQ(images[0].simplified().split(' ').value(5), "rgb");
}

class OutlineTest : public ReportTest {};

TEST_F(OutlineTest, GroupsBecomeBookmarksOpeningAtTheirPageAndPlace)
{
    Rows rows;
    // Two dates; the second holds three invoices, the last long enough to
    // start a page of its own.
    const std::pair<const char*, int> data[] = {{"01/03", 1}, {"01/03", 2}, {"02/03", 3}, {"02/03", 4}, {"02/03", 5}};
    for (const auto& [day, invoice] : data)
        for (int line = 0; line < (invoice == 5 ? 12 : 2); ++line)
            rows.push_back({QString::fromLatin1(day), invoice, line});
    auto ds = table({{"DIA", FieldType::Text}, {"NOTA", FieldType::Integer}, {"LINHA", FieldType::Integer}}, rows);
    Pipeline pipe(ds.get());
    Report r;
    smallPage(r, 100); // 80 mm of body
    r.setPipeline(&pipe);
    r.setLanguage("es");
    r.pageHeader().setHeight(5);
    Group& invoice = r.addGroup("NOTA");
    invoice.header(6).header().addDBText("NOTA", {0, 0, 20, 5}, arial(9, Bold));
    invoice.header().setBookmark([&pipe] {
        return QStringList{pipe.value("DIA").toText(), "Nota " + pipe.value("NOTA").toText()};
    });
    r.detail().setHeight(5).addDBText("LINHA", {0, 0, 10, 5}, arial(8));
    r.summary().setHeight(5).addLabel("Total Geral", {0, 0, 30, 5}, arial(9));
    r.summary().setBookmark([] { return QStringList{"Total Geral"}; });
    auto run = r.createRun();
    testsupport::TempDir dir;
    const QString file = dir.filePath("outline.pdf");
    writePdf(*run, file);
    ASSERT_EQ(testsupport::pdfProblems(file), QString());
    EXPECT_EQ(testsupport::pdfaProblems(file), QString());

    const QJsonObject json =
        QJsonDocument::fromJson(testsupport::runTool("qpdf", {"--json", "--json-key=outlines", file}).out.toUtf8())
            .object();
    // Each entry: its title, its level, its page (from 1) and its top in points.
    QStringList seen;
    std::function<void(const QJsonArray&, int)> walk = [&](const QJsonArray& items, int level) {
        for (const QJsonValue& v : items) {
            const QJsonObject o = v.toObject();
            const QJsonArray dest = o["dest"].toArray();
            const int page = o["destpageposfrom1"].toInt();
            seen << QStringLiteral("%1%2 p%3 %4").arg(QString(level * 2, ' '), o["title"].toString()).arg(page).arg(dest.at(3).toDouble(), 0, 'f', 0);
            walk(o["kids"].toArray(), level + 1);
        }
    };
    walk(json["outlines"].toArray(), 0);
    // Where each group header stands on the page model.
    QStringList expected;
    QString lastDay;
    int lastInvoice = 0;
    for (int i = 0; i < run->availablePageCount(); ++i) {
        for (const TextRun& t : run->page(i)->texts()) {
            const double top = std::round((100 - t.y) * 72 / 25.4);
            // A header printed again on a further page is no new entry.
            if (t.font.bold && t.text.toInt() != lastInvoice) {
                const int n = lastInvoice = t.text.toInt();
                const QString day = n <= 2 ? "01/03" : "02/03";
                if (day != lastDay)
                    expected << QStringLiteral("%1 p%2 %3").arg(day).arg(i + 1).arg(top, 0, 'f', 0);
                lastDay = day;
                expected << QStringLiteral("  Nota %1 p%2 %3").arg(n).arg(i + 1).arg(top, 0, 'f', 0);
            } else if (t.text == "Total Geral") {
                expected << QStringLiteral("Total Geral p%1 %2").arg(i + 1).arg(top, 0, 'f', 0);
            }
        }
    }
    EXPECT_EQ(seen, expected) << seen.join('\n').toStdString();
    EXPECT_EQ(expected.size(), 8);
    EXPECT_GE(run->availablePageCount(), 2);
    const QString info = testsupport::runTool("qpdf", {"--show-object=1", file}).out;
    EXPECT_TRUE(info.contains("/Lang")) << info.toStdString();
}

} // namespace
