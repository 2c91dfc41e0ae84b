/*
 * Keeps the links between a batch and the order lines it serves, stored as rows of commande_fab,
 * and the batch's assigned total that follows from them. The two listing functions only read, and
 * two small calculations bound the quantity to give. Each change of a share locks the order line,
 * then the batch, tests again what may have moved, writes, has CalcFabricationDest bring the total
 * up to date and commits. A change that no longer applies leaves before the commit, with false or
 * a message as its answer.
 */
#include "manufacturing/BatchDestinations.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "clients/ClientRecord.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/Conformity.h"

#include <algorithm>

namespace Manufacturing {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneData::ValueWhole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {
// Raised by AjouterDest when the order line to lock is not there.
constexpr qint32 NoSuchLine = 3021;  // no current record
}  // namespace

// Rows come in the order they were added, and a line met again is added to its first entry, which
// keeps its place: rows of 300 and 200 kg for one line show as 500. The left joins keep a share in
// the list even when its line or order is not found.
QList<LigneDest> ListeDest(qint32 idfab) {
    return Trap("FrmFabrication.ListerDest", Propagate, {idfab}, [&] {
        QList<LigneDest> lignes;
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT c.idclient, cf.idproduit, cp.iddepot, cf.quantite FROM commande_fab cf "
                                                  "LEFT JOIN commande_produit cp ON cf.idproduit = cp.idproduit "
                                                  "LEFT JOIN commande c ON cp.idcommande = c.idcommande "
                                                  "WHERE cf.idfab = ? ORDER BY cf.idcommandefab;"),
                                   {idfab});
        for (; !rs.Eof(); rs.MoveNext()) {
            const qint32 idproduit = ValueWhole(rs.Field(QStringLiteral("idproduit")));
            const qint32 q = ValueWhole(rs.Field(QStringLiteral("quantite")));
            auto deja = std::find_if(lignes.begin(), lignes.end(), [&](const LigneDest& l) { return l.idproduit == idproduit; });
            if (deja != lignes.end()) {
                deja->quantite += q;
                continue;
            }
            // Looked up only for a line's first row, since later rows of the same line have
            // already been merged above.
            const Clients::InfosClient client = Clients::GetInfosIDClient(ValueWhole(rs.Field(QStringLiteral("idclient"))));
            lignes.append({idproduit, client.nomclient + QStringLiteral(", ") + client.commune + QStringLiteral(" [") + client.noclient + QLatin1Char(']'),
                           q, rs.Field(QStringLiteral("iddepot"))});
        }
        CloseRs(rs);
        return lignes;
    });
}

// The query narrows the lines by status and by absence from this batch; the formulas are then
// compared in code, one line at a time. A line already served is left out whatever quantity it
// got, so giving it more goes through a change of its share.
QList<ProduitOffert> ProduitsOfferts(qint32 idfab) {
    return Trap("FrmFabricationDest.SetFab", Propagate, {idfab}, [&] {
        QList<ProduitOffert> offerts;
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT cp.idproduit, cp.nomproduit, cp.iddepot, commande.datesouhaitee, client.nomclient, client.commune "
                                                  "FROM commande_produit cp "
                                                  "LEFT JOIN commande ON cp.idcommande = commande.idcommande "
                                                  "LEFT JOIN client ON commande.idclient = client.idclient "
                                                  "WHERE (cp.statutproduit = '0' OR cp.statutproduit = '1') "
                                                  "AND cp.idproduit NOT IN (SELECT idproduit FROM commande_fab WHERE idfab = ?) "
                                                  "ORDER BY commande.datesouhaitee, cp.idproduit;"),
                                   {idfab});
        for (; !rs.Eof(); rs.MoveNext()) {
            const qint32 idproduit = ValueWhole(rs.Field(QStringLiteral("idproduit")));
            if (!CompareFabProduitParFormule(idfab, idproduit)) continue;
            offerts.append({idproduit, rs.Field(QStringLiteral("nomproduit")).toString(),
                            rs.Field(QStringLiteral("nomclient")).toString() + QStringLiteral(", ") + rs.Field(QStringLiteral("commune")).toString(),
                            KorvaneData::StrToFormat(rs.Field(QStringLiteral("datesouhaitee")), QStringLiteral("dd/mm/yyyy")),
                            rs.Field(QStringLiteral("iddepot"))});
        }
        CloseRs(rs);
        return offerts;
    });
}

// With 800 kg needed and 500 free the proposal is 500. Having no value is kept apart from 0, so
// the caller can tell that there is nothing to propose.
std::optional<qint32> QuantiteDestProposee(qint32 reste, qint32 libre) {
    if (reste < 1 || libre < 1) return std::nullopt;
    return std::min(reste, libre);
}

// Only lowers, never raises: 500 typed, 300 needed and 450 free gives 300. There is no lower
// limit, so the result is 0 or less as soon as one of the three is.
qint32 QuantiteDestBornee(qint32 saisie, qint32 reste, qint32 libre) {
    return std::min({saisie, reste, libre});
}

// The text is joined as it comes, so `suite` has to be the end of the sentence, with its own full
// stop.
QString MessageFabSupprimee(const QString& suite) {
    return QStringLiteral("Cette fabrication vient d'être supprimée par un autre poste : ") + suite;
}

void VerrouillerFab(qint32 idfab, const QString& suite) {
    if (!KorvaneData::LockRow(QStringLiteral("fab"), QStringLiteral("idfab"), idfab)) KorvaneData::RefusAutrePoste(MessageFabSupprimee(suite));
}

QString MessageDestRetiree() {
    return QStringLiteral("Un autre poste vient de retirer ce produit de cette fabrication, ou de le supprimer de sa commande : "
                          "rien n'a été modifié.");
}

