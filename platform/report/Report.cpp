/*
 * Holds the page geometry, the output file names and the way from print options to a finished
 * output. Paper sizes are stored in portrait and turned only when a page size is asked for, so
 * changing the orientation never touches them. Printing either hands the job to the installed
 * spreadsheet writer or makes a fresh run and delivers its pages. Both ways displace the run that
 * was current, since they go through the same data.
 */
#include "platform/report/Report.h"

#include "platform/core/Errors.h"
#include "platform/report/Output.h"
#include "platform/report/Run.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace report {

Report::Report() : m_pageHeader(*this, Band::Kind::PageHeader), m_pageFooter(*this, Band::Kind::PageFooter) {}

Report::~Report() = default;

void Report::setPaper(Paper paper, Orientation orientation)
{
    struct PaperSize {
        Paper paper;
        int code;
        double width;
        double height;
    };
    // Size codes as printer drivers number them.
    static const PaperSize sizes[] = {
        {Paper::A4, 9, 210.0, 297.0},       {Paper::A3, 8, 297.0, 420.0},
        {Paper::A5, 11, 148.0, 210.0},      {Paper::Letter, 1, 215.9, 279.4},
        {Paper::Legal, 5, 215.9, 355.6},
    };
    m_paper = paper;
    m_orientation = orientation;
    for (const PaperSize& s : sizes) {
        if (s.paper == paper) {
            m_paperSizeCode = s.code;
            m_paperWidth = s.width;
            m_paperHeight = s.height;
            return;
        }
    }
    // Reached when the table has no row for the paper, as with Paper::Custom: the width and height
    // stay as last set until setPaperSize changes them.
    m_paperSizeCode = 256; // custom
}

void Report::setPaperSize(double width, double height)
{
    // Written as negations so that NaN, which fails every comparison, is refused along with zero
    // and negative sizes.
    if (!(width > 0) || !(height > 0))
        throw core::Error(QCoreApplication::translate("report", "Tamanho de papel inválido: %1 x %2 mm.")
                              .arg(width)
                              .arg(height));
    m_paperWidth = width;
    m_paperHeight = height;
}

double Report::pageWidth() const
{
    // Landscape swaps the stored sides: A4, kept as 210 x 297, gives 297 here and 210 from
    // pageHeight().
    return m_orientation == Orientation::Landscape ? m_paperHeight : m_paperWidth;
}

double Report::pageHeight() const
{
    return m_orientation == Orientation::Landscape ? m_paperWidth : m_paperHeight;
}

std::vector<Band*> Report::bands()
{
    std::vector<Band*> out{&m_pageHeader};
    for (Band* band : ReportBase::bands())
        out.push_back(band);
    out.push_back(&m_pageFooter);
    return out;
}

QString Report::defaultFileName(FileType type)
{
    switch (type) {
    case FileType::Pdf: break;
    case FileType::Archive: return QStringLiteral("($MyDocuments)\\ReportArchive.raf");
    case FileType::Spreadsheet: return QStringLiteral("($MyDocuments)\\Report.xlsx");
    }
    return QStringLiteral("($MyDocuments)\\Report.pdf");
}

QString Report::expandFileName(const QString& name)
{
    QString out = name;
    const QString placeholder = QStringLiteral("($MyDocuments)");
    // Only a leading placeholder is replaced, in any letter case; elsewhere in the name it stays
    // as typed.
    if (out.startsWith(placeholder, Qt::CaseInsensitive)) {
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            documents = QDir::homePath();
        out = documents + out.mid(placeholder.size());
    }
#ifndef Q_OS_WIN
    // Off Windows a backslash is an ordinary character to cleanPath, so it has to become a
    // separator first: "\Report.pdf" after the folder turns into "/Report.pdf".
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return QDir::cleanPath(out);
}

void Report::print(const PrintOptions& options, Progress* progress)
{
    // The spreadsheet holds every row; it has no pages to choose from.
    if (options.toFile && options.fileType == FileType::Spreadsheet) {
        writeSpreadsheet(options.fileName, progress);
        return;
    }
    // A malformed range fails before the run raises any event.
    options.selection();
    std::unique_ptr<ReportRun> run = createRun();
    run->setKeepPages(false); // written once, then dropped
    run->setProgress(progress);
    deliver(*run, options);
}

void Report::writeSpreadsheet(const QString& fileName, Progress* progress)
{
    if (!m_spreadsheetWriter)
        throw core::Error(QCoreApplication::translate("report", "Este relatório não é gravado como planilha."));
    // The writer walks the report's data from its first row: a run still
    // making pages from it is over.
    m_currentRun = nullptr;
    m_spreadsheetWriter(fileName, progress);
}

QString Report::shownJobName() const
{
    if (m_textContext.isEmpty())
        return m_printJobName;
    // The name itself is the lookup key, so one without a translation comes back unchanged.
    return QCoreApplication::translate(m_textContext.constData(), m_printJobName.toUtf8().constData());
}

} // namespace report
