/*
 * Keeps the pre-planning panels in the database: creating, renaming, dating and deleting them,
 * adding, moving and removing order lines, and loading a whole panel onto a trip. Several
 * workstations work on the same rows, so the operations that depend on the present state lock the
 * rows, check them again and only then write. Locks are taken in one order, trip, panel, then
 * order lines, with keys ascending within a kind, so that two operations do not wait for each
 * other. Refusals come back as a message or an outcome, and a return before Commit leaves nothing
 * written.
 */
#include "planning/PrePlannings.h"

#include "base/Platform.h"
#include "data/References.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/OrderStatuses.h"
#include "planning/TripActions.h"

#include <algorithm>

using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneData::ValueWhole;
using KorvaneData::RecordSet;

namespace Planning {

// The whole lambda may run again after a conflict, so the transaction and the record set are
// created inside it. The panel starts without a name, on today's date.
qint32 CreerPrePlanning(qint32 iddepot) {
    return KorvaneData::RetryOnConflict([&](int) {
        // The depot held until the panel is there: its deletion waits, then counts it.
        KorvaneData::Transaction t;
        KorvaneData::HoldReferencesOrRefuse(QStringLiteral("preplanning"), {{QStringLiteral("iddepot"), iddepot}});
        RecordSet rs = KorvaneData::InsertReq(QStringLiteral("preplanning"));
        rs.SetField(QStringLiteral("nompreplanning"), QString(QLatin1String("")));
        rs.SetField(QStringLiteral("datepreplanning"),
                    KorvaneData::DateToStr(QDateTime(KorvaneFunctions::SysClock().today(), QTime()), 10) + QStringLiteral("00"));
        rs.SetField(QStringLiteral("iddepot"), iddepot);
        rs.Update();
        KorvaneData::CloseRs(rs);
        // Read right after the insert and on the same connection, because a later insert there
        // would replace the value.
        const qint32 id = KorvaneData::GetLastInsertID();
        t.Commit();
        return id;
    });
}

void RenommerPrePlanning(qint32 idpreplanning, const QString& nom) {
    Execute(QStringLiteral("UPDATE preplanning SET nompreplanning = ? WHERE idpreplanning = ?"), {nom, idpreplanning});
}

void DaterPrePlanning(qint32 idpreplanning, const QDateTime& date) {
    Execute(QStringLiteral("UPDATE preplanning SET datepreplanning = ? WHERE idpreplanning = ?"),
            {KorvaneData::DateToStr(date, 10), idpreplanning});
}

// Ends with a full stop because the add and move procedures append a sentence of their own.
QString MessagePrePlanningParti() {
    return QStringLiteral("Ce pré-planning vient d'être chargé sur un planning ou supprimé par un autre poste.");
}

namespace {
// False means that the panel no longer exists. Call it inside an open transaction, since a row
// lock lasts only until the transaction ends.
bool lockPrePlanning(qint32 idpreplanning) {
    return KorvaneData::LockRow(QStringLiteral("preplanning"), QStringLiteral("idpreplanning"), idpreplanning);
}
QString ligneSupprimee() { return KorvaneData::MessageLigneDisparue(QStringLiteral(".")); }
}  // namespace

// An empty text means success. Once their preplanning_produit rows are gone, the lines count as
// unplanned again and can be dropped on another panel.
QString SupprimerPrePlanning(qint32 idpreplanning) {
    KorvaneData::Transaction t;
    // Its loading onto a trip, or a line dropped on it, is done first or waits and finds it gone.
    if (!lockPrePlanning(idpreplanning)) return MessagePrePlanningParti();
    Execute(QStringLiteral("DELETE FROM preplanning_produit WHERE idpreplanning = ?"), {idpreplanning});
    Execute(QStringLiteral("DELETE FROM preplanning WHERE idpreplanning = ?"), {idpreplanning});
    t.Commit();
    return QString();
}

QString MessageLigneDejaPlanifiee() {
    return QStringLiteral("Ce produit vient d'être mis sur un pré-planning ou chargé par un autre poste : il n'a pas été ajouté.");
}

// Returns an empty text on success, otherwise the reason to show. The panel is locked before the
// order line, the same order as in ChargerPrePlanning, so an add and a load of the same panel
// cannot block each other.
QString AjouterAuPrePlanning(qint32 idpreplanning, qint32 idproduit) {
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        if (!lockPrePlanning(idpreplanning)) return MessagePrePlanningParti() + QStringLiteral(" Le produit n'y a pas été ajouté.");
        if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), idproduit)) return ligneSupprimee();
        // Read again under the line's lock: still waiting to be planned, as the board listed it.
        if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_produit cp WHERE cp.idproduit = ? AND cp.statutproduit = '0' "
                                                 "AND NOT EXISTS (SELECT 1 FROM preplanning_produit ppp WHERE ppp.idproduit = cp.idproduit)"),
                                  {idproduit}) == 0)
            return MessageLigneDejaPlanifiee();
        RecordSet rs = KorvaneData::InsertReq(QStringLiteral("preplanning_produit"));
        rs.SetField(QStringLiteral("idpreplanning"), idpreplanning);
        rs.SetField(QStringLiteral("idproduit"), idproduit);
        rs.Update();
        KorvaneData::CloseRs(rs);
        t.Commit();
        return QString();
    });
}

