/*
 * Turns the need of one or more order lines into a batch, either a new one copied from a reference
 * line or one already in stock, and shares its kilograms among the lines. The caller first reads
 * the reference line, the total still needed and the batches on offer. EnregistrerFabrication then
 * takes the choice made from them: it locks the rows, checks that the total still holds, calls
 * CreerFab when no stock batch was chosen, then PartagerFab. What a line still needs is worked out
 * from commande_produit and commande_fab at each call, so a figure read before the locks may be
 * out of date.
 */
#include "manufacturing/BatchCreation.h"
#include "manufacturing/BatchDestinations.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "data/References.h"
#include "data/DateTexts.h"
#include "data/DialectLocks.h"
#include "data/Identifiers.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/UiServices.h"

#include <algorithm>
#include "manufacturing/Conformity.h"
#include "manufacturing/ManufacturingData.h"
#include "stock/StockLedger.h"

namespace Manufacturing {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneData::ValueWhole;

namespace {


// Builds one list entry from the current row of a SELECT * on fab, without moving the record set.
// Both queries of FabsOffertes use it, so both have to return the columns read here.
FabOfferte offeredBatch(const KorvaneData::RecordSet& rs) {
    FabOfferte f;
    f.idfab = ValueWhole(rs.Field(QStringLiteral("idfab")));
    f.dateHeure = KorvaneData::StrToFormat(rs.Field(QStringLiteral("dateheurefab")), QStringLiteral("dd/mm/yyyy Hh:Nn"));
    // The text shows what is left to assign, not the batch's size: 5000 kg made with 3800 assigned
    // gives 1200. The first operand is widened to 64 bits so that the subtraction cannot overflow.
    f.quantite = FormatQuantite(qint64(ValueWhole(rs.Field(QStringLiteral("quantitefab")))) - ValueWhole(rs.Field(QStringLiteral("quantitedest")))) +
                 QStringLiteral(" kg");
    f.nomfab = rs.Field(QStringLiteral("nomfab")).toString();
    f.iddepot = rs.Field(QStringLiteral("iddepot"));
    return f;
}

}  // namespace

// Takes a snapshot of the line, which the other functions then use without reading it again. A
// depot of 0 stands for none, and CreerFab then leaves the batch's iddepot unset.
std::optional<LigneReference> LireLigneReference(qint32 idproduit) {
    return Trap("AppFunctions.LireLigneReference", Propagate, {idproduit}, [&]() -> std::optional<LigneReference> {
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT nomproduit, quantitecommandee, iddepot FROM commande_produit WHERE idproduit = ?;"),
                                   {idproduit});
        std::optional<LigneReference> ref;
        if (!rs.Eof())
            ref = LigneReference{idproduit, rs.Field(QStringLiteral("nomproduit")).toString(), ValueWhole(rs.Field(QStringLiteral("quantitecommandee"))),
                                 ValueWhole(rs.Field(QStringLiteral("iddepot")))};
        CloseRs(rs);
        return ref;
    });
}

// The result goes below zero when the line was given more than it ordered: 1000 kg ordered with
// shares of 600 and 500 gives -100. Callers have to expect this, as PartagerFab does with its test
// on 1.
qint32 QuantiteRestante(qint32 idproduit) {
    const qint32 commandee = ValueWhole(KorvaneData::GetField(QStringLiteral("commande_produit"), QStringLiteral("quantitecommandee"),
                                                          QStringLiteral("idproduit"), idproduit, 0));
    const qint32 affectee =
        KorvaneFunctions::CLng(KorvaneData::GetSum(QStringLiteral("SELECT SUM(quantite) FROM commande_fab WHERE idproduit = ?;"), {idproduit}));
    return commandee - affectee;
}

// An over-supplied line lowers the total instead of counting as 0: needs of 400 and -100 give 300.
// EnregistrerFabrication compares this same sum with the one proposed, so both have to be worked
// out this way.
qint32 QuantiteProposee(const QList<qint32>& lignes) {
    qint32 total = 0;
    for (qint32 id : lignes) total += QuantiteRestante(id);
    return total;
}

