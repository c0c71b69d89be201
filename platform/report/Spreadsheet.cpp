/*
 * Writes an xlsx workbook through libxlsxwriter into a temporary file that takes the real name
 * only on commit. Sheets are added first, cells are then addressed by the index addSheet returned
 * and by rows and columns counted from 0, and library errors become exceptions carrying the
 * system's reason where there is one. Rows are streamed to scratch files instead of being held in
 * memory, so each sheet has to be filled from top to bottom. Destroying the object before commit
 * discards the work and leaves the target alone.
 */
#include "platform/report/Spreadsheet.h"

#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>
#include <xlsxwriter.h>

namespace report {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("report", text);
}

} // namespace

struct Spreadsheet::Data {
    QString fileName; // absolute, for messages
    // Where the bytes go first; it takes the real name on commit. Empty once
    // committed or discarded.
    std::optional<core::OutputFile> file;
    lxw_workbook* workbook = nullptr;
    // The workbook owns these sheets and the formats below: the pointers are dead once it is
    // closed or freed, so nothing may be written after commit.
    std::vector<lxw_worksheet*> sheets;
    std::vector<std::pair<CellStyle, lxw_format*>> formats;
    QList<QString> sheetNames;

    lxw_worksheet* sheet(int index) const
    {
        if (index < 0 || size_t(index) >= sheets.size())
            throw core::Error(tr("Planilha inexistente: %1").arg(index));
        return sheets[size_t(index)];
    }

    // Gives one shared format per distinct style, made on first use and found again by a linear
    // search, so a style repeated over thousands of rows adds a single format to the workbook. The
    // default style maps to null, which the library takes as no format.
    lxw_format* format(const CellStyle& style)
    {
        if (style == CellStyle())
            return nullptr;
        for (const auto& [known, format] : formats)
            if (known == style)
                return format;
        lxw_format* f = workbook_add_format(workbook);
        if (!f)
            throw core::Error(tr("Sem memória para os formatos da planilha."));
        if (style.bold)
            format_set_bold(f);
        if (!style.numberFormat.isEmpty())
            format_set_num_format(f, style.numberFormat.toUtf8().constData());
        if (style.wrap)
            format_set_text_wrap(f);
        formats.emplace_back(style, f);
        return f;
    }

    // Returns on success and throws on any error. For the file errors it reads errno, so it must
    // run before another call can change that value; with errno at 0 it falls back to the
    // library's own text.
    void check(lxw_error error) const
    {
        if (error == LXW_NO_ERROR)
            return;
        // A failed write carries the system's reason, said as every output says it.
        switch (error) {
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            if (errno != 0)
                core::OutputFile::raise(fileName, errno);
            break;
        default: break;
        }
        throw core::Error(tr("Não foi possível gravar a planilha %1: %2")
                                  .arg(QDir::toNativeSeparators(fileName), QString::fromUtf8(lxw_strerror(error))));
    }

    // Frees the workbook without writing it, then drops the temporary. Both members are left
    // empty, so calling it again, or from the destructor after a commit, does nothing.
    void discard()
    {
        if (workbook) {
            lxw_workbook_free(workbook);
            workbook = nullptr;
        }
        file.reset();
    }
};

Spreadsheet::Spreadsheet(const QString& fileName) : d(std::make_unique<Data>())
{
    d->fileName = QFileInfo(fileName).absoluteFilePath();
    d->file.emplace(fileName); // checks the name and folder, raises with the reason

    // The library writes by name only: it is given the exclusive temporary
    // through its descriptor. Its own scratch files (constant-memory rows) are
    // anonymous temporary files that vanish with the process.
    lxw_workbook_options options{};
    // Keeps only the current row in memory: moving to a later row flushes the one before, which
    // can then no longer be changed.
    options.constant_memory = LXW_TRUE;
    // Lets the file and its parts pass the 4 GB limit of the plain zip format.
    options.use_zip64 = LXW_TRUE;
    const QByteArray name = QFile::encodeName(d->file->descriptorPath());
    d->workbook = workbook_new_opt(name.constData(), &options);
    if (!d->workbook) {
        d->discard();
        throw core::Error(tr("Não foi possível criar o arquivo %1.").arg(QDir::toNativeSeparators(d->fileName)));
    }
}

Spreadsheet::~Spreadsheet()
{
    d->discard();
}

int Spreadsheet::addSheet(const QString& name)
{
    QString clean = name;
    for (QChar c : QStringLiteral("[]:*?/\\"))
        clean.replace(c, QLatin1Char(' '));
    // Excel allows at most 31 characters in a sheet name and none of those replaced above: "01/02"
    // becomes "01 02".
    clean = clean.trimmed().left(31);
    if (clean.isEmpty())
        clean = QStringLiteral("Sheet%1").arg(d->sheets.size() + 1);
    // Names are unique without regard to case.
    const QString base = clean;
    // The base is cut to leave room for the space and the number: for a 31-character name, n = 2
    // keeps 29 characters and n = 10 keeps 28, so the result is again 31 long.
    for (int n = 2; d->sheetNames.contains(clean, Qt::CaseInsensitive); ++n)
        clean = base.left(31 - 1 - int(QString::number(n).size())) + QLatin1Char(' ') + QString::number(n);
    lxw_worksheet* sheet = workbook_add_worksheet(d->workbook, clean.toUtf8().constData());
    if (!sheet)
        throw core::Error(tr("Não foi possível criar a folha %1 da planilha.").arg(clean));
    d->sheets.push_back(sheet);
    d->sheetNames << clean;
    return int(d->sheets.size()) - 1;
}

