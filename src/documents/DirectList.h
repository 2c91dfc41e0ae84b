#pragma once
// The lists laid out without a template: A4, 5 mm margins, one document page
// per sheet, the header "#ADDRESS1 - #TITRE" with page numbers, one table
// from the top of the content area. The list of delivery notes and the lists
// of the reports share this start.
#include <QFont>
#include <QString>
#include <QVariantList>

class ClsKorvanePrint;

namespace Documents {

// A font of that face, size (points, up to four decimals) and styles.
QFont GetFont(const QString& name, double size, bool bold, bool italic, bool underline);

// Names the output file, starts the job (orientation 1 portrait, 2
// landscape), defines the letterhead and "TITRE", sets the header (Arial 12,
// bold unless said) unless header is false (a caller setting its own), and
// starts the first page when it sets the header.
void StartDirectList(ClsKorvanePrint& job, const QString& docKey, const QString& fileName, const QString& mode,
                     quint8 orientation, const QString& title, bool header = true, bool headerBold = true);

// The moment of printing as output file names carry it: yyyy-mm-dd_hh"h"nn.
QString FileStamp();

// One column of a direct list: title, width (mm), value kind, alignment, word wrap.
struct DirectColumn {
    QString title;
    double width;
    qint32 kind;
    qint32 align;
    bool wrap;
};
// Opens the table at 0, 0 with Arial cells and bold titles (titles not wrapped).
void AddDirectTable(ClsKorvanePrint& job, const QString& name, double cellSize, double titleSize,
                    const QList<DirectColumn>& columns);

QVariantList Cells(const QStringList& texts);

}  // namespace Documents
