#include "manufacturing/OrderStatuses.h"

#include "base/ErrorHandler.h"
#include "clients/AccountLedger.h"
#include "data/AppData.h"
#include "data/DialectLocks.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <QVariant>

namespace Manufacturing {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// Steps 2 and 3 of the order computation: the lowest line status, stored when
// it differs from a stored one that is not NULL.
void applyOrderStatus(qint32 idcommande, const QVariant& stocke) {
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT MIN(statutproduit) AS imin FROM commande_produit WHERE idcommande = ?;"),
                               {idcommande});
    const QVariant imin = rs.Eof() ? QVariant() : rs.Field(QStringLiteral("imin"));
    CloseRs(rs);
    if (imin.isNull() || stocke.isNull()) return;
    if (imin.toString() == stocke.toString()) return;
    Execute(QStringLiteral("UPDATE commande SET statutcommande = ? WHERE idcommande = ?;"), {imin.toString(), idcommande});
}

}  // namespace

void CalcStatutProduit(qint32 idproduit) {
    Trap("AppData.CalcStatutProduit", Propagate, {idproduit}, [&] {
        // The line's status and its order's, together.
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            // The line's row first, then what its status is computed from: a
            // workstation that changed another of its trips (a load taken off,
            // a note made) computes after our commit, from our trip as we left it.
            if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), idproduit)) return t.Commit();
            KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT MIN(statutplanning) AS imin FROM planning WHERE idplanning IN "
                                                               "(SELECT DISTINCT idplanning FROM commande_planning WHERE idproduit = ?);"),
                                                {idproduit});
            const QVariant imin = rs.Eof() ? QVariant() : rs.Field(QStringLiteral("imin"));
            CloseRs(rs);
            QString statut;
            if (imin.isNull()) {
                statut = QStringLiteral("0");
            } else if (imin.toString() == QLatin1String("2")) {
                statut = QStringLiteral("3");
            } else {
                // A delivery note covers every line of its client on its trip.
                const qint32 n = KorvaneData::GetCount(
                    QStringLiteral("SELECT COUNT(*) FROM bl WHERE idclient = ? AND idplanning IN "
                                   "(SELECT DISTINCT idplanning FROM commande_planning WHERE idproduit = ?);"),
                    {GetProduitClientID(idproduit), idproduit});
                statut = n > 0 ? QStringLiteral("2") : QStringLiteral("1");
            }
            Execute(QStringLiteral("UPDATE commande_produit SET statutproduit = ? WHERE idproduit = ?;"), {statut, idproduit});
            CalcStatutCommande(KorvaneData::GetCommandeID(idproduit));
            t.Commit();
        });
    });
}

void CalcStatutCommande(qint32 idcommande) {
    Trap("AppData.CalcStatutCommande", Propagate, {idcommande}, [&] {
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;  // the lock lasts until the status is written
            // The order's row first: a workstation that changed another line of
            // the order computes after our commit, from our line as we left it.
            KorvaneData::RecordSet rs = OpenReq(
                QStringLiteral("SELECT idcommande, statutcommande FROM commande WHERE idcommande = ?") + KorvaneData::ForUpdate(), {idcommande});
            if (rs.Eof()) {
                CloseRs(rs);
                return t.Commit();
            }
            const QVariant stocke = rs.Field(QStringLiteral("statutcommande"));
            CloseRs(rs);
            applyOrderStatus(idcommande, stocke);
            t.Commit();
        });
    });
}

void CalcStatutCommandes() {
    Trap("AppData.CalcStatutCommandes", Propagate, {}, [&] {
        // Each open order with its lowest line status, in one statement; only
        // an order that reads otherwise is then locked and computed again:
        // locking every open order would stop every other workstation.
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral(
            "SELECT c.idcommande, c.statutcommande, MIN(p.statutproduit) AS imin FROM commande c "
            "INNER JOIN commande_produit p ON p.idcommande = c.idcommande WHERE c.statutcommande <> '3' "
            "GROUP BY c.idcommande, c.statutcommande ORDER BY c.idcommande;"));
        QList<qint32> autres;
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant stocke = rs.Field(QStringLiteral("statutcommande"));
            const QVariant imin = rs.Field(QStringLiteral("imin"));
            if (!imin.isNull() && !stocke.isNull() && imin.toString() != stocke.toString())
                autres << rs.Field(QStringLiteral("idcommande")).toInt();
        }
        CloseRs(rs);
        for (qint32 id : autres) CalcStatutCommande(id);
    });
}

void DeleteProduit(qint32 idproduit) {
    Trap("AppData.DeleteProduit", Propagate, {idproduit}, [&] {
        KorvaneData::Transaction t;
        // The accounts the line drew on, to give them their kilograms back.
        QList<std::pair<QString, QVariant>> comptes;
        for (const QString& p : {QStringLiteral("boni"), QStringLiteral("contrat"), QStringLiteral("echange")})
            for (const QVariant& id : KorvaneData::ListFromReq(
                     QStringLiteral("SELECT DISTINCT id%1 FROM %1_op WHERE idproduit = ? ORDER BY id%1;").arg(p), {idproduit}))
                if (!id.isNull() && !id.toString().isEmpty()) comptes.append({p, id});
        // In the lock order (data/Transaction.h): loads, pre-plannings, the line, its accounts.
        for (const char* table : {"commande_planning", "preplanning_produit", "commande_fab", "commande_formule", "commande_mp",
                                  "commande_mp_produit", "commande_produit", "boni_op", "contrat_op", "echange_op"})
            Execute(QStringLiteral("DELETE FROM %1 WHERE idproduit = ?;").arg(QLatin1String(table)), {idproduit});
        for (const auto& [p, id] : comptes) Clients::RecalcQuantiteRestante(p, id.toInt());
        t.Commit();
    });
}

qint32 GetCommandeClientID(qint32 idcommande) {
    return Trap("AppData.GetCommandeClientID", Propagate, {idcommande}, [&] {
        return KorvaneData::GetField(QStringLiteral("commande"), QStringLiteral("idclient"), QStringLiteral("idcommande"),
                                     idcommande, 0)
            .toInt();
    });
}

qint32 GetProduitClientID(qint32 idproduit) {
    return Trap("AppData.GetProduitClientID", Propagate, {idproduit},
                [&] { return GetCommandeClientID(KorvaneData::GetCommandeID(idproduit)); });
}

}  // namespace Manufacturing
