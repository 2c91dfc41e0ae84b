/*
 * Carries out the changes asked for from the planning board. The larger actions share one pattern:
 * RetryOnConflict runs a function that opens its own transaction, locks the row the decision rests
 * on, reads the state again, then writes and commits. Refusals come back as a return value or go
 * through RefusAutrePoste, and the Message functions supply the French text. Lock order matters: a
 * line comes before its batches, and batches are taken in key order.
 */
#include "planning/BoardActions.h"

#include "base/Compat.h"
#include "data/Domains.h"
#include "base/TextUtils.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "data/References.h"
#include "data/Precondition.h"
#include "data/Transaction.h"

#include <algorithm>

using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetSum;
using KorvaneData::OpenReq;
using KorvaneData::ValueWhole;
using KorvaneData::RecordSet;

namespace Planning {

// The count takes no lock. SupprimerCommande can rely on it because it holds the order's row when
// it calls this.
qint32 NbLignesCommande(qint32 idcommande) {
    return GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_produit WHERE idcommande = ?"), {idcommande});
}

RefusCommande SupprimerCommande(qint32 idcommande) {
    return KorvaneData::RetryOnConflict([&](int) {
        // The transaction is opened inside the retried function, so a new attempt starts afresh
        // and repeats the lock and the count.
        KorvaneData::Transaction t;
        // The order's row first: a line being added to it waits, or is there.
        if (!KorvaneData::LockRow(QStringLiteral("commande"), QStringLiteral("idcommande"), idcommande)) return RefusCommande::Disparue;
        if (NbLignesCommande(idcommande) > 0) return RefusCommande::NonVide;
        Execute(QStringLiteral("DELETE FROM commande WHERE idcommande = ?"), {idcommande});
        t.Commit();
        return RefusCommande::Aucune;
    });
}

QString MessageRefusSuppressionCommande(RefusCommande refus) {
    switch (refus) {
    case RefusCommande::NonVide:
        return QStringLiteral("La commande n'a pas été supprimée : un autre poste vient d'y ajouter un produit.");
    case RefusCommande::Disparue: return QStringLiteral("La commande vient d'être supprimée par un autre poste.");
    // No refusal has no message: the switch is left and the empty text below is returned.
    case RefusCommande::Aucune: break;
    }
    return QString();
}

bool NePasFacturer(qint32 idbl) {
    // Only a note still to invoice: one sent meanwhile keeps its mark. A
    // deadlock with the note's send is tried again, never shown as an error.
    return KorvaneData::RetryOnConflict(
        [&](int) { return Execute(QStringLiteral("UPDATE bl SET facture = '2' WHERE idbl = ? AND facture = '0'"), {idbl}) > 0; });
}

QString MessageBLDejaSorti() {
    return QStringLiteral("Ce bon de livraison vient d'être facturé, ou marqué à ne pas facturer, par un autre poste.");
}

// DISTINCT is needed because a batch can hold several shares for the same line. The ascending
// order is also the order in which MettreEnStock locks the batches, so keep it.
QList<qint32> FabsDuProduit(qint32 idproduit) {
    QList<qint32> out;
    for (RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT idfab FROM commande_fab WHERE idproduit = ? AND idproduit <> 0 ORDER BY idfab"),
                                {idproduit});
         !rs.Eof(); rs.MoveNext())
        out << ValueWhole(rs.Field(0));
    return out;
}

bool ResteAFabriquer(const QList<qint32>& idproduits) {
    for (qint32 id : idproduits) {
        const double commande = GetSum(QStringLiteral("SELECT quantitecommandee FROM commande_produit WHERE idproduit = ?"), {id});
        const double alloue = GetSum(QStringLiteral("SELECT SUM(quantite) FROM commande_fab WHERE idproduit = ?"), {id});
        // One line with nothing left to make settles the answer for the whole list. With 5000
        // ordered, 3000 allocated passes and 5000 allocated fails; an ordered quantity under 1
        // fails as well. An empty list answers true.
        if (commande <= alloue || commande < 1) return false;
    }
    return true;
}

QString SiloLivraison(qint32 idproduit) {
    return KorvaneData::GetStringValue(QStringLiteral("SELECT silolivraison FROM commande_produit WHERE idproduit = ?"), QString(),
                                       {idproduit});
}

bool MettreEnStock(qint32 idproduit, const QString& silo) {
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        // The line, then its batches in key order: a share given or taken off
        // meanwhile is either done and read here, or waits for us.
        if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), idproduit))
            KorvaneData::RefusAutrePoste(KorvaneData::MessageLigneDisparue(QStringLiteral(" : rien n'a été mis en stock.")));
        RecordSet ligne = OpenReq(QStringLiteral("SELECT iddepotdest FROM commande_produit WHERE idproduit = ? AND iddepotdest IS NOT NULL"),
                                  {idproduit});
        QList<qint32> fabs;
        // A batch deleted after its number was read can't be locked and is left out instead of
        // failing the action.
        for (qint32 idfab : FabsDuProduit(idproduit))
            if (KorvaneData::LockRow(QStringLiteral("fab"), QStringLiteral("idfab"), idfab)) fabs << idfab;
        // Both reasons for doing nothing are tested before the first write.
        if (ligne.Eof() || fabs.isEmpty()) return false;
        const qint32 dest = ValueWhole(ligne.Field(0));
        KorvaneData::HoldReferencesOrRefuse(QStringLiteral("fab"), {{QStringLiteral("iddepot"), dest}});
        for (qint32 idfab : fabs)
            Execute(QStringLiteral("UPDATE fab SET iddepot = ?, siloattente = ? WHERE idfab = ?"), {dest, silo, idfab});
        // The allocations go before the sums are taken, so that the sums count other lines' shares
        // alone. A batch with 2000 kg for this line and 1000 kg for another ends with a
        // quantitedest of 1000; in the reverse order it would stay at 3000.
        Execute(QStringLiteral("DELETE FROM commande_fab WHERE idproduit = ?"), {idproduit});
        // What other lines still hold of each batch.
        for (qint32 idfab : fabs)
            Execute(QStringLiteral("UPDATE fab SET quantitedest = ? WHERE idfab = ?"),
                    {qRound64(GetSum(QStringLiteral("SELECT SUM(quantite) FROM commande_fab WHERE idfab = ?"), {idfab})), idfab});
        t.Commit();
        return true;
    });
}

