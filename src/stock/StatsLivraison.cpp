/*
 * Sums the weighed quantity of the order lines that meet three conditions at once: the order's
 * desired date, the client's idcommercial and the truck of a planning.
 */
#include "stock/StatsLivraison.h"

#include "data/SqlRunner.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"

namespace Stock {

qint32 QuantiteLivree(const CriteresLivraison& c) {
    return KorvaneFunctions::Trap("AppData.QuantiteLivree", KorvaneFunctions::Propagate,
                                  {c.idcommercial, c.idcamion, c.parMois, c.debut, c.fin}, [&] {
        // Desired dates are stored "yyyymmddhhnn".
        QString periode;
        QVariantList params;
        // By month, only the year and month of debut count and fin is ignored: any day of March
        // 2024 gives "202403%".
        if (c.parMois) {
            periode = QStringLiteral("commande.datesouhaitee LIKE ?");
            params << c.debut.toString(QStringLiteral("yyyyMM")) + u'%';
        } else {
            periode = QStringLiteral("commande.datesouhaitee >= ? AND commande.datesouhaitee < ?");
            // The end day counts in full, since the bound is midnight of the day after.
            params << c.debut.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0000")
                   << c.fin.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0000");
        }
        // Added after the period's values, as their placeholders come later in the query.
        params << c.idcommercial << c.idcamion;
        // Filters through IN instead of joining the plannings, so a line planned twice on the
        // truck is weighed once.
        const double total = KorvaneData::GetSum(
            QStringLiteral("SELECT SUM(cp.quantitepesee) FROM commande_produit cp WHERE cp.idproduit IN "
                           "(SELECT l.idproduit FROM commande_produit l JOIN commande ON l.idcommande = commande.idcommande WHERE ") +
                periode +
                QStringLiteral(" AND commande.idclient IN (SELECT idclient FROM client WHERE idcommercial = ?)) "
                               "AND cp.idproduit IN (SELECT cpl.idproduit FROM commande_planning cpl JOIN planning "
                               "ON cpl.idplanning = planning.idplanning WHERE planning.idcamion = ?);"),
            params);
        return KorvaneFunctions::CLng(total);
    });
}

}  // namespace Stock
