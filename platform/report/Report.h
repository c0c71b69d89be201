#pragma once

#include "platform/report/Layout.h"
#include "platform/report/Types.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace report {

class PageSource;
class Progress;
class ReportRun;
struct PrintOptions;

enum class Paper { A4, A3, A5, Letter, Legal, Custom };

// A banded report: page setup, page header and footer around the bands of
// ReportBase, print settings, and the ways to run it.
//
//   report::Report r;
//   r.setPaper(report::Paper::A4, report::Orientation::Landscape);
//   r.setMargins({.top = 6.35, .bottom = 6.35, .left = 8.00, .right = 6.35});
//   r.setPrintJobName("Relatório");
//   r.setPipeline(&pipeline);
//   r.pageHeader().setHeight(29.90);
//   r.pageHeader().addLabel("Notas Entrada", {245.80, 9.26, 33.34}, report::arial(14, report::Bold),
//                           report::Align::Right);
//   auto& g = r.addGroup("DATA_ENTRADA");
//   g.header(10.58).header().addDBText("DATA_ENTRADA", {19.32, 1.06, 38.89}, report::arial(8, report::Bold));
//   r.detail().setDynamicHeight(true);
//   r.detail().addDBText("TOTAL_NOTA", {172.07, 0, 13.76}, report::arial(7), report::Align::Right)
//       .setDisplayFormat("#,0.00;-#,0.00").setBlankWhenZero();
class Report : public ReportBase {
public:
    Report();
    ~Report() override;

    // ---- page setup (mm) ----
    // Sets the paper by name (and its size code: A4 is 9) and the orientation.
    void setPaper(Paper paper, Orientation orientation = Orientation::Portrait);
    // The paper as stored in portrait: width below height.
    void setPaperSize(double width, double height);
    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    void setMargins(const Margins& margins) { m_margins = margins; }
    void setPaperSizeCode(int code) { m_paperSizeCode = code; }
    Paper paper() const { return m_paper; }
    int paperSizeCode() const { return m_paperSizeCode; }
    Orientation orientation() const { return m_orientation; }
    const Margins& margins() const { return m_margins; }
    double paperWidth() const { return m_paperWidth; }   // portrait
    double paperHeight() const { return m_paperHeight; } // portrait
    double pageWidth() const;  // as printed, orientation applied
    double pageHeight() const;
    double printableWidth() const { return pageWidth() - m_margins.left - m_margins.right; }
    // Layouts are stored in millimetres; the engine works in nothing else.
    QString units() const { return QStringLiteral("mm"); }

    // ---- page bands ----
    Band& pageHeader() { return m_pageHeader; }
    Band& pageFooter() { return m_pageFooter; } // printed at the foot of every page
    std::vector<Band*> bands() override;

    // ---- language ----
    // When set, labels print their text translated under this context of the
    // application's translations, in the language active as pages are generated.
    void setTextContext(const QByteArray& context) { m_textContext = context; }
    const QByteArray& textContext() const { return m_textContext; }

    // ---- print settings ----
    const QString& printJobName() const { return m_printJobName; }
    // The job name as shown and printed: translated like the labels when the
    // report has a text context.
    QString shownJobName() const;
    void setPrintJobName(const QString& name) { m_printJobName = name; }
    Device deviceType() const { return m_device; }
    void setDeviceType(Device device) { m_device = device; }
    // "Default" (or empty) is the system's default printer.
    const QString& printerName() const { return m_printerName; }
    void setPrinterName(const QString& name) { m_printerName = name; }
    // "Default" leaves the printer's own choice.
    const QString& paperBin() const { return m_paperBin; }
    void setPaperBin(const QString& bin) { m_paperBin = bin; }
    bool duplex() const { return m_duplex; }
    void setDuplex(bool on) { m_duplex = on; }
    bool showPrintDialog() const { return m_showPrintDialog; }
    void setShowPrintDialog(bool on) { m_showPrintDialog = on; }
    bool allowPrintToFile() const { return m_allowPrintToFile; }
    void setAllowPrintToFile(bool on) { m_allowPrintToFile = on; }
    bool allowPrintToArchive() const { return m_allowPrintToArchive; }
    void setAllowPrintToArchive(bool on) { m_allowPrintToArchive = on; }
    FileType defaultFileType() const { return m_fileType; }
    void setDefaultFileType(FileType type) { m_fileType = type; }
    // File names may start with "($MyDocuments)", the user's documents folder;
    // backslashes are taken as folder separators.
    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }
    const QString& archiveFileName() const { return m_archiveFileName; }
    void setArchiveFileName(const QString& name) { m_archiveFileName = name; }
    const QString& spreadsheetFileName() const { return m_spreadsheetFileName; }
    void setSpreadsheetFileName(const QString& name) { m_spreadsheetFileName = name; }
    // The settings' names with the placeholder replaced.
    static QString expandFileName(const QString& name);
    // The file name a kind of output starts with, placeholder unexpanded:
    // "($MyDocuments)\Report.pdf", "...\ReportArchive.raf", "...\Report.xlsx".
    static QString defaultFileName(FileType type);

    // ---- spreadsheet ----
    // Writes the rows the report prints to a spreadsheet file; given by the
    // code that knows the report's data. Without one, no spreadsheet is offered.
    // The writer tells its rows to progress (when not null), which may stop it.
    using SpreadsheetWriter = std::function<void(const QString& fileName, Progress* progress)>;
    void setSpreadsheetWriter(SpreadsheetWriter writer) { m_spreadsheetWriter = std::move(writer); }
    bool hasSpreadsheetWriter() const { return bool(m_spreadsheetWriter); }
    // Raises core::Error when the report has no writer, and what the writer raises.
    void writeSpreadsheet(const QString& fileName, Progress* progress = nullptr);

    // ---- running ----
    // A new run: pages are generated as they are asked for and kept. Starting a
    // run retires any earlier run of this report that is still going on.
    std::unique_ptr<ReportRun> createRun();
    bool isCurrentRun(const ReportRun* run) const { return m_currentRun == run; }

    // Runs the report and prints or writes it as the options say, no dialog.
    // (With the print dialog or the preview window: printReport, PrintDialog.h.)
    // progress, when given, is told as pages or rows are made and may stop
    // the job (Cancelled): no file is then written, no print job sent.
    void print(const PrintOptions& options, Progress* progress = nullptr);

private:
    QByteArray m_textContext;
    friend class ReportRun;
    void runEnded(const ReportRun* run);

    Paper m_paper = Paper::A4;
    int m_paperSizeCode = 9;
    double m_paperWidth = 210.0;
    double m_paperHeight = 297.0;
    Orientation m_orientation = Orientation::Portrait;
    Margins m_margins{6.35, 6.35, 6.35, 6.35};
    Band m_pageHeader;
    Band m_pageFooter;

    QString m_printJobName = QStringLiteral("Report");
    Device m_device = Device::Screen;
    QString m_printerName = QStringLiteral("Default");
    QString m_paperBin = QStringLiteral("Default");
    bool m_duplex = false;
    bool m_showPrintDialog = true;
    bool m_allowPrintToFile = true;
    bool m_allowPrintToArchive = true;
    FileType m_fileType = FileType::Pdf;
    QString m_fileName = defaultFileName(FileType::Pdf);
    QString m_archiveFileName = defaultFileName(FileType::Archive);
    QString m_spreadsheetFileName = defaultFileName(FileType::Spreadsheet);
    SpreadsheetWriter m_spreadsheetWriter;

    const ReportRun* m_currentRun = nullptr;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace report
