#pragma once
// The list of delivery notes ("ListeBL"): one row per note of the query, with
// its number, date, client and, one per text line, the products and
// quantities of the client's order lines on the note's trip.
#include <QString>
#include <QVariantList>

class ClsKorvanePrint;

namespace KorvaneMain {
struct ListPrintJob;
}  // namespace KorvaneMain

namespace Documents {

// Lays the list out on a new job (started and filled, not ended); false when
// the query gives no row (nothing is started).
bool LayOutListeBL(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list);
// No row: nothing, silently. A failure drops the job unprinted and is passed up.
void ImprimerListeBL(const KorvaneMain::ListPrintJob& list);

// Registers the list as the command target "ImprimerListeBL".
void InstallDeliveryNoteList();

}  // namespace Documents