// Moving from panel 9 to 4 and from 4 to 9 both lock 4 first, then 9, so two opposite moves wait
// in turn instead of deadlocking. Returns an empty text on success.
QString DeplacerVersPrePlanning(qint32 idpreplanning, qint32 idproduit) {
    // Read before the transaction: a read inside would fix what it sees (MariaDB) before the locks.
    const qint32 origine =
        KorvaneData::GetCount(QStringLiteral("SELECT MIN(idpreplanning) FROM preplanning_produit WHERE idproduit = ?"), {idproduit});
    const QString parti = QStringLiteral("Ce produit vient d'être retiré de son pré-planning par un autre poste.");
    // MIN over no row is NULL, read here as 0, so 0 means that the line is on no panel.
    if (origine == 0) return parti;
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        // Both pre-plannings, in key order: the one left is not being loaded meanwhile.
        for (qint32 id : {std::min(origine, idpreplanning), std::max(origine, idpreplanning)})
            if (!lockPrePlanning(id)) return MessagePrePlanningParti() + QStringLiteral(" Le produit n'a pas été déplacé.");
        // The origin was read without a lock, so it is confirmed now that both panels are held; a
        // line moved or removed meanwhile is left alone.
        if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM preplanning_produit WHERE idproduit = ? AND idpreplanning = ?"),
                                  {idproduit, origine}) == 0)
            return parti;
        Execute(QStringLiteral("UPDATE preplanning_produit SET idpreplanning = ? WHERE idproduit = ?"), {idpreplanning, idproduit});
        t.Commit();
        return QString();
    });
}

void RetirerDuPrePlanning(qint32 idproduit) {
    Execute(QStringLiteral("DELETE FROM preplanning_produit WHERE idproduit = ?"), {idproduit});
}

// Picks the lowest free compartments for the given number of lines. With 6 compartments, 2, 2, 5
// and 9 occupied and 3 lines, the result is 1, 3, 4. No value means too little room, which differs
// from the empty list returned for zero lines.
std::optional<QList<qint32>> AssignerCases(const QList<qint32>& occupees, qint32 lignes, qint32 nbcases) {
    QList<qint32> prises;
    // Numbers outside 1 to nbcases and duplicates are dropped, as they would make the truck look
    // fuller than it is: 2, 2, 5, 9 counts as two taken, leaving 4 of 6.
    for (qint32 c : occupees)
        if (c > 0 && c <= nbcases && !prises.contains(c)) prises << c;
    if (lignes > nbcases - prises.size()) return std::nullopt;
    QList<qint32> out;
    for (qint32 c = 1; c <= nbcases && out.size() < lignes; ++c)
        if (!prises.contains(c)) out << c;
    return out;
}

QString MessageVidangePrePlanning() {
    return QStringLiteral("Un des clients de ce pré-planning a un CDC nécessitant la vidange intégrale du camion, or celui-ci n'est pas équipé.");
}
QString MessagePasAssezDeCases() { return QStringLiteral("Il n'y a pas assez de cases disponibles dans ce camion."); }
QString MessageDejaCharges(const QList<qint32>& idproduits) {
    QStringList ids;
    for (qint32 id : idproduits) ids << QString::number(id);
    return QStringLiteral("Produit(s) déjà chargé(s) sur un planning depuis un autre poste, non repris : ") + ids.join(QStringLiteral(", "));
}

QString MessageLignesSupprimees(const QList<qint32>& idproduits) {
    QStringList ids;
    for (qint32 id : idproduits) ids << QString::number(id);
    return QStringLiteral("Produit(s) supprimé(s) de leur commande depuis un autre poste, non repris : ") + ids.join(QStringLiteral(", "));
}

