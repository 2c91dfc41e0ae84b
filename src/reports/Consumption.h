#pragma once
// The raw-material consumption report ("ConsoMP", laid out without a
// template): for each chosen raw material, day by day over the period, the
// kilograms used by weighed batches, loaded on trips and pre-plannings, and
// ordered, with what is sold as such on a second line; and the gathering of
// those day lists, which the forecast shares.
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

class ClsKorvanePrint;

namespace Reports {

// One order line's demand for the raw material on one day ("yyyymmdd").
struct DayEntry {
    QString day;
    qint32 idproduit = 0;
    double quantite = 0;
    bool operator==(const DayEntry&) const = default;
};

struct ConsoLists {
    QList<DayEntry> planned, ordered, made;
    QList<DayEntry> plannedMp, orderedMp, destocked;  // raw material sold as such
};

// The day lists of one raw material: trips and pre-plannings are read 14 days
// either side of the period (so that their lines are not counted as ordered),
// orders within it; lines with weighed batches become made, lines selling
// the raw material as such go to its lists. Depot 0: every depot.
ConsoLists GatherConso(qint32 idmp, qint32 iddepot, const QDate& first, const QDate& last);

// The same for several raw materials at once: a fixed number of statements
// (joins and sums) whatever the number of trips, lines and raw materials,
// read when constructed; lists() sorts one raw material's demand (and raises
// its division by zero, as GatherConso does).
class ConsoGatherer {
public:
    ConsoGatherer(const QList<qint32>& idmps, qint32 iddepot, const QDate& first, const QDate& last);
    ConsoLists lists(qint32 idmp) const;

private:
    struct Batch {
        QVariant quantite, quantitefab;  // the line's share, the batch's size (NULL: batch gone)
    };
    QHash<qint32, QList<DayEntry>> m_planned, m_ordered;     // by raw material, in reading order
    QHash<qint32, QList<Batch>> m_batches;                   // by order line
    QHash<QPair<qint32, qint32>, double> m_weighed;          // by (order line, raw material)
    QHash<qint32, bool> m_sold;                              // order lines selling as such: destocked or not
};

// The raw materials of the selection, number and name, in name order.
QList<QPair<qint32, QString>> RawMaterialsByName(const QList<qint32>& idmps);

// Lays the report out on a new job (started and filled, not ended). False
// when nothing is to be shown: an empty selection (nothing started), or an
// unknown raw material (its box shown, the job left unended).
bool LayOutConsoMP(ClsKorvanePrint& job, const QString& mode, qint32 iddepot, const QList<qint32>& selection,
                   const QDate& first, const QDate& last);
// An empty selection: a beep. A failure drops the job unprinted and is passed up.
void ImprimerConsoMP(const QString& mode, qint32 iddepot, const QList<qint32>& selection, const QDate& first, const QDate& last);

}  // namespace Reports
