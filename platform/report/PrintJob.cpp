// Printing to a printer of the system: the pages as one PDF handed whole to
// the print queue (CUPS), with the job's options set on the job itself.

#include "platform/report/Output.h"

#include "platform/core/Errors.h"
#include "platform/report/PdfWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <cups/cups.h>
#include <utility>

namespace report {

namespace {

// The engine's paper bins as the print queue names them.
const char* mediaSource(const QString& bin)
{
    // Several bins share one source, such as "Cassette" and "FormSource", both "main". Names match
    // in any case, so "upper" gives "top".
    static const std::pair<const char*, const char*> bins[] = {
        {"Upper", "top"},          {"OnlyOne", "main"},
        {"Lower", "bottom"},       {"Middle", "middle"},
        {"Manual", "manual"},      {"Envelope", "envelope"},
        {"EnvelopeManual", "manual"}, {"Auto", "auto"},
        {"Tractor", "main-roll"},  {"SmallFormat", "alternate"},
        {"LargeFormat", "large-capacity"}, {"LargeCapacity", "large-capacity"},
        {"Cassette", "main"},      {"FormSource", "main"},
    };
    for (const auto& [name, source] : bins) {
        if (bin.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return source;
    }
    // No match is reported as null, which printPages() turns into an error instead of printing
    // from some other bin.
    return nullptr;
}

// A set of job options, freed however the job ends.
class JobOptions {
public:
    JobOptions() = default;
    // Runs on the error paths of printPages() too, since those leave by exception after options
    // have been added.
    ~JobOptions() { cupsFreeOptions(m_count, m_options); }
    // Copies are ruled out because two objects would free the same option array.
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;

    // cupsAddOption() may move the array and returns the new count, so both members are updated
    // together. It copies the name and value, so a temporary QByteArray is enough.
    void add(const char* name, const QByteArray& value) { m_count = cupsAddOption(name, value.constData(), m_count, &m_options); }
    int count() const { return m_count; }
    cups_option_t* options() const { return m_options; }

private:
    int m_count = 0;
    cups_option_t* m_options = nullptr;
};

} // namespace

// Settles the printer and the bin first, then writes the selected pages to a temporary PDF, and
// only then hands that over. Every failure found here leaves as core::Error.
void printPages(PageSource& source, const PrintOptions& options)
{
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty())
        throw core::Error(QCoreApplication::translate("report", "Nenhuma impressora está instalada. Para gerar o relatório, escolha imprimir em arquivo."));
    QPrinterInfo info;
    const QString name = options.printerName.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0) {
        info = QPrinterInfo::defaultPrinter();
        // The system may have printers but no default one; the first in the list is then used. A
        // printer asked for by name gets no such substitute.
        if (info.isNull())
            info = printers.first();
    } else {
        info = QPrinterInfo::printerInfo(name);
        if (info.isNull())
            throw core::Error(QCoreApplication::translate("report", "A impressora \"%1\" não foi encontrada.").arg(name));
    }
    const PageRange range = options.selection();

    JobOptions job;
    // Zero or negative counts become one copy.
    job.add("copies", QByteArray::number(std::max(1, options.copies)));
    job.add("sides", options.duplex ? "two-sided-long-edge" : "one-sided");
    const QString bin = options.paperBin.trimmed();
    if (!bin.isEmpty() && bin.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0) {
        const char* source = mediaSource(bin);
        if (!source)
            throw core::Error(QCoreApplication::translate("report", "Bandeja de papel desconhecida: \"%1\".").arg(bin));
        job.add("media-source", source);
    }

    // The queue gets nothing until every selected page is written: a run
    // stopped on the way leaves no job, not even half of one.
    QTemporaryFile pdf(QDir::tempPath() + QStringLiteral("/korva-impressao-XXXXXX.pdf"));
    // The real file name exists only once open() has filled in the template. The file is removed
    // when pdf goes out of scope, so it must outlive the call that hands it to the queue.
    if (!pdf.open())
        throw core::Error(QCoreApplication::translate("report", "Não foi possível iniciar a impressão em \"%1\".").arg(info.printerName()));
    PdfWriter writer(pdf, PdfWriter::Info{.title = source.title()});
    bool landscape = false;
    // Only a page given with started false decides the orientation: one 297 wide and 210 high
    // makes it landscape, and later pages of another shape do not change it.
    const auto add = [&](const Page& page, bool started) {
        if (!started)
            landscape = page.width() > page.height();
        writer.addPage(page);
    };
    if (!forEachSelected(source, range, add))
        throw core::Error(QCoreApplication::translate("report", "Nenhuma página do relatório está no intervalo escolhido."));
    writer.finish();
    // CUPS opens the file by its name, so bytes still in Qt's buffer would be missing from the
    // job. That is why finish() and then flush() come before the hand-over.
    if (!pdf.flush())
        throw core::Error(QCoreApplication::translate("report", "Não foi possível iniciar a impressão em \"%1\".").arg(info.printerName()));

    // An orientation set in the options overrides the one taken from the page.
    if (options.orientation)
        landscape = *options.orientation == Orientation::Landscape;
    job.add("orientation-requested", landscape ? "4" : "3");

    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, info.printerName().toLocal8Bit().constData(),
                                  pdf.fileName().toLocal8Bit().constData(), source.title().toUtf8().constData(),
                                  job.count(), job.options());
    // CUPS gives job numbers above zero; 0 means the job was not created, and the reason is in its
    // last error text.
    if (id == 0)
        throw core::Error(QCoreApplication::translate("report", "A impressora \"%1\" recusou o trabalho: %2")
                              .arg(info.printerName(), QString::fromUtf8(cupsLastErrorString())));
}

} // namespace report
