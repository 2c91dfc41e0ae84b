// A new mill on a fresh database, through the program's own windows only: the
// default depot, a new raw material placed in that depot from its card, and
// its first receipt stored; then on to its first invoiced delivery note. The test writes no row itself; boxes and modal
// windows are answered as a user would.
#include "DbFixture.h"
#include "FixedClock.h"
#include "FakePrinters.h"
#include "FakeShell.h"
#include "MainStatusPanels.h"
#include "../print/PopplerTools.h"
#include "print/FrmKorvanePrint.h"
#include "print/Printers.h"
#include "app/Wiring.h"
#include "clients/FrmClient.h"
#include "formulas/FormuleFrame.h"
#include "formulas/FrmFormule.h"
#include "documents/FrmImprimerBL.h"
#include "maintenance/FrmKorvaneOptions.h"
#include "maintenance/Backup.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/FrmKorvaneUpdate.h"
#include "shell/Startup.h"
#include "base/ErrorHandler.h"
#include "data/Connection.h"
#include "data/SplashLoadData.h"
#include "data/SiteSettings.h"
#include "HttpFake.h"
#include "ProgramRun.h"
#include "manufacturing/FabricationDestinationsFrame.h"
#include "manufacturing/FabricationFormulesFrame.h"
#include "manufacturing/FrmFabrication.h"
#include "planning/FrmPlanningDetails.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmPlannings.h"
#include "planning/PlanningsFactureFrame.h"
#include "shell/ListUtils.h"
#include "planning/FrmPlanningCommandes.h"
#include "planning/TripGrid.h"
#include "shell/Saisie.h"
#include "orders/CommandeClientFrame.h"
#include "orders/CommandeEnteteFrame.h"
#include "orders/CommandeLigneFrame.h"
#include "orders/FrmCommande.h"
#include "shell/FormRegistry.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "rawmaterials/FrmMP.h"
#include "rawmaterials/FrmRefTable.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shelldb/CtlListe.h"
#include "stock/FrmMPBilan.h"
#include "stock/FrmMPEntree.h"
#include "stock/FrmMarchandise.h"
#include "stock/StockLedger.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTreeWidget>
#include <QLockFile>