QString MessageStockFabChange() {
    return QStringLiteral("Un autre poste vient de modifier ou de supprimer une de ces fabrications : aucune n'a été enlevée du stock.");
}

int EnleverDuStock(const QList<std::pair<qint32, qint64>>& restants) {
    QList<std::pair<qint32, qint64>> parCle = restants;
    // Pairs sort on the batch key first. Two workstations emptying overlapping selections then
    // lock the shared batches in the same order, so neither holds one the other needs while
    // waiting for it.
    std::sort(parCle.begin(), parCle.end());
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        for (const auto& [idfab, restant] : parCle) {
            if (!KorvaneData::LockRow(QStringLiteral("fab"), QStringLiteral("idfab"), idfab)) KorvaneData::RefusAutrePoste(MessageStockFabChange());
            KorvaneData::Precondition lu;
            // The stock left is computed again under the lock and compared with what the tab
            // showed: a batch listed with 1500 kg that now has 500 kg refuses the action.
            lu.Value(QStringLiteral("SELECT quantitefab - quantitedest FROM fab WHERE idfab = ?"), {idfab}, restant, MessageStockFabChange());
            lu.Recheck();
        }
        // Writing waits until all the batches are locked and checked, so a refusal on the last one
        // leaves the first untouched. Setting quantitedest to quantitefab brings the stock left to
        // 0, which also takes the batch out of the list made by ListerFabStock.
        for (const auto& r : parCle)
            Execute(QStringLiteral("UPDATE fab SET quantitedest = quantitefab WHERE idfab = ?"), {r.first});
        t.Commit();
        return int(parCle.size());
    });
}

QString MessageEnleves(int n) {
    // As French requires, 0 takes the singular like 1.
    return QString::number(n) + (n > 1 ? QStringLiteral(" fabrications ont été enlevées du stock")
                                       : QStringLiteral(" fabrication a été enlevée du stock"));
}

double PrixProduit(qint32 idproduit) {
    return GetSum(QStringLiteral("SELECT prixproduit FROM commande_produit WHERE idproduit = ?"), {idproduit});
}

std::optional<double> LirePrix(const QString& saisie) {
    // Spaces alone count as no price, which callers can tell apart from a typed 0.
    if (saisie.trimmed().isEmpty()) return std::nullopt;
    return KorvaneData::TypedNumber(QStringLiteral("commande_produit"), QStringLiteral("prixproduit"), saisie);
}

// This opens no transaction of its own, so it joins the one FacturerBL holds when it is called
// from FacturerAuPrix.
void EnregistrerPrix(qint32 idproduit, double prix) {
    Execute(QStringLiteral("UPDATE commande_produit SET prixproduit = ? WHERE idproduit = ?"), {prix, idproduit});
}

QString MessageDejaFacture() {
    return QStringLiteral("Ce bon de livraison vient d'être envoyé en facturation par un autre poste.");
}

bool FacturerBL(qint32 idbl, const std::function<void()>& envoi) {
    // A lock met at the first statements is tried again; past them the
    // exports hold the note, so nothing they write is written twice.
    return KorvaneData::RetryOnConflict([&](int) {
        // The exports read the note in one snapshot: the one of this save,
        // taken once the note's row is locked.
        KorvaneData::Transaction t(KorvaneData::Reads::Snapshot);
        // The note's row first: two workstations sending it take turns, and
        // the second finds it sent (listed while it was still to invoice).
        KorvaneData::LockRow(QStringLiteral("bl"), QStringLiteral("idbl"), idbl);
        // A note that no longer exists yields the default text, which isn't "0", and so is
        // answered like one already sent.
        if (KorvaneData::GetStringValue(QStringLiteral("SELECT facture FROM bl WHERE idbl = ?"), QString(), {idbl}) !=
            QLatin1String("0")) {
            t.Commit();
            return false;
        }
        // The exports run before the commit, with the note's row still locked. An exception from
        // them skips the commit.
        envoi();
        t.Commit();
        return true;
    });
}

bool FacturerAuPrix(qint32 idbl, qint32 idproduit, double prix, const std::function<void()>& envoi) {
    // The price is stored inside the callback, hence after the note is locked and found still to
    // invoice. A note already sent keeps its line's old price, and a failing export takes the new
    // price back with the rest of the transaction.
    return FacturerBL(idbl, [&] {
        EnregistrerPrix(idproduit, prix);
        envoi();
    });
}

}  // namespace Planning
