// The print job's tables: titles, rows in the plain and the merge layout,
// page breaks with the titles repeated, frames, and the tables kept for the
// Excel export.
#include "print/ClsKorvanePrint.h"

#include "print/PrintStream.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/UiServices.h"

#include <QVarLengthArray>

using KorvaneFunctions::Single;
using KorvaneFunctions::GetINIValue;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// Cells sit 2 mm inside their column and row; a row is 4 mm taller than its
// tallest cell.
constexpr Single kCellInset = 2;
constexpr Single kCellPadding = 4;

QString numbered(const char* key, int n) { return QString::fromLatin1(key) + QString::number(n); }

}  // namespace

void ClsKorvanePrint::ParseTable(const QString& file, const QString& section) {
    Trap("ClsKorvanePrint.ParseTable", Propagate, {file, section}, [&] {
        const QString xText = ReplaceVariables(GetINIValue(file, section, QStringLiteral("X"), QString()));
        const QString yText = ReplaceVariables(GetINIValue(file, section, QStringLiteral("Y"), QString()));
        const QFont font = GetFont(GetINIValue(file, section, QStringLiteral("Font"), QString()));
        const QFont headerFont = GetFont(GetINIValue(file, section, QStringLiteral("HeaderFont"), QString()));
        const QString wrapText = GetINIValue(file, section, QStringLiteral("HeaderWordWrap"), QStringLiteral("0"));
        const bool headerWordWrap = KorvaneFunctions::IsNumeric(wrapText) && KorvaneFunctions::CDbl(wrapText) == 1;
        // X and Y are plain numbers in the workstation's format: no sums here.
        AddTable(section, KorvaneFunctions::CSng(xText), KorvaneFunctions::CSng(yText), font, headerFont, headerWordWrap);

        // When another table was open, its columns grow: AddTable only said so.
        for (int n = 1;; ++n) {
            const QString col = GetINIValue(file, section, numbered("Col", n), QString());
            if (col.isEmpty()) break;
            const QStringList f = col.split(QLatin1Char('|'));
            if (f.size() < 5) KorvaneFunctions::RaiseOutOfRange();
            const QString fontText = GetINIValue(file, section, numbered("Font", n), QString());
            const QFont colFont = fontText.isEmpty() ? m_OpenTable.Font : GetFont(fontText);
            AddCol(f.at(0), KorvaneFunctions::CSng(f.at(1)), 0, KorvaneFunctions::CLng(f.at(2)), f.at(3) == QLatin1String("1"),
                   f.at(4) == QLatin1String("1"), colFont);
        }
    });
}

void ClsKorvanePrint::AddTable(const QString& name, Single x, Single y, const QFont& font, const QFont& headerFont,
                               bool headerWordWrap) {
    Trap("ClsKorvanePrint.AddTable", Propagate, {name, x, y, font.family(), headerFont.family(), headerWordWrap}, [&] {
        if (!m_OpenTable.Name.isEmpty()) {
            KorvaneFunctions::MsgBox(QStringLiteral("Impossible d'ajouter un tableau : un autre tableau est en cours d'impression."));
            return;
        }
        PrintTable t;
        t.Name = name.isEmpty() ? QStringLiteral("Table#") + QString::number(m_Tables.size() + 1) : name;
        t.Font = font;
        t.HeaderFont = headerFont;
        t.HeaderWordWrap = headerWordWrap;
        t.X = x;
        t.Y = y;
        t.RightEdge = x;
        t.CursorY = y;
        t.HasMergeColumns = false;
        m_OpenTable = t;
    });
}

void ClsKorvanePrint::AddCol(const QString& title, Single width, qint32 exportFormat, qint32 align, bool wordWrap,
                             bool mergeRepeats, const std::optional<QFont>& font) {
    Trap("ClsKorvanePrint.AddCol", Propagate, {title, width, exportFormat, align, wordWrap, mergeRepeats}, [&] {
        if (m_OpenTable.Name.isEmpty()) {
            KorvaneFunctions::MsgBox(QStringLiteral("Impossible d'ajouter une colonne : aucun tableau en cours de création"));
            return;
        }
        PrintColumn c;
        c.Title = title;
        c.Width = width;
        c.ExportFormat = exportFormat;
        c.Align = align;
        c.WordWrap = wordWrap;
        c.MergeRepeats = mergeRepeats;
        c.Font = font.value_or(m_OpenTable.Font);
        c.LastValue = PrintColumn::NoValue();
        c.PendingHeight = 0;
        m_OpenTable.Columns.append(c);
        if (mergeRepeats) m_OpenTable.HasMergeColumns = true;
        m_OpenTable.RightEdge = m_OpenTable.RightEdge + width;
    });
}