// Tries two sources in turn and never mixes them: the second query runs only when the first left
// the list empty. The flag pyxolde tells the caller which of the two filled it.
OffreFabs FabsOffertes(const LigneReference& reference, const QDateTime& now) {
    return Trap("AppFunctions.FabsOffertes", Propagate, {reference.idproduit}, [&] {
        OffreFabs offre;
        if (KorvaneData::GetBaseOption(QStringLiteral("PyxoldeActive"), QStringLiteral("0")) == QLatin1String("1")) {
            const qint32 idcommande = ValueWhole(KorvaneData::GetField(QStringLiteral("commande_produit"), QStringLiteral("idcommande"),
                                                                   QStringLiteral("idproduit"), reference.idproduit, 0));
            const QString numof = QString::number(idcommande) + QLatin1Char('-') + QString::number(reference.idproduit);
            KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM fab WHERE numof = ? AND quantitefab > quantitedest;"), {numof});
            for (; !rs.Eof(); rs.MoveNext()) offre.fabs.append(offeredBatch(rs));
            CloseRs(rs);
            offre.pyxolde = !offre.fabs.isEmpty();
        }
        if (offre.fabs.isEmpty()) {
            // The limit is midnight at the start of the sixtieth day, whatever the time in now: on
            // 10 March it is 9 May at 0:00, so a batch dated 8 May at 23:00 is still offered. It
            // is formatted with the same call and the same 12 as the dateheurefab that CreerFab
            // writes, so the query compares like with like.
            const QString limite = KorvaneData::DateToStr(QDateTime(now.date().addDays(60), QTime(0, 0)), 12);
            KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM fab WHERE quantitefab > quantitedest AND dateheurefab < ? "
                                                      "ORDER BY dateheurefab DESC;"),
                                       {limite});
            for (; !rs.Eof(); rs.MoveNext()) {
                const FabOfferte f = offeredBatch(rs);
                // The formulas are compared here for each row, after the query, so the loop costs
                // one comparison per batch in stock. Dropping a row does not disturb the order the
                // query gave.
                if (CompareFabProduitParFormule(f.idfab, reference.idproduit)) offre.fabs.append(f);
            }
            CloseRs(rs);
        }
        return offre;
    });
}

QString RefusNouvelleFab(const LigneReference& reference) {
    if (reference.quantitecommandee != 0) return {};
    return QStringLiteral("La quantité commandée de ce produit est nulle : les quantités des matières premières "
                          "ne peuvent pas être calculées.");
}

