#pragma once
// The order statistics ("StatsCommandes", template "Printer\statscommandes.dat"):
// the tonnes ordered per month over six months for sales representatives,
// as one row per representative (summary) or, per representative on its
// own pages, one row per client and product (detail).
#include "data/RecordSet.h"

#include <QList>
#include <QString>

class ClsKorvanePrint;

namespace KorvaneMain {
struct OrderStatsJob;
}  // namespace KorvaneMain

namespace Reports {

// Kilograms as tonnes to one decimal (halves to even), without trailing zeros: "12,3 t".
QString TonnesStats(qint64 kg);
// The sales representatives a statistics run covers, by name: all of them, or
// those of ids (none when ids is empty).
KorvaneData::RecordSet OpenRepresentatives(bool all, const QList<qint32>& ids);

// Lays the statistics out on a new job (started and filled, not ended); false
// when no representative is selected (nothing is started).
bool LayOutStatsCommandes(ClsKorvanePrint& job, const KorvaneMain::OrderStatsJob& stats);
// No representative: a beep. A failure drops the job unprinted and is passed up.
void ImprimerStatsCommandes(const KorvaneMain::OrderStatsJob& stats);

}  // namespace Reports
