#pragma once
// The criteria of the order statistics: a period of six calendar months
// ending with the chosen month, and the representatives asked for.
#include <QDate>
#include <QString>
#include <QStringList>

namespace Orders {

// Five calendar months before the last month (a day the earlier month lacks
// becomes its last day): 31 July gives 28 or 29 February.
QDate DebutStatsCommandes(const QDate& fin);
// The keys of the named representatives, in the given order, joined by ","
// (0 for a name no longer found).
QString CommerciauxChoisis(const QStringList& noms);

}  // namespace Orders
