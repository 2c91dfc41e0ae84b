#pragma once
// The exchange list ("ListeProduits", template "Printer\listeechanges.dat"):
// for the order lines of a query, how much of an exchange cereal's raw
// materials each used and how much its exchange draws took on them, with a
// totals row; lines where both are nothing are left out.
#include <QString>

class ClsKorvanePrint;

namespace qv {
struct ListPrintJob;
}

namespace KorvaneAppPrint {

// Lays the list out on a new job (started and filled, not ended); false when
// the query gives no line (nothing is started). Without a cereal, nothing is
// counted for any line.
bool LayOutListeEchanges(ClsKorvanePrint& job, const qv::ListPrintJob& lines, bool avecCereale, qint32 idechangemp);
// No line: nothing. A failure drops the job unprinted and is passed up.
void ImprimerListeEchanges(const qv::ListPrintJob& lines, bool avecCereale, qint32 idechangemp);

}  // namespace KorvaneAppPrint
