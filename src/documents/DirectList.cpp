/*
 * Gives the lists printed without a template their common start. A caller runs StartDirectList,
 * then AddDirectTable, and afterwards fills and ends the table on the same job.
 */
#include "documents/DirectList.h"

#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "print/ClsKorvanePrint.h"

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Documents {

namespace {
// The error GetFont raises for an empty face name or a size that is not above zero.
constexpr qint32 kInvalidPropertyValue = 380;
}

QFont GetFont(const QString& name, double size, bool bold, bool italic, bool underline) {
    return Trap("KorvaneAppPrint.GetFont", Propagate, {name, size, bold, italic, underline}, [&] {
        const double points = KorvaneFunctions::Round(size, 4);
        // The size is tested after rounding, so 0.00004 becomes 0 and is refused. Written as a
        // negation, the test refuses a NaN as well.
        if (name.isEmpty() || !(points > 0)) KorvaneFunctions::Raise(kInvalidPropertyValue, QStringLiteral("Valeur de propriété non valide"));
        QFont font(name);
        font.setPointSizeF(points);
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        return font;
    });
}

void StartDirectList(ClsKorvanePrint& job, const QString& docKey, const QString& fileName, const QString& mode,
                     quint8 orientation, const QString& title, bool header, bool headerBold) {
    job.SetOutputFileName(fileName);
    job.StartPrintingDirect(docKey, mode, QString(), 1, orientation, 5, 5);
    QString model;
    AjouterInfosModele(job, model);
    job.AddVariable(QStringLiteral("TITRE"), title);
    // A caller that passes false gets no page either: it sets its header and then calls NewPage
    // itself, in that order, as below.
    if (!header) return;
    job.SetHeader(QStringLiteral("#ADDRESS1 - #TITRE"), GetFont(QStringLiteral("Arial"), 12, headerBold, false, false), true);
    job.NewPage();
}

QString FileStamp() {
    // Here mm is the month and nn the minutes: 14:05 gives "14h05".
    return KorvaneFunctions::Format(KorvaneFunctions::SysClock().now(), QStringLiteral("yyyy-mm-dd_hh\"h\"nn"));
}

void AddDirectTable(ClsKorvanePrint& job, const QString& name, double cellSize, double titleSize,
                    const QList<DirectColumn>& columns) {
    job.AddTable(name, 0, 0, GetFont(QStringLiteral("Arial"), cellSize, false, false, false),
                 GetFont(QStringLiteral("Arial"), titleSize, true, false, false), false);
    // The columns are added in list order, which the cells of each row have to follow.
    for (const DirectColumn& c : columns) job.AddCol(c.title, KorvaneFunctions::Single(c.width), c.kind, c.align, c.wrap, false);
}

QVariantList Cells(const QStringList& texts) { return QVariantList(texts.begin(), texts.end()); }

}  // namespace Documents
