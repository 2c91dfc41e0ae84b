#pragma once
// The invoicing transfer file RUDUSINE.TXT that the accounting programs read:
// its fixed-width lines, their copies in Ceres.log / Projection.log, and the
// one append per delivery note.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Exchanges {

// Euros per tonne in ten-thousandths: prices travel as fixed-point numbers
// with four decimal places, never as binary floating point.
using PrixTonne = qint64;
constexpr PrixTonne PrixUnite = 10000;

// A stored price (decimal column, typed text, NULL) as a fixed-point price;
// NULL and the empty text give 0. Raises error 13 for a text that is no number.
PrixTonne PrixFromValue(const QVariant& value);

// The value's text preceded by n zeros, of which the last n characters remain
// (in the code page: each one byte).
QString ZeroFill(const QString& text, int n);
// The text followed by n blanks, of which the first n characters remain.
QString BlankFill(const QString& text, int n);
// Hundredths of a euro per tonne, half to even, zero-filled to 7.
QString PrixField(PrixTonne prix);

// One line of layout 1 (standard) or 2 (deductionMode), with its CR LF; its
// copy goes to the Ceres log first, or to `logLines` when given (the export
// writes them once it knows what became of the lines: LogTransferLines).
QString CeresExportBLLigne(bool deductionMode, const QString& depotCode, qint32 idbl, qint32 idproduit,
                           const QString& dateBL, qint32 idclient, const QString& salesRepCode, const QString& kind,
                           const QString& articleCode, qint32 quantity, PrixTonne price, bool reversal,
                           QStringList* logLines = nullptr);
// One line of layout 3 (the order field only when idcommande is not 0), with
// its CR LF; its copy goes to the Projection log first, or to `logLines`.
QString ProjectionExportBLLigne(qint32 depotId, qint32 idbl, qint32 idcommande, qint32 idproduit, const QString& dateBL,
                                qint32 idclient, const QString& salesRepCode, const QString& kind,
                                const QString& articleCode, qint32 quantity, PrixTonne price,
                                const QString& paymentMode, qint16 paymentTerm, bool reversal,
                                QStringList* logLines = nullptr);

// What became of a note's lines given to AppendTransferText.
enum class TransferOutcome {
    Written,      // appended to the file
    AlreadySent,  // the same send went before (cut before its note was marked): nothing written
    Nothing,      // no line to send
};

// The log copies of a note's lines, in the program's log ("Ceres",
// "Projection"): as they are when written, each marked as not written otherwise.
void LogTransferLines(const QString& logName, const QStringList& logLines, TransferOutcome outcome);

// Appends the lines of one delivery note to the transfer file in Windows-1252,
// creating the file when missing. An empty text leaves it untouched, and so
// does a send that went before, cut before the note was marked: the send is
// recorded in the database (envoi_facturation) before the file is written, so
// that it is known when it runs again whatever became of the file (taken by
// the accounting program); without such a record, when the file's last record
// of the same program for the same note goes the same way (sent or reversed).
// Raises a file error when the file cannot be opened or written.
TransferOutcome AppendTransferText(const QString& path, const QString& text);
// The send of `text` recorded as done once its note is marked (in the
// transaction that marks it).
void TransferMarked(const QString& text);

// folder + "/" + name, the name matched without regard to case when the
// exact one is not there ("\" in the stored folder reads as "/").
QString ExchangePath(const QString& folder, const QString& name);

}  // namespace Exchanges
