/*
 * Reads what the dialog for one load shows and writes the user's entries back. LireDetailsCharge
 * fills a LoadDetails and, alongside the displayed values, records the same rows in its decided
 * member. The caller hands that record back in DetailsSaisis, and EnregistrerDetailsCharge
 * compares it with the database once its locks are held, before the first write. Cleanings are
 * turned from letter to name on the way in and back to a letter by lettre on the way out.
 */
#include "planning/LoadDetails.h"

#include "base/Compat.h"
#include "clients/AccountLedger.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/Conformity.h"
#include "stock/StockConsumption.h"
#include "stock/StockLedger.h"

#include <algorithm>
#include <limits>

using KorvaneData::Execute;
using KorvaneData::GetField;
using KorvaneData::OpenReq;
using KorvaneData::ValueWhole;
using KorvaneData::RecordSet;

namespace Planning {

namespace {

// A whole number as the window shows it: empty for 0 (and NULL).
QString blankIfZero(const QVariant& v) {
    const qint32 n = ValueWhole(v);
    return n == 0 ? QString() : QString::number(n);
}

QString loadText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Both ways of choosing no cleaning, the empty text and "[aucun]", give "N"; any other name is
// looked up.
QString lettre(const QString& nom) {
    if (nom.isEmpty() || nom == QLatin1String("[aucun]")) return QStringLiteral("N");
    return KorvaneData::GetChangementLetter(nom);
}

}  // namespace

// Gives one of three results: found false when the load or its order line is missing, a list of
// batches, or, when there is no batch, the raw-material delivery if a row for it exists. With
// neither batch nor delivery, found is true and livraisonMP stays false.
LoadDetails LireDetailsCharge(qint32 idcommandeplanning) {
    LoadDetails d;
    d.idcommandeplanning = idcommandeplanning;
    RecordSet charge = OpenReq(QStringLiteral("SELECT idproduit, nettcase, ordrechargement, ordrelivraison FROM commande_planning "
                                              "WHERE idcommandeplanning = ?"),
                               {idcommandeplanning});
    // Only the load's number is filled in at this point; callers must test found before using the
    // rest.
    if (charge.Eof()) return d;
    d.idproduit = ValueWhole(charge.Field(0));

    RecordSet ligne = OpenReq(QStringLiteral("SELECT quantitepesee, nomproduit FROM commande_produit WHERE idproduit = ?"), {d.idproduit});
    if (ligne.Eof()) return d;
    // Each statement carries the message for its own kind of change. idplanning and nocase are not
    // shown in the dialog but are recorded too, so moving the load to another trip or compartment
    // counts as a change.
    d.decided.Read(QStringLiteral("SELECT idplanning, nocase, nettcase, ordrechargement, ordrelivraison FROM commande_planning "
                                  "WHERE idcommandeplanning = ?"),
                   {idcommandeplanning}, QStringLiteral("Un autre poste vient de modifier ou de déplacer ce chargement."))
        .Read(QStringLiteral("SELECT quantitepesee FROM commande_produit WHERE idproduit = ?"), {d.idproduit},
              QStringLiteral("Un autre poste vient de changer la quantité pesée de ce produit."))
        .Read(QStringLiteral("SELECT idfab, nomtechnicien, nettmelangeuse, siloattente FROM fab WHERE idfab IN "
                             "(SELECT idfab FROM commande_fab WHERE idproduit = ?) ORDER BY idfab"),
              {d.idproduit}, QStringLiteral("Un autre poste vient de modifier les fabrications de ce produit."))
        .Read(QStringLiteral("SELECT nocellule, nomtechnicien, siloattente, idstockop FROM commande_mp_produit WHERE idproduit = ?"),
              {d.idproduit}, QStringLiteral("Un autre poste vient de modifier la livraison de cette matière première."));
    // Set only once both the load and its order line have been read.
    d.found = true;
    d.nomproduit = loadText(ligne.Field(1));
    d.quantitepesee = blankIfZero(ligne.Field(0));
    d.nettcase = KorvaneData::GetChangementName(loadText(charge.Field(1)));
    d.ordrechargement = blankIfZero(charge.Field(2));
    d.ordrelivraison = blankIfZero(charge.Field(3));

    // Decides two things below: whether the weighing rows are filled, and which fab_mp rows are
    // recorded for the later comparison.
    d.editionPesees = KorvaneData::GetBaseOption(QStringLiteral("EditionManuellePesees"), QStringLiteral("0")) == QLatin1String("1");
    // In lot-number order: the same buttons on every engine.
    RecordSet fabs = OpenReq(QStringLiteral("SELECT idfab, nomtechnicien, nettmelangeuse, siloattente FROM fab WHERE idfab IN "
                                            "(SELECT idfab FROM commande_fab WHERE idproduit = ?) ORDER BY idfab"),
                             {d.idproduit});
    // The weighings and bag lots the dialog lists, as the terminal or another dialog left them.
    const QString listees = QStringLiteral("SELECT fm.idfabmp, fm.quantitepesee, fm.nosac FROM fab_mp fm JOIN mp m ON fm.idmp = m.idmp "
                                           "WHERE fm.idfab IN (SELECT idfab FROM commande_fab WHERE idproduit = ?)%1 ORDER BY fm.idfabmp");
    if (d.editionPesees)
        d.decided.Read(listees.arg(QString()), {d.idproduit},
                       QStringLiteral("Un autre poste vient de peser ou de modifier une matière première de ces fabrications."));
    else
        d.decided.Read(listees.arg(QStringLiteral(" AND m.sacs = '1'")), {d.idproduit},
                       QStringLiteral("Un autre poste vient de modifier le numéro de lot d'une matière première en sacs de ces fabrications."));
    for (; !fabs.Eof(); fabs.MoveNext()) {
        BatchDetails b;
        b.idfab = ValueWhole(fabs.Field(0));
        b.nomtechnicien = loadText(fabs.Field(1));
        b.nettmelangeuse = KorvaneData::GetChangementName(loadText(fabs.Field(2)));
        b.siloattente = loadText(fabs.Field(3));
        // Has no ORDER BY yet, so that the bag query can first add its condition. The columns are
        // 0 row number, 1 weighed, 2 planned, 3 material name, 4 lot number; the rows below are
        // built by these positions.
        const QString lignes = QStringLiteral("SELECT fm.idfabmp, fm.quantitepesee, fm.quantitefabmp, m.nommp, fm.nosac FROM fab_mp fm "
                                              "JOIN mp m ON fm.idmp = m.idmp WHERE fm.idfab = ?");
        if (d.editionPesees) {
            RecordSet rs = OpenReq(lignes + QStringLiteral(" ORDER BY fm.idfabmp"), {b.idfab});
            for (; !rs.Eof(); rs.MoveNext())
                b.pesees << WeighingRow{ValueWhole(rs.Field(0)), loadText(rs.Field(1)), loadText(rs.Field(2)), loadText(rs.Field(3))};
        }
        // Read whether or not weighings are edited by hand, so with hand editing a bagged material
        // appears in both lists.
        RecordSet rs = OpenReq(lignes + QStringLiteral(" AND m.sacs = '1' ORDER BY fm.idfabmp"), {b.idfab});
        for (; !rs.Eof(); rs.MoveNext()) b.sacs << BagRow{ValueWhole(rs.Field(0)), loadText(rs.Field(4)), loadText(rs.Field(3))};
        if (!b.sacs.isEmpty()) d.avecSacs = true;
        d.batches << b;
    }
    // With batches, idmp stays 0, the value for which the save leaves commande_mp_produit alone.
    if (!d.batches.isEmpty()) return d;

    RecordSet mp = OpenReq(QStringLiteral("SELECT nocellule, nomtechnicien, siloattente, idstockop FROM commande_mp_produit WHERE idproduit = ?"),
                           {d.idproduit});
    if (mp.Eof()) return d;
    d.livraisonMP = true;
    d.idmp = ValueWhole(GetField(QStringLiteral("commande_mp"), QStringLiteral("idmp"), QStringLiteral("idproduit"), d.idproduit, 0));
    // Needs idmp from the line above, which is 0 when the line has no commande_mp row.
    d.cellules = KorvaneData::GetCelluleList(d.idmp, 0);
    d.nocellule = loadText(mp.Field(0));
    d.nomtechnicien = loadText(mp.Field(1));
    d.siloattente = loadText(mp.Field(2));
    // While idstockop is NULL nothing has been posted, and both cell and quantity stay open to
    // change.
    if (!mp.Field(3).isNull()) {
        d.celluleFixe = true;
        d.quantiteFixe = !Stock::StocksModifiable(ValueWhole(mp.Field(3)));
    }
    return d;
}

bool PeseeAcceptable(const QString& text) {
    // The leading zero makes an empty text read as 0 and "12" as 012, still 12. A minus sign typed
    // first ends up inside the text, as in "0-5", instead of in front of a number. CDbl runs only
    // on text that IsNumeric has accepted.
    const QString n = QStringLiteral("0") + text;
    return KorvaneFunctions::IsNumeric(n) && KorvaneFunctions::CDbl(n) <= std::numeric_limits<qint32>::max() + 0.5;
}

// The order is fixed: locks, comparison, writes, then the computations that depend on what was
// written, and the commit.
void EnregistrerDetailsCharge(const DetailsSaisis& s, bool sortieStock) {
    KorvaneData::Transaction t;
    // The load's row first: taken off its trip since the dialog opened, its details have nowhere to go.
    if (!KorvaneData::LockRow(QStringLiteral("commande_planning"), QStringLiteral("idcommandeplanning"), s.idcommandeplanning))
        KorvaneData::RefusAutrePoste(
            QStringLiteral("Ce produit vient d'être retiré du planning par un autre poste : les détails n'ont pas été enregistrés."));
    // Then the line and its batches, which the terminal and the other dialogs write.
    KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), s.idproduit);
    QList<qint32> fabs;
    for (const DetailsSaisis::Batch& b : s.batches) fabs << b.idfab;
    // Locks are taken in ascending number whatever the order of the dialog's list: batches 31 and
    // 12 are locked as 12, then 31. Two saves that share batches then wait for each other instead
    // of deadlocking.
    std::sort(fabs.begin(), fabs.end());
    for (qint32 idfab : fabs) KorvaneData::LockRow(QStringLiteral("fab"), QStringLiteral("idfab"), idfab);
    // Must follow the locks and precede the writes. Compared earlier, the locked rows could still
    // change before the updates; compared later, the save would see its own changes.
    s.decided.Recheck(QStringLiteral(" Les détails n'ont pas été enregistrés."));
    Execute(QStringLiteral("UPDATE commande_planning SET nettcase = ?, ordrechargement = ?, ordrelivraison = ? WHERE idcommandeplanning = ?"),
            {lettre(s.nettcase), s.ordrechargement, s.ordrelivraison, s.idcommandeplanning});
    // An empty quantity is stored as 0, which the next read shows as empty again.
    Execute(QStringLiteral("UPDATE commande_produit SET quantitepesee = ? WHERE idproduit = ?"), {s.quantitepesee, s.idproduit});
    for (const DetailsSaisis::Batch& b : s.batches)
        Execute(QStringLiteral("UPDATE fab SET nettmelangeuse = ?, nomtechnicien = ?, siloattente = ? WHERE idfab = ?"),
                {lettre(b.nettmelangeuse), b.nomtechnicien, b.siloattente, b.idfab});
    // Old and new values are compared as text, with "NULL" standing for no weighing. Stored 120
    // and typed "120" is skipped; an emptied field gives "NULL" against "120" and clears the
    // weighing; a typed 0 over no weighing is written, as "0" differs from "NULL".
    for (const auto& [idfabmp, text] : s.pesees) {
        // Text that is not a number is treated like an empty field and clears the weighing.
        const QString nouvelle = text.isEmpty() || !KorvaneFunctions::IsNumeric(text) ? QStringLiteral("NULL") : QString::number(KorvaneFunctions::CLng(text));
        const QVariant stockee = GetField(QStringLiteral("fab_mp"), QStringLiteral("quantitepesee"), QStringLiteral("idfabmp"), idfabmp, QVariant());
        const QString avant = stockee.isNull() ? QStringLiteral("NULL") : QString::number(ValueWhole(stockee));
        // Skipping matters beyond saving a write: the update also sets typepesee, so an untouched
        // terminal weighing would otherwise be marked as typed.
        if (nouvelle == avant) continue;
        // A terminal weighing changed here becomes a typed one.
        Execute(QStringLiteral("UPDATE fab_mp SET quantitepesee = ?, typepesee = '1' WHERE idfabmp = ?"),
                {nouvelle == QLatin1String("NULL") ? QVariant() : QVariant(nouvelle.toInt()), idfabmp});
    }
    // A longer lot number is cut, not refused: 23 characters typed keep the first 20.
    for (const auto& [idfabmp, nosac] : s.sacs)
        Execute(QStringLiteral("UPDATE fab_mp SET nosac = ? WHERE idfabmp = ?"), {nosac.left(LongueurNoSac), idfabmp});
    // A separate loop from the one that updates the batches, because the weighings and lot numbers
    // written in between have to be in place before a batch is judged.
    for (const DetailsSaisis::Batch& b : s.batches) Manufacturing::CalcFabConforme(b.idfab);
    // Zero for a load made of batches, or without a commande_mp row; the delivery is then left
    // untouched.
    if (s.idmp > 0)
        Execute(QStringLiteral("UPDATE commande_mp_produit SET nocellule = ?, nomtechnicien = ?, siloattente = ? WHERE idproduit = ?"),
                {s.nocellule, s.nomtechnicien, s.siloattente, s.idproduit});
    // The stock before the accounts, as the locks go (data/Transaction.h).
    if (sortieStock) Stock::StocksProduit(s.idproduit);
    // Without a typed number, quantitepesee is written above but the client accounts are not
    // recomputed.
    if (s.quantiteSaisie) Clients::CalculerOp(s.idproduit, s.quantitepesee);
    // Comes after the stock and account steps, so a failure in either also undoes the details
    // written before it.
    t.Commit();
}

}  // namespace Planning
