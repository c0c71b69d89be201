/*
 * Asks the user how a report is to be printed and sends it to the preview, the printer or a file.
 * A PrintSetup carries the starting choices into PrintDialog, the dialog keeps its controls
 * consistent as they change, and options() turns their final state into PrintOptions. accept()
 * checks the entries before the dialog may close. printReport() ties these together and also
 * covers the run without a dialog.
 */
#include "platform/report/PrintDialog.h"

#include "platform/report/ProgressWindow.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace report {

// Takes the report's settings as they are now; later changes to the report do not reach the setup.
// File names are expanded here, so the dialog shows the final names.
PrintSetup PrintSetup::forReport(const Report& report, int currentPage)
{
    PrintSetup s;
    s.title = report.shownJobName();
    s.printerName = report.printerName();
    s.paperBin = report.paperBin();
    s.duplex = report.duplex();
    s.orientation = report.orientation();
    s.currentPage = currentPage;
    s.allowPrintToFile = report.allowPrintToFile();
    s.allowPrintToArchive = report.allowPrintToArchive();
    s.fileType = report.defaultFileType();
    s.pdfFileName = Report::expandFileName(report.fileName());
    s.archiveFileName = Report::expandFileName(report.archiveFileName());
    s.allowSpreadsheet = report.hasSpreadsheetWriter();
    s.spreadsheetFileName = Report::expandFileName(report.spreadsheetFileName());
    return s;
}

// What is not set here keeps the defaults of PrintSetup: PDF as the file type, and no spreadsheet,
// which is why that file name stays empty.
PrintSetup PrintSetup::forPages(const QString& title, int currentPage)
{
    PrintSetup s;
    s.title = title;
    s.currentPage = currentPage;
    s.pdfFileName = Report::expandFileName(Report::defaultFileName(FileType::Pdf));
    s.archiveFileName = Report::expandFileName(Report::defaultFileName(FileType::Archive));
    return s;
}

QString PrintSetup::fileName(FileType type) const
{
    switch (type) {
    case FileType::Pdf: return pdfFileName;
    case FileType::Archive: return archiveFileName;
    case FileType::Spreadsheet: return spreadsheetFileName;
    }
    // Reached only for a value outside the listed kinds, which then gets the PDF name.
    return pdfFileName;
}