// Copies the reference line's formulas and raw materials as they stand in the database now, not as
// they were when the reference was read; only the name, the depot and the ordered quantity come
// from the snapshot. That ordered quantity divides every raw material's kilograms, so it must not
// be 0: RefusNouvelleFab is the test to make first.
qint32 CreerFab(const LigneReference& reference, qint32 quantite, const QDateTime& now) {
    return Trap("AppFunctions.CreerFab", Propagate, {reference.idproduit, quantite}, [&] {
        KorvaneData::Transaction t;  // the batch with its formulas and raw materials
        const QString dateHeure = KorvaneData::DateToStr(now, 12);
        QList<qint32> mps;
        for (const QVariant& idmp : KorvaneData::ListFromReq(QStringLiteral("SELECT idmp FROM commande_mp WHERE idproduit = ?;"), {reference.idproduit}))
            mps << ValueWhole(idmp);
        // The raw materials are held first, then the depot, then the marker, all before the first
        // insert. EnregistrerFab takes them in the same order; keep the two alike, since saves
        // that take the same locks in different orders can block each other.
        KorvaneData::HoldRawMaterialsOrRefuse(QStringLiteral("fab_mp"), mps, false);
        KorvaneData::HoldReferencesOrRefuse(QStringLiteral("fab"), {{QStringLiteral("iddepot"), reference.iddepot}});
        // The terminal's formula list waits for the batch's commit before it passes its number.
        KorvaneData::HoldMarker(QStringLiteral("NoDerniereFormule"));
        KorvaneData::RecordSet fab = KorvaneData::InsertReq(QStringLiteral("fab"));
        fab.SetField(QStringLiteral("nomfab"), reference.nomproduit);
        fab.SetField(QStringLiteral("quantitefab"), quantite);
        // Nothing is assigned yet. PartagerFab works from quantitefab minus quantitedest, so
        // starting at 0 makes the whole batch available to the lines.
        fab.SetField(QStringLiteral("quantitedest"), 0);
        fab.SetField(QStringLiteral("nomtechnicien"), QString());
        fab.SetField(QStringLiteral("nettmelangeuse"), QStringLiteral("N"));
        fab.SetField(QStringLiteral("siloattente"), QString());
        fab.SetField(QStringLiteral("dateheurefab"), dateHeure);
        if (reference.iddepot != 0) fab.SetField(QStringLiteral("iddepot"), reference.iddepot);
        fab.Update();
        CloseRs(fab);
        // Has to be read before the inserts below, which would each become the last insert in
        // their turn. Every formula and raw-material row hangs on this number.
        const qint32 idfab = KorvaneData::GetLastInsertID();

        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idformulecompo, pourcentformule FROM commande_formule WHERE idproduit = ? "
                                                  "ORDER BY idcommandeformule;"),
                                   {reference.idproduit});
        for (; !rs.Eof(); rs.MoveNext())
            Execute(QStringLiteral("INSERT INTO fab_formule (idfab, idformulecompo, pourcentformule) VALUES (?, ?, ?);"),
                    {idfab, rs.Field(QStringLiteral("idformulecompo")), rs.Field(QStringLiteral("pourcentformule"))});
        CloseRs(rs);

        rs = OpenReq(QStringLiteral("SELECT idmp, pourcentmp, quantitecommandemp FROM commande_mp WHERE idproduit = ? ORDER BY idcommandemp;"),
                     {reference.idproduit});
        for (; !rs.Eof(); rs.MoveNext()) {
            const qint32 idmp = ValueWhole(rs.Field(QStringLiteral("idmp")));
            // The share of the line in double precision, then the batch's kilograms half to even.
            const double part = KorvaneFunctions::CDbl(rs.Field(QStringLiteral("quantitecommandemp"))) / double(reference.quantitecommandee);
            // The cell is looked up for this raw material in the reference line's depot and cut to
            // 20 characters. The percentage is copied from the order line unscaled, since a share
            // does not depend on the batch's size.
            Execute(QStringLiteral("INSERT INTO fab_mp (idfab, idmp, nocellule, pourcentmp, quantitefabmp, dateheure, nosac) "
                                   "VALUES (?, ?, ?, ?, ?, ?, '');"),
                    {idfab, idmp, Stock::GetCellule(idmp, reference.iddepot).left(20),
                     double(KorvaneFunctions::CSng(rs.Field(QStringLiteral("pourcentmp")))), KorvaneFunctions::CLng(part * quantite), dateHeure});
        }
        CloseRs(rs);
        t.Commit();
        return idfab;
    });
}

