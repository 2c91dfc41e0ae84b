#include "orders/OrderInvoicing.h"

#include "base/ErrorHandler.h"
#include "data/SqlRunner.h"
#include "manufacturing/OrderStatuses.h"

namespace KorvaneAppData {

bool EstFacture(qint32 idproduit) {
    return KorvaneFunctions::Trap("AppFunctions.EstFacture", KorvaneFunctions::Propagate, {idproduit}, [&] {
        qv::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT facture FROM bl WHERE idplanning IN "
                                                               "(SELECT idplanning FROM commande_planning WHERE idproduit = ?) "
                                                               "AND idclient = ?;"),
                                                {idproduit, GetProduitClientID(idproduit)});
        bool facture = !rs.Eof();
        for (; !rs.Eof(); rs.MoveNext())
            if (rs.Field(QStringLiteral("facture")).toString() == QLatin1String("0")) facture = false;
        KorvaneData::CloseRs(rs);
        return facture;
    });
}

}  // namespace KorvaneAppData
