#include "planning/TripActions.h"

#include "base/Compat.h"
#include "data/References.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/SiteSettings.h"
#include "data/Transaction.h"
#include "manufacturing/BatchHandOvers.h"
#include "manufacturing/OrderStatuses.h"

#include <algorithm>

using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetField;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;
using KorvaneData::ValueWhole;

namespace Planning {

qint32 NbCasesCamion(qint32 idcamion) {
    return ValueWhole(GetField(QStringLiteral("camion"), QStringLiteral("nbcases"), QStringLiteral("idcamion"), idcamion, QVariant()));
}

bool CamionEquipe(qint32 idcamion) {
    return GetField(QStringLiteral("camion"), QStringLiteral("vidangeintegrale"), QStringLiteral("idcamion"), idcamion,
                    QStringLiteral("0"))
               .toString() == QLatin1String("1");
}

std::optional<qint32> CaseAuDela(qint32 idplanning, qint32 nbcases) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT nocase FROM commande_planning WHERE idplanning = ?"), {idplanning});
    for (; !rs.Eof(); rs.MoveNext())
        if (ValueWhole(rs.Field(0)) > nbcases) return ValueWhole(rs.Field(0));
    return std::nullopt;
}

QString MessageChangementCamion() {
    return QStringLiteral("Au moins une fabrication est attribuée dans les cases qui vont disparaître dans le nouveau camion.\n"
                          "Veuillez déplacer ou supprimer ces fabrications puis réessayer.");
}

KorvaneData::Precondition DecisionEntete(qint32 idplanning) {
    KorvaneData::Precondition p;
    p.Read(QStringLiteral("SELECT iddepot, idcamion, nomchauffeur, dateheureplanning, statuttrace, statutfact, statutvidange "
                          "FROM planning WHERE idplanning = ?"),
           {idplanning}, MessageEnteteChangee());
    return p;
}

QString MessageEnteteChangee() {
    return QStringLiteral("Un autre poste vient de modifier l'en-tête de ce planning.");
}

QString EnregistrerEntete(qint32 idplanning, const HeaderValues& h, const KorvaneData::Precondition& decided) {
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        // The trip's row: a load being added waits, or is done and counted against the new truck.
        if (!KorvaneData::LockRow(QStringLiteral("planning"), QStringLiteral("idplanning"), idplanning))
            return MessagePlanningSupprime() + QStringLiteral(" Son en-tête n'a pas été enregistré.");
        // The truck and the depot held until the commit (0: none chosen): their
        // deletion waits, then counts this trip.
        if (h.idcamion != 0 && !KorvaneData::LockShared(QStringLiteral("camion"), QStringLiteral("idcamion"), h.idcamion))
            return QStringLiteral("Ce camion vient d'être supprimé par un autre poste. L'en-tête du planning n'a pas été enregistré.");
        if (h.iddepot != 0 && !KorvaneData::LockShared(QStringLiteral("depot"), QStringLiteral("iddepot"), h.iddepot))
            return QStringLiteral("Ce dépôt vient d'être supprimé par un autre poste. L'en-tête du planning n'a pas été enregistré.");
        // Finalised meanwhile by another workstation: its boxes, ticked then, stay as they are.
        if (EstArchive(idplanning)) KorvaneData::RefusAutrePoste(MessagePlanningArchive() + QStringLiteral(" Son en-tête n'a pas été enregistré."));
        // What the window showed of the header, its boxes above all: another
        // workstation's change is not overwritten unseen.
        decided.Recheck(QStringLiteral(" Son en-tête n'a pas été enregistré."));
        if (CaseAuDela(idplanning, NbCasesCamion(h.idcamion))) return MessageChangementCamion();
        Execute(QStringLiteral("UPDATE planning SET iddepot = ?, idcamion = ?, nomchauffeur = ?, dateheureplanning = ?, "
                               "statuttrace = ?, statutfact = ?, statutvidange = ? WHERE idplanning = ?"),
                {h.iddepot, h.idcamion, h.nomchauffeur, KorvaneData::DateToStr(h.dateheure, 12), flag(h.trace), flag(h.fact),
                 flag(h.vidange), idplanning});
        t.Commit();
        return QString();
    });
}

