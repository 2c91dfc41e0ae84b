/*
 * Tells whether an order line is invoiced by looking through its client's delivery notes for the
 * loads it was planned on.
 */
#include "orders/OrderInvoicing.h"

#include "base/ErrorHandler.h"
#include "data/SqlRunner.h"
#include "manufacturing/OrderStatuses.h"

namespace Orders {

bool EstFacture(qint32 idproduit) {
    return KorvaneFunctions::Trap("AppFunctions.EstFacture", KorvaneFunctions::Propagate, {idproduit}, [&] {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT facture FROM bl WHERE idplanning IN "
                                                               "(SELECT idplanning FROM commande_planning WHERE idproduit = ?) "
                                                               "AND idclient = ?;"),
                                                {idproduit, Manufacturing::GetProduitClientID(idproduit)});
        // Starts at yes only if there is a note, so a line without any is not invoiced. One '0'
        // then settles it: '1', '0', '2' gives no.
        bool facture = !rs.Eof();
        for (; !rs.Eof(); rs.MoveNext())
            if (rs.Field(QStringLiteral("facture")).toString() == QLatin1String("0")) facture = false;
        KorvaneData::CloseRs(rs);
        return facture;
    });
}

}  // namespace Orders
