// What a reference editor or the note's print dialog showed, acted on after
// another workstation changed it. A cahier des charges deleted without the
// question that tells of its clients took away the requirement a card had
// just been given; a truck's change wrote over a rename, or said "modifié"
// of a truck deleted; the print dialog wrote its date over a note invoiced
// meanwhile. Each is now read again under the row's lock and refused.
#include "OtherWorkstation.h"
#include "WorkstationWork.h"

#include "base/Conflict.h"
#include "base/KvError.h"
#include "clients/ClientFile.h"
#include "data/Transaction.h"
#include "documents/DeliveryNotePrinting.h"
#include "documents/PrintModels.h"
#include "rawmaterials/RefTables.h"

namespace {

using KorvaneData::GetCount;

// The refusal a save raises, "" when it wrote.
QString refusalOf(const std::function<void()>& save) {
    try {
        save();
    } catch (const KorvaneFunctions::Refusal& r) {
        return r.description();
    }
    return QString();
}

class ReferenceEditorRaceTest : public qvtest::OtherWorkstationTest {
protected:
    static RawMaterials::Row cdcRow(int round) {
        RawMaterials::Row row;
        row.cells = {QString::number(qvws::RefCdc(round))};
        return row;
    }
    static qint32 links(int round) {
        return GetCount("SELECT COUNT(*) FROM client_cdc WHERE idclient = ? AND idcdc = ?", {qvws::CdcClient, qvws::RefCdc(round)});
    }
    static std::optional<RawMaterials::Row> listedTruck(int round) {
        for (const RawMaterials::Row& r : RawMaterials::ListRows(RawMaterials::Editor("FrmCamion")))
            if (r.cells.value(0) == QString::number(qvws::RefCamion(round))) return r;
        return std::nullopt;
    }
    // The refusal a save raises or, from a procedure that traps it, the one
    // box it showed; "" when it wrote.
    QString told(const std::function<void()>& save) {
        const qsizetype shown = ui->boxes.size();
        try {
            save();
        } catch (const KorvaneFunctions::Refusal& r) {
            return r.description();
        } catch (const KorvaneFunctions::KvError& e) {
            if (e.number() != KorvaneFunctions::Err::RefusalShown) throw;
            EXPECT_EQ(ui->boxes.size(), shown + 1);
            return ui->boxes.value(shown).text;
        }
        return QString();
    }
    // The dialog's values for the truck as listed, its name typed anew.
    static QVariantList renamed(const RawMaterials::Row& shown, const QString& name) {
        QVariantList values;
        for (const RawMaterials::DialogField& f : RawMaterials::DialogFields(RawMaterials::Editor("FrmCamion"), false, &shown)) values << f.value;
        values[1] = name;
        return values;
    }
};

// The editor asked nothing (no client had it); the card is saved with it
// ticked before the deletion runs: the deletion would take the new link away
// unasked. It is refused and the card keeps its requirement.
TEST_P(ReferenceEditorRaceTest, CahierDesChargesTickedOnACardAfterItsDeletionWasAsked) {
    const RawMaterials::RefTable& t = RawMaterials::Editor("FrmCDC");
    ASSERT_FALSE(RawMaterials::CheckDelete(t, 2, cdcRow(0)));
    const std::optional<RawMaterials::Question> asked = RawMaterials::DeleteQuestion(t, cdcRow(0));
    ASSERT_FALSE(asked) << "no client nor formula has it yet";
    const QString card = runOther("suppression_cdc", 1);
    ASSERT_TRUE(card.startsWith("OK")) << card.toStdString();
    ASSERT_EQ(links(0), 1);
    const std::optional<RawMaterials::Refusal> refus = RawMaterials::Delete(t, cdcRow(0), asked);
    ASSERT_TRUE(refus);
    EXPECT_EQ(refus->text, RawMaterials::RowNowUsedText);
    EXPECT_EQ(links(0), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM cdc WHERE idcdc = ?", {qvws::RefCdc(0)}), 1);
}

// The card's save holds the cahier des charges while another workstation's
// editor, which asked nothing, deletes it: the deletion waits, then is refused.
TEST_P(ReferenceEditorRaceTest, CahierDesChargesDeletedWhileACardTicksIt) {
    const qint32 idclient = qvws::CdcClient;
    const KorvaneData::Precondition lue = Clients::DecisionFiche(idclient);
    std::optional<Clients::FicheClient> f = Clients::LireFiche(idclient);
    ASSERT_TRUE(f);
    f->cdc << qvws::RefCdcTitle(1);
    const QString other = interleaved("suppression_cdc", [&] { EXPECT_GT(Clients::EnregistrerFiche(*f, false, lue), 0); }, 0, 1);
    EXPECT_TRUE(other.startsWith("REFUSED") && other.contains("vient d'associer")) << other.toStdString();
    EXPECT_EQ(links(1), 1);
}

// The truck as the editor listed it; another workstation renames it, or
// deletes it, before OK: nothing is written over it, and the user is told.
TEST_P(ReferenceEditorRaceTest, TruckChangedOrDeletedSinceTheEditorListedIt) {
    const RawMaterials::RefTable& t = RawMaterials::Editor("FrmCamion");
    struct Case {
        const char* other;
        const QString& told;
        qint32 trucksLeft;
    };
    const Case cases[] = {{"modification_camion", RawMaterials::RowChangedText, 1}, {"suppression_camion", RawMaterials::RowGoneText, 0}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        const std::optional<RawMaterials::Row> shown = listedTruck(round);
        ASSERT_TRUE(shown);
        const QString other = runOther(c.other, 1, round);
        ASSERT_TRUE(other.startsWith("OK")) << other.toStdString();
        const QString before = KorvaneData::GetStringValue("SELECT nomcamion FROM camion WHERE idcamion = ?", QString(), {qvws::RefCamion(round)});
        EXPECT_EQ(refusalOf([&] { RawMaterials::Change(t, renamed(*shown, "Ici"), *shown); }), c.told);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM camion WHERE idcamion = ?", {qvws::RefCamion(round)}), c.trucksLeft);
        EXPECT_EQ(KorvaneData::GetStringValue("SELECT nomcamion FROM camion WHERE idcamion = ?", QString(), {qvws::RefCamion(round)}), before);
        ++round;
    }
}

// The print dialog loaded a note still to invoice; the board invoices it
// before OK: the date the accounting program was sent stays the note's.
TEST_P(ReferenceEditorRaceTest, NotePrintedAfterAnotherWorkstationInvoicedIt) {
    const qint32 idbl = qvws::FirstExportBl;
    const KorvaneData::Precondition lu = Documents::DecisionBL(idbl);
    const QString invoiced = runOther("export_facturation");
    ASSERT_TRUE(invoiced.startsWith("OK")) << invoiced.toStdString();
    const QString date = KorvaneData::GetStringValue("SELECT dateheurebl FROM bl WHERE idbl = ?", QString(), {idbl});
    const QString told = refusalOf([&] {
        Documents::EnregistrerBL(idbl, QDateTime(QDate(2031, 1, 2), QTime(3, 4)), "Standard", "Standard", lu);
    });
    EXPECT_TRUE(told.contains("Un autre poste vient de modifier ce bon de livraison")) << told.toStdString();
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT dateheurebl FROM bl WHERE idbl = ?", QString(), {idbl}), date);
    // Loaded again, the dialog's OK writes.
    EXPECT_EQ(refusalOf([&] { Documents::EnregistrerBL(idbl, QDateTime(QDate(2031, 1, 2), QTime(3, 4)), "Standard", "Standard", Documents::DecisionBL(idbl)); }),
              QString());
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT dateheurebl FROM bl WHERE idbl = ?", QString(), {idbl}), QString("203101020304"));
}

// A value the table keeps once (a depot's name, a label model's name), added
// by two workstations at once: one row, and the second is told in French that
// the other's add went first, not the engine's refusal of a duplicate nor a
// number "taken"; added when it was already there, the add says so.
TEST_P(ReferenceEditorRaceTest, ValueKeptOnceAddedByTwoWorkstations) {
    const RawMaterials::RefTable& depots = RawMaterials::Editor("FrmDepot");
    const auto depotValues = [&](const QString& name) {
        QVariantList values;
        for (const RawMaterials::DialogField& f : RawMaterials::DialogFields(depots, true, nullptr)) values << f.value;
        values[1] = name;
        values[2] = RawMaterials::FillColours().value(1);
        values[3] = QStringLiteral("Standard");
        return values;
    };
    struct Case {
        const char* other;  // the other workstation's add of the same value (round 0)
        QString value;
        std::function<void()> ours;
        QString count;      // the rows holding the value
        QString toldOther;  // what the other reads when ours went first
        QString toldUs;     // what we read when the other's went first
    };
    const QString depot = QStringLiteral("Soak ajout 0"), model = QStringLiteral("SoakAjoutA");
    const Case cases[] = {
        {"ajout_depot", depot, [&] { RawMaterials::Add(depots, depotValues(depot)); }, "SELECT COUNT(*) FROM depot WHERE nomdepot = ?",
         RawMaterials::ValueTakenMeanwhileText("Nom", depot), RawMaterials::ValueTakenText("Nom", depot)},
        {"ajout_modele", model, [&] { Documents::AjouterModele(model); }, "SELECT COUNT(*) FROM modele_eti WHERE nommodele = ?",
         Documents::MessageModeleAjouteAilleurs(model), Documents::MessageModeleExistant(model)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        // Ours holds its new row uncommitted while the other adds the same value: the other waits, then is refused.
        const QString other = interleaved(c.other, [&] { EXPECT_EQ(told(c.ours), QString()); });
        EXPECT_TRUE(other.startsWith("REFUSED") && other.contains(c.toldOther)) << other.toStdString();
        EXPECT_EQ(GetCount(c.count, {c.value}), 1);
        // Added again once it is there: refused with what holds it, nothing written.
        EXPECT_EQ(told(c.ours), c.toldUs);
        EXPECT_EQ(GetCount(c.count, {c.value}), 1);
    }
}

QV_SERVER_TEST_SUITE(ReferenceEditorRaceTest);

}  // namespace
