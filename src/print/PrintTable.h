#pragma once
// A table of a print job: the one being built, and every finished one, kept
// with the texts of all its rows for the Excel export.
#include "base/Compat.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Print { class RowFile; }

struct PrintColumn {
    QString Title;              // may hold variables
    KorvaneFunctions::Single Width = 0;   // mm
    qint32 Align = 0;           // 0 left, 1 right, 2 centred (titles and cells)
    bool WordWrap = false;      // cells wrap inside the column
    bool MergeRepeats = false;  // a value equal to the one above is not printed again
    QFont Font;                 // cell font
    QString LastValue;          // value in the last row printed; NoValue at first
    KorvaneFunctions::Single PendingHeight = 0;  // how far the last printed cell reaches below the current row's top
    qint32 ExportFormat = 0;    // number-format code of the Excel export; 0 for template columns

    // The one-character text of code 0: equal to no value a row can hold.
    static QString NoValue() { return QString(QChar(0)); }
};

struct PrintTable {
    QString Name;               // empty: no table open
    QList<PrintColumn> Columns;
    QList<QStringList> Rows;    // the last rows printed, as given (values beyond the last column too)
    std::shared_ptr<Print::RowFile> EarlierRows;  // the rows before those, once a long table wrote them out
    QFont Font;                 // cells of columns without a font of their own
    QFont HeaderFont;           // column titles
    bool HeaderWordWrap = false;
    KorvaneFunctions::Single X = 0, Y = 0;     // top left on the current page (mm)
    KorvaneFunctions::Single RightEdge = 0;    // X plus the widths of all columns
    KorvaneFunctions::Single CursorY = 0;      // top of the next row
    bool HasMergeColumns = false;    // the whole table uses the merge layout

    // Every row printed: those written out, then Rows.
    qsizetype RowCount() const;
    // False when the rows written out cannot be read back.
    bool ForEachRow(const std::function<void(const QStringList&)>& take) const;
};