namespace {
const QString kVidangeRequise = QStringLiteral("SELECT COUNT(*) FROM cdc WHERE vidangecamion = '1' AND idcdc IN (SELECT idcdc FROM client_cdc "
                                               "WHERE idclient IN (SELECT c.idclient FROM commande_produit cp LEFT JOIN commande c "
                                               "ON cp.idcommande = c.idcommande WHERE cp.idproduit = ?))");
const QString kCamionEquipe = QStringLiteral("SELECT CASE WHEN c.vidangeintegrale = '1' THEN 1 ELSE 0 END FROM planning p "
                                             "LEFT JOIN camion c ON c.idcamion = p.idcamion WHERE p.idplanning = ?");
}  // namespace

bool VidangeRequise(qint32 idproduit) {
    return GetCount(kVidangeRequise, {idproduit}) > 0;
}

KorvaneData::Precondition DecisionCharge(qint32 idplanning, qint32 idproduit) {
    KorvaneData::Precondition p;
    p.Value(QStringLiteral("SELECT CASE WHEN (%1) > 0 THEN 1 ELSE 0 END").arg(kVidangeRequise), {idproduit}, VidangeRequise(idproduit) ? 1 : 0,
            QStringLiteral("Un autre poste vient de changer les cahiers des charges de ce client (vidange intégrale du camion)."));
    p.Read(kCamionEquipe, {idplanning}, QStringLiteral("Un autre poste vient de changer le camion de ce planning."));
    return p;
}

QString MessageVidangeRequise() {
    return QStringLiteral("La vidange intégrale est requise par un CDC de ce client, or le camion n'en est pas équipé.");
}

QString MessagePlanningSupprime() {
    return QStringLiteral("Le planning vient d'être supprimé par un autre poste.");
}

bool EstArchive(qint32 idplanning) {
    return KorvaneData::GetStringValue(QStringLiteral("SELECT statutplanning FROM planning WHERE idplanning = ?"), QString(),
                                       {idplanning}) == QLatin1String("2");
}

QString MessagePlanningArchive() {
    return QStringLiteral("Ce planning vient d'être finalisé et archivé par un autre poste.");
}

QString MessageLigneDejaChargee() {
    return QStringLiteral("Ce produit vient d'être chargé sur un planning par un autre poste : il n'a pas été chargé une seconde fois.");
}

QString MessageChargeSurBL() {
    return QStringLiteral("Ce produit fait déjà partie d'un bon de livraison, que vient de faire un autre poste : il n'a pas été "
                          "retiré du planning.");
}

namespace {

// The line's client has a note on the trip: the load was printed on it.
bool onANote(qint32 idplanning, qint32 idproduit) {
    return GetCount(QStringLiteral("SELECT COUNT(*) FROM bl b INNER JOIN commande c ON c.idclient = b.idclient "
                                   "INNER JOIN commande_produit cp ON cp.idcommande = c.idcommande "
                                   "WHERE b.idplanning = ? AND cp.idproduit = ?"),
                    {idplanning, idproduit}) > 0;
}

const QString kRetireAilleurs = QStringLiteral("Ce produit vient d'être retiré du planning par un autre poste.");

// Takes the load off its trip, whose lock the transaction holds, once what
// the window showed is checked again; "" or why nothing was written.
// noteAcceptee: the user was shown the load's note and chose to go on.
QString retirerCharge(qint32 idcommandeplanning, qint32 idplanning, qint32 idproduit, bool noteAcceptee) {
    if (GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_planning WHERE idcommandeplanning = ? AND idplanning = ?"),
                 {idcommandeplanning, idplanning}) == 0)
        return kRetireAilleurs;
    if (EstArchive(idplanning)) return MessagePlanningArchive() + QStringLiteral(" Le produit n'en a pas été retiré.");
    if (!noteAcceptee && onANote(idplanning, idproduit)) return MessageChargeSurBL();
    Execute(QStringLiteral("DELETE FROM commande_planning WHERE idcommandeplanning = ?"), {idcommandeplanning});
    return QString();
}

