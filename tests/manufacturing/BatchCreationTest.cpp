// A batch for order lines: the dialog's proposal and offer, a new batch
// copied from the reference line and scaled (kilograms half to even), the
// sharing among the lines in their order, a batch taken from stock, and the
// refusals that write nothing.
#include "BatchFixture.h"
#include "CommandFakes.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/BatchHandOvers.h"
#include "manufacturing/FrmFabricationCreer.h"
#include "manufacturing/ManufacturingData.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace Manufacturing;

class RecordedOrderForms final : public Manufacturing::OrderFormPrint {
public:
    void ImprimerBonCommande(qint32 idproduit, const QString& mode) override { shown << QString("%1:%2").arg(idproduit).arg(mode); }
    QStringList shown;
};

class BatchCreationTest : public qvtest::BatchTest {
protected:
    // Runs Fabriquer with the dialog driven by the script.
    bool fabriquer(const QList<qint32>& lignes, std::function<void(FrmFabricationCreer&)> script) {
        ui->dialogs.push_back([script](QDialog& d) { script(static_cast<FrmFabricationCreer&>(d)); });
        return Manufacturing::Fabriquer(lignes);
    }
    static void nouvelle(FrmFabricationCreer& d, const QString& kg) {
        d.OptNouveau->click();
        d.TxtQuantite->setText(kg);
        d.BtnOK->click();
    }
    int written() { return count("SELECT COUNT(*) FROM fab") + count("SELECT COUNT(*) FROM commande_fab"); }

    qvtest::ScopedCommandFakes fakes;
    RecordedOrderForms forms;
    qvtest::ScopedService<Manufacturing::OrderFormPrint> formsInstalled{Manufacturing::services::orderFormPrint, &forms};
};

// The whole road for one line of 5,000 kg: proposal, rows, sharing, editor.
TEST_P(BatchCreationTest, NewBatchForOneLine) {
    ligneVache(1, 5000);
    // The depot's first cell is the one proposed.
    KorvaneData::Execute("UPDATE depot SET cellules = 'C12,C13' WHERE iddepot = 1");
    KorvaneData::Execute("UPDATE commande_produit SET iddepot = 1 WHERE idproduit = 1");
    bool proposed = false;
    EXPECT_TRUE(fabriquer({1}, [&](FrmFabricationCreer& d) {
        EXPECT_EQ(d.windowTitle(), "Fabrication");
        EXPECT_EQ(d.TxtQuantite->text(), "5000");
        // Nothing in stock: a new batch only.
        EXPECT_TRUE(d.OptNouveau->isChecked());
        EXPECT_FALSE(d.OptNouveau->isEnabled());
        EXPECT_FALSE(d.OptStock->isEnabled());
        proposed = true;
        nouvelle(d, "5000");
    }));
    ASSERT_TRUE(proposed);
    const qint32 idfab = count("SELECT MAX(idfab) FROM fab");
    EXPECT_EQ(rows("SELECT nomfab, quantitefab, quantitedest, nomtechnicien, nettmelangeuse, siloattente, dateheurefab, iddepot, conforme, numof FROM fab"),
              QStringList{"Ligne 1|5000|5000||N||202612140941|1||"});
    EXPECT_EQ(rows("SELECT idformulecompo, pourcentformule FROM fab_formule WHERE idfab = ?", {idfab}).size(), 1);
    EXPECT_EQ(rows("SELECT idmp, nocellule, quantitefabmp, dateheure, nosac, typepesee FROM fab_mp WHERE idfab = ? ORDER BY idfabmp", {idfab}),
              (QStringList{"1|C12|3000|202612140941||0", "2|C12|2000|202612140941||0"}));
    EXPECT_EQ(rows("SELECT idproduit, idfab, quantite FROM commande_fab"), QStringList{QString("1|%1|5000").arg(idfab)});
    EXPECT_EQ(fakes.events().join(" | "), QString("load:FrmFabrication | FrmFabrication.Modif(%1) | show:FrmFabrication").arg(idfab));
}

// The share of a raw material in double precision, rounded half to even.
TEST_P(BatchCreationTest, RawMaterialKilogramsHalvesToEven) {
    ligne(1, 1, 1000);
    insertRow("commande_formule", {{"idproduit", 1}, {"idformulecompo", 11}, {"pourcentformule", 100}});
    commandeMP(1, 1, 75, 750);
    commandeMP(1, 3, 25, 250);
    const LigneReference ref = *LireLigneReference(1);
    const struct {
        int batch;
        const char* kg;
    } cases[] = {{10, "8|2"}, {14, "10|4"}, {1500, "1125|375"}, {6, "4|2"}};
    for (const auto& c : cases) {
        const qint32 idfab = CreerFab(ref, c.batch, QDateTime(QDate(2026, 12, 14), QTime(9, 41)));
        EXPECT_EQ(rows("SELECT quantitefabmp FROM fab_mp WHERE idfab = ? ORDER BY idfabmp", {idfab}).join('|'), c.kg) << c.batch;
    }
}