void ClsKorvanePrint::StartTable() {
    Trap("ClsKorvanePrint.StartTable", Propagate, {}, [&] {
        PrintTable& t = m_OpenTable;
        Single x = t.X;
        Single tallest = 0;
        for (const PrintColumn& col : std::as_const(t.Columns)) {
            const Single h = AddText(col.Title, t.HeaderFont, x + kCellInset, t.Y + kCellInset, col.Width - kCellPadding, 0,
                                     col.Align, t.HeaderWordWrap, 0);
            tallest = qMax(tallest, h);
            x = x + col.Width;
        }
        // No line above the titles: the frame closes them at the top.
        t.CursorY = tallest + t.CursorY + kCellPadding;
    });
}

void ClsKorvanePrint::AddRow(const QVariantList& values, qint32 color) {
    const auto args = [&] {
        QStringList shown;
        for (const QVariant& v : values) shown << KorvaneFunctions::ArgText(v);
        return KorvaneFunctions::ArgList{shown.join(QLatin1Char(' '))};
    };
    Trap("ClsKorvanePrint.AddRow", Propagate, args, [&] { addRow(values, color, false); });
}

void ClsKorvanePrint::addRow(const QVariantList& values, qint32 color, bool onFreshPage) {
    PrintTable& t = m_OpenTable;
    QStringList texts;
    texts.reserve(values.size());
    for (const QVariant& v : values) texts << KorvaneFunctions::CStr(v);
    // Only a preview exports to Excel: a job whose sheets already go out keeps no rows.
    const bool kept = !Print::SheetsGoingOut(*this);
    if (kept) {
        // The row just added stays in memory: it may yet move to the next page.
        spillRows(t);
        t.Rows.append(texts);
    }

    // What the row changes, to be taken back when it moves to the next page.
    Print::PrintSheet& sheet = currentSheet();
    const qint32 labelsBefore = m_LabelCount;
    const size_t elementsBefore = sheet.elements.size();
    const Single cursorBefore = t.CursorY;
    QVarLengthArray<Single, 16> pendingBefore;
    for (const PrintColumn& c : std::as_const(t.Columns)) pendingBefore << c.PendingHeight;

    // A row taller than a whole page never fits: on a fresh page it is kept
    // anyway, overflowing the bottom, instead of breaking pages for ever.
    const bool fits = t.HasMergeColumns ? placeMergedRow(texts, color, !onFreshPage) : placePlainRow(texts, color);
    if (fits || onFreshPage) return;

    // The row moves whole to the next page. Its lines stay: they lie on the
    // bottom of the frame drawn below.
    for (size_t i = sheet.elements.size(); i-- > elementsBefore;)
        if (std::holds_alternative<Print::PrintText>(sheet.elements[i])) sheet.elements.erase(sheet.elements.begin() + qsizetype(i));
    m_LabelCount = labelsBefore;
    if (kept) t.Rows.removeLast();
    // The frame must close on the rows printed on this page, not on the row
    // that moved: the cursor and the cells' reach go back to before it.
    t.CursorY = cursorBefore;
    for (qsizetype i = 0; i < t.Columns.size() && i < pendingBefore.size(); ++i) t.Columns[i].PendingHeight = pendingBefore.at(i);

    EndTable(true);
    NewPage();
    t.Y = 0;
    t.CursorY = 0;
    StartTable();
    for (PrintColumn& c : t.Columns) {
        c.PendingHeight = 0;
        c.LastValue = PrintColumn::NoValue();  // nothing merges with the page before
    }
    addRow(values, color, true);
}

