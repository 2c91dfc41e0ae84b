/*
 * Makes the decisions, writes and label data behind the printing of a delivery note. The dialog
 * first takes a DecisionBL and the label lines; on OK, EnregistrerBL checks that decision again
 * and stores the choices, RunsBL turns the ticked copies into print jobs, and ImprimerEtiquettesBL
 * prints the labels. The Precondition links these steps: each save returns a new one, which the
 * next save has to be given. The label lines are plain values that the dialog may alter between
 * loading and printing.
 */
#include "documents/DeliveryNotePrinting.h"

#include "documents/DeliveryNote.h"
#include "documents/FeedLabelPrinting.h"

#include "base/Compat.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/AppData.h"
#include "manufacturing/OrderLineComposition.h"
#include "print/ClsKorvanePrint.h"

namespace Documents {

// With the duplicate and the client copy ticked, mode "P" gives two runs, ExFabricant on
// "BonLivraisonBis" and then ExClient on "BonLivraison"; mode "A" gives the second alone. No tick
// gives an empty list, hence no job.
QList<RunBL> RunsBL(const CopiesBL& copies, const QString& mode) {
    QList<RunBL> runs;
    if (mode == QLatin1String("P") && copies.fabricantBis)
        runs << RunBL{ExFabricant, QStringLiteral("P"), QStringLiteral("BonLivraisonBis")};
    // The duplicate is left out of this mask, as it has a run of its own; the other four copies
    // share one job.
    const qint32 mask = (copies.fabricant ? ExFabricant : 0) | (copies.negoce ? ExNegoce : 0) | (copies.client ? ExClient : 0) |
                        (copies.clientProduit ? ExClientProduit : 0);
    if (mask != 0) runs << RunBL{mask, mode, QStringLiteral("BonLivraison")};
    return runs;
}

// The columns selected here define what counts as a change made elsewhere: a field missing from
// both reads can change without the save being refused. The second read keeps to the note's own
// client and has a fixed order, so that the same lines compare equal from one reading to the next.
KorvaneData::Precondition DecisionBL(qint32 idbl) {
    const QString changed = QStringLiteral("Un autre poste vient de modifier ce bon de livraison (ses produits, leurs poids ou sa facturation).");
    KorvaneData::Precondition p;
    p.Read(QStringLiteral("SELECT idclient, idplanning, dateheurebl, fichierbl, fichiereti, facture FROM bl WHERE idbl = ?"), {idbl},
           changed)
        .Read(QStringLiteral("SELECT l.idproduit, l.nocase, p.quantitecommandee, p.quantitepesee FROM bl b "
                             "JOIN commande_planning l ON l.idplanning = b.idplanning "
                             "JOIN commande_produit p ON p.idproduit = l.idproduit "
                             "JOIN commande c ON c.idcommande = p.idcommande AND c.idclient = b.idclient "
                             "WHERE b.idbl = ? ORDER BY l.idproduit, l.nocase"),
              {idbl}, changed);
    return p;
}

KorvaneData::Precondition EnregistrerBL(qint32 idbl, const QDateTime& dateheure, const QString& modele, const QString& modeleEti,
                                       const KorvaneData::Precondition& decided) {
    // The whole block can run again after a conflict, so each attempt opens its own transaction
    // and repeats the lock and the check; nothing in it may have an effect that cannot be
    // repeated.
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        // The lock comes first, so that the note's row cannot change between the check and the
        // update. No row to lock means the note was deleted.
        if (!KorvaneData::LockRow(QStringLiteral("bl"), QStringLiteral("idbl"), idbl))
            KorvaneData::RefusAutrePoste(QStringLiteral("Ce bon de livraison vient d'être supprimé par un autre poste : il n'a pas été imprimé."));
        // Has to come before the update, which writes three of the columns compared; checked
        // afterwards, the save would take its own values for another workstation's.
        decided.Recheck(QStringLiteral(" Il n'a pas été imprimé : ouvrez-le à nouveau."));
        KorvaneData::Execute(QStringLiteral("UPDATE bl SET dateheurebl = ?, fichierbl = ?, fichiereti = ? WHERE idbl = ?;"),
                             {KorvaneData::DateToStr(dateheure, 12), modele, modeleEti, idbl});
        // Read after the update so that it holds the values just written. Were the old decision
        // kept, a second OK after a preview would be refused because of the first one.
        KorvaneData::Precondition now = DecisionBL(idbl);
        t.Commit();
        return now;
    });
}

