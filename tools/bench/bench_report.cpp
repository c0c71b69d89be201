// Benchmark of the report engine on a generated tabular report: page-model
// generation, first-page readiness, page cache size, PDF output, peak memory.
// Prints one "name: value" line per figure.
//
//   bench-report [--pages N] [--out DIR] [--no-pdf] [--level N] [--levels]
//
// The PDF figures compare the engine's writer (PdfWriter) with the former
// path (QPdfWriter and the screen renderer) over the same pages in one run;
// --levels also writes the first slice at each Flate level.

#include "platform/core/FormatSettings.h"
#include "platform/db/DataSet.h"
#include "platform/report/Output.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/Report.h"
#include "platform/report/Run.h"
#include "platform/report/TextMetrics.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>

namespace {

// 50 rows fill one page exactly: A4 is 297 mm high, less 20 mm of margins, the 20 mm header and
// the 8 mm footer leaves 249 mm; 50 detail bands of 4.9 mm take 245 mm, and a 51st would need
// 249.9 mm. A change to any of those heights in buildLayout() must be matched here, or --pages no
// longer gives the number of pages asked for.
constexpr int kRowsPerPage = 50;
// Six descriptive columns plus nine amounts. openSource(), fetchSource() and the arrays in
// buildLayout() all rely on this split at index 6.
constexpr int kColumns = 15;

// Rows made on the fly, so the data takes no memory of its own.
class GeneratedRows : public db::DataSet {
public:
    explicit GeneratedRows(qint64 rows) : m_rows(rows) { setName("generated"); }
    // Closed while the object is still a GeneratedRows: once the base destructor runs, virtual
    // calls no longer reach the overrides below.
    ~GeneratedRows() override { close(); }

protected:
    // The order here is the order in which fetchSource() appends its values, and the names are
    // those the detail band asks for. Rewinding m_next makes every opening deliver the same rows
    // from the start, which lets main() run the report twice.
    std::vector<Column> openSource() override
    {
        m_next = 0;
        std::vector<Column> columns;
        columns.push_back({"CODIGO", db::FieldType::Integer});
        columns.push_back({"EMISSAO", db::FieldType::Date});
        columns.push_back({"NOTA", db::FieldType::Integer});
        columns.push_back({"SERIE", db::FieldType::Text});
        columns.push_back({"FORNECEDOR", db::FieldType::Text});
        columns.push_back({"CATEGORIA", db::FieldType::Text});
        // Gives VALOR_1 to VALOR_9; buildLayout() derives the same names from its own column
        // index.
        for (int i = 0; i < kColumns - 6; ++i)
            columns.push_back({QString("VALOR_%1").arg(i + 1), db::FieldType::Float});
        return columns;
    }
    // Builds the row from its number alone, so a repeated run gets identical data. Returns false,
    // leaving the row untouched, once m_rows rows have been given.
    bool fetchSource(std::vector<core::Any>& row) override
    {
        if (m_next >= m_rows)
            return false;
        const qint64 n = m_next++;
        row.clear();
        row.reserve(kColumns);
        row.emplace_back(qint64(n % 97 + 1));
        row.emplace_back(core::DateTime(45000.0 + double(n % 365)));
        row.emplace_back(qint64(100000 + n));
        row.emplace_back(QStringLiteral("U"));
        row.emplace_back(QStringLiteral("Fornecedor %1 Ltda").arg(n % 1000));
        row.emplace_back(QStringLiteral("Categoria %1").arg(n % 17));
        // Amounts spread over 0.00 to 9999.99; the fourth is shifted down by 5000 so that
        // negatives occur too. Row 0 gives 0.00 in VALOR_1 (printed blank) and 3141.87 - 5000 =
        // -1858.13 in VALOR_4; row 1 gives 79.19 in VALOR_1. The product is computed in 64 bits
        // because n is a qint64.
        for (int i = 0; i < kColumns - 6; ++i)
            row.emplace_back(double((n * 7919 + i * 104729) % 1000000) / 100.0 - (i == 3 ? 5000.0 : 0.0));
        return true;
    }
    // Nothing is held open; the position is reset by the next openSource().
    void closeSource() override {}

private:
    qint64 m_rows;
    qint64 m_next = 0;
};

// The report is given the address of pipe, so the caller must keep pipe alive as long as the
// report and its runs.
void buildLayout(report::Report& r, report::Pipeline& pipe)
{
    using namespace report;
    r.setPaper(Paper::A4, Orientation::Portrait);
    r.setMargins({.top = 10, .bottom = 10, .left = 10, .right = 10});
    r.setPrintJobName("Benchmark");
    r.setPipeline(&pipe);
    const double width = r.printableWidth();
    Band& head = r.pageHeader();
    head.setHeight(20);
    head.addLabel("Relatório de teste", Box::rightEdge(width, 2), arial(14, Bold), Align::Right);
    head.addLine({0, 12, width});
    head.addLine({0, 19, width});
    static const char* headings[kColumns] = {"Emp", "Emissão", "Nota", "Série", "Fornecedor", "Categoria", "V1",
                                             "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9"};
    // Six text columns, then nine amounts of 10.9 mm (enough for "9.999,99").
    const double lefts[6] = {0, 7, 21, 33, 40, 73};
    const double widths[6] = {6, 13.5, 11.5, 6.5, 32.5, 17.5};
    double x[kColumns];
    double w[kColumns];
    for (int i = 0; i < kColumns; ++i) {
        // Amounts start every 11 mm and are 10.9 mm wide, leaving 0.1 mm between them. The last
        // one starts at 91 + 8 * 11 = 179 and ends at 189.9, just inside the 190 mm between the
        // margins.
        x[i] = i < 6 ? lefts[i] : 91 + (i - 6) * 11.0;
        w[i] = i < 6 ? widths[i] : 10.9;
    }
    for (int i = 0; i < kColumns; ++i)
        head.addLabel(headings[i], {x[i], 14.5, w[i], 3.5}, arial(7, Bold), i >= 6 ? Align::Right : Align::Left);

    Band& d = r.detail();
    // This height decides how many rows fit on a page; see kRowsPerPage.
    d.setHeight(4.9);
    d.addDBText("CODIGO", {x[0], 0.5, w[0], 3.5}, arial(7), Align::Right);
    d.addDBText("EMISSAO", {x[1], 0.5, w[1], 3.5}, arial(7));
    d.addDBText("NOTA", {x[2], 0.5, w[2], 3.5}, arial(7), Align::Right);
    d.addDBText("SERIE", {x[3], 0.5, w[3], 3.5}, arial(7), Align::Center);
    d.addDBText("FORNECEDOR", {x[4], 0.5, w[4], 3.5}, arial(7));
    d.addDBText("CATEGORIA", {x[5], 0.5, w[5], 3.5}, arial(7));
    // Column index 6 maps to VALOR_1 and 14 to VALOR_9. The format has a second section for
    // negatives, which VALOR_4 puts to use.
    for (int i = 6; i < kColumns; ++i)
        d.addDBText(QString("VALOR_%1").arg(i - 5), {x[i], 0.5, w[i], 3.5}, arial(7), Align::Right)
            .setDisplayFormat("#,0.00;-#,0.00")
            .setBlankWhenZero();

    Band& foot = r.pageFooter();
    foot.setHeight(8);
    foot.addLine({0, 0, width});
    foot.addLabel("VELDORIA Software", {1, 1, 30, 3.5}, arial(8));
    foot.addLabel("Emissão", {120, 1, 12, 3.5}, arial(8));
    foot.addSystemVariable(SystemVariable::Kind::PrintDateTime, {133, 1, 25, 3.5}, arial(8))
        .setDisplayFormat("dd/mm/yyyy hh:nn");
    foot.addSystemVariable(SystemVariable::Kind::PageNumberDesc, {160, 1, 30, 3.5}, arial(8), Align::Right);
}

// The engine's former PDF path, kept here to measure against: QPdfWriter
// with the screen renderer drawing each page (pages [from, to)).
void writeWithQPdfWriter(report::PageSource& pages, const QString& fileName, int from, int to)
{
    QPdfWriter writer(fileName);
    writer.setTitle(pages.title());
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // No margins on the writer, so that the origin given to the renderer is the corner of the
    // paper.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Dots per millimetre: 1200 / 25.4 is about 47.24.
    const double s = writer.resolution() / 25.4;
    // Declared after the writer, so it is destroyed first and ends the document; the file is
    // complete when the function returns and its size can be read.
    QPainter painter(&writer);
    for (int p = from; p < to; ++p) {
        // The writer already starts with one page open; asking for another before the first would
        // leave a blank sheet.
        if (p > from)
            writer.newPage();
        report::PageRenderer::render(painter, *pages.page(p), QPointF(0, 0), s);
    }
}

// The engine's writer on pages [from, to) at a compression level.
qint64 writeWithEngine(report::PageSource& pages, const QString& fileName, int from, int to, int level)
{
    // Declared before the PdfWriter that refers to it, so it outlives the writer, and it is closed
    // on return, before the callers look at the file.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + fileName.toStdString());
    report::PdfWriter writer(file, report::PdfWriter::Info{.title = pages.title()}, level);
    for (int p = from; p < to; ++p)
        writer.addPage(*pages.page(p));
    // Must come before bytesWritten(), so that the total includes whatever is written to end the
    // document.
    writer.finish();
    return writer.bytesWritten();
}

// CPU time of the process: other programs sharing the machine do not count.
double cpuSeconds()
{
    // The clock adds up all threads of the process, so the result can exceed the elapsed time.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes; the integer division rounds down. It is a high-water
    // mark that never falls, so each reading includes everything done before it.
    return usage.ru_maxrss / 1024;
}

void figure(const char* name, const QString& value)
{
    std::printf("%s: %s\n", name, qPrintable(value));
    // Flushed at once, so the figures already measured are seen during a long run even when the
    // output goes to a pipe.
    std::fflush(stdout);
}

} // namespace

