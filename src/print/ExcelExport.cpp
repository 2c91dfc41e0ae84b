/*
 * Turns printed tables into an xlsx workbook through libxlsxwriter. WriteWorkbook gives each table
 * a worksheet under a name Excel accepts, and writeSheet fills it: column formats first, then
 * titles, then the rows as ForEachRow delivers them. CellValueOf turns each printed text back into
 * a typed value and writeCell stores it. The value's type and its number format are both derived
 * from the column's export code, by KindOf and NumberFormatOf, so a new code has to be added to
 * both. Library errors are raised as application errors, and the workbook file is only written at
 * the very end.
 */
#include "print/ExcelExport.h"

#include "print/PrintFiles.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "base/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace Print::ExcelExport {

namespace {

constexpr QChar kNbsp(0x00A0);
constexpr int kMaxSheetNameLength = 31;
constexpr int kMaxCellTextLength = 32767;

// The decimal a single stands for, as a double: the shortest text that reads
// back as the same single, read as a double.
double widenedSingle(float value) {
    // A plain cast would carry the single's binary error into the cell. Here 12.3f is written as
    // "12.3" and that text is read as the double 12.3.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double out = value;
    std::from_chars(buffer, written.ptr, out);
    return out;
}

QByteArray utf8(const QString& text) { return text.toUtf8(); }

[[noreturn]] void raiseWriter(lxw_error error, const QString& what) {
    // Only an index outside the worksheet counts as an overflow; any other library error is raised
    // as a file access failure.
    KorvaneFunctions::Raise(error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE ? KorvaneFunctions::Err::Overflow : KorvaneFunctions::Err::FileAccess,
              what + QStringLiteral(" : ") + QString::fromUtf8(lxw_strerror(error)));
}

void check(lxw_error error, const QString& what) {
    if (error != LXW_NO_ERROR) raiseWriter(error, what);
}

// Frees the workbook without writing it, which is what an export abandoned by a raised error
// needs.
struct WorkbookFree {
    void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};

uint8_t alignmentOf(qint32 align) {
    switch (align) {
    case 0: return LXW_ALIGN_LEFT;
    case 1: return LXW_ALIGN_RIGHT;
    case 2: return LXW_ALIGN_CENTER;
    default: return LXW_ALIGN_NONE;
    }
}

// The workbook owns the format and frees it with itself, so callers just keep the pointer while
// the workbook lives. An empty number format leaves the default in place.
lxw_format* columnFormat(lxw_workbook* wb, const PrintColumn& column) {
    lxw_format* f = workbook_add_format(wb);
    if (!f) KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, QStringLiteral("Format de colonne impossible à créer"));
    format_set_align(f, alignmentOf(column.Align));
    if (column.WordWrap) format_set_text_wrap(f);
    const QString numberFormat = NumberFormatOf(column.ExportFormat);
    if (!numberFormat.isEmpty()) format_set_num_format(f, utf8(numberFormat).constData());
    return f;
}

void writeCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const CellValue& value, lxw_format* format) {
    lxw_error error = LXW_NO_ERROR;
    if (const auto* text = std::get_if<QString>(&value)) {
        // 32767 is the longest text a cell takes. The library refuses a longer one, and check
        // would then abandon the whole export over a single cell.
        error = worksheet_write_string(ws, row, col, utf8(text->left(kMaxCellTextLength)).constData(), format);
    } else if (const auto* number = std::get_if<double>(&value)) {
        error = worksheet_write_number(ws, row, col, *number, format);
    } else if (const auto* date = std::get_if<QDateTime>(&value)) {
        lxw_datetime dt{date->date().year(), date->date().month(), date->date().day(),
                        date->time().hour(), date->time().minute(), double(date->time().second())};
        error = worksheet_write_datetime(ws, row, col, &dt, format);
    } else {
        error = worksheet_write_blank(ws, row, col, format);
    }
    // Rows and columns count from 0 in the library and from 1 in the message: row 0, column 2 is
    // reported as L1C3.
    check(error, QStringLiteral("Cellule L%1C%2").arg(row + 1).arg(col + 1));
}

