#pragma once
// The two raw-material trace reports, apart from their windows: the stock
// series of a raw material over a period with every operation and the running
// remainder (FrmTraceStocks), and the downstream trace of its receipts written
// to "Export/entreemp.csv" (FrmTraceMP). Both only read.
#include <QDate>
#include <QList>
#include <QString>

namespace KorvaneFunctions {
class LongWork;
}  // namespace KorvaneFunctions

namespace Trace {

inline const QString NoReceiptText = QStringLiteral("Aucune entrée de cette MP dans cette période.");

// One row of LstStocks.
struct StockLotLine {
    enum Kind { Operation, Reste, Separator };
    Kind kind = Operation;
    QString operation;  // the operation's name, "Reste" or " "
    QString quantite;   // FormatQuantite; " " on a separator
    QString cellule;
    QString entree;     // " " when the operation has no receipt
    QString dateheure;  // "dd/mm/yy hh:nn"
    qint32 idstockop = 0;
    bool operator==(const StockLotLine&) const = default;
};

// The series of the raw material open at some time between the first day
// and the last day (whole days), oldest end first, each with all its
// operations then its "Reste" (the remainder summed over every series listed
// so far) and a separator, the last separator left out. Empty: no series.
QList<StockLotLine> TraceStocks(qint32 idmp, const QDate& debut, const QDate& fin);

// "entreemp.csv" in the "Export" folder of the shared data folder.
QString EntreeMPFile();
// Writes the file for the raw material (named as the window shows it) and the
// period: receipts, the batches from the first receipt on with their
// deliveries, the order lines holding it. False, writing nothing, when the
// period has no receipt. Windows-1252, CR LF, ";"; a field holding ";" or a
// double quote is quoted. With work, the user can stop it between pages of
// batches: false then too, and no file is left.
bool ExportEntreeMP(qint32 idmp, const QString& nommp, const QDate& debut, const QDate& fin, KorvaneFunctions::LongWork* work = nullptr);

}  // namespace Trace