void Spreadsheet::writeText(int sheet, int row, int column, const QString& text, const CellStyle& style)
{
    // An empty text still needs a blank cell when its style has a format; with the default style
    // nothing is written.
    if (text.isEmpty()) {
        lxw_format* f = d->format(style);
        if (f)
            d->check(worksheet_write_blank(d->sheet(sheet), lxw_row_t(row), lxw_col_t(column), f));
        return;
    }
    d->check(worksheet_write_string(d->sheet(sheet), lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(),
                                    d->format(style)));
}

void Spreadsheet::writeNumber(int sheet, int row, int column, double value, const CellStyle& style)
{
    d->check(worksheet_write_number(d->sheet(sheet), lxw_row_t(row), lxw_col_t(column), value, d->format(style)));
}

void Spreadsheet::writeDateTime(int sheet, int row, int column, const QDateTime& value, const CellStyle& style)
{
    const QDate date = value.date();
    const QTime time = value.time();
    // Milliseconds go in as a fraction of the seconds: 5 s and 250 ms give 5.25. The cell holds a
    // plain number, so it reads as a date only if the style has a date format.
    lxw_datetime when{date.year(), date.month(), date.day(), time.hour(), time.minute(),
                      time.second() + time.msec() / 1000.0};
    d->check(worksheet_write_datetime(d->sheet(sheet), lxw_row_t(row), lxw_col_t(column), &when, d->format(style)));
}

void Spreadsheet::writeDateTime(int sheet, int row, int column, core::DateTime value, const CellStyle& style)
{
    // The sheet counts 29 February 1900, which never was: before 1 March the
    // two numberings differ.
    constexpr double kFirstSameSerial = 61.0;
    // Serial 61 is 1 March 1900. The day before is 60 in value.days() but 59 on the sheet, so
    // earlier values go by calendar date and the library works out the serial.
    if (value.days() >= kFirstSameSerial)
        writeNumber(sheet, row, column, value.days(), style);
    else
        writeDateTime(sheet, row, column, value.toQDateTime(), style);
}

void Spreadsheet::writeFormula(int sheet, int row, int column, const QString& formula, double value,
                               const CellStyle& style)
{
    // The value is stored as the formula's result, for programs that show the cell without
    // recalculating.
    d->check(worksheet_write_formula_num(d->sheet(sheet), lxw_row_t(row), lxw_col_t(column),
                                         formula.toUtf8().constData(), d->format(style), value));
}

void Spreadsheet::setColumnWidth(int sheet, int column, double width)
{
    d->check(worksheet_set_column(d->sheet(sheet), lxw_col_t(column), lxw_col_t(column), width, nullptr));
}

void Spreadsheet::freezeRows(int sheet, int rows)
{
    worksheet_freeze_panes(d->sheet(sheet), lxw_row_t(rows), 0);
}

void Spreadsheet::setAutoFilter(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    d->check(worksheet_autofilter(d->sheet(sheet), lxw_row_t(firstRow), lxw_col_t(firstColumn), lxw_row_t(lastRow),
                                  lxw_col_t(lastColumn)));
}

void Spreadsheet::commit()
{
    if (!d->workbook)
        throw core::Error(tr("A planilha %1 já foi gravada.").arg(QDir::toNativeSeparators(d->fileName)));
    // In constant-memory mode the rows wait in a scratch file whose writes the
    // library never checks: a full scratch disk would silently cut the sheet.
    for (lxw_worksheet* sheet : d->sheets) {
        if (FILE* rows = sheet->optimize_tmpfile) {
            // Cleared so that a nonzero errno below comes from this flush; ferror also reports an
            // earlier failed write, whose errno is gone, and EIO then stands in.
            errno = 0;
            if (std::fflush(rows) != 0 || std::ferror(rows)) {
                const int reason = errno != 0 ? errno : EIO;
                d->discard();
                core::OutputFile::raise(d->fileName, reason);
            }
        }
    }
    errno = 0;
    const lxw_error error = workbook_close(d->workbook); // frees the workbook whatever the outcome
    d->workbook = nullptr;
    if (error != LXW_NO_ERROR) {
        // Saved because discard() may change errno, and put back because check() reads it to tell
        // the reason.
        const int reason = errno;
        d->discard();
        errno = reason;
        d->check(error);
    }
    d->file->commit(); // on failure the temporary goes, the target stays as it was
    d->file.reset();
}

QString Spreadsheet::columnName(int column)
{
    QString name;
    // Letters come out from the last to the first in a base 26 that has no zero, hence the c - 1.
    // Column 27 starts with c = 28: 27 % 26 = 1 gives B, then c = 1 gives A, so "AB". Column 25 is
    // "Z" and 26 is "AA".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

QString Spreadsheet::cellName(int row, int column)
{
    return columnName(column) + QString::number(row + 1);
}

int Spreadsheet::maxRow()
{
    // LXW_ROW_MAX is a count of rows, so the last index counted from 0 is one less.
    return int(LXW_ROW_MAX) - 1;
}

} // namespace report