// The trip a load is on, read before the transaction that locks it (a read
// inside would fix what that transaction sees, on MariaDB, before the lock).
QVariant tripOfLoad(qint32 idcommandeplanning) {
    return GetField(QStringLiteral("commande_planning"), QStringLiteral("idplanning"), QStringLiteral("idcommandeplanning"),
                    idcommandeplanning, QVariant());
}

}  // namespace

QString ChargerLigne(qint32 idplanning, qint32 idproduit, qint32 nocase) {
    if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), idproduit))
        return KorvaneData::MessageLigneDisparue(QStringLiteral(" : il n'a pas été chargé."));
    // Offered as on no trip: loaded meanwhile by another workstation, it stays where it is.
    if (GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ?"), {idproduit}) > 0)
        return MessageLigneDejaChargee();
    RecordSet rs = KorvaneData::InsertReq(QStringLiteral("commande_planning"));
    rs.SetField(QStringLiteral("idproduit"), idproduit);
    rs.SetField(QStringLiteral("idplanning"), idplanning);
    rs.SetField(QStringLiteral("nocase"), nocase);
    rs.SetField(QStringLiteral("nettcase"), QStringLiteral("N"));
    rs.SetField(QStringLiteral("ordrechargement"), 0);
    rs.SetField(QStringLiteral("ordrelivraison"), 0);
    rs.Update();
    KorvaneData::CloseRs(rs);
    Manufacturing::CalcStatutProduit(idproduit);
    Manufacturing::CalcStatutCommande(KorvaneData::GetCommandeID(idproduit));
    return QString();
}

QString AjouterCharge(qint32 idplanning, qint32 idproduit, qint32 nocase, const KorvaneData::Precondition& decided) {
    // The line's client, whose card states its requirements: read before the
    // transaction, and again once held.
    const qint32 idclient = Manufacturing::GetProduitClientID(idproduit);
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        const QString pasCharge = QStringLiteral(" Le produit n'y a pas été chargé.");
        // The client held first: a card saved meanwhile (a requirement of full
        // emptying added) is wholly before or after the load.
        if (idclient > 0 && !KorvaneData::LockShared(QStringLiteral("client"), QStringLiteral("idclient"), idclient))
            return QStringLiteral("Ce client vient d'être fusionné ou supprimé par un autre poste.") + pasCharge;
        // The trip's row: its notes, its closing and its deletion wait for
        // the load, and it for them; then the line's, which its deletion takes.
        if (!KorvaneData::LockRow(QStringLiteral("planning"), QStringLiteral("idplanning"), idplanning))
            return MessagePlanningSupprime() + pasCharge;
        if (EstArchive(idplanning)) return MessagePlanningArchive() + pasCharge;
        if (Manufacturing::GetProduitClientID(idproduit) != idclient)
            return QStringLiteral("La commande de ce produit vient de passer à un autre client sur un autre poste.") + pasCharge;
        if (const QString change = decided.Changed(); !change.isEmpty()) return change + pasCharge;
        if (VidangeRequise(idproduit) && GetCount(kCamionEquipe, {idplanning}) != 1) return MessageVidangeRequise() + pasCharge;
        if (QString refus = ChargerLigne(idplanning, idproduit, nocase); !refus.isEmpty()) return refus;
        t.Commit();
        return QString();
    });
}

