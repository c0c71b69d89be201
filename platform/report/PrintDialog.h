#pragma once

#include "platform/report/Output.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace report {

class Report;

// What the print dialog starts from.
struct PrintSetup {
    QString title;                  // print job name, in the caption
    QString printerName = QStringLiteral("Default");
    QString paperBin = QStringLiteral("Default");
    bool duplex = false;
    Orientation orientation = Orientation::Portrait; // the paper's, as the report is laid out
    int currentPage = 1;
    bool allowPrintToFile = true;
    bool allowPrintToArchive = true;
    bool allowSpreadsheet = false;  // the report has a spreadsheet writer
    FileType fileType = FileType::Pdf;
    QString pdfFileName;            // placeholders already expanded
    QString archiveFileName;
    QString spreadsheetFileName;

    // The default file name of a kind of file.
    QString fileName(FileType type) const;

    static PrintSetup forReport(const Report& report, int currentPage = 1);
    // Pages with no report behind them (an archive): the default file names.
    static PrintSetup forPages(const QString& title, int currentPage = 1);
};

// The engine's print dialog, in Portuguese like the module: printer (the
// system's default preselected), pages (all, current, a range), copies, and
// printing to a PDF, archive or spreadsheet file.
class PrintDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrintDialog(const PrintSetup& setup, QWidget* parent = nullptr);

    PrintOptions options() const;

    void accept() override;

private:
    void updateFileControls();
    void fileTypeChanged();
    void browse();

    PrintSetup m_setup;
    QComboBox* m_printer;
    QRadioButton* m_all;
    QRadioButton* m_current;
    QRadioButton* m_range;
    QLineEdit* m_rangeText;
    QSpinBox* m_copies;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QCheckBox* m_toFile;
    QComboBox* m_fileType;
    QLineEdit* m_fileName;
    QPushButton* m_browse;
    FileType m_shownType;
};

// Sends the report to its device with the engine's windows: the printer
// through the print dialog (false when the user cancels it; no dialog when the
// report says so), or the screen in the engine's preview window. Without a
// parent, the active window is the parent. Report::print(options) is the
// same without a window.
bool printReport(Report& report, QWidget* parent = nullptr);

} // namespace report
