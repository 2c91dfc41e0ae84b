#include "documents/DeliveryNotePrinting.h"

#include "documents/DeliveryNote.h"

#include "base/Compat.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/OrderLineComposition.h"

namespace KorvaneAppPrint {

QList<RunBL> RunsBL(const CopiesBL& copies, const QString& mode) {
    QList<RunBL> runs;
    if (mode == QLatin1String("P") && copies.fabricantBis)
        runs << RunBL{ExFabricant, QStringLiteral("P"), QStringLiteral("BonLivraisonBis")};
    const qint32 mask = (copies.fabricant ? ExFabricant : 0) | (copies.negoce ? ExNegoce : 0) | (copies.client ? ExClient : 0) |
                        (copies.clientProduit ? ExClientProduit : 0);
    if (mask != 0) runs << RunBL{mask, mode, QStringLiteral("BonLivraison")};
    return runs;
}

void EnregistrerBL(qint32 idbl, const QDateTime& dateheure, const QString& modele, const QString& modeleEti) {
    KorvaneData::Execute(QStringLiteral("UPDATE bl SET dateheurebl = ?, fichierbl = ?, fichiereti = ? WHERE idbl = ?;"),
                         {KorvaneData::DateToStr(dateheure, 12), modele, modeleEti, idbl});
}

QList<qint32> LignesEtiquettesBL(qint32 idplanning, qint32 idclient) {
    const QString list =
        KorvaneData::GetInList(QStringLiteral("SELECT idproduit FROM commande_planning WHERE idplanning = ?;"), {idplanning});
    qv::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT cp.idproduit FROM commande_produit cp "
                                                           "LEFT JOIN commande c ON cp.idcommande = c.idcommande "
                                                           "WHERE cp.idproduit IN (") +
                                                list + QStringLiteral(") AND c.idclient = ? AND cp.quantitecommandee > 1;"),
                                            {idclient});
    QList<qint32> lines;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 id = Compat::CLng(rs.Field(QStringLiteral("idproduit")));
        if (KorvaneAppData::IsFabricable(id)) lines << id;
    }
    KorvaneData::CloseRs(rs);
    return lines;
}

}  // namespace KorvaneAppPrint