namespace {

using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class FreshSiteRoadTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(8, 30))));
        App::app::Wire();
    }
    void TearDown() override {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<FrmMPEntree*>(w) || qobject_cast<FrmMP*>(w) || qobject_cast<FrmRefTable*>(w) || qobject_cast<FrmFormule*>(w) ||
                qobject_cast<FrmClient*>(w) || qobject_cast<FrmCommande*>(w) ||
                qobject_cast<FrmFabrication*>(w) ||
                qobject_cast<FrmPlanning*>(w) ||
                qobject_cast<FrmKorvaneOptions*>(w) || qobject_cast<FrmKorvaneUpdate*>(w))
                windows << w;
        for (QWidget* w : KorvaneMain::FormRegistry::forms())
            if (!windows.contains(w)) windows << w;
        qDeleteAll(windows);
        QApplication::processEvents();
        DbTest::TearDown();
    }
    template <class W>
    W* open(const char* word) {
        KorvaneMain::Exec(QString::fromLatin1(word));
        QApplication::processEvents();
        W* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<W*>(w); f && f->isVisible()) found = f;
        return found;
    }

    // A window the command word opens anew.
    template <class W>
    W* openNew(const char* word) {
        QList<QWidget*> before = QApplication::topLevelWidgets();
        before += KorvaneMain::FormRegistry::forms();
        KorvaneMain::Exec(QString::fromLatin1(word));
        QApplication::processEvents();
        QList<QWidget*> after = QApplication::topLevelWidgets();
        after += KorvaneMain::FormRegistry::forms();
        for (QWidget* w : after)
            if (auto* f = qobject_cast<W*>(w); f && !before.contains(w)) return f;
        return nullptr;
    }

    // The fresh site up to its first stored receipt of the raw material.
    void firstReceipt(const QString& name) {
        defaultDepot();
        newRawMaterial(name);
        receipt(name, "5000");
    }

    // Formules > Ajouter: one formula, all of the raw material.
    void newFormula(const QString& formula, const QString& mp) {
        auto* w = openNew<FrmFormule>("ajoutformule");
        ASSERT_NE(w, nullptr);
        FormuleFrame* p = w->Pane;
        p->TxtNomFormule->setText(formula);
        p->TxtCodeFacture->setText("V18");
        p->CmbNomMP->setEditText(mp);
        p->TxtQuantite->setText("100");
        p->BtnAjout->click();
        ASSERT_EQ(p->LstComposants->topLevelItemCount(), 1);
        w->BtnOK->click();
        EXPECT_EQ(status.panels->panelText("MAIN"), "Formule enregistrée !");
        w->close();
    }

    // Clients > Ajouter: the client card.
    void newClient(const QString& no, const QString& name) {
        auto* w = openNew<FrmClient>("ajoutclient");
        ASSERT_NE(w, nullptr);
        w->TxtNoClient->setText(no);
        w->TxtNom->setText(name);
        w->BtnOK->click();
        EXPECT_EQ(status.panels->panelText("MAIN"), "Client ajouté !");
    }

    // Commandes > Ajouter: the order, then its one line of the formula, at
    // the price typed (a null text: the price is not known yet, the line
    // left unticked for invoicing).
    void newOrder(const QString& no, const QString& formula, const QString& kg, const QString& price = "280") {
        auto* w = openNew<FrmCommande>("ajoutcommande");
        ASSERT_NE(w, nullptr);
        w->Client()->TxtNoClient->setText(no);
        QApplication::processEvents();
        w->Entete()->BtnOKCommande->click();
        EXPECT_EQ(status.panels->panelText("MAIN"), "Commande enregistrée !");
        ASSERT_TRUE(w->Ligne()->NouveauProduit);
        w->Ligne()->TxtQuantite->setText(kg);
        w->Ligne()->CmbFormule->setEditText(formula);
        w->Ligne()->TxtPourcent->setText("100");
        w->Ligne()->BtnAjoutFormule->click();
        // The invoicing export is on: the line is invoiced at the price typed.
        EXPECT_TRUE(w->Ligne()->ChkCeres->isChecked());
        if (price.isNull()) w->Ligne()->ChkCeres->setChecked(false);
        else w->Ligne()->TxtPrix->setText(price);
        w->Ligne()->BtnOKProduit->click();
        EXPECT_EQ(status.panels->panelText("MAIN"), "Produit enregistré !");
        w->close();
    }

    // Fabrication > Ajouter: the batch of the formula, stored, then opened
    // again by its number to serve the order line by its number. The batch is
    // not weighed: the serial terminal plays no part in this road.
    qint32 newBatch(const QString& formula, const QString& kg, qint32 idproduit) {
        auto* w = openNew<FrmFabrication>("ajoutfabrication");
        if (!w) {
            ADD_FAILURE() << "no batch window";
            return 0;
        }
        w->TxtQuantite->setText(kg);
        w->Formules()->CmbFormule->setEditText(formula);
        w->Formules()->TxtPourcent->setText("100");
        w->Formules()->BtnAjoutFormule->click();
        w->BtnOK->click();
        const qint32 idfab = GetCount("SELECT COALESCE(MAX(idfab), 0) FROM fab");
        if (idfab <= 0) {
            ADD_FAILURE() << "no batch stored";
            return 0;
        }
        ui->inputs.push_back(QString::number(idfab));
        w = openNew<FrmFabrication>("modiffab");
        if (!w) {
            ADD_FAILURE() << "the stored batch does not open";
            return 0;
        }
        EXPECT_EQ(w->TxtNoInt->text(), QString::number(idfab));
        EXPECT_EQ(w->TxtQuantite->text(), kg);
        ui->inputs.push_back(QString::number(idproduit));
        ui->dialogs.push_back([](QDialog& d) { static_cast<Saisie&>(d).findChild<QPushButton*>("BtnOK")->click(); });
        w->Destinations()->CmdDestProduitID->trigger();
        return idfab;
    }

    // Références > Camions: a two-compartment truck.
    void newTruck(const QString& name) {
        auto* w = openNew<FrmRefTable>("camions");
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->windowTitle(), "Camions");
        ui->dialogs.push_back([name](QDialog& d) {
            auto& s = static_cast<Saisie&>(d);
            s.Txt(2)->setText(name);
            s.Txt(3)->setText("2");
            s.Txt(4)->setText("12000,12000");
            s.findChild<QPushButton*>("BtnOK")->click();
        });
        w->BtnAjouter->click();
        EXPECT_EQ(status.panels->panelText("MAIN"), "Camion ajouté !");
        w->close();
    }

    // Planning > Ajouter: the trip on that truck, then the order line loaded
    // in its first compartment through the picker.
    FrmPlanning* newTrip(const QString& truck, qint32 idproduit) {
        ui->dialogs.push_back([truck](QDialog& d) {
            auto& s = static_cast<Saisie&>(d);
            QComboBox* c = s.CmbDropDown(4);
            c->setCurrentIndex(c->findText(truck));
            s.Cmb(5)->setEditText("Marc");
            s.findChild<QPushButton*>("BtnOK")->click();
        });
        auto* w = openNew<FrmPlanning>("ajoutplanning");
        if (!w) {
            ADD_FAILURE() << "no trip window";
            return nullptr;
        }
        w->LstPlanning->selectRow(0);
        w->LstPlanning_MouseUp(1, 0, 0, 0);
        ui->dialogs.push_back([idproduit](QDialog& d) {
            auto& p = static_cast<FrmPlanningCommandes&>(d);
            for (int i = 0; i < p.LstProduits->topLevelItemCount(); ++i)
                if (p.LstProduits->topLevelItem(i)->text(0) == QString::number(idproduit))
                    p.LstProduits->setCurrentItem(p.LstProduits->topLevelItem(i));
            p.BtnOK->click();
        });
        w->BtnAjout->click();
        return w;
    }

    // Outils > Options: a site setting changed through its own box.
    void siteSetting(FrmKorvaneOptions* w, const QString& key, std::function<void(Saisie&)> fill) {
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < w->LstSite->topLevelItemCount(); ++i)
            if (w->LstSite->topLevelItem(i)->data(0, Qt::UserRole).toString() == key) item = w->LstSite->topLevelItem(i);
        ASSERT_NE(item, nullptr) << key.toStdString();
        ui->dialogs.push_back([fill](QDialog& d) {
            auto& s = dynamic_cast<Saisie&>(d);
            fill(s);
            s.BtnOK_Click();
        });
        w->LstSite->setCurrentItem(item);
        w->LstSite_DblClick();
    }
    void invoicingExport(const QString& folder) {
        const qsizetype shown = ui->boxes.size();
        auto* w = openNew<FrmKorvaneOptions>("options");
        ASSERT_NE(w, nullptr);
        // The shipped options file: a new workstation opens the window without a box.
        ASSERT_EQ(ui->boxes.size(), shown);
        siteSetting(w, "CeresActive", [](Saisie& s) { s.Chk(1)->setChecked(true); });
        siteSetting(w, "CeresDossier", [folder](Saisie& s) { s.TxtML(1)->setPlainText(folder); });
        siteSetting(w, "CeresCodeGenerique", [](Saisie& s) { s.TxtML(1)->setPlainText("GEN"); });
        w->BtnFermer->click();
        EXPECT_EQ(KorvaneData::GetBaseOption("CeresActive", ""), "1");
        EXPECT_EQ(KorvaneData::GetBaseOption("CeresDossier", ""), folder);
    }

    // The load's details, opened from its row: the weight typed by hand.
    void weighByHand(FrmPlanning* w, const QString& kg) {
        ui->dialogs.push_back([kg](QDialog& d) {
            auto& p = static_cast<FrmPlanningDetails&>(d);
            p.TxtQuantitePesee->setText(kg);
            p.BtnOK->click();
        });
        w->LstPlanning->selectRow(0);
        w->LstPlanning_DblClick(1, Planning::ColOrdreLivraison);
    }

    // "Créer BL": the print dialog answered with its labels and a preview;
    // each preview opened as PDF; the dialog, back after the preview, closed.
    void deliveryNote(FrmPlanning* w) {
        w->LstPlanning->selectRow(0);
        w->LstPlanning_MouseUp(1, 0, 0, 0);
        ASSERT_TRUE(w->BtnCreerBL->isEnabled());
        auto asked = std::make_shared<int>(0);
        for (int i = 0; i < 6; ++i)
            ui->dialogs.push_back([asked](QDialog& d) {
                if (auto* f = qobject_cast<FrmImprimerBL*>(&d)) {
                    if ((*asked)++ > 0) return f->BtnAnnuler->click();
                    EXPECT_TRUE(f->ChkEtiquettes->isChecked());
                    f->ChkApercu->setChecked(true);
                    return f->BtnOK->click();
                }
                if (auto* p = qobject_cast<FrmKorvanePrint*>(&d)) return p->button("PDFOpen")->trigger();
                d.close();
            });
        w->BtnCreerBL->click();
        QApplication::processEvents();
        ui->dialogs.clear();
    }

    // Références > Dépôts: the site's one depot becomes this workstation's default.
    void defaultDepot() {
        auto* w = open<FrmRefTable>("depots");
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->Lst->topLevelItemCount(), 1);
        w->Lst->setCurrentItem(w->Lst->topLevelItem(0));
        w->findChild<QPushButton*>("BtnParDefaut")->click();
        EXPECT_EQ(KorvaneData::GetDepotDefaultID(), 11);
    }

    // Matières > Matières premières: a new raw material, kept in the depot
    // ticked on its card.
    void newRawMaterial(const QString& name) {
        auto* w = open<FrmMP>("mp");
        ASSERT_NE(w, nullptr);
        ui->inputs.push_back(name);
        w->BtnAjoutMP->click();
        ASSERT_EQ(w->TxtNomMP->text(), name);
        QStringList offered;
        for (int i = 0; i < w->LstDepots->count(); ++i) offered << w->LstDepots->item(i)->text();
        ASSERT_EQ(offered, QStringList{"Dépôt principal"});
        w->LstDepots->item(0)->setCheckState(Qt::Checked);
        w->BtnOK->click();
        w->BtnFermer->click();
    }

    // Matières > Entrée de matière première: the receipt through its balance.
    QString receipt(const QString& name, const QString& quantite) {
        auto* w = open<FrmMPEntree>("ajoutmp");
        if (!w) {
            ADD_FAILURE() << "no receipt window";
            return {};
        }
        EXPECT_EQ(w->CmbDepot->GetDesc(), "Dépôt principal");
        w->CmbNomMP->setEditText(name);
        w->CmbNomMP_LostFocus();
        w->CmbNoCellule->setEditText("1");
        w->TxtQuantite->setText(quantite);
        w->TxtNoLot->setText("L-0412");
        ui->dialogs.push_back([](QDialog& d) {
            auto& f = static_cast<FrmMarchandise&>(d);
            f.OptAutre->click();
            f.TxtAutre->setText("Blé tendre");
            f.BtnOK->click();
        });
        w->BtnMarchandise_Click();
        EXPECT_EQ(w->TxtMarchandise->text(), "Blé tendre");
        // The previous load has no hygiene level: the box asks to go on (yes).
        ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
        ui->dialogs.push_back([](QDialog& d) { static_cast<FrmMPBilan&>(d).BtnEnregistrer->click(); });
        const QString numero = w->TxtNoInt->text();
        w->BtnOK_Click();
        return numero;
    }

    qvtest::ScopedClock clock;
    // With the progress panel the batch and note printing use.
    qvtest::MainStatusPanels status{true};
};

