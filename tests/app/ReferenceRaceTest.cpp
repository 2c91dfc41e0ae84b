// A depot, a component or a truck deleted by one workstation while another
// saves a raw-material card, a composition line or a trip header that uses
// it. Both were told done: stock in a depot that no longer existed, a line on
// a missing component (hidden from the card), a trip on a missing truck. Now
// whichever comes second is refused and told what the other did, and no row
// names a missing parent, in either order.
#include "OtherWorkstation.h"
#include "WorkstationWork.h"

#include "formulas/FormulaRecord.h"
#include "planning/TripActions.h"
#include "rawmaterials/MPCard.h"
#include "rawmaterials/MPVersions.h"
#include "rawmaterials/RefTables.h"
#include "base/Platform.h"

namespace {

using KorvaneData::GetCount;

struct Reference {
    const char* form;      // the reference table's editor
    int (*id)(int round);  // the row deleted
    const char* deletion;  // the other workstation's deletion, and its use of the row
    const char* use;
    const char* used;      // what the deletion refuses once the use is there
    const char* gone;      // what the use is told once the deletion is done
    const char* orphans;   // uses naming a missing row
};

const Reference kReferences[] = {
    {"FrmDepot", qvws::RefDepot, "suppression_depot", "fiche_mp_depot", "Ce dépôt est utilisé par", "vient d'être supprimé par un autre poste",
     "SELECT COUNT(*) FROM stock_depot s WHERE NOT EXISTS (SELECT 1 FROM depot d WHERE d.iddepot = s.iddepot)"},
    {"FrmCompo", qvws::RefCompo, "suppression_composant", "ligne_composant", "Ce composant est déjà utilisé",
     "Ce composant vient d'être supprimé par un autre poste",
     "SELECT COUNT(*) FROM mp_compo l WHERE NOT EXISTS (SELECT 1 FROM compo c WHERE c.idcompo = l.idcompo)"},
    {"FrmCamion", qvws::RefCamion, "suppression_camion", "entete_camion", "Ce camion est déjà utilisé",
     "Ce camion vient d'être supprimé par un autre poste",
     "SELECT COUNT(*) FROM planning p WHERE p.idcamion <> 0 AND NOT EXISTS (SELECT 1 FROM camion c WHERE c.idcamion = p.idcamion)"},
};

class ReferenceRaceTest : public qvtest::OtherWorkstationTest {
protected:
    // The use as this workstation saves it (the round's row).
    static void use(const Reference& r, int round) {
        const QString form = QString::fromLatin1(r.form);
        if (form == "FrmDepot") {
            RawMaterials::MPCardInput card;
            card.nommp = QStringLiteral("Soak MP %1").arg(qvws::CardMp);
            card.densite = "1";
            card.depots = QList<qint32>{20, qvws::RefDepot(round)};
            card.decided = RawMaterials::LireMP(qvws::CardMp)->decided;  // as the card's window opened
            RawMaterials::EnregistrerMP(qvws::CardMp, card);
        } else if (form == "FrmCompo") {
            EXPECT_TRUE(RawMaterials::AjouterLigneCompo(qvws::CompoMp, QString(), qvws::RefCompoName(round), "5"));
        } else {
            Planning::HeaderValues h;
            h.idcamion = qvws::RefCamion(round);
            h.dateheure = KorvaneFunctions::SysClock().now();
            EXPECT_EQ(Planning::EnregistrerEntete(qvws::TruckTrip(round), h, Planning::DecisionEntete(qvws::TruckTrip(round))), "");
        }
    }

    // The deletion as this workstation's editor runs it.
    static std::optional<RawMaterials::Refusal> remove(const Reference& r, int round) {
        RawMaterials::Row row;
        row.cells = {QString::number(r.id(round))};
        row.iddepot = r.id(round);
        return RawMaterials::Delete(RawMaterials::Editor(QString::fromLatin1(r.form)), row);
    }