void writeSheet(lxw_workbook* wb, lxw_worksheet* ws, const PrintTable& table) {
    const auto columnCount = table.Columns.size();
    const qsizetype rowCount = table.RowCount();
    // The extra row is the title row. Checking before anything is written means a table that is
    // too big fails at once, not after a long export.
    if (columnCount > LXW_COL_MAX || rowCount + 1 > LXW_ROW_MAX)
        KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));

    // One format per column, at the column's own index; the data cells below look it up with the
    // same j.
    std::vector<lxw_format*> formats;
    for (qsizetype j = 0; j < columnCount; ++j) {
        const PrintColumn& column = table.Columns.at(j);
        formats.push_back(columnFormat(wb, column));
        // The format is also set as the column's default, so cells that are skipped below still
        // carry the column's format.
        check(worksheet_set_column(ws, lxw_col_t(j), lxw_col_t(j), ColumnWidthOf(column.Width), formats.back()),
              QStringLiteral("Colonne %1").arg(j + 1));
    }

    // The title row: bold text, left-aligned, never wrapped, whatever its columns are.
    lxw_format* title = workbook_add_format(wb);
    if (!title) KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, QStringLiteral("Format de titre impossible à créer"));
    format_set_bold(title);
    format_set_num_format(title, "@");
    format_set_align(title, LXW_ALIGN_LEFT);
    // A row's format takes precedence over the column defaults for cells that have none of their
    // own, so the title style also covers the rest of row 1. The default height constant leaves
    // the row height alone.
    check(worksheet_set_row(ws, 0, LXW_DEF_ROW_HEIGHT, title), QStringLiteral("Ligne de titres"));
    for (qsizetype j = 0; j < columnCount; ++j)
        writeCell(ws, 0, lxw_col_t(j), table.Columns.at(j).Title, title);

    // Counts data rows from 0; they are written at r + 1 because row 0 holds the titles.
    qsizetype r = 0;
    const bool read = table.ForEachRow([&](const QStringList& texts) {
        for (qsizetype j = 0; j < columnCount; ++j) {
            // A row shorter than the table leaves its last cells empty.
            const CellValue value =
                j < texts.size() ? CellValueOf(texts.at(j), table.Columns.at(j).ExportFormat) : CellValue{};
            // Covers both empty texts and texts that do not read as the column's kind, such as
            // "abc" in a number column.
            if (std::holds_alternative<std::monostate>(value)) continue;
            writeCell(ws, lxw_row_t(r + 1), lxw_col_t(j), value, formats[size_t(j)]);
        }
        ++r;
    });
    // Only known after the reading stops, when some rows may already be in the worksheet. Raising
    // here drops the whole workbook, so a table is not exported with rows missing.
    if (!read)
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Lignes du tableau illisibles : ") + table.Name);

    // Filter buttons on the titles, over every row and column of the table.
    if (columnCount > 0)
        check(worksheet_autofilter(ws, 0, 0, lxw_row_t(rowCount), lxw_col_t(columnCount - 1)),
              QStringLiteral("Filtre"));
}

}  // namespace

CellKind KindOf(qint32 exportFormat) {
    switch (exportFormat) {
    case 1:
    case 7:
    case 8: return CellKind::Whole;
    case 2:
    case 5:
    case 9: return CellKind::Decimal;
    case 3:
    case 4: return CellKind::Date;
    default: return CellKind::Text;
    }
}

// The quoted units are literal text inside the format. The cell itself holds a plain number, so it
// can still be summed and sorted.
QString NumberFormatOf(qint32 exportFormat) {
    switch (exportFormat) {
    case 1:
    case 7: return QStringLiteral("#,###");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("dd/mm/yyyy");
    case 4: return QStringLiteral("dd/mm/yyyy hh:mm");
    case 5: return QStringLiteral("#,##0.00\" €\"");
    case 8: return QStringLiteral("#,##0\" kg\"");
    case 9: return QStringLiteral("#,##0.###\" t\"");
    default: return {};
    }
}

// Unit and grouping blanks go first, since the numeric test must see bare digits: "1 234 kg"
// becomes "1234". A text that still fails the test gives nothing, not 0.
std::optional<double> WholeNumberOf(const QString& printed) {
    QString t = printed;
    t.remove(QStringLiteral("kg"), Qt::CaseSensitive);
    t.remove(kNbsp);
    t.remove(QLatin1Char(' '));
    if (!KorvaneFunctions::IsNumeric(t)) return std::nullopt;
    // Not held to 32 bits: a cell takes any whole number.
    return KorvaneFunctions::Round(KorvaneFunctions::CDbl(t));
}

std::optional<double> DecimalOf(const QString& printed) {
    QString t = printed;
    t.remove(QStringLiteral("€"));
    t.remove(QLatin1Char('t'), Qt::CaseSensitive);
    t.remove(kNbsp);
    t.remove(QLatin1Char(' '));
    t = KorvaneFunctions::Decimales(t);
    if (!KorvaneFunctions::IsNumeric(t)) return std::nullopt;
    const double value = KorvaneFunctions::CDbl(t);
    // Converting a double beyond the range of float is undefined behaviour, so such a value is
    // returned in double precision.
    if (std::abs(value) > double(std::numeric_limits<float>::max())) return value;
    return widenedSingle(float(value));
}

