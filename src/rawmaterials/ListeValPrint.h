#pragma once
// The printed list of value lines ("ListeVal"): one row per line of the query,
// with its short name, text, category, a mark when shown, and header text.
#include <QString>

class ClsKorvanePrint;

namespace RawMaterials {

// Lays the list out on a started job and ends its table; false when the query
// returns no row (nothing is laid out).
bool LayOutListeVal(ClsKorvanePrint& job, const QString& mode, const QString& title, const QString& sql);
// Mode "A" previews, "P" prints. No row: a beep, nothing else. Failures are
// passed up.
void ImprimerListeVal(const QString& mode, const QString& title, const QString& sql);

}  // namespace RawMaterials