    qint32 rowsOf(const Reference& r, int round) const {
        const QString form = QString::fromLatin1(r.form);
        const char* sql = form == "FrmDepot" ? "SELECT COUNT(*) FROM depot WHERE iddepot = ?"
                          : form == "FrmCompo" ? "SELECT COUNT(*) FROM compo WHERE idcompo = ?"
                                               : "SELECT COUNT(*) FROM camion WHERE idcamion = ?";
        return GetCount(sql, {r.id(round)});
    }
};

// The use saved first, the deletion while it is not yet committed: the
// deletion waits, counts the use and refuses.
TEST_P(ReferenceRaceTest, DeletionDuringAUseIsRefused) {
    for (const Reference& r : kReferences) {
        SCOPED_TRACE(r.form);
        const QString other = interleaved(r.deletion, [&] { use(r, 0); });
        EXPECT_TRUE(other.startsWith("REFUSED") && other.contains(QString::fromUtf8(r.used))) << other.toStdString();
        EXPECT_EQ(rowsOf(r, 0), 1);
        EXPECT_EQ(GetCount(r.orphans), 0);
    }
}

// The deletion first, the use while it is not yet committed: the use waits,
// finds the row gone and is refused; nothing of it is written.
TEST_P(ReferenceRaceTest, UseDuringADeletionIsRefused) {
    for (const Reference& r : kReferences) {
        SCOPED_TRACE(r.form);
        const QString other = interleaved(r.use, [&] { EXPECT_FALSE(remove(r, 1)); }, 1, 1);
        EXPECT_TRUE(other.startsWith("REFUSED") && other.contains(QString::fromUtf8(r.gone))) << other.toStdString();
        EXPECT_EQ(rowsOf(r, 1), 0);
        EXPECT_EQ(GetCount(r.orphans), 0);
    }
}

// The trip editor read the trucks when it opened; another workstation deleted
// the chosen one before the header was saved.
TEST_P(ReferenceRaceTest, TripHeaderOnATruckDeletedSinceTheEditorOpened) {
    Planning::HeaderValues h;
    h.idcamion = qvws::RefCamion(0);
    h.nomchauffeur = "Avant";
    h.dateheure = KorvaneFunctions::SysClock().now();
    const KorvaneData::Precondition entete = Planning::DecisionEntete(qvws::TruckTrip(0));
    EXPECT_TRUE(runOther("suppression_camion").startsWith("OK"));
    EXPECT_TRUE(Planning::EnregistrerEntete(qvws::TruckTrip(0), h, entete).contains("Ce camion vient d'être supprimé par un autre poste"));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM planning WHERE idplanning = ? AND nomchauffeur = 'Avant'", {qvws::TruckTrip(0)}), 0);
}

// A formula saved with a raw material that another workstation deletes
// meanwhile: the deletion waits for the save, which holds the raw material,
// then moves the formula's line to raw material 1 as it does every use. Had
// it not waited, the line committed after it would name no raw material.
TEST_P(ReferenceRaceTest, RawMaterialDeletedDuringAFormulaSave) {
    Formulas::FormuleInput in;
    in.nomformule = QStringLiteral("Formule pendant une suppression");
    in.idcomplement = in.idmodeemploi = in.idfabfamille = QStringLiteral("0");
    in.lignes = {{QStringLiteral("A supprimer 0"), QStringLiteral("60")}, {QStringLiteral("Soak MP 3"), QStringLiteral("40")}};
    in.dateHeure = KorvaneFunctions::SysClock().now();
    const QString other = interleaved("suppression_mp", [&] { EXPECT_EQ(Formulas::EnregistrerFormule(in).refus, Formulas::Refus::Aucun); });
    EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE idmp = ?", {qvws::FirstDeletedMp}), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_mp f WHERE NOT EXISTS (SELECT 1 FROM mp m WHERE m.idmp = f.idmp)"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_mp WHERE idmp = ?", {qvws::FirstDeletedMp}), 0);
}

QV_SERVER_TEST_SUITE(ReferenceRaceTest);

}  // namespace