QString SupprimerCharge(qint32 idcommandeplanning, qint32 idproduit, bool noteAcceptee) {
    const QVariant idplanning = tripOfLoad(idcommandeplanning);
    if (idplanning.isNull()) return kRetireAilleurs;
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        if (!KorvaneData::LockRow(QStringLiteral("planning"), QStringLiteral("idplanning"), idplanning)) return MessagePlanningSupprime();
        if (QString refus = retirerCharge(idcommandeplanning, ValueWhole(idplanning), idproduit, noteAcceptee); !refus.isEmpty())
            return refus;
        Manufacturing::CalcStatutProduit(idproduit);
        Manufacturing::CalcStatutCommande(KorvaneData::GetCommandeID(idproduit));
        t.Commit();
        return QString();
    });
}

QString DeplacerCharge(qint32 idcommandeplanning, qint32 idproduit, qint32 vers, qint32 nocase) {
    const QVariant lu = tripOfLoad(idcommandeplanning);
    if (lu.isNull()) return kRetireAilleurs;
    const qint32 depuis = ValueWhole(lu);
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        // Both trips, in key order: a note made on the first, or either one
        // archived, is then wholly before or after the move.
        for (qint32 trip : {std::min(depuis, vers), std::max(depuis, vers)})
            if (!KorvaneData::LockRow(QStringLiteral("planning"), QStringLiteral("idplanning"), trip))
                return MessagePlanningSupprime() + QStringLiteral(" Le produit n'a pas été déplacé.");
        if (QString refus = retirerCharge(idcommandeplanning, depuis, idproduit, false); !refus.isEmpty()) return refus;
        if (EstArchive(vers)) return MessagePlanningArchive() + QStringLiteral(" Le produit n'y a pas été déplacé.");
        if (QString refus = ChargerLigne(vers, idproduit, nocase); !refus.isEmpty()) return refus;
        t.Commit();
        return QString();
    });
}

bool PlanningExiste(qint32 idplanning) {
    return KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM planning WHERE idplanning = ?"), {idplanning}) > 0;
}

namespace {
// The client's loads on the trip, and its lines there weighed or not: what
// "Créer BL" is enabled from, and what a note is made of.
const QString kChargesClient = QStringLiteral("SELECT cpl.idcommandeplanning, cpl.idproduit FROM commande_planning cpl "
                                              "INNER JOIN commande_produit cp ON cp.idproduit = cpl.idproduit "
                                              "INNER JOIN commande c ON c.idcommande = cp.idcommande "
                                              "WHERE c.idclient = ? AND cpl.idplanning = ? ORDER BY cpl.idcommandeplanning");
const QString kPeseesClient = QStringLiteral("SELECT cp.idproduit, CASE WHEN COALESCE(cp.quantitepesee, 0) <> 0 THEN 1 ELSE 0 END "
                                             "FROM commande_produit cp INNER JOIN commande c ON c.idcommande = cp.idcommande "
                                             "WHERE c.idclient = ? AND cp.idproduit IN "
                                             "(SELECT idproduit FROM commande_planning WHERE idplanning = ?) ORDER BY cp.idproduit");
const QString kNoteClient = QStringLiteral("SELECT COUNT(*) FROM bl WHERE idclient = ? AND idplanning = ?");
}  // namespace

QString MessageChargesChangees() {
    return QStringLiteral("Un autre poste vient de retirer ou d'ajouter un produit de ce client sur ce planning.");
}

QString MessagePeseeChangee() {
    return QStringLiteral("Un autre poste vient de changer la quantité pesée d'un produit de ce client sur ce planning.");
}