TEST_P(FreshSiteRoadTest, FromAnEmptySiteToAStoredReceipt) {
    ASSERT_EQ(GetCount("SELECT COUNT(*) FROM stock_depot"), 0);
    defaultDepot();
    newRawMaterial("Blé tendre");
    const qint32 idmp = GetCount("SELECT idmp FROM mp WHERE nommp = ?", {"Blé tendre"});
    ASSERT_GT(idmp, 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_depot WHERE idmp = ? AND iddepot = 11", {idmp}), 1);

    const QString numero = receipt("Blé tendre", "5000");
    for (const qvtest::ShownBox& b : ui->boxes) EXPECT_NE(b.text, "Cette MP n'existe pas dans ce dépôt") << b.text.toStdString();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree WHERE idmp = ? AND iddepot = 11 AND quantitemp = 5000 AND nolot = ?",
                       {idmp, "L-0412"}),
              1);
    EXPECT_EQ(GetStringValue("SELECT idstockentree FROM stock_entree WHERE idmp = ?", "", {idmp}), numero);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = ?", {idmp}), 5000);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM stock_depot WHERE idmp = ? AND iddepot = 11", {idmp}), 5000);
    EXPECT_EQ(status.panels->panelText("MAIN"), "Matière première enregistrée !");
}

