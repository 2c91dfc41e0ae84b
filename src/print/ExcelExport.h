#pragma once
// The workbook made from a print job's kept tables: one worksheet per table,
// the column titles in row 1, one row per printed row. The job keeps only the
// texts it printed, so each text is read back into a typed cell value by its
// column's export format code:
//
//   code      number format            value
//   0, 6      none                     the text unchanged
//   1, 7      #,###                    whole number   ("1 234" → 1234)
//   8         #,##0" kg"               whole number   ("1 234 kg" → 1234)
//   2         0.00                     decimal        ("12,5" → 12.5)
//   5         #,##0.00" €"             decimal        ("1 234,50 €" → 1234.5)
//   9         #,##0.###" t"            decimal        ("12,5 t" → 12.5)
//   3         dd/mm/yyyy               date           ("05/03/19" → 5 March 2019)
//   4         dd/mm/yyyy hh:mm         date and time  ("05/03/2019 14:30")
//
// Number formats are stored as the xlsx file format wants them, in its own
// (en-US) notation: "," groups thousands and "." marks decimals; the
// spreadsheet shows them with the reader's own separators.
#include "print/PrintTable.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace Print::ExcelExport {

enum class CellKind { Text, Whole, Decimal, Date };

CellKind KindOf(qint32 exportFormat);
// Empty when the column keeps the worksheet's default format.
QString NumberFormatOf(qint32 exportFormat);

// An empty cell, a text, a number or a date.
using CellValue = std::variant<std::monostate, QString, double, QDateTime>;

// A printed text as the cell value of a column of that code. A text that does
// not read as the column's kind of value gives an empty cell.
CellValue CellValueOf(const QString& printed, qint32 exportFormat);

// "kg", U+00A0 and blanks dropped; read with the workstation's decimal
// separator, rounded half to even.
std::optional<double> WholeNumberOf(const QString& printed);
// "€", "t", U+00A0 and blanks dropped, "." and "," read as the decimal
// separator; single precision, kept as the decimal the single stands for
// (12.3, not 12.300000190734863).
std::optional<double> DecimalOf(const QString& printed);
// "dd/mm/yyyy" or "dd/mm/yy" (20yy), alone or followed by " hh:mm" or
// " hh:mm:ss"; nothing for any other text or a day or time that does not exist.
std::optional<QDateTime> DateOf(const QString& printed);

// Column widths are given in mm, the spreadsheet's in characters.
double ColumnWidthOf(KorvaneFunctions::Single widthMm);

// A name the spreadsheet takes for a worksheet: 1 to 31 characters, none of
// [ ] : * ? / \ nor a control character, no apostrophe at either end, not
// "History", and no other worksheet's (compared without case).
bool SheetNameAccepted(const QString& name, const QStringList& taken);
// The worksheet name of the table at `position` (from 1): its own name, else
// that name followed by "#" and the position, else the spreadsheet's default
// "Feuil<position>" (the next free number when that one is taken).
QString SheetName(const QString& tableName, int position, const QStringList& taken);

// Where a new workbook goes: folder + name + ".xlsx", an older file of that
// name deleted first; when it cannot be (a file still open, a folder in the
// way), name_1.xlsx, name_2.xlsx and so on, each deleted in turn if it can be.
QString WorkbookPath(const QString& folder, const QString& name);

// Writes the tables as an xlsx workbook, one worksheet each, in their order.
// Raises on a failure; nothing is written then.
void WriteWorkbook(const QList<PrintTable>& tables, const QString& path);

}  // namespace Print::ExcelExport