namespace {
// The line's row, then the batch's, as every workstation takes them. A line
// gone has no share left in the batch: no.
bool lockShare(qint32 idfab, qint32 idproduit, const QString& suite) {
    // The result is kept while the batch is locked as well, so a deleted batch is refused with its
    // own message even when the line is gone too. False therefore means that the batch is there
    // and the line is not.
    const bool ligne = KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), idproduit);
    VerrouillerFab(idfab, suite);
    return ligne;
}
}  // namespace

// Either figure can be negative when more was given than ordered or made; the user is shown 0
// then, so -50 reads as 0 kg.
QString MessageDestPrise(qint32 reste, qint32 libre) {
    return QStringLiteral("Un autre poste vient d'attribuer cette fabrication ou de fabriquer pour ce produit : il reste maintenant "
                          "%1 kg à fabriquer pour ce produit et %2 kg libres dans cette fabrication. La destination n'a pas été ajoutée.")
        .arg(std::max(reste, 0))
        .arg(std::max(libre, 0));
}

// Without `quantiteFab` the quantity is written as given, with no comparison to the need or the
// free kilograms. With it, the free part is counted from the editor's figure and not from the fab
// row, as the editor may hold a quantity it has not saved yet.
QString AjouterDest(qint32 idfab, qint32 idproduit, qint32 quantite, std::optional<qint32> quantiteFab) {
    return Trap("AppData.AjouterDest", Propagate, {idfab, idproduit, quantite}, [&]() -> QString {
        KorvaneData::Transaction t;
        // The line's row, then the batch's: a deletion of either waits for the share, or is done and the share refused.
        if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), idproduit))
            KorvaneFunctions::Raise(NoSuchLine, QStringLiteral("Le produit commandé n° %1 n'existe pas.").arg(idproduit));
        VerrouillerFab(idfab, QStringLiteral("la destination n'a pas été ajoutée."));
        if (quantiteFab) {
            // What the frame proposed from, read again now that no other workstation can give either.
            const qint32 reste = QuantiteRestante(idproduit);
            const qint32 libre = *quantiteFab - QuantiteDonnee(idfab);
            // Equal quantities still fit. With 2000 kg in the editor and 1500 given, 500 are free:
            // 500 is accepted and 600 refused. Returning here skips the commit, and nothing has
            // been written.
            if (quantite > reste || quantite > libre) return MessageDestPrise(reste, libre);
        }
        Execute(QStringLiteral("INSERT INTO commande_fab (idproduit, idfab, quantite) VALUES (?, ?, ?);"), {idproduit, idfab, quantite});
        CalcFabricationDest(idfab);
        t.Commit();
        return QString();
    });
}

bool SupprimerDest(qint32 idfab, qint32 idproduit) {
    return Trap("AppData.SupprimerDest", Propagate, {idfab, idproduit}, [&] {
        KorvaneData::Transaction t;
        if (!lockShare(idfab, idproduit, QStringLiteral("la destination n'a pas été retirée."))) return false;
        // Counted under the locks and before the delete, so that the caller learns whether this
        // call removed something or another workstation had done so.
        if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_fab WHERE idproduit = ? AND idfab = ?;"), {idproduit, idfab}) == 0)
            return false;
        Execute(QStringLiteral("DELETE FROM commande_fab WHERE idproduit = ? AND idfab = ?;"), {idproduit, idfab});
        CalcFabricationDest(idfab);
        t.Commit();
        return true;
    });
}

// When the line has several rows for the batch, the one with the lowest idcommandefab is read, the
// same row that ChangerQuantiteDest updates. ListeDest shows their sum instead.
std::optional<qint32> QuantiteDest(qint32 idfab, qint32 idproduit) {
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT quantite FROM commande_fab WHERE idproduit = ? AND idfab = ? ORDER BY idcommandefab;"),
                               {idproduit, idfab});
    std::optional<qint32> q;
    if (!rs.Eof()) q = ValueWhole(rs.Field(QStringLiteral("quantite")));
    CloseRs(rs);
    return q;
}

// Writes the quantity as given; lowering it to the need and the free kilograms is the work of
// QuantiteDestBornee, before the call.
bool ChangerQuantiteDest(qint32 idfab, qint32 idproduit, qint32 quantite) {
    return Trap("AppData.ChangerQuantiteDest", Propagate, {idfab, idproduit, quantite}, [&] {
        KorvaneData::Transaction t;
        if (!lockShare(idfab, idproduit, QStringLiteral("la quantité n'a pas été changée."))) return false;
        const qint32 premiere = KorvaneData::GetCount(
            QStringLiteral("SELECT MIN(idcommandefab) FROM commande_fab WHERE idproduit = ? AND idfab = ?;"), {idproduit, idfab});
        // MIN over no rows yields no key, which arrives here as 0: the line has no share left to
        // change.
        if (premiere == 0) return false;
        Execute(QStringLiteral("UPDATE commande_fab SET quantite = ? WHERE idcommandefab = ?;"), {quantite, premiere});
        CalcFabricationDest(idfab);
        t.Commit();
        return true;
    });
}

// Sets the total directly, without any commande_fab row behind it. The batch then fails the test
// quantitefab > quantitedest, so FabsOffertes no longer offers it. AjouterDest, SupprimerDest and
// ChangerQuantiteDest recompute the total and so replace this value.
void FabSansLivraison(qint32 idfab) {
    Execute(QStringLiteral("UPDATE fab SET quantitedest = quantitefab WHERE idfab = ?;"), {idfab});
}

}  // namespace Manufacturing