// The order of the list decides who is served. With 1000 kg left and needs of 400, 900 and 200,
// the first line gets 400, the second the remaining 600 and the third no row at all. Kilograms
// left after the last line stay unassigned, so the batch can be offered again.
void PartagerFab(qint32 idfab, const QList<qint32>& lignes) {
    Trap("AppFunctions.PartagerFab", Propagate, {idfab}, [&] {
        KorvaneData::Transaction t;  // the shares and the batch's destination together
        // The batch's row, locked: what it has left to share is then what other workstations' shares left.
        qint32 reste = KorvaneData::GetCount(QStringLiteral("SELECT quantitefab - quantitedest FROM fab WHERE idfab = ?") + KorvaneData::ForUpdate(),
                                             {idfab});
        for (qint32 idproduit : lignes) {
            if (reste <= 0) break;
            const qint32 besoin = QuantiteRestante(idproduit);
            // A full share is given only when the need is at least 1 and the batch covers it. In
            // every other case the line takes all that is left, even one needing 0 or less, and
            // the loop then ends at the next test. With 300 kg left, a need of 200 gives 200,
            // while a need of 500 or of -50 gives 300.
            const qint32 q = besoin >= 1 && reste >= besoin ? besoin : reste;
            Execute(QStringLiteral("INSERT INTO commande_fab (idproduit, idfab, quantite) VALUES (?, ?, ?);"), {idproduit, idfab, q});
            reste -= q;
        }
        // Runs once after all the shares, and also when the loop wrote none, so that quantitedest
        // agrees with the commande_fab rows before the commit.
        CalcFabricationDest(idfab);
        t.Commit();
    });
}

QString MessageFabriqueAilleurs(qint32 reste) {
    return QStringLiteral("Un autre poste vient de fabriquer pour ces produits : il leur reste maintenant %1 kg à fabriquer. "
                          "Veuillez réessayer.")
        .arg(FormatQuantite(reste));
}

QString MessageLigneSupprimee() {
    return QStringLiteral("Un autre poste vient de supprimer ce produit de sa commande : la fabrication n'a pas été enregistrée.");
}

// Everything that may have changed is read inside the retried block, because an attempt run again
// must not rely on what an earlier one saw. Both `lignes` and `proposee` come from before the
// locks, and the comparison below is what ties them to the present state.
qint32 EnregistrerFabrication(const LigneReference& reference, const QList<qint32>& lignes, qint32 proposee, qint32 quantite,
                              qint32 idfabStock, const QDateTime& now) {
    return Trap("AppFunctions.EnregistrerFabrication", Propagate, {reference.idproduit, quantite, idfabStock}, [&] {
        return KorvaneData::RetryOnConflict([&](int) -> qint32 {
            KorvaneData::Transaction t;
            // The lines (in key order, as every workstation takes them) and the
            // batch in stock, as other workstations left them, kept until we commit.
            QList<qint32> ordre = lignes;
            // Only the copy is sorted. The list itself keeps the caller's order, in which
            // PartagerFab serves the lines, while the locks follow the keys so that two
            // workstations with the same lines do not wait for each other.
            std::sort(ordre.begin(), ordre.end());
            // A line deleted meanwhile gets no share, and the user is told so
            // rather than what it had left to make.
            for (qint32 id : ordre)
                if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), id)) {
                    KorvaneFunctions::MsgBox(MessageLigneSupprimee(), KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK,
                                             QStringLiteral("Fabrication"));
                    return 0;
                }
            if (idfabStock != 0 && !KorvaneData::LockRow(QStringLiteral("fab"), QStringLiteral("idfab"), idfabStock)) {
                KorvaneFunctions::MsgBox(MessageFabSupprimee(QStringLiteral("rien n'a été enregistré.")),
                                         KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Fabrication"));
                return 0;
            }
            // What the dialog proposed no longer holds: another workstation
            // gave the lines a batch meanwhile.
            if (const qint32 reste = QuantiteProposee(lignes); reste != proposee) {
                // Nothing has been written at this point. The commit ends the transaction and lets
                // go of the locks before the message box waits for the user, so other workstations
                // are not held up meanwhile.
                t.Commit();
                KorvaneFunctions::MsgBox(MessageFabriqueAilleurs(reste), KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Fabrication"));
                return 0;
            }
            // The shares and the new batch lie within the transaction opened above, so a failure
            // while sharing leaves no batch without its lines.
            const qint32 idfab = idfabStock != 0 ? idfabStock : CreerFab(reference, quantite, now);
            PartagerFab(idfab, lignes);
            t.Commit();
            return idfab;
        });
    });
}

}  // namespace Manufacturing