LignesClient LireLignesClient(qint32 idclient, qint32 idplanning) {
    LignesClient out;
    out.idbl = KorvaneData::GetBLID(idclient, idplanning);
    out.decided.Read(kChargesClient, {idclient, idplanning}, MessageChargesChangees())
        .Read(kPeseesClient, {idclient, idplanning}, MessagePeseeChangee())
        .Value(kNoteClient, {idclient, idplanning}, out.idbl > 0 ? 1 : 0,
               QStringLiteral("Un autre poste vient de faire le bon de livraison de ce client sur ce planning."));
    // The buttons follow the rows the action will read again.
    const QList<QStringList>& lignes = out.decided.Rows(1);
    out.any = !lignes.isEmpty();
    for (const QStringList& l : lignes)
        if (l.value(1) != QLatin1String("1")) out.toutesPesees = false;
    if (out.any)
        out.commentaire = KorvaneData::GetStringValue(QStringLiteral("SELECT c.commentairecommande FROM commande_produit cp "
                                                                     "INNER JOIN commande c ON c.idcommande = cp.idcommande "
                                                                     "WHERE cp.idproduit = ?"),
                                                      QString(), {lignes.first().value(0).toInt()});
    return out;
}

BLCree CreerBL(qint32 idclient, qint32 idplanning, const QDateTime& dateheure, const KorvaneData::Precondition& decided) {
    BLCree out;
    const qint32 idcommercial =
        ValueWhole(GetField(QStringLiteral("client"), QStringLiteral("idcommercial"), QStringLiteral("idclient"), idclient, 1));
    RecordSet com = OpenReq(QStringLiteral("SELECT blcommercial, eticommercial FROM commercial WHERE idcommercial = ?"), {idcommercial});
    if (com.Eof()) return out;
    // A note made meanwhile on another workstation takes its key first: the
    // save then runs again and finds it.
    return KorvaneData::RetryOnConflict(
        [&](int) {
            BLCree made;
            KorvaneData::Transaction t;
            // The client held until the note is there (a merge moving its notes waits), then the
            // trip's row: two workstations making notes on one trip take turns.
            if (!KorvaneData::HoldReferences(QStringLiteral("bl"), {{QStringLiteral("idclient"), idclient}}).isEmpty())
                KorvaneData::RefusAutrePoste(QStringLiteral("Ce client vient d'être fusionné ou supprimé par un autre poste : le bon de livraison n'a pas été fait."));
            if (!KorvaneData::LockRow(QStringLiteral("planning"), QStringLiteral("idplanning"), idplanning)) {
                made.outcome = BLCree::Outcome::TripGone;
                return made;
            }
            // Checked again right before the insert: the enabled button may be stale.
            if (KorvaneData::GetBLID(idclient, idplanning) > 0) {
                made.outcome = BLCree::Outcome::AlreadyThere;
                return made;
            }
            // The trip's lines, in key order, before their weights are read: the
            // load-details dialog, which locks only its load, writes them.
            QList<qint32> lignes;
            for (RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT idproduit FROM commande_planning WHERE idplanning = ? "
                                                       "AND idproduit <> 0 ORDER BY idproduit"),
                                        {idplanning});
                 !rs.Eof(); rs.MoveNext())
                lignes << ValueWhole(rs.Field(0));
            for (qint32 id : lignes) KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), id);
            const QString pasFait = QStringLiteral(" Le bon de livraison n'a pas été créé.");
            decided.Recheck(pasFait);
            // Whatever the window saw: a note has loads, each of them weighed.
            const LignesClient now = LireLignesClient(idclient, idplanning);
            if (!now.any) KorvaneData::RefusAutrePoste(QStringLiteral("Ce client n'a aucun produit sur ce planning.") + pasFait);
            if (!now.toutesPesees)
                KorvaneData::RefusAutrePoste(QStringLiteral("Un produit de ce client sur ce planning n'est pas pesé.") + pasFait);
            RecordSet rs = KorvaneData::InsertReq(QStringLiteral("bl"));
            rs.SetField(QStringLiteral("idclient"), idclient);
            rs.SetField(QStringLiteral("idplanning"), idplanning);
            rs.SetField(QStringLiteral("fichierbl"), com.Field(0));
            rs.SetField(QStringLiteral("fichiereti"), com.Field(1));
            rs.SetField(QStringLiteral("dateheurebl"), KorvaneData::DateToStr(dateheure, 12));
            rs.Update();
            KorvaneData::CloseRs(rs);
            made.idbl = KorvaneData::GetLastInsertID();
            // Every line of the trip: a line whose client now has its note becomes '2'.
            for (qint32 id : lignes) Manufacturing::CalcStatutProduit(id);
            t.Commit();
            made.outcome = BLCree::Outcome::Created;
            return made;
        },
        KorvaneData::OnDuplicate::Retry);
}

