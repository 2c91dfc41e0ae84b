#pragma once
// The invoicing transfer file RUDUSINE.TXT that the accounting programs read:
// its fixed-width lines, their copies in Ceres.log / Projection.log, and the
// one append per delivery note.
#include <QString>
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
// copy goes to the Ceres log first.
QString CeresExportBLLigne(bool deductionMode, const QString& depotCode, qint32 idbl, qint32 idproduit,
                           const QString& dateBL, qint32 idclient, const QString& salesRepCode, const QString& kind,
                           const QString& articleCode, qint32 quantity, PrixTonne price, bool reversal);
// One line of layout 3 (the order field only when idcommande is not 0), with
// its CR LF; its copy goes to the Projection log first.
QString ProjectionExportBLLigne(qint32 depotId, qint32 idbl, qint32 idcommande, qint32 idproduit, const QString& dateBL,
                                qint32 idclient, const QString& salesRepCode, const QString& kind,
                                const QString& articleCode, qint32 quantity, PrixTonne price,
                                const QString& paymentMode, qint16 paymentTerm, bool reversal);

// Appends the lines of one delivery note to the transfer file in Windows-1252,
// creating the file when missing. An empty text leaves it untouched, and so
// does a send the file already holds: its last record of the same program for
// the same note goes the same way (sent or reversed), the send having been cut
// before the note was marked. Raises a file error when the file cannot be
// opened or written.
void AppendTransferText(const QString& path, const QString& text);

// folder + "/" + name, the name matched without regard to case when the
// exact one is not there ("\" in the stored folder reads as "/").
QString ExchangePath(const QString& folder, const QString& name);

}  // namespace Exchanges
