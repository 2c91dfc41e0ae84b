#pragma once
// The exchange list ("ListeProduits", template "Printer\listeechanges.dat"):
// for the order lines of a query, how much of an exchange cereal's raw
// materials each used and how much its exchange draws took on them, with a
// totals row; lines where both are nothing are left out.
#include <QList>
#include <QString>

class ClsKorvanePrint;

namespace KorvaneMain {
struct ListPrintJob;
}  // namespace KorvaneMain

namespace Reports {

// Lays the list out on a new job (started and filled, not ended); false when
// the query gives no line (nothing is started). Without a cereal, nothing is
// counted for any line.
bool LayOutListeEchanges(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& lines, bool avecCereale, qint32 idechangemp);
// No line: nothing. A failure drops the job unprinted and is passed up.
void ImprimerListeEchanges(const KorvaneMain::ListPrintJob& lines, bool avecCereale, qint32 idechangemp);

// The list's query for the raw-material statistics: the order lines of those
// identifiers with their orders, by line; none for an empty list. The
// identifiers are written out as whole numbers, not bound, so that a long
// period stays within the engines' limits on bound values.
QString ExchangeLinesQuery(const QList<qint32>& idproduits);

}  // namespace Reports
