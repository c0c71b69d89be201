#pragma once

#include "platform/core/DateTime.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace report {

// A spreadsheet file (.xlsx) written row by row through libxlsxwriter in its
// constant-memory mode: a row of a sheet is on disk once the next row of that
// sheet is begun, so rows must come in order, sheet by sheet. Nothing appears
// under the file's name until commit() succeeds; a writer destroyed before
// that, or a failed commit, leaves no file behind (an earlier file of the
// same name stays as it was).
//
//   report::Spreadsheet xlsx(fileName);
//   const int sheet = xlsx.addSheet("Notas");
//   const report::CellStyle bold{.bold = true};
//   xlsx.writeText(sheet, 0, 0, "Valor", bold);
//   xlsx.writeNumber(sheet, 1, 0, 12.5, {.numberFormat = "#,##0.00"});
//   xlsx.writeFormula(sheet, 2, 0, "=SUM(A2:A2)", 12.5, {.bold = true, .numberFormat = "#,##0.00"});
//   xlsx.commit();
struct CellStyle {
    bool bold = false;
    QString numberFormat; // empty: general
    bool wrap = false;

    bool operator==(const CellStyle&) const = default;
};

class Spreadsheet {
public:
    // Raises core::Error when the file's folder does not exist or no file can
    // be created in it.
    explicit Spreadsheet(const QString& fileName);
    ~Spreadsheet();
    Spreadsheet(const Spreadsheet&) = delete;
    Spreadsheet& operator=(const Spreadsheet&) = delete;

    // Names are cut to what the format allows (31 characters, no []:*?/\).
    int addSheet(const QString& name);

    void writeText(int sheet, int row, int column, const QString& text, const CellStyle& style = {});
    void writeNumber(int sheet, int row, int column, double value, const CellStyle& style = {});
    void writeDateTime(int sheet, int row, int column, const QDateTime& value, const CellStyle& style);
    // The platform's days since 30 December 1899 are, from 1 March 1900 on,
    // the sheet's own serial numbers: written as the number, in the style's
    // (date) format; earlier dates through their parts.
    void writeDateTime(int sheet, int row, int column, core::DateTime value, const CellStyle& style);
    // The value is what the formula gives, kept for readers that do not calculate.
    void writeFormula(int sheet, int row, int column, const QString& formula, double value, const CellStyle& style = {});

    void setColumnWidth(int sheet, int column, double width);
    // The first rows stay in view while the rest scrolls.
    void freezeRows(int sheet, int rows);
    void setAutoFilter(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn);

    // Writes the file and puts it under its name. Raises core::Error.
    void commit();

    // "A1"-style name of a cell (row and column from 0), and of a column.
    static QString cellName(int row, int column);
    static QString columnName(int column);
    // The last row a sheet can hold (from 0).
    static int maxRow();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace report