// Lines served in list order; where the batch runs out the line takes what is
// left; a line needing nothing takes all that remains.
TEST_P(BatchCreationTest, SharingInListOrder) {
    const struct {
        const char* cas;
        int batch;
        QList<int> besoins;   // ordered kg of lines 1, 2, 3
        int dejaLigne2;       // kg line 2 already has from another batch
        const char* parts;    // "line:kg" rows written
        int dest;
    } cases[] = {
        {"batch larger than the needs", 7000, {3000, 2000, 1000}, 0, "1:3000 2:2000 3:1000", 6000},
        {"batch runs out on line 2", 4000, {3000, 2000, 1000}, 0, "1:3000 2:1000", 4000},
        {"line 2 needs nothing more", 4000, {1000, 500, 1000}, 500, "1:1000 2:3000", 4000},
    };
    int base = 0;
    for (const auto& c : cases) {
        KorvaneData::Execute("DELETE FROM commande_fab");
        QList<qint32> lignes;
        for (int i = 0; i < 3; ++i) {
            ligne(base + i + 1, 1, c.besoins[i]);
            lignes << base + i + 1;
        }
        if (c.dejaLigne2) commandeFab(base + 2, 999, c.dejaLigne2);
        fab(base + 100, c.batch);
        PartagerFab(base + 100, lignes);
        QStringList parts;
        for (const QString& r : rows("SELECT idproduit, quantite FROM commande_fab WHERE idfab = ? ORDER BY idcommandefab", {base + 100}))
            parts << QString::number(r.section('|', 0, 0).toInt() - base) + ":" + r.section('|', 1);
        EXPECT_EQ(parts.join(' '), c.parts) << c.cas;
        EXPECT_EQ(count("SELECT quantitedest FROM fab WHERE idfab = ?", {base + 100}), c.dest) << c.cas;
        base += 10;
    }
}

// Batches in stock: unassigned kilograms, same formulas, dated before today
// + 60 days, newest first; the production program's own orders first when on.
TEST_P(BatchCreationTest, BatchesOffered) {
    ligneVache(1, 4000);
    const struct {
        int idfab, quantite, dest;
        const char* date;
        int compo;
    } fabs[] = {{1, 8000, 7000, "202612100800", 11}, {2, 3000, 0, "202612120800", 11},  {3, 3000, 3000, "202612130800", 11},
                {4, 3000, 0, "202612130800", 21},    {5, 2000, 0, "202702110800", 11},  {6, 2000, 0, "202702130800", 11}};
    for (const auto& f : fabs) {
        insertRow("fab", {{"idfab", f.idfab}, {"nomfab", QString("Fab %1").arg(f.idfab)}, {"quantitefab", f.quantite}, {"quantitedest", f.dest},
                          {"dateheurefab", f.date}, {"iddepot", 1}});
        fabFormule(f.idfab, f.compo, 100);
    }
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 41));
    OffreFabs offre = FabsOffertes(*LireLigneReference(1), now);
    EXPECT_FALSE(offre.pyxolde);
    QStringList seen;
    for (const FabOfferte& f : offre.fabs) seen << QString("%1|%2|%3|%4").arg(f.idfab).arg(f.dateHeure, f.quantite, f.nomfab);
    // 59 days ahead (11/02) offered, 61 days ahead (13/02) not.
    const QStringList attendu{"5|11/02/2027 08:00|" + FormatQuantite(2000) + " kg|Fab 5", "2|12/12/2026 08:00|" + FormatQuantite(3000) + " kg|Fab 2",
                              "1|10/12/2026 08:00|" + FormatQuantite(1000) + " kg|Fab 1"};
    EXPECT_EQ(seen, attendu);

    parametre("PyxoldeActive", "1");
    EXPECT_EQ(FabsOffertes(*LireLigneReference(1), now).fabs.size(), 3) << "no order of the production program: the stock";
    KorvaneData::Execute("UPDATE fab SET numof = '1-1' WHERE idfab IN (2, 3)");
    offre = FabsOffertes(*LireLigneReference(1), now);
    EXPECT_TRUE(offre.pyxolde);
    ASSERT_EQ(offre.fabs.size(), 1);
    EXPECT_EQ(offre.fabs.first().idfab, 2);
}

