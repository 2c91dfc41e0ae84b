#pragma once
// The contract statistics ("StatsContrats", laid out without a template):
// over six months from the first one, the tonnes the open contracts plan
// and the tonnes delivered against them, per formula (with the month's mean
// price) or per client and formula, with what remains; one table per sales
// representative when grouped, with subtotals and a total.
#include <QList>
#include <QString>

class ClsKorvanePrint;

namespace Reports {

struct StatsContratsJob {
    QString mode;
    QString firstMonth;  // "yyyymm"
    QString lastMonth;   // kept for the error trail only: six columns always
    bool allRepresentatives = true;
    int kind = 2;        // 1 per formula, 2 per client and formula
    bool grouped = true;
    QList<qint32> representativeIds;  // used when allRepresentatives is no
};

// Opens the table: the two titles, the six months from the first, "Total".
void AddStatsContratsTable(ClsKorvanePrint& job, const QString& name, const QString& firstMonth, const QString& title1,
                           const QString& title2);

// Lays the statistics out on a new job (started and filled, not ended); false
// when no representative is selected (nothing is started).
bool LayOutStatsContrats(ClsKorvanePrint& job, const StatsContratsJob& stats);
// No representative: a beep. A failure drops the job unprinted and is passed up.
void ImprimerStatsContrats(const StatsContratsJob& stats);

}  // namespace Reports