namespace {

// The field as a whole number; a NULL fails (error 94).
qint32 wholeField(const KorvaneData::RecordSet& rs, const char* name) {
    return KorvaneFunctions::CLng(rs.Field(QString::fromLatin1(name)));
}

// A line without any formula (a raw material sold as such) still gets its
// label; otherwise the line is left out when its formulas are all marked not
// manufactured.
bool isManufactured(qint32 idproduit) {
    // Counted first, so that IsFabricable is asked only about lines that have at least one
    // formula.
    if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_formule WHERE idproduit = ?;"), {idproduit}) == 0)
        return true;
    return Manufacturing::IsFabricable(idproduit);
}

// Six months after the earliest batch of the line, or after the order's
// desired date when no batch was made yet.
QDate expiryDate(qint32 idproduit, const QVariant& datesouhaitee) {
    KorvaneData::RecordSet fab = KorvaneData::OpenReq(
        QStringLiteral("SELECT dateheurefab FROM fab WHERE idfab IN "
                       "(SELECT DISTINCT idfab FROM commande_fab WHERE idproduit = ?) ORDER BY dateheurefab;"),
        {idproduit});
    // The rows are sorted by date, so the first is the earliest batch: batches made on the 3rd and
    // the 10th count from the 3rd.
    const QVariant depart = fab.Eof() ? datesouhaitee : fab.Field(QStringLiteral("dateheurefab"));
    KorvaneData::CloseRs(fab);
    return Manufacturing::GetDatePeremption(KorvaneData::StrToDate(depart)).date();
}

// Feed designation, directions and manufacturer: the formula's when the line
// has one formula, the raw material's when it is made of one raw material;
// the defaults (1) when it has none or several formulas.
void labelTexts(LigneEtiquette& ligne) {
    KorvaneData::RecordSet formules =
        KorvaneData::OpenReq(QStringLiteral("SELECT f.idcomplement, f.idmodeemploi FROM commande_formule cf "
                                            "JOIN formule_compo fc ON cf.idformulecompo = fc.idformulecompo "
                                            "JOIN formule f ON fc.idformule = f.idformule WHERE cf.idproduit = ?;"),
                             {ligne.idproduit});
    // Exactly one row is needed to go on. The early return leaves idfabricant as the caller set it
    // and does not look at the raw materials.
    if (formules.RecordCount() != 1) {
        ligne.idcomplement = 1;
        ligne.idmodeemploi = 1;
        KorvaneData::CloseRs(formules);
        return;
    }
    // Reached with one formula only. One formula with one raw material takes the raw material's
    // texts; one formula with four raw materials takes the formula's.
    KorvaneData::RecordSet mps = KorvaneData::OpenReq(QStringLiteral("SELECT mp.idfabricant, mp.idcomplement, mp.idmodeemploi "
                                                            "FROM commande_mp cm JOIN mp ON cm.idmp = mp.idmp "
                                                            "WHERE cm.idproduit = ?;"),
                                             {ligne.idproduit});
    if (mps.RecordCount() == 1) {
        const QVariant fabricant = mps.Field(QStringLiteral("idfabricant"));
        // A missing or zero manufacturer keeps the one already in the line, so idfabricant has to
        // be set before labelTexts is called.
        if (!fabricant.isNull() && KorvaneFunctions::CLng(fabricant) != 0) ligne.idfabricant = KorvaneFunctions::CLng(fabricant);
        ligne.idcomplement = wholeField(mps, "idcomplement");
        ligne.idmodeemploi = wholeField(mps, "idmodeemploi");
    } else {
        ligne.idcomplement = wholeField(formules, "idcomplement");
        ligne.idmodeemploi = wholeField(formules, "idmodeemploi");
    }
    KorvaneData::CloseRs(mps);
    KorvaneData::CloseRs(formules);
}

}  // namespace