// A batch in stock for one line: 1,000 kg left of 8,000 for a need of 4,000;
// it is then fully assigned and the line's order form is previewed.
TEST_P(BatchCreationTest, BatchTakenFromStock) {
    ligneVache(1, 4000);
    insertRow("fab", {{"idfab", 7}, {"nomfab", "Vache"}, {"quantitefab", 8000}, {"quantitedest", 7000}, {"dateheurefab", "202612100800"}});
    fabFormule(7, 11, 100);
    commandeFab(9, 7, 7000);
    EXPECT_TRUE(fabriquer({1}, [](FrmFabricationCreer& d) {
        EXPECT_TRUE(d.OptNouveau->isChecked());
        EXPECT_TRUE(d.OptStock->isEnabled());
        EXPECT_EQ(d.OptStock->text(), "&Utiliser le stock existant");
        ASSERT_EQ(d.LstFab->topLevelItemCount(), 1);
        d.OptStock->click();
        d.LstFab->setCurrentItem(d.LstFab->topLevelItem(0));
        d.BtnOK->click();
        EXPECT_EQ(d.IDFabStock, 7);
    }));
    EXPECT_EQ(rows("SELECT idproduit, quantite FROM commande_fab WHERE idfab = 7 ORDER BY idcommandefab"), (QStringList{"9|7000", "1|1000"}));
    EXPECT_EQ(count("SELECT quantitedest FROM fab WHERE idfab = 7"), 8000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab"), 1);
    EXPECT_EQ(forms.shown, QStringList{"1:A"});
    EXPECT_TRUE(fakes.events().isEmpty());
}

// What ends without writing: refusals before the dialog, the dialog's own
// refusal, cancelling, stock chosen without a row, an ordered quantity of 0.
TEST_P(BatchCreationTest, NothingWritten) {
    ligneVache(1, 4000);
    ligneVache(2, 1000);
    ligne(3, 1, 1000);
    insertRow("commande_formule", {{"idproduit", 3}, {"idformulecompo", 21}, {"pourcentformule", 100}});
    commandeMP(3, 2, 75, 750);
    commandeMP(3, 3, 25, 250);
    ligneVache(4, 0);

    EXPECT_FALSE(Manufacturing::Fabriquer({99}));
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_FALSE(Manufacturing::Fabriquer({1, 2, 3}));
    EXPECT_TRUE(ui->dialogTitles.isEmpty());

    // Two lines alike: the proposal sums their needs; refused quantities keep the dialog open.
    EXPECT_TRUE(fabriquer({1, 2}, [&](FrmFabricationCreer& d) {
        EXPECT_EQ(d.TxtQuantite->text(), "5000");
        for (const char* bad : {"0", "-5", "abc", "1,5"}) {
            d.TxtQuantite->setText(bad);
            d.BtnOK->click();
            EXPECT_TRUE(d.isVisible()) << bad;
            EXPECT_EQ(status(), QString::fromUtf8("La valeur « %1 » est refusée : « Quantité à fabriquer » accepte un nombre entier de "
                                                  "kilogrammes à partir de 1.")
                                    .arg(QString::fromUtf8(bad)))
                << bad;
        }
        d.TxtQuantite->setText("");
        d.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(status(), "Le champ 'Quantité à fabriquer' n'est pas renseigné.");
        d.BtnAnnuler->click();
    }));
    insertRow("fab", {{"idfab", 7}, {"nomfab", "Vache"}, {"quantitefab", 8000}, {"quantitedest", 0}, {"dateheurefab", "202612100800"}});
    fabFormule(7, 11, 100);
    EXPECT_TRUE(fabriquer({1}, [](FrmFabricationCreer& d) {
        d.OptStock->click();
        d.LstFab->clearSelection();
        d.BtnOK->click();
    }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_fab"), 0);
    // The window's close box.
    EXPECT_TRUE(fabriquer({1}, [](FrmFabricationCreer& d) { d.close(); }));

    ui->answers.push_back(KorvaneFunctions::MsgAnswer::OK);
    EXPECT_TRUE(fabriquer({4}, [](FrmFabricationCreer& d) { nouvelle(d, "1000"); }));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes.first().text,
              "La quantité commandée de ce produit est nulle : les quantités des matières premières ne peuvent pas être calculées.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_fab"), 0);
    EXPECT_TRUE(fakes.events().isEmpty());
}

QV_DB_TEST_SUITE(BatchCreationTest);

}  // namespace