bool ClsKorvanePrint::placePlainRow(const QStringList& values, qint32 color) {
    PrintTable& t = m_OpenTable;
    AddLine(t.X, t.CursorY, t.RightEdge, t.CursorY, 1, 1);
    // Extra values are kept in Rows but not printed; missing ones leave their columns empty.
    const qsizetype cells = qMin(t.Columns.size(), values.size());
    Single x = t.X;
    Single tallest = 0;
    for (qsizetype i = 0; i < cells; ++i) {
        const PrintColumn& col = t.Columns.at(i);
        const Single h = AddText(values.at(i), col.Font, x + kCellInset, t.CursorY + kCellInset, col.Width - kCellPadding, 0,
                                 col.Align, col.WordWrap, color);
        tallest = qMax(tallest, h);
        x = x + col.Width;
    }
    const Single rowHeight = tallest + kCellPadding;
    const bool fits = t.CursorY + rowHeight <= m_PageHeight;
    t.CursorY = t.CursorY + rowHeight;
    return fits;
}

bool ClsKorvanePrint::placeMergedRow(QStringList values, qint32 color, bool warn) {
    PrintTable& t = m_OpenTable;
    const qsizetype n = t.Columns.size();
    if (values.size() != n) {
        values.resize(n);
        if (warn) KorvaneFunctions::MsgBox(QStringLiteral("Nombre de colonnes incorrect dans le tableau"));
    }

    QList<bool> changes(n);
    Single highest = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const PrintColumn& col = t.Columns.at(i);
        changes[i] = values.at(i) != col.LastValue || values.at(i).isEmpty() || !col.MergeRepeats;
        if (changes[i]) highest = qMax(highest, col.PendingHeight);
    }
    // The row starts below the cells that end at it.
    const Single rise = highest > 0 ? highest + kCellPadding : 0;
    t.CursorY = t.CursorY + rise;

    Single x = t.X;
    for (qsizetype i = 0; i < n; ++i) {
        PrintColumn& col = t.Columns[i];
        if (changes.at(i)) {
            AddLine(x, t.CursorY, x + col.Width, t.CursorY, 1, 1);
            col.PendingHeight = AddText(values.at(i), col.Font, x + kCellInset, t.CursorY + kCellInset,
                                        col.Width - kCellPadding, 0, col.Align, col.WordWrap, color);
        } else {
            // The cell above keeps reaching down, with no line between.
            col.PendingHeight = col.PendingHeight - rise;
        }
        col.LastValue = values.at(i);
        x = x + col.Width;
    }

    Single reach = 0;
    for (const PrintColumn& c : std::as_const(t.Columns)) reach = qMax(reach, c.PendingHeight);
    if (reach > 0) reach = reach + kCellPadding;
    // The cursor stays at the row's top; the next row or EndTable moves it down.
    return !(t.CursorY + reach > m_PageHeight);
}

Single ClsKorvanePrint::EndTable(bool pageBreak) {
    return Trap("ClsKorvanePrint.EndTable", Propagate, {pageBreak}, [&] {
        PrintTable& t = m_OpenTable;
        if (t.Name.isEmpty()) {
            KorvaneFunctions::MsgBox(QStringLiteral("Impossible de terminer le tableau : aucun tableau en cours"));
            return Single(0);
        }
        if (t.HasMergeColumns) {
            Single reach = 0;
            for (const PrintColumn& c : std::as_const(t.Columns)) reach = qMax(reach, c.PendingHeight);
            if (reach > 0) t.CursorY = t.CursorY + reach + kCellPadding;
        }
        AddRect(t.X, t.Y, t.RightEdge, t.CursorY, 2, 1);
        Single x = t.X;
        for (qsizetype i = 0; i + 1 < t.Columns.size(); ++i) {
            x = x + t.Columns.at(i).Width;
            AddLine(x, t.Y, x, t.CursorY, 1, 1);
        }
        const Single bottom = t.CursorY;
        if (!pageBreak) {
            m_Tables.append(t);
            t.Columns.clear();
            t.Rows.clear();
            t.EarlierRows.reset();
            t.Name.clear();
            setExcelButtonVisible(true);
        }
        return bottom;
    });
}
