#pragma once
// The raw-material forecast report ("PrevisionsMP", laid out without a
// template): for each chosen raw material, the kilograms still to be used on
// the first three days of the period and on the rest of it, the total, and
// the present stock of each storage cell. Demand is gathered as for the
// consumption report; what is already weighed or destocked is left out.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

class ClsKorvanePrint;

namespace Reports {

// The stock of the raw material per cell, one "cell : kg" line each (non-zero
// cells only). A depot with declared cells shows those; one without shows the
// series' cells that no depot declares; depot 0 every cell of the series.
QString StockParCellule(qint32 idmp, qint32 iddepot);
// The same for several raw materials at once, in a few statements; a raw
// material without series has no entry.
QHash<qint32, QString> StocksParCellule(const QList<qint32>& idmps, qint32 iddepot);

// Lays the report out on a new job (started and filled, not ended). False
// when nothing is to be shown: an empty selection or a period of 0 days
// (nothing started), or an unknown raw material (its box shown, the job left
// unended).
bool LayOutPrevisionsMP(ClsKorvanePrint& job, const QString& mode, qint32 iddepot, const QList<qint32>& selection,
                        const QDate& first, const QDate& last);
// An empty selection or a period of 0 days: a beep. A failure drops the job
// unprinted and is passed up.
void ImprimerPrevisionsMP(const QString& mode, qint32 iddepot, const QList<qint32>& selection, const QDate& first,
                          const QDate& last);

}  // namespace Reports