// Loads every line that is still loadable, or none of them. On success the outcome keeps its
// initial value, and dejaCharges and supprimes name the lines left out, which the caller can put
// into the two messages above.
ChargementPrePlanning ChargerPrePlanning(qint32 idpreplanning, qint32 idplanning) {
    return KorvaneData::RetryOnConflict([&](int) {
        ChargementPrePlanning out;
        KorvaneData::Transaction t;
        // The trip, the pre-planning, then its lines in key order, as a single load takes them.
        if (!KorvaneData::LockRow(QStringLiteral("planning"), QStringLiteral("idplanning"), idplanning)) {
            out.outcome = ChargementPrePlanning::Outcome::PlanningSupprime;
            return out;
        }
        // Tested once the trip is locked, so the answer is not based on a state read before
        // waiting for the lock.
        if (EstArchive(idplanning)) {
            out.outcome = ChargementPrePlanning::Outcome::PlanningArchive;
            return out;
        }
        if (!lockPrePlanning(idpreplanning)) {
            out.outcome = ChargementPrePlanning::Outcome::PrePlanningParti;
            return out;
        }
        const qint32 idcamion = ValueWhole(
            KorvaneData::GetField(QStringLiteral("planning"), QStringLiteral("idcamion"), QStringLiteral("idplanning"), idplanning, 0));
        // An unequipped truck is refused as soon as one client on the panel has a specification
        // that requires full emptying. One such line blocks the whole panel, not just itself.
        if (!CamionEquipe(idcamion) &&
            KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM cdc WHERE vidangecamion = '1' AND idcdc IN (SELECT idcdc FROM client_cdc "
                                                 "WHERE idclient IN (SELECT c.idclient FROM preplanning_produit ppp "
                                                 "LEFT JOIN commande_produit cp ON ppp.idproduit = cp.idproduit "
                                                 "LEFT JOIN commande c ON cp.idcommande = c.idcommande WHERE ppp.idpreplanning = ?))"),
                                  {idpreplanning}) > 0) {
            out.outcome = ChargementPrePlanning::Outcome::VidangeRefusee;
            return out;
        }
        const qint32 nbcases = NbCasesCamion(idcamion);
        // This order decides the compartments, so it is kept apart from the locking order. Lines
        // read as 30, 12, 21 are locked as 12, 21, 30 but receive their compartments as 30, 12,
        // 21.
        QList<qint32> lues;
        for (RecordSet rs = OpenReq(QStringLiteral("SELECT idproduit FROM preplanning_produit WHERE idpreplanning = ? ORDER BY idpreplanningproduit"),
                                    {idpreplanning});
             !rs.Eof(); rs.MoveNext())
            lues << ValueWhole(rs.Field(0));
        QList<qint32> ordre = lues;
        std::sort(ordre.begin(), ordre.end());
        // A line that cannot be locked no longer exists; it is noted and skipped, and the rest of
        // the panel still loads.
        for (qint32 id : ordre)
            if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), id)) out.supprimes << id;
        // An order line is loaded once: one another workstation put on a trip
        // meanwhile stays where it is.
        QList<qint32> lignes;
        for (qint32 id : lues) {
            if (out.supprimes.contains(id)) continue;
            if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ?"), {id}) > 0)
                out.dejaCharges << id;
            else
                lignes << id;
        }
        // Read under the trip's lock, and limited to the numbers this truck has.
        QList<qint32> occupees;
        for (RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT nocase FROM commande_planning WHERE idplanning = ? AND nocase > 0 AND nocase <= ? "
                                                   "ORDER BY nocase"),
                                    {idplanning, nbcases});
             !rs.Eof(); rs.MoveNext())
            occupees << ValueWhole(rs.Field(0));
        // Only the lines really to be loaded need room: a panel of 5 with 2 already on a trip asks
        // for 3 compartments. When it succeeds, the list has exactly one entry per line, so
        // cases->at(i) stays in range.
        const std::optional<QList<qint32>> cases = AssignerCases(occupees, lignes.size(), nbcases);
        if (!cases) {
            out.outcome = ChargementPrePlanning::Outcome::PasAssezDeCases;
            // Nothing is loaded in this case, so no line may be reported as left out.
            out.dejaCharges.clear();
            out.supprimes.clear();
            return out;  // the guard rolls back: nothing was written
        }
        // Each line through the single load's own path (its lock is held already).
        for (int i = 0; i < lignes.size(); ++i) (void)ChargerLigne(idplanning, lignes[i], cases->at(i));
        // The panel disappears with all its rows, including those of skipped lines, and even when
        // no line was left to load. Being in the same transaction as the loading, a failure keeps
        // the panel and undoes the loaded lines together.
        Execute(QStringLiteral("DELETE FROM preplanning_produit WHERE idpreplanning = ?"), {idpreplanning});
        Execute(QStringLiteral("DELETE FROM preplanning WHERE idpreplanning = ?"), {idpreplanning});
        t.Commit();
        return out;
    });
}

}  // namespace Planning