namespace {

QString invoiceState(qint32 idbl) {
    return KorvaneData::GetStringValue(QStringLiteral("SELECT facture FROM bl WHERE idbl = ?"), QString(), {idbl});
}

// Whether a line of the note's trip, ordered by the note's client, has a price.
bool hasPricedLine(qint32 idbl) {
    return KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM bl b INNER JOIN commande_planning cpl ON cpl.idplanning = b.idplanning "
                                                "INNER JOIN commande_produit cp ON cp.idproduit = cpl.idproduit "
                                                "INNER JOIN commande c ON c.idcommande = cp.idcommande "
                                                "WHERE b.idbl = ? AND c.idclient = b.idclient AND cp.prixproduit IS NOT NULL"),
                                 {idbl}) > 0;
}

// After an export that answered without complaint.
StatutFacturation billingStatus(qint32 idbl) {
    const QString etat = invoiceState(idbl);
    if (etat == QLatin1String("1")) return {QStringLiteral("Enregistrement pour facturation effectué"), false};
    if (etat == QLatin1String("2"))
        return {QStringLiteral("Rien à facturer : le bon de livraison est marqué à ne pas facturer"), false};
    // Still to invoice: its price goes in on the board's list of notes to invoice.
    if (etat == QLatin1String("0") && !hasPricedLine(idbl))
        return {QStringLiteral("Rien n'a été enregistré pour facturation : aucun produit du bon de livraison n'a de prix, "
                               "le bon reste à facturer"),
                true};
    return {QStringLiteral("L'enregistrement pour facturation n'a pas été effectué"), true};
}

}  // namespace

StatutFacturation StatutCeres(qint32 idbl, bool ok) {
    if (!ok)
        return {QStringLiteral("L'enregistrement pour facturation a provoqué des erreurs, vérifiez les codes de facturation"), true};
    return billingStatus(idbl);
}

StatutFacturation StatutProjection(qint32 idbl, const QString& message) {
    if (!message.isEmpty()) return {message, true};
    return billingStatus(idbl);
}

QList<Comptabilite> ComptabilitesActives(Comptabilite premier) {
    const auto active = [](const char* option) {
        return KorvaneData::GetBaseOption(QString::fromLatin1(option), QStringLiteral("0")) == QLatin1String("1");
    };
    QList<Comptabilite> out;
    if (active("CeresActive")) out << Comptabilite::Ceres;
    if (active("ProjectionActive")) out << Comptabilite::Projection;
    if (premier == Comptabilite::Projection) std::reverse(out.begin(), out.end());
    return out;
}

QList<StatutFacturation> ExporterBL(Manufacturing::DeliveryNoteExports& exports, qint32 idbl,
                                    const QList<Comptabilite>& programmes) {
    QList<StatutFacturation> dits;
    for (Comptabilite c : programmes)
        dits << (c == Comptabilite::Ceres ? StatutCeres(idbl, exports.CeresExportBL(idbl, false))
                                          : StatutProjection(idbl, exports.ProjectionExportBL(idbl, false)));
    return dits;
}