// Measures in stages: time to the first page, generation of the whole page model, both PDF writers
// in alternation, optionally each compression level, then one complete document. The PDF stages
// all read the pages of the same finished run, so generation does not weigh on them. Returns 2 for
// bad arguments and 1 for a failure while measuring.
int main(int argc, char** argv)
{
    // Must be set before the QApplication is built, which is when Qt picks its platform plugin. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int pages = 10000;
    QString outDir;
    bool pdf = true;
    int level = report::PdfWriter::kDefaultCompression;
    bool levels = false;
    // Reads argv after QApplication has taken out the options that Qt itself understands. An
    // option missing its value falls through to the usage message; text that is not a number
    // counts as 0 and is raised to 1.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc)
            pages = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            outDir = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--no-pdf") == 0)
            pdf = false;
        else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc)
            level = std::clamp(std::atoi(argv[++i]), 1, 9);
        else if (std::strcmp(argv[i], "--levels") == 0)
            levels = true;
        else {
            std::fprintf(stderr, "usage: bench-report [--pages N] [--out DIR] [--no-pdf] [--level N] [--levels]\n");
            return 2;
        }
    }
    // Removed with its contents when main() returns. With --out the slices are still deleted one
    // by one, but warmup.pdf and engine.pdf stay in the chosen folder.
    QTemporaryDir temp;
    if (outDir.isEmpty())
        outDir = temp.path();
    core::moduleSettings() = core::FormatSettings{};

    // Widened before multiplying: 50 million pages would be 2.5 billion rows, too many for an int.
    // The order of these declarations matters, since the pipeline points to the rows and the
    // report to the pipeline; destruction goes the other way round.
    GeneratedRows rows(qint64(pages) * kRowsPerPage);
    rows.setUniDirectional(true);
    report::Pipeline pipe(&rows, "generated");
    report::Report r;
    buildLayout(r, pipe);

    try {
        // First page: how far the run had to go before page 1 existed.
        {
            auto run = r.createRun();
            QElapsedTimer t;
            // Started after createRun(), so only the work of reaching page 1 (index 0) is timed.
            // This run ends with the block, before the second one reads the same rows.
            t.start();
            run->page(0);
            figure("first_page_ms", QString::number(t.nsecsElapsed() / 1e6, 'f', 2));
            figure("pages_started_when_page1_ready", QString::number(run->startedPageCount()));
        }

        auto run = r.createRun();
        QElapsedTimer t;
        t.start();
        double cpu = cpuSeconds();
        // This call is the work being timed: the total is known only when the last page has been
        // laid out.
        const int count = run->pageCount();
        const double genSeconds = t.nsecsElapsed() / 1e9;
        const double genCpu = cpuSeconds() - cpu;
        figure("pages", QString::number(count));
        figure("items_per_page", QString::number(run->page(0)->itemCount()));
        figure("page_model_seconds", QString::number(genSeconds, 'f', 2));
        figure("page_model_pages_per_second", QString::number(count / genSeconds, 'f', 0));
        figure("page_model_pages_per_cpu_second", QString::number(count / genCpu, 'f', 0));
        figure("page_cache_kb_per_page", QString::number(run->cacheBytes() / 1024.0 / count, 'f', 1));
        figure("peak_memory_after_generation_mb", QString::number(peakMegabytes()));

        // Also skips --levels, which is part of the PDF figures.
        if (!pdf)
            return 0;
        // The two ways take turns over slices of the pages, so a machine
        // busier at one moment than at another weighs on both alike.
        const int slice = std::max(1, std::min(1000, count / 10));
        const QString probe = QDir(outDir).filePath("warmup.pdf");
        // Untimed first use of both writers, so that one-time costs such as loading fonts do not
        // fall on the first slice. The second call overwrites the first one's file.
        writeWithEngine(*run, probe, 0, std::min(count, 50), level);
        writeWithQPdfWriter(*run, probe, 0, std::min(count, 50));
        double engineSeconds = 0, engineCpu = 0, oldSeconds = 0, oldCpu = 0;
        qint64 engineBytes = 0, oldBytes = 0;
        // 10000 pages make ten slices of 1000; 25 pages make slices of 2, with a single page in
        // the thirteenth; fewer than 10 pages go one by one. Each page is written once by each
        // writer, so the totals can be divided into count.
        for (int from = 0, round = 0; from < count; from += slice, ++round) {
            const int to = std::min(count, from + slice);
            const QString enginePdf = QDir(outDir).filePath(QString("engine-%1.pdf").arg(round));
            const QString oldPdf = QDir(outDir).filePath(QString("qpdfwriter-%1.pdf").arg(round));
            auto engine = [&] {
                t.start();
                const double c = cpuSeconds();
                writeWithEngine(*run, enginePdf, from, to, level);
                engineSeconds += t.nsecsElapsed() / 1e9;
                engineCpu += cpuSeconds() - c;
                // The size is read outside the timed part and before the file is removed. Every
                // slice is a document of its own, so what a PDF stores once per file is counted
                // once per slice.
                engineBytes += QFile(enginePdf).size();
                QFile::remove(enginePdf);
            };
            auto old = [&] {
                t.start();
                const double c = cpuSeconds();
                writeWithQPdfWriter(*run, oldPdf, from, to);
                oldSeconds += t.nsecsElapsed() / 1e9;
                oldCpu += cpuSeconds() - c;
                oldBytes += QFile(oldPdf).size();
                QFile::remove(oldPdf);
            };
            // The order is swapped every round, so neither writer always gains from pages or
            // caches the other has just touched.
            if (round % 2 == 0) {
                engine();
                old();
            } else {
                old();
                engine();
            }
        }
        figure("pdf_compression_level", QString::number(level));
        figure("pdf_qpdfwriter_seconds", QString::number(oldSeconds, 'f', 2));
        figure("pdf_qpdfwriter_pages_per_cpu_second", QString::number(count / oldCpu, 'f', 0));
        figure("pdf_qpdfwriter_mb", QString::number(oldBytes / 1048576.0, 'f', 1));
        figure("pdf_engine_seconds", QString::number(engineSeconds, 'f', 2));
        figure("pdf_engine_pages_per_cpu_second", QString::number(count / engineCpu, 'f', 0));
        figure("pdf_engine_mb", QString::number(engineBytes / 1048576.0, 'f', 1));
        // Above 1 means the engine's writer needs less CPU: 30 s against 10 s gives 3.00.
        figure("pdf_engine_speedup_cpu", QString::number(oldCpu / engineCpu, 'f', 2));
        // Each compression level on the same first slice: time and size.
        if (levels) {
            const int to = std::min(count, slice);
            for (int l = 1; l <= 9; ++l) {
                const QString file = QDir(outDir).filePath(QString("level-%1.pdf").arg(l));
                const double c = cpuSeconds();
                // The same pages at every level, so the lines differ only by the level; --level
                // has no effect here.
                const qint64 bytes = writeWithEngine(*run, file, 0, to, l);
                const double used = cpuSeconds() - c;
                std::printf("level_%d: %.0f pages/cpu-s, %.2f MB\n", l, to / used, bytes / 1048576.0);
                QFile::remove(file);
            }
        }
        // And the whole report as one document through writePdf.
        const QString whole = QDir(outDir).filePath("engine.pdf");
        t.start();
        const double wholeCpu0 = cpuSeconds();
        // Called without a level, so the value of --level does not reach this document.
        report::writePdf(*run, whole);
        const double wholeSeconds = t.nsecsElapsed() / 1e9;
        figure("pdf_document_seconds", QString::number(wholeSeconds, 'f', 2));
        figure("pdf_document_pages_per_cpu_second", QString::number(count / (cpuSeconds() - wholeCpu0), 'f', 0));
        figure("pdf_document_mb", QString::number(QFile(whole).size() / 1048576.0, 'f', 1));
        // Covers the whole process so far, the QPdfWriter slices included, and not just the
        // engine's own writer.
        figure("peak_memory_mb", QString::number(peakMegabytes()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-report: %s\n", e.what());
        return 1;
    }
    return 0;
}