// The condition on the client drops a line whose order is missing, despite the left join, while a
// line without a depot stays and gets a NULL manufacturer. Each line kept then needs several
// queries of its own for its lot, name, expiry date and texts.
QList<LigneEtiquette> ChargerLignesEtiquettes(qint32 idplanning, qint32 idclient) {
    // No order asked: the list and the labels follow the server's order.
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(
        QStringLiteral("SELECT cp.*, c.datesouhaitee, depot.idfabricant FROM commande_produit cp "
                       "LEFT JOIN commande c ON cp.idcommande = c.idcommande "
                       "LEFT JOIN depot ON cp.iddepot = depot.iddepot "
                       "WHERE cp.idproduit IN (SELECT idproduit FROM commande_planning WHERE idplanning = ?) "
                       "AND c.idclient = ? AND cp.quantitecommandee > 1;"),
        {idplanning, idclient});
    QList<LigneEtiquette> lignes;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 idproduit = wholeField(rs, "idproduit");
        // Skipped before the rest is read, so a line not made at the mill costs no further query.
        if (!isManufactured(idproduit)) continue;
        LigneEtiquette ligne;
        ligne.type = 3;
        ligne.idproduit = idproduit;
        ligne.reference = idproduit;
        ligne.nolot = KorvaneData::TexteLotProduit(idproduit);
        const QVariant fabricant = rs.Field(QStringLiteral("idfabricant"));
        // Manufacturer 1 stands in when the line's depot is missing or names none.
        ligne.idfabricant = fabricant.isNull() ? 1 : KorvaneFunctions::CLng(fabricant);
        // Any bag quantity other than 0 gives 1 (big bag); the value for a plain bag is not
        // produced here.
        ligne.conditionnement = wholeField(rs, "quantitesac") == 0 ? 0 : 1;
        ligne.nom = KorvaneData::GetProduitName(KorvaneData::ValueText(rs.Field(QStringLiteral("nomproduit"))), idproduit,
                                                   true, false);
        // The label goes with the note: the net weight the note prints; the
        // ordered kilograms while the line is not weighed.
        const qint32 pesee = wholeField(rs, "quantitepesee");
        // Weighed 4960 against 5000 ordered prints 4960; a weight still at 0 prints 5000.
        ligne.quantite = pesee > 0 ? pesee : wholeField(rs, "quantitecommandee");
        ligne.dateperemption = expiryDate(idproduit, rs.Field(QStringLiteral("datesouhaitee")));
        // Comes last because it may replace the depot's manufacturer set above with the raw
        // material's.
        labelTexts(ligne);
        lignes << ligne;
    }
    KorvaneData::CloseRs(rs);
    return lignes;
}

void ImprimerEtiquettesBL(const QList<LigneEtiquette>& lignes, const QList<bool>& choisies, const QString& mode,
                          const QString& modeleEti) {
    // choisies runs parallel to lignes. A true beyond the last line would be counted as a page
    // that is never sent, and the page that ends the document would not be reached.
    const qint16 count = qint16(choisies.count(true));
    if (count == 0) return;
    ClsKorvanePrint job;
    qint16 position = 1;
    for (int k = 0; k < lignes.size(); ++k) {
        // value() gives false past the end of choisies, so a list that is too short leaves the
        // remaining lines unprinted.
        if (!choisies.value(k)) continue;
        const LigneEtiquette& l = lignes[k];
        Documents::EtiquetteArgs args;
        args.mode = mode;
        args.nommodele = modeleEti;
        args.nocopie = position++;
        args.nbcopies = count;
        args.typeeti = l.type;
        args.conditionnement = l.conditionnement;
        args.id = l.idproduit;
        args.nom = l.nom;
        args.nolot = l.nolot;
        args.poids = l.quantite;
        args.idfabricant = l.idfabricant;
        args.idcomplement = l.idcomplement;
        args.idmodeemploi = l.idmodeemploi;
        args.dateperemption = l.dateperemption;
        args.eana4 = false;
        args.dateversion = QString();
        Documents::services::feedLabel.get()->ImprimerEtiquette(job, args);
    }
}

}  // namespace Documents