namespace {
// The trip's row locked: a header saved meanwhile waits, then finds the trip archived.
// Its states read under the lock: finalising sets them whatever they were.
void lockTripToFinalise(qint32 idplanning) {
    if (!KorvaneData::LockRow(QStringLiteral("planning"), QStringLiteral("idplanning"), idplanning))
        KorvaneData::RefusAutrePoste(MessagePlanningSupprime() + QStringLiteral(" Il n'a pas été finalisé."));
    const QString etat = KorvaneData::GetStringValue(
        QStringLiteral("SELECT statutplanning, statuttrace, statutfact, statutvidange FROM planning WHERE idplanning = ?"), QString(),
        {idplanning});
    if (etat == QLatin1String("2")) KorvaneData::RefusAutrePoste(MessagePlanningArchive());
}
}  // namespace

void ConfirmerTraceFact(qint32 idplanning) {
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        lockTripToFinalise(idplanning);
        Execute(QStringLiteral("UPDATE planning SET statuttrace = '1', statutfact = '1' WHERE idplanning = ?"), {idplanning});
        t.Commit();
    });
}

bool BLManquants(qint32 idplanning) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT c.idclient FROM commande_planning cpl "
                                          "LEFT JOIN commande_produit cp ON cpl.idproduit = cp.idproduit "
                                          "LEFT JOIN commande c ON cp.idcommande = c.idcommande WHERE cpl.idplanning = ?"),
                           {idplanning});
    bool manque = false;
    for (; !rs.Eof(); rs.MoveNext()) {
        if (rs.Field(0).isNull()) continue;
        if (KorvaneData::GetBLID(ValueWhole(rs.Field(0)), idplanning) == 0) manque = true;
    }
    return manque;
}

KorvaneData::Precondition DecisionFinalisation(qint32 idplanning) {
    KorvaneData::Precondition p;
    // The trip's loads and its notes, both under the trip's lock.
    p.Read(QStringLiteral("SELECT idcommandeplanning, idproduit FROM commande_planning WHERE idplanning = ? ORDER BY idcommandeplanning"),
           {idplanning}, QStringLiteral("Un autre poste vient d'ajouter ou de retirer un produit de ce planning."))
        .Read(QStringLiteral("SELECT idbl FROM bl WHERE idplanning = ? ORDER BY idbl"), {idplanning},
              QStringLiteral("Un autre poste vient de faire ou de supprimer un bon de livraison de ce planning."));
    return p;
}

void Archiver(qint32 idplanning, bool vidangeFaite, const KorvaneData::Precondition& decided) {
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        lockTripToFinalise(idplanning);
        decided.Recheck(QStringLiteral(" Il n'a pas été finalisé."));
        // Traceability and invoicing confirmed with the archiving, not before it: a header
        // saved in between would untick them on an archived trip.
        if (vidangeFaite)
            Execute(QStringLiteral("UPDATE planning SET statuttrace = '1', statutfact = '1', statutplanning = '2', statutvidange = '1' "
                                   "WHERE idplanning = ?"),
                    {idplanning});
        else
            Execute(QStringLiteral("UPDATE planning SET statuttrace = '1', statutfact = '1', statutplanning = '2' WHERE idplanning = ?"),
                    {idplanning});
        Execute(QStringLiteral("UPDATE commande_produit SET statutproduit = '3' WHERE idproduit IN "
                               "(SELECT DISTINCT idproduit FROM commande_planning WHERE idplanning = ?)"),
                {idplanning});
        // The orders of the trip's lines, locked in key order, then every other one.
        QList<qint32> commandes;
        RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT cp.idcommande FROM commande_produit cp INNER JOIN commande_planning cpl "
                                              "ON cpl.idproduit = cp.idproduit WHERE cpl.idplanning = ? ORDER BY cp.idcommande"),
                               {idplanning});
        for (; !rs.Eof(); rs.MoveNext()) commandes << ValueWhole(rs.Field(0));
        KorvaneData::CloseRs(rs);
        for (qint32 id : commandes) Manufacturing::CalcStatutCommande(id);
        Manufacturing::CalcStatutCommandes();
        t.Commit();
    });
}

}  // namespace Planning