// The same fresh site goes on to its first order: a formula of the raw
// material, a client, an order for one line of the formula, and the batch
// made for that line, a truck and the trip that loads the line, the weight
// typed in the load's details, the delivery note made with its label (both
// read back from their PDFs: the label states the note's net weight and the
// batch's lot), exported and marked invoiced (the invoicing export is switched on in the options before
// the order, so that its line takes a price).
TEST_P(FreshSiteRoadTest, FromAnEmptySiteToAnInvoicedDeliveryNote) {
    firstReceipt("Blé tendre");
    ASSERT_FALSE(HasFatalFailure());
    const qsizetype boxes = ui->boxes.size();
    newFormula("Vache 18", "Blé tendre");
    ASSERT_FALSE(HasFatalFailure());
    const qint32 idformule = GetCount("SELECT idformule FROM formule WHERE nomformule = ?", {"Vache 18"});
    ASSERT_GT(idformule, 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_mp fm JOIN formule_compo fc ON fc.idformulecompo = fm.idformulecompo "
                       "JOIN mp ON mp.idmp = fm.idmp WHERE fc.idformule = ? AND mp.nommp = ? AND fm.pourcentmp = 100",
                       {idformule, "Blé tendre"}),
              1);

    newClient("000001", "GAEC du Lac");
    ASSERT_FALSE(HasFatalFailure());
    const qint32 idclient = GetCount("SELECT idclient FROM client WHERE noclient = '000001'");
    ASSERT_GT(idclient, 0);
    EXPECT_EQ(GetStringValue("SELECT nomclient FROM client WHERE idclient = ?", "", {idclient}), "GAEC du Lac");

    EXPECT_EQ(ui->boxes.size(), boxes);
    QTemporaryDir folder;
    invoicingExport(folder.path());
    ASSERT_FALSE(HasFatalFailure());
    const qsizetype optionBoxes = ui->boxes.size();

    newOrder("000001", "Vache 18", "4000");
    ASSERT_FALSE(HasFatalFailure());
    const qint32 idproduit = GetCount("SELECT MAX(cp.idproduit) FROM commande_produit cp JOIN commande c ON c.idcommande = cp.idcommande "
                                      "WHERE c.idclient = ?",
                                      {idclient});
    ASSERT_GT(idproduit, 0);
    EXPECT_EQ(GetCount("SELECT quantitecommandee FROM commande_produit WHERE idproduit = ?", {idproduit}), 4000);
    EXPECT_EQ(GetCount("SELECT prixproduit FROM commande_produit WHERE idproduit = ?", {idproduit}), 280);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_formule cf JOIN formule_compo fc ON fc.idformulecompo = cf.idformulecompo "
                       "WHERE cf.idproduit = ? AND fc.idformule = ?", {idproduit, idformule}), 1);

    const qint32 idfab = newBatch("Vache 18", "4000", idproduit);
    ASSERT_GT(idfab, 0);
    EXPECT_EQ(GetCount("SELECT quantitefab FROM fab WHERE idfab = ?", {idfab}), 4000);
    EXPECT_EQ(GetStringValue("SELECT nomfab FROM fab WHERE idfab = ?", "", {idfab}), "Vache 18");
    EXPECT_EQ(GetCount("SELECT quantite FROM commande_fab WHERE idfab = ? AND idproduit = ?", {idfab, idproduit}), 4000);

    newTruck("Renault");
    ASSERT_FALSE(HasFatalFailure());
    FrmPlanning* trip = newTrip("Renault", idproduit);
    ASSERT_NE(trip, nullptr);
    const qint32 idplanning = GetCount("SELECT MAX(idplanning) FROM planning");
    EXPECT_EQ(GetStringValue("SELECT c.nomcamion FROM planning p JOIN camion c ON c.idcamion = p.idcamion WHERE p.idplanning = ?", "",
                             {idplanning}),
              "Renault");
    EXPECT_EQ(GetCount("SELECT nocase FROM commande_planning WHERE idplanning = ? AND idproduit = ?", {idplanning, idproduit}), 1);
    EXPECT_EQ(trip->Grid->cell(0, Planning::ColIdProduit).text, QString::number(idproduit));

    weighByHand(trip, "4010");
    EXPECT_EQ(GetCount("SELECT quantitepesee FROM commande_produit WHERE idproduit = ?", {idproduit}), 4010);
    qvtest::ScopedFakePrinters printers;
    printers->names << Print::PdfPrinterName;
    qvtest::ScopedFakeShell shell{qvtest::ScopedFakeShell::Waits::Real};
    deliveryNote(trip);
    ASSERT_FALSE(HasFatalFailure());
    // The note and the label, each read back from its PDF.
    QString note, label;
    for (const QString& pdf : shell->opened) {
        const QString name = QFileInfo(pdf).fileName();
        if (name.startsWith("BL_")) note = qvtest::runPoppler("pdftotext", {"-layout", pdf, "-"});
        if (name.startsWith("etiquette_")) label = qvtest::runPoppler("pdftotext", {"-layout", pdf, "-"});
    }
    const qint32 idbl = GetCount("SELECT COALESCE(MAX(idbl), 0) FROM bl WHERE idclient = ? AND idplanning = ?", {idclient, idplanning});
    ASSERT_GT(idbl, 0);
    EXPECT_EQ(trip->Grid->cell(0, Planning::ColBL).text, QString::number(idbl));
    if (qvtest::havePoppler()) {
        const QRegularExpression noteLine("\\n\\s*1\\s+Vache 18\\s+(\\d[\\d ]* kg)\\n");
        const QRegularExpression labelLine("Poids net : (\\d[\\d ]* kg) - Lot : (\\S+) - A consommer de préférence avant le (.+)\\n");
        const QRegularExpressionMatch n = noteLine.match(note), l = labelLine.match(label);
        ASSERT_TRUE(note.contains(QString("BON DE LIVRAISON N° %1").arg(idbl)) && n.hasMatch()) << note.toStdString();
        ASSERT_TRUE(l.hasMatch()) << label.toStdString();
        EXPECT_EQ(n.captured(1), "4 010 kg");
        EXPECT_EQ(l.captured(1), n.captured(1));
        // The lot is the batch that served the note's line; the best-before
        // date is the note's.
        EXPECT_EQ(l.captured(2), QString("F%1").arg(idfab));
        EXPECT_TRUE(note.contains("A consommer de préférence avant le " + l.captured(3))) << l.captured(3).toStdString();
    }
    EXPECT_EQ(GetStringValue("SELECT facture FROM bl WHERE idbl = ?", "", {idbl}), "1");
    QFile sent(folder.filePath("RUDUSINE.TXT"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    const QString written = QString::fromLatin1(sent.readAll());
    // The note's line: the formula's invoicing code, its price and the weighed quantity.
    EXPECT_TRUE(written.contains("V18") && written.contains("00280") && written.contains("4010")) << written.toStdString();
    EXPECT_EQ(status.panels->panelText("MAIN"), "Enregistrement pour facturation effectué");
    for (const qvtest::ShownBox& b : ui->boxes.mid(optionBoxes)) ADD_FAILURE() << "box: " << b.text.toStdString();
}

// A delivery note made before its price was known: the export writes nothing,
// the status says so and why, and the note waits on the board's list of notes
// to invoice, where the price typed sends it to invoicing.
TEST_P(FreshSiteRoadTest, ANoteWithoutAPriceWaitsOnTheBoardForIt) {
    firstReceipt("Blé tendre");
    ASSERT_FALSE(HasFatalFailure());
    newFormula("Vache 18", "Blé tendre");
    newClient("000001", "GAEC du Lac");
    QTemporaryDir folder;
    invoicingExport(folder.path());
    ASSERT_FALSE(HasFatalFailure());
    newOrder("000001", "Vache 18", "4000", QString());
    ASSERT_FALSE(HasFatalFailure());
    const qint32 idproduit = GetCount("SELECT MAX(idproduit) FROM commande_produit");
    ASSERT_GT(idproduit, 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit WHERE idproduit = ? AND prixproduit IS NULL", {idproduit}), 1);
    newTruck("Renault");
    FrmPlanning* trip = newTrip("Renault", idproduit);
    ASSERT_NE(trip, nullptr);
    weighByHand(trip, "4010");
    qvtest::ScopedFakePrinters printers;
    printers->names << Print::PdfPrinterName;
    qvtest::ScopedFakeShell shell{qvtest::ScopedFakeShell::Waits::Real};
    deliveryNote(trip);
    ASSERT_FALSE(HasFatalFailure());
    const qint32 idbl = GetCount("SELECT COALESCE(MAX(idbl), 0) FROM bl");
    ASSERT_GT(idbl, 0);
    EXPECT_EQ(status.panels->panelText("MAIN"),
              "Rien n'a été enregistré pour facturation : aucun produit du bon de livraison n'a de prix, le bon reste à facturer");
    EXPECT_EQ(GetStringValue("SELECT facture FROM bl WHERE idbl = ?", "", {idbl}), "0");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("RUDUSINE.TXT")));
    trip->close();

    // Planning > the board's invoices tab: the note and its line; the price typed there.
    KorvaneMain::Exec("plannings");
    QApplication::processEvents();
    auto* board = qobject_cast<FrmPlannings*>(KorvaneMain::CommandRegistry::loadedForm("FrmPlannings"));
    ASSERT_NE(board, nullptr);
    for (int i = 0; i < board->Btns->count(); ++i)
        if (board->Btns->tabText(i) == "Factures") board->Btns->setCurrentIndex(i);
    QTreeWidget* notes = board->Facture()->LstFactures;
    QTreeWidgetItem* line = nullptr;
    for (int i = 0; i < notes->topLevelItemCount(); ++i)
        if (notes->topLevelItem(i)->data(0, KorvaneMain::TagRole).toString() == QString("%1,%2").arg(idbl).arg(idproduit))
            line = notes->topLevelItem(i);
    ASSERT_NE(line, nullptr) << "the note is not on the list of notes to invoice";
    notes->clearSelection();
    notes->setCurrentItem(line);
    line->setSelected(true);
    ui->inputs.push_back(QString("280"));
    board->Facture()->LstFactures_DblClick();
    EXPECT_EQ(GetStringValue("SELECT facture FROM bl WHERE idbl = ?", "", {idbl}), "1");
    QFile sent(folder.filePath("RUDUSINE.TXT"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    const QString written = QString::fromLatin1(sent.readAll());
    EXPECT_TRUE(written.contains("V18") && written.contains("00280") && written.contains("4010")) << written.toStdString();
    board->BtnFermer_Click();
    QApplication::processEvents();
}

// The same fresh site on its embedded database, through a backup, a restore
// and a second start. Its first backup saves no data and says which box to
// tick; ticked, the backup saves the database. The night's scheduled backup
// (the program run on its own) is restored the next morning from the
// Maintenance window over a raw material made since: the program running
// keeps its lock and the log lines written since the backup, and a second
// copy of the program, started as a process of its own, is refused as before
// the restore (once this one has ended, the same start runs).
class FreshEmbeddedSiteRoadTest : public FreshSiteRoadTest {};

TEST_P(FreshEmbeddedSiteRoadTest, FromAnEmptySiteThroughABackupAndARestore) {
    const QString data = KorvaneFunctions::DataPath;
    // This run of the program, with its first-start settings; the program of
    // a second start opens the same database.
    ASSERT_TRUE(KorvaneMain::InstanceLock()->tryLock(0));
    const auto unlock = qScopeGuard([] { KorvaneMain::InstanceLock()->unlock(); });
    KorvaneData::SplashLoadData();
    qvtest::TempEnv::writeFile(data + "Settings/database.dat",
                               "[Databases]\r\nCount=1\r\nSet=1\r\nDefault=1\r\nDB1=sqlite://%DATA%\\test.db\r\n"
                               "[DB1]\r\nUser=\r\nPass=\r\nOption=\r\nName=Essai\r\n");
    firstReceipt("Blé tendre");
    ASSERT_FALSE(HasFatalFailure());
    KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, "avant la sauvegarde", true, true);

    // "sauvegarde" on the new site: the workstation's files, not the data.
    const QString backupFolder = data + "Backup/";
    ui->boxes.clear();
    KorvaneMain::Exec("sauvegarde");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Exclamation);
    EXPECT_TRUE(ui->boxes[0].text.contains("Cochez « Base de données : » dans la fenêtre Maintenance")) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(status.panels->panelText("MAIN").startsWith("Sauvegarde enregistrée dans " + backupFolder + " : paramètres"))
        << status.panels->panelText("MAIN").toStdString();
    EXPECT_TRUE(status.panels->panelText("MAIN").endsWith("sauvegarde distante non configurée (Options de la fenêtre Maintenance)"));
    EXPECT_FALSE(QFileInfo::exists(Maintenance::LocalArchive('B')));

    // Maintenance: the database box ticked with the folder the box named.
    auto* maintenance = openNew<FrmKorvaneUpdate>("sauvegardedistante");
    ASSERT_NE(maintenance, nullptr);
    maintenance->ChkDatabase->click();
    maintenance->TxtDatabase->setText(QFileInfo(databaseName).absolutePath());
    maintenance->BtnOK->click();
    ui->boxes.clear();
    KorvaneMain::Exec("sauvegarde");
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    EXPECT_TRUE(status.panels->panelText("MAIN").startsWith("Sauvegarde enregistrée dans " + backupFolder +
                                                            " : base de données « " + QFileInfo(databaseName).fileName() + " » (fichier local), paramètres"))
        << status.panels->panelText("MAIN").toStdString();
    // The program closed for the night; the scheduled backup runs it on its
    // own, holding the instance lock while it runs.
    KorvaneData::SetBaseOption("WSBaseURL", "http://127.0.0.1:9/");
    KorvaneData::Disconnect();
    KorvaneMain::InstanceLock()->unlock();
    const qvtest::ProgramOutcome night = qvtest::RunProgram({"/backup"});
    EXPECT_TRUE(night.ended && night.code == 0) << night.output.toStdString();
    Maintenance::ClsUnzip archive;
    ASSERT_TRUE(archive.ZipOpen(Maintenance::LocalArchive('B'))) << night.output.toStdString();
    EXPECT_EQ(archive.FileList("|"), QFileInfo(databaseName).fileName() + "|backup.ini");
    archive.ZipClose();

    // The next morning's run; its work since the backup: a raw material, a log line.
    ASSERT_TRUE(KorvaneMain::InstanceLock()->tryLock(0));
    KorvaneData::Connect();
    newRawMaterial("Orge");
    ASSERT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE nommp = ?", {"Orge"}), 1);
    KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, "depuis la sauvegarde", true, true);
    const QByteArray lock = qvtest::TempEnv::readFile(KorvaneFunctions::InstanceLockPath());

    // The restore of the maker's service's copy of that backup.
    qvtest::HttpFake service;
    const QByteArray saved = qvtest::TempEnv::readFile(Maintenance::LocalArchive('B'));
    service.setHandler([&](const qvtest::HttpFakeRequest& r) {
        if (r.target.startsWith("/restore/"))
            return qvtest::HttpFakeResponse{200, "1|B|20261214083000|29031|Sauvegarde automatique|" + service.url("b.zip").toLatin1() + "|x\r\n"};
        return qvtest::HttpFakeResponse{200, saved};
    });
    KorvaneData::SetBaseOption("WSBaseURL", service.url());
    maintenance = openNew<FrmKorvaneUpdate>("sauvegardedistante");
    ASSERT_NE(maintenance, nullptr);
    ASSERT_EQ(maintenance->LstRestore->topLevelItemCount(), 1);
    EXPECT_TRUE(maintenance->ChkDatabase->isChecked());
    maintenance->LstRestore->setCurrentItem(maintenance->LstRestore->topLevelItem(0));
    ui->answers = {KorvaneFunctions::MsgAnswer::Yes, KorvaneFunctions::MsgAnswer::OK};
    maintenance->LstRestore_DblClick();
    EXPECT_EQ(status.panels->panelText("MAIN"), "La restauration a été effectuée avec succès");
    maintenance->BtnFermer->click();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE nommp = ?", {"Orge"}), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE nommp = ?", {"Blé tendre"}), 1);
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
    EXPECT_TRUE(log.contains("avant la sauvegarde") && log.contains("depuis la sauvegarde")) << log.toStdString();
    EXPECT_EQ(qvtest::TempEnv::readFile(KorvaneFunctions::InstanceLockPath()), lock);

    // A second start, given a batch command that leaves its mark in the log
    // when it runs: refused, it ends with a failure code, its command not run.
    const auto secondStart = [&] {
        const qvtest::ProgramOutcome run = qvtest::RunProgram({"/executebatch", "execsqlcmd DELETE FROM secondedemarrage"});
        const bool ran = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath())).contains("secondedemarrage");
        EXPECT_TRUE(run.ended) << run.output.toStdString();
        EXPECT_NE(run.code, 0);  // refused, or its command failed
        return ran;
    };
    KorvaneData::SetBaseOption("WSBaseURL", "http://127.0.0.1:9/");
    EXPECT_FALSE(secondStart()) << "a second copy of the program ran beside this one";
    KorvaneData::Disconnect();
    KorvaneMain::InstanceLock()->unlock();
    EXPECT_TRUE(secondStart()) << "the program does not start once this one has ended";
}

QV_DB_TEST_SUITE(FreshSiteRoadTest);
INSTANTIATE_TEST_SUITE_P(Db, FreshEmbeddedSiteRoadTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

}  // namespace