std::optional<QDateTime> DateOf(const QString& printed) {
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{2})/([0-9]{2})/([0-9]{4}|[0-9]{2})(?: ([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?$"));
    const auto m = pattern.match(printed);
    if (!m.hasMatch()) return std::nullopt;
    // A two-digit year belongs to this century: "05/03/19" gives 19 + 2000 = 2019, and "99" gives
    // 2099.
    int year = m.captured(3).toInt();
    if (m.capturedLength(3) == 2) year += 2000;
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    // Groups that did not take part in the match are empty and convert to 0, so a date alone
    // becomes midnight and "14:30" gets 0 seconds.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // A spreadsheet holds no date before 1900.
    if (!date.isValid() || !time.isValid() || year < 1900) return std::nullopt;
    return QDateTime(date, time);
}

// An empty result tells writeSheet to write no cell. Unknown export codes fall through to the text
// case, where the printed text is kept as it is.
CellValue CellValueOf(const QString& printed, qint32 exportFormat) {
    switch (KindOf(exportFormat)) {
    case CellKind::Whole:
        if (const auto v = WholeNumberOf(printed)) return *v;
        return {};
    case CellKind::Decimal:
        if (const auto v = DecimalOf(printed)) return *v;
        return {};
    case CellKind::Date:
        if (const auto v = DateOf(printed)) return *v;
        return {};
    case CellKind::Text: break;
    }
    if (printed.isEmpty()) return {};
    return printed;
}

// A 20 mm column becomes about 13.3 characters wide.
double ColumnWidthOf(KorvaneFunctions::Single widthMm) { return double(widthMm) / 1.5; }

// Length is counted in code points, so a character stored as a surrogate pair counts once. The
// caller must pass the names already used in this workbook in taken, or duplicates go unnoticed.
bool SheetNameAccepted(const QString& name, const QStringList& taken) {
    if (name.isEmpty() || name.toUcs4().size() > kMaxSheetNameLength) return false;
    for (const QChar c : name)
        if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20) return false;
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\''))) return false;
    if (name.compare(QStringLiteral("History"), Qt::CaseInsensitive) == 0) return false;
    for (const QString& other : taken)
        if (name.compare(other, Qt::CaseInsensitive) == 0) return false;
    return true;
}

// Two tables named "Lots" become "Lots" and, at position 2, "Lots#2". A table "A/B" at position 3
// fails both tries because of the slash and becomes "Feuil3", or "Feuil4" if that is taken. The
// loop ends because taken is finite.
QString SheetName(const QString& tableName, int position, const QStringList& taken) {
    if (SheetNameAccepted(tableName, taken)) return tableName;
    const QString numbered = tableName + QLatin1Char('#') + QString::number(position);
    if (SheetNameAccepted(numbered, taken)) return numbered;
    for (int k = position;; ++k) {
        const QString fallback = QStringLiteral("Feuil") + QString::number(k);
        if (SheetNameAccepted(fallback, taken)) return fallback;
    }
}

QString WorkbookPath(const QString& folder, const QString& name) {
    // An older workbook is deleted; one that cannot be is passed over.
    return NumberedPath(folder, name, QStringLiteral(".xlsx"), [](const QString& path) {
        // The result of remove is ignored because it is also false when there was no file. What
        // decides is whether something still stands at the path.
        QFile::remove(path);
        return !QFileInfo::exists(path);
    });
}

void WriteWorkbook(const QList<PrintTable>& tables, const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    // Until workbook_close runs, the library holds the workbook without creating the file at path.
    // If a step below raises, the pointer frees it and no file appears there.
    std::unique_ptr<lxw_workbook, WorkbookFree> wb(workbook_new(file.constData()));
    if (!wb) KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, QStringLiteral("Classeur impossible à créer : ") + path);

    QStringList names;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QString name = SheetName(tables.at(i).Name, int(i + 1), names);
        lxw_worksheet* ws = workbook_add_worksheet(wb.get(), utf8(name).constData());
        if (!ws) KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, QStringLiteral("Feuille impossible à créer : ") + name);
        // Recorded for the next tables, whose names are checked against this list.
        names << name;
        writeSheet(wb.get(), ws, tables.at(i));
    }
    // workbook_close writes the file and frees the workbook, whatever it answers.
    const lxw_error error = workbook_close(wb.release());
    // A failed close can leave a partial file behind, so it is removed before the error is raised.
    if (error != LXW_NO_ERROR) {
        QFile::remove(path);
        check(error, QStringLiteral("Enregistrement de ") + path);
    }
}

}  // namespace Print::ExcelExport
