/*
 * Works out where the statistics period starts and turns the chosen representatives' names into a
 * comma-joined list of keys.
 */
#include "orders/OrderStatsCriteria.h"

#include "data/AppData.h"

namespace Orders {

QDate DebutStatsCommandes(const QDate& fin) { return fin.addMonths(-5); }

QString CommerciauxChoisis(const QStringList& noms) {
    QStringList ids;
    for (const QString& nom : noms) ids << QString::number(KorvaneData::GetCommercialID(nom));
    return ids.join(QLatin1Char(','));
}

}  // namespace Orders