PrintDialog::PrintDialog(const PrintSetup& setup, QWidget* parent) : QDialog(parent), m_setup(setup)
{
    setObjectName(QStringLiteral("reportPrintDialog"));
    setWindowTitle(setup.title.isEmpty() ? QCoreApplication::translate("report", "Imprimir") : QCoreApplication::translate("report", "Imprimir - %1").arg(setup.title));
    setModal(true);

    // Printer.
    auto* printerBox = new QGroupBox(QCoreApplication::translate("report", "Impressora"), this);
    m_printer = new QComboBox(printerBox);
    m_printer->setObjectName(QStringLiteral("printer"));
    const QStringList names = QPrinterInfo::availablePrinterNames();
    // The text added here is a notice, not a printer name. options() asks for the list of printers
    // again rather than taking this entry as a name.
    if (names.isEmpty()) {
        m_printer->addItem(QCoreApplication::translate("report", "(nenhuma impressora instalada)"));
        m_printer->setEnabled(false);
    } else {
        m_printer->addItems(names);
        QString wanted = setup.printerName;
        // An empty name and "Default" in any case both mean the system's default printer. If the
        // wanted name is not in the list, findText() gives -1 and the first printer is selected.
        if (wanted.isEmpty() || wanted.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
            wanted = QPrinterInfo::defaultPrinterName();
        const int at = m_printer->findText(wanted);
        m_printer->setCurrentIndex(at >= 0 ? at : 0);
    }
    auto* printerForm = new QFormLayout(printerBox);
    printerForm->addRow(QCoreApplication::translate("report", "Nome:"), m_printer);

    // Pages.
    auto* pagesBox = new QGroupBox(QCoreApplication::translate("report", "Páginas"), this);
    m_all = new QRadioButton(QCoreApplication::translate("report", "Todas"), pagesBox);
    m_all->setObjectName(QStringLiteral("allPages"));
    m_current = new QRadioButton(QCoreApplication::translate("report", "Página atual"), pagesBox);
    m_current->setObjectName(QStringLiteral("currentPage"));
    m_range = new QRadioButton(QCoreApplication::translate("report", "Intervalo:"), pagesBox);
    m_range->setObjectName(QStringLiteral("rangePages"));
    m_rangeText = new QLineEdit(pagesBox);
    m_rangeText->setObjectName(QStringLiteral("range"));
    m_rangeText->setPlaceholderText(QCoreApplication::translate("report", "ex.: 1-3, 5"));
    m_all->setChecked(true);
    auto* pagesGrid = new QGridLayout(pagesBox);
    pagesGrid->addWidget(m_all, 0, 0, 1, 2);
    pagesGrid->addWidget(m_current, 1, 0, 1, 2);
    pagesGrid->addWidget(m_range, 2, 0);
    pagesGrid->addWidget(m_rangeText, 2, 1);
    // textEdited comes only from the user's typing, not from setText(), so filling the field in
    // code would leave the chosen page option alone.
    connect(m_rangeText, &QLineEdit::textEdited, this, [this] { m_range->setChecked(true); });

    // Copies.
    auto* copiesBox = new QGroupBox(QCoreApplication::translate("report", "Cópias"), this);
    m_copies = new QSpinBox(copiesBox);
    m_copies->setObjectName(QStringLiteral("copies"));
    m_copies->setRange(1, 999);
    m_copies->setValue(1);
    auto* copiesForm = new QFormLayout(copiesBox);
    copiesForm->addRow(QCoreApplication::translate("report", "Número de cópias:"), m_copies);

    // Paper orientation.
    auto* orientationBox = new QGroupBox(QCoreApplication::translate("report", "Orientação"), this);
    m_portrait = new QRadioButton(QCoreApplication::translate("report", "Retrato"), orientationBox);
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape = new QRadioButton(QCoreApplication::translate("report", "Paisagem"), orientationBox);
    m_landscape->setObjectName(QStringLiteral("landscape"));
    (setup.orientation == Orientation::Landscape ? m_landscape : m_portrait)->setChecked(true);
    auto* orientationLayout = new QVBoxLayout(orientationBox);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);

    // File.
    auto* fileBox = new QGroupBox(QCoreApplication::translate("report", "Arquivo"), this);
    m_toFile = new QCheckBox(QCoreApplication::translate("report", "Imprimir em arquivo"), fileBox);
    m_toFile->setObjectName(QStringLiteral("printToFile"));
    m_fileType = new QComboBox(fileBox);
    m_fileType->setObjectName(QStringLiteral("fileType"));
    // Each entry carries its FileType as data, because its position depends on which kinds are
    // allowed: without PDF, the archive entry sits at index 0. Code that needs the type must read
    // currentData(), not the index.
    if (setup.allowPrintToFile)
        m_fileType->addItem(QCoreApplication::translate("report", "PDF"), int(FileType::Pdf));
    if (setup.allowPrintToArchive)
        m_fileType->addItem(QCoreApplication::translate("report", "Arquivo de relatório (RAF)"), int(FileType::Archive));
    if (setup.allowSpreadsheet)
        m_fileType->addItem(QCoreApplication::translate("report", "Planilha (XLSX)"), int(FileType::Spreadsheet));
    m_fileName = new QLineEdit(fileBox);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    m_browse = new QPushButton(QCoreApplication::translate("report", "..."), fileBox);
    m_browse->setObjectName(QStringLiteral("browse"));
    // An auto-default button would take over the Enter key while it has the focus; without it,
    // Enter keeps going to OK.
    m_browse->setAutoDefault(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(m_browse);
    auto* fileForm = new QFormLayout(fileBox);
    fileForm->addRow(m_toFile);
    fileForm->addRow(QCoreApplication::translate("report", "Tipo:"), m_fileType);
    fileForm->addRow(QCoreApplication::translate("report", "Nome:"), fileRow);
    // With no kind of file allowed the whole box is disabled, so the check box for printing to a
    // file cannot be ticked by the user.
    fileBox->setEnabled(m_fileType->count() > 0);

    // The report's default type may be one that is not allowed and so not listed; the first listed
    // one is then taken, and the file name below follows that type instead of the setup's.
    int at = m_fileType->findData(int(setup.fileType));
    if (at < 0)
        at = 0;
    m_fileType->setCurrentIndex(at);
    m_shownType = FileType(m_fileType->currentData().toInt());
    m_fileName->setText(setup.fileName(m_shownType));
    // Connected only after the first selection is made: fileTypeChanged() reads m_shownType, which
    // has no value before the lines above set it.
    connect(m_fileType, &QComboBox::currentIndexChanged, this, [this] { fileTypeChanged(); });
    connect(m_toFile, &QCheckBox::toggled, this, [this] { updateFileControls(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { browse(); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QCoreApplication::translate("report", "OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QCoreApplication::translate("report", "Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Goes to the override of accept(), so OK closes the dialog only when the entries pass its
    // checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PrintDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    auto* middle = new QHBoxLayout;
    middle->addWidget(pagesBox, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(copiesBox);
    side->addWidget(orientationBox);
    middle->addLayout(side);
    layout->addLayout(middle);
    layout->addWidget(fileBox);
    layout->addWidget(buttons);
    // Needs all the controls to exist. It brings them in line with the check box, which starts
    // unticked, so the file controls begin disabled.
    updateFileControls();
}

// Printer controls and file controls exclude each other, switched by the check box. Disabling
// leaves the values in place: options() still reports copies and orientation when printing to a
// file.
void PrintDialog::updateFileControls()
{
    const bool on = m_toFile->isChecked();
    m_fileType->setEnabled(on);
    m_fileName->setEnabled(on);
    m_browse->setEnabled(on);
    m_copies->setEnabled(!on);
    m_portrait->setEnabled(!on);
    m_landscape->setEnabled(!on);
    // Without printers the combo box stays disabled even when file printing is switched off again.
    m_printer->setEnabled(!on && QPrinterInfo::availablePrinterNames().size() > 0);
}

void PrintDialog::fileTypeChanged()
{
    // With the PDF default showing, choosing the archive type puts the archive default in its
    // place; a name the user typed differs from the old default and is kept. An emptied field is
    // filled again.
    const FileType type = FileType(m_fileType->currentData().toInt());
    // The name follows the type while it is still the other type's default.
    const QString oldDefault = m_setup.fileName(m_shownType);
    if (m_fileName->text() == oldDefault || m_fileName->text().isEmpty())
        m_fileName->setText(m_setup.fileName(type));
    // Updated last, since the comparison above needs the type whose default was showing before the
    // change.
    m_shownType = type;
}

void PrintDialog::browse()
{
    QString filter;
    switch (FileType(m_fileType->currentData().toInt())) {
    case FileType::Pdf: filter = QCoreApplication::translate("report", "Arquivos PDF (*.pdf)"); break;
    case FileType::Archive: filter = QCoreApplication::translate("report", "Arquivos de relatório (*.raf)"); break;
    case FileType::Spreadsheet: filter = QCoreApplication::translate("report", "Planilhas (*.xlsx)"); break;
    }
    const QString name = QFileDialog::getSaveFileName(this, QCoreApplication::translate("report", "Imprimir em arquivo"), m_fileName->text(), filter);
    // The name is empty when the user cancels the file window; the field then keeps what it had.
    if (!name.isEmpty())
        m_fileName->setText(QDir::toNativeSeparators(name));
}

PrintOptions PrintDialog::options() const
{
    PrintOptions o;
    // Without printers the combo box holds only the notice, so the printer name is left as
    // PrintOptions starts it.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        o.printerName = m_printer->currentText();
    // The three radio buttons share one parent and exclude each other, so neither of the first two
    // being checked means the range is.
    o.pages = m_all->isChecked() ? PrintOptions::Pages::All
              : m_current->isChecked() ? PrintOptions::Pages::Current
                                       : PrintOptions::Pages::Range;
    o.currentPage = m_setup.currentPage;
    // Passed on as typed even when another page option is chosen; o.pages tells which one counts.
    o.range = m_rangeText->text();
    o.copies = m_copies->value();
    o.orientation = m_landscape->isChecked() ? Orientation::Landscape : Orientation::Portrait;
    o.paperBin = m_setup.paperBin;
    o.duplex = m_setup.duplex;
    // The type count is tested again so that a file is never requested when no kind of file is
    // allowed.
    o.toFile = m_toFile->isChecked() && m_fileType->count() > 0;
    o.fileType = m_fileType->count() > 0 ? FileType(m_fileType->currentData().toInt()) : FileType::Pdf;
    // browse() shows the path with the system's separators; here it goes back to Qt's forward
    // slashes.
    o.fileName = QDir::fromNativeSeparators(m_fileName->text().trimmed());
    return o;
}

// Returning without calling QDialog::accept() keeps the dialog open, with the focus on the field
// to correct. The range is only tested here, and only if it is the chosen page option; its text
// goes out through options() unparsed.
void PrintDialog::accept()
{
    if (m_range->isChecked() && !PageRange::parse(m_rangeText->text())) {
        QMessageBox::warning(this, windowTitle(),
                             QCoreApplication::translate("report", "Intervalo de páginas inválido: \"%1\". Use, por exemplo, 1-3, 5.")
                                 .arg(m_rangeText->text()));
        m_rangeText->setFocus();
        return;
    }
    if (m_toFile->isChecked() && m_fileName->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QCoreApplication::translate("report", "Informe o nome do arquivo."));
        m_fileName->setFocus();
        return;
    }
    QDialog::accept();
}

bool printReport(Report& report, QWidget* parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    // A screen report never reaches the print dialog. The result is true however the preview is
    // closed, as false stands for a cancelled print dialog.
    if (report.deviceType() == Device::Screen) {
        PreviewDialog preview(report, parent);
        preview.viewer().generate();
        preview.exec();
        return true;
    }
    PrintOptions options;
    // No page is on show at this point, so the dialog's current page is page 1.
    const PrintSetup setup = PrintSetup::forReport(report, 1);
    // These values serve the run without a dialog; pages and copies keep the defaults of
    // PrintOptions. When the dialog is shown, its options replace them all.
    options.printerName = setup.printerName;
    options.paperBin = setup.paperBin;
    options.duplex = setup.duplex;
    options.orientation = setup.orientation;
    options.fileType = setup.fileType;
    options.fileName = setup.fileName(setup.fileType);
    if (report.showPrintDialog()) {
        PrintDialog dialog(setup, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        options = dialog.options();
    }
    // Lives on the stack so that its window goes away whether print() returns or throws. An
    // exception from print() is not caught here and reaches the caller.
    ProgressWindow progress(parent, QCoreApplication::translate("report", "Imprimindo - %1").arg(setup.title));
    report.print(options, &progress);
    return true;
}

} // namespace report
