#include "planning/PrePlannings.h"

#include "base/Platform.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/OrderStatuses.h"
#include "planning/TripActions.h"

using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneData::ValueWhole;
using KorvaneData::RecordSet;

namespace Planning {

qint32 CreerPrePlanning(qint32 iddepot) {
    RecordSet rs = KorvaneData::InsertReq(QStringLiteral("preplanning"));
    rs.SetField(QStringLiteral("nompreplanning"), QString(QLatin1String("")));
    rs.SetField(QStringLiteral("datepreplanning"), KorvaneData::DateToStr(QDateTime(KorvaneFunctions::SysClock().today(), QTime()), 10) + QStringLiteral("00"));
    rs.SetField(QStringLiteral("iddepot"), iddepot);
    rs.Update();
    KorvaneData::CloseRs(rs);
    return KorvaneData::GetLastInsertID();
}

void RenommerPrePlanning(qint32 idpreplanning, const QString& nom) {
    Execute(QStringLiteral("UPDATE preplanning SET nompreplanning = ? WHERE idpreplanning = ?"), {nom, idpreplanning});
}

void DaterPrePlanning(qint32 idpreplanning, const QDateTime& date) {
    Execute(QStringLiteral("UPDATE preplanning SET datepreplanning = ? WHERE idpreplanning = ?"),
            {KorvaneData::DateToStr(date, 10), idpreplanning});
}

void SupprimerPrePlanning(qint32 idpreplanning) {
    KorvaneData::Transaction t;
    Execute(QStringLiteral("DELETE FROM preplanning_produit WHERE idpreplanning = ?"), {idpreplanning});
    Execute(QStringLiteral("DELETE FROM preplanning WHERE idpreplanning = ?"), {idpreplanning});
    t.Commit();
}

void AjouterAuPrePlanning(qint32 idpreplanning, qint32 idproduit) {
    RecordSet rs = KorvaneData::InsertReq(QStringLiteral("preplanning_produit"));
    rs.SetField(QStringLiteral("idpreplanning"), idpreplanning);
    rs.SetField(QStringLiteral("idproduit"), idproduit);
    rs.Update();
    KorvaneData::CloseRs(rs);
}

void DeplacerVersPrePlanning(qint32 idpreplanning, qint32 idproduit) {
    Execute(QStringLiteral("UPDATE preplanning_produit SET idpreplanning = ? WHERE idproduit = ?"), {idpreplanning, idproduit});
}

void RetirerDuPrePlanning(qint32 idproduit) {
    Execute(QStringLiteral("DELETE FROM preplanning_produit WHERE idproduit = ?"), {idproduit});
}

std::optional<QList<qint32>> AssignerCases(const QList<qint32>& occupees, qint32 lignes, qint32 nbcases) {
    QList<qint32> prises;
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

ChargementPrePlanning ChargerPrePlanning(qint32 idpreplanning, qint32 idplanning) {
    ChargementPrePlanning out;
    const qint32 idcamion = ValueWhole(
        KorvaneData::GetField(QStringLiteral("planning"), QStringLiteral("idcamion"), QStringLiteral("idplanning"), idplanning, 0));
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
    KorvaneData::Transaction t;
    QList<qint32> lignes;
    // An order line is loaded once: one another workstation put on a trip
    // meanwhile stays where it is.
    for (RecordSet rs = OpenReq(QStringLiteral("SELECT ppp.idproduit, (SELECT COUNT(*) FROM commande_planning cpl WHERE cpl.idproduit = ppp.idproduit) "
                                               "FROM preplanning_produit ppp WHERE ppp.idpreplanning = ? ORDER BY ppp.idpreplanningproduit"),
                                {idpreplanning});
         !rs.Eof(); rs.MoveNext()) {
        if (ValueWhole(rs.Field(1)) > 0)
            out.dejaCharges << ValueWhole(rs.Field(0));
        else
            lignes << ValueWhole(rs.Field(0));
    }
    QList<qint32> occupees;
    for (RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT nocase FROM commande_planning WHERE idplanning = ? AND nocase > 0 AND nocase <= ? "
                                               "ORDER BY nocase"),
                                {idplanning, nbcases});
         !rs.Eof(); rs.MoveNext())
        occupees << ValueWhole(rs.Field(0));
    const std::optional<QList<qint32>> cases = AssignerCases(occupees, lignes.size(), nbcases);
    if (!cases) {
        out.outcome = ChargementPrePlanning::Outcome::PasAssezDeCases;
        out.dejaCharges.clear();
        return out;  // the guard rolls back: nothing was written
    }
    for (int i = 0; i < lignes.size(); ++i) {
        RecordSet rs = KorvaneData::InsertReq(QStringLiteral("commande_planning"));
        rs.SetField(QStringLiteral("idproduit"), lignes[i]);
        rs.SetField(QStringLiteral("idplanning"), idplanning);
        rs.SetField(QStringLiteral("nocase"), cases->at(i));
        rs.SetField(QStringLiteral("nettcase"), QStringLiteral("N"));
        rs.SetField(QStringLiteral("ordrechargement"), 0);
        rs.SetField(QStringLiteral("ordrelivraison"), 0);
        rs.Update();
        KorvaneData::CloseRs(rs);
        Manufacturing::CalcStatutProduit(lignes[i]);
        Manufacturing::CalcStatutCommande(KorvaneData::GetCommandeID(lignes[i]));
    }
    Execute(QStringLiteral("DELETE FROM preplanning_produit WHERE idpreplanning = ?"), {idpreplanning});
    Execute(QStringLiteral("DELETE FROM preplanning WHERE idpreplanning = ?"), {idpreplanning});
    t.Commit();
    return out;
}

}  // namespace Planning
