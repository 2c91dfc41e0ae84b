// The delivery-note print dialog: the runs one OK makes, the copy boxes kept
// per workstation, the note's row written, the labels handed over, and a
// dialog that has no model to offer.
#include "DocumentFixture.h"

#include "CupsPrinters.h"
#include "FakeServices.h"
#include "base/SettingsStore.h"
#include "data/SqlRunner.h"
#include "documents/DeliveryNotePrinting.h"
#include "documents/FeedLabelPrinting.h"
#include "documents/FrmImprimerBL.h"
#include "shelldb/CtlListe.h"
#include "shell/CommandRegistry.h"
#include "shell/PromptedCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QPushButton>

namespace {

using Documents::CopiesBL;
using Documents::RunBL;

TEST(FrmImprimerBLRuns, RunsOfOneOK) {
    const struct {
        CopiesBL copies;
        const char* mode;
        QList<RunBL> runs;
    } cases[] = {
        {{}, "P", {}},
        {{.fabricantBis = true}, "P", {{1, "P", "BonLivraisonBis"}}},
        {{.fabricantBis = true}, "A", {}},
        {{.client = true, .fabricantBis = true}, "P", {{1, "P", "BonLivraisonBis"}, {4, "P", "BonLivraison"}}},
        {{.client = true, .fabricantBis = true}, "A", {{4, "A", "BonLivraison"}}},
        {{true, true, true, true, false}, "P", {{15, "P", "BonLivraison"}}},
        {{.fabricant = true, .client = true}, "A", {{5, "A", "BonLivraison"}}},
    };
    int n = 0;
    for (const auto& c : cases) EXPECT_EQ(Documents::RunsBL(c.copies, c.mode), c.runs) << "case " << n++;
}

// Records the label pages handed over, one line each.
class LabelsFake : public Documents::FeedLabelPrinting {
public:
    QStringList calls;
    QList<Documents::EtiquetteArgs> args;
    QSet<const ClsKorvanePrint*> jobs;
    void ImprimerEtiquette(ClsKorvanePrint& job, const Documents::EtiquetteArgs& a) override {
        jobs << &job;
        args << a;
        calls << QString("%1 %2 %3/%4 t%5 c%6 #%7 lot %8 %9 kg f%10 c%11 m%12 %13 %14 '%15'")
                     .arg(a.mode, a.nommodele)
                     .arg(a.nocopie)
                     .arg(a.nbcopies)
                     .arg(a.typeeti)
                     .arg(a.conditionnement)
                     .arg(a.id)
                     .arg(a.nolot)
                     .arg(a.poids)
                     .arg(a.idfabricant)
                     .arg(a.idcomplement)
                     .arg(a.idmodeemploi)
                     .arg(a.dateperemption.toString("yyyy-MM-dd"))
                     .arg(a.eana4 ? "A4" : "-")
                     .arg(a.dateversion);
    }
};

class FrmImprimerBLTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        Documents::InstallDocumentWindows();
    }
    void TearDown() override {
        KorvaneMain::CommandRegistry::remove("FrmImprimerBL");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DocumentTest::TearDown();
    }
    template <typename T>
    static T* child(QDialog& d, const char* name) {
        T* w = d.findChild<T*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    static void tick(QDialog& d, const char* name, bool on) { child<QCheckBox>(d, name)->setChecked(on); }
    // The texts of every sheet of a printed job, joined.
    static QString printedText(const qvtest::FakePrinters::Job& job) {
        QStringList texts;
        for (const Print::PrintSheet& s : job.pages)
            for (const Print::PrintText* t : s.all<Print::PrintText>()) texts << t->text;
        return texts.join('\n');
    }

    LabelsFake labels;
    qvtest::ScopedService<Documents::FeedLabelPrinting> labelsInstalled{Documents::services::feedLabel, &labels};
};

// Print mode: the duplicate on its own printer first, then the client copy;
// the date and models chosen are written into the note; the labels of the
// client's lines on the trip are handed over; the window goes.
TEST_P(FrmImprimerBLTest, PrintModeRunsAndRecord) {
    KorvaneFunctions::SaveSetting("Printers", "BonLivraisonBis\\Printer", "Duplicata");
    printers->names = QStringList({"Bureau", "Duplicata"});
    printers->currentName = "Bureau";
    QString shownClient;
    ui->dialogs.push_back([&](QDialog& d) {
        shownClient = child<QLineEdit>(d, "TxtClient")->text();
        // Its start is in sight (a long name showed its end).
        EXPECT_EQ(child<QLineEdit>(d, "TxtClient")->cursorPosition(), 0);
        EXPECT_FALSE(child<QCheckBox>(d, "ChkApercu")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(d, "ChkFabricantBis")->isEnabled());
        tick(d, "ChkFabricant", false);
        tick(d, "ChkFabricantBis", true);
        tick(d, "ChkClient", true);
        child<QDateTimeEdit>(d, "DtpDateHeure")->setDateTime(QDateTime(QDate(2026, 12, 15), QTime(6, 45)));
        child<QPushButton>(d, "BtnOK")->click();
    });
    KorvaneMain::ImprimerBonLivraison(7, "P");

    EXPECT_EQ(shownClient, "GAEC du Lac, Rennes [000010]");
    EXPECT_EQ(ui->dialogTitles, QStringList({"Impression bon de livraison"}));
    ASSERT_EQ(printers->printed.size(), 2);
    EXPECT_EQ(printers->printed[0].printer, "Duplicata");
    const QString first = printedText(printers->printed[0]), second = printedText(printers->printed[1]);
    EXPECT_TRUE(first.contains("EXEMPLAIRE FABRICANT"));
    EXPECT_FALSE(first.contains("EXEMPLAIRE CLIENT"));
    EXPECT_TRUE(second.contains("EXEMPLAIRE CLIENT"));
    EXPECT_FALSE(second.contains("EXEMPLAIRE FABRICANT"));
    EXPECT_TRUE(second.contains("15 décembre 2026")) << second.toStdString();
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT dateheurebl FROM bl WHERE idbl = 7", ""), "202612150645");
    // One label document: both lines of the client, in the list's order.
    QStringList lines = labels.calls;
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(" 1/2 ") && lines[1].contains(" 2/2 ")) << lines.join('\n').toStdString();
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) { return a.section('#', 1) < b.section('#', 1); });
    EXPECT_EQ(lines[0].section(' ', 3), "t3 c0 #12 lot 12 12500 kg f1 c1 m1 2027-06-15 - ''");
    EXPECT_EQ(lines[1].section(' ', 3), "t3 c0 #15 lot 15 3000 kg f1 c0 m0 2027-06-15 - ''");
    EXPECT_TRUE(lines[0].startsWith("P Standard "));
    EXPECT_EQ(labels.jobs.size(), 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(KorvaneMain::CommandRegistry::loadedForm("FrmImprimerBL"));
}

// On paper, through the printers set for each document kind: the duplicate
// alone to its own printer, then one job of the manufacturer's and the
// client's copies, a page each, with the copies set for delivery notes.
TEST_P(FrmImprimerBLTest, PrintedOnPaper) {
    qvtest::ScopedCupsPrinters cups;
    if (!cups.missing().isEmpty()) GTEST_SKIP() << cups.missing().toStdString();
    KorvaneFunctions::SaveSetting("Printers", "BonLivraisonBis\\Printer", "Atelier");
    KorvaneFunctions::SaveSetting("Printers", "BonLivraison\\Printer", "Bureau");
    KorvaneFunctions::SaveSetting("Printers", "BonLivraison\\Copies", "2");
    ui->dialogs.push_back([&](QDialog& d) {
        for (const char* n : {"ChkFabricant", "ChkFabricantBis", "ChkClient"}) tick(d, n, true);
        for (const char* n : {"ChkNegoce", "ChkClientProduit", "ChkEtiquettes"}) tick(d, n, false);
        child<QPushButton>(d, "BtnOK")->click();
    });
    KorvaneMain::ImprimerBonLivraison(7, "P");

    ASSERT_TRUE(ui->boxes.isEmpty()) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(cups.queuesInOrder(), QStringList({"Atelier", "Bureau"}));
    const QList<qvtest::CupsJob> jobs = cups.jobs();
    ASSERT_EQ(jobs.size(), 2);
    const struct {
        const char* printer;
        int copies;
        QStringList captions;  // one page each
    } expected[] = {{"Atelier", 1, {"EXEMPLAIRE FABRICANT"}}, {"Bureau", 2, {"EXEMPLAIRE FABRICANT", "EXEMPLAIRE CLIENT"}}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].printer);
        EXPECT_EQ(jobs[i].printer, expected[i].printer);
        EXPECT_EQ(jobs[i].name, "BL_7");
        EXPECT_EQ(jobs[i].copies, expected[i].copies);
        const QList<QStringList> pages = qvtest::pdfTextPages(jobs[i].pdf);
        ASSERT_EQ(pages.size(), expected[i].captions.size());
        for (int p = 0; p < pages.size(); ++p) {
            EXPECT_TRUE(qvtest::joined(pages[p]).contains(expected[i].captions[p])) << qvtest::joined(pages[p]).toStdString();
            EXPECT_TRUE(qvtest::joined(pages[p]).contains("GAEC du Lac")) << qvtest::joined(pages[p]).toStdString();
        }
    }
}

// Preview mode ticks the preview box; with only the duplicate ticked nothing
// of the note is shown, the row is still written and the dialog comes back;
// then the client-product copies go to the preview with every line.
TEST_P(FrmImprimerBLTest, PreviewComesBack) {
    KorvaneData::Execute("UPDATE bl SET dateheurebl = '' WHERE idbl = 7");
    KorvaneFunctions::SaveSetting("Printers", "BonLivraisonBis\\Printer", "Duplicata");
    ui->dialogs.push_back([&](QDialog& d) {
        EXPECT_TRUE(child<QCheckBox>(d, "ChkApercu")->isChecked());
        EXPECT_EQ(child<QDateTimeEdit>(d, "DtpDateHeure")->dateTime(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        tick(d, "ChkFabricant", false);
        tick(d, "ChkClient", false);
        tick(d, "ChkFabricantBis", true);
        tick(d, "ChkEtiquettes", false);
        child<QPushButton>(d, "BtnOK")->click();
    });
    ui->dialogs.push_back([&](QDialog& d) {
        EXPECT_TRUE(child<QCheckBox>(d, "ChkFabricantBis")->isChecked());  // as the user left it
        tick(d, "ChkClientProduit", true);
        child<QPushButton>(d, "BtnOK")->click();
    });
    ui->dialogs.push_back([&](QDialog& preview) { preview.close(); });
    ui->dialogs.push_back([&](QDialog& d) { child<QPushButton>(d, "BtnAnnuler")->click(); });
    KorvaneMain::ImprimerBonLivraison(7, "A");

    ASSERT_EQ(ui->dialogTitles.size(), 4);
    EXPECT_EQ(ui->dialogTitles[1], "Impression bon de livraison");
    EXPECT_TRUE(ui->dialogTitles[2].startsWith("Aperçu avant impression")) << ui->dialogTitles[2].toStdString();
    EXPECT_EQ(ui->dialogTitles[3], "Impression bon de livraison");
    EXPECT_TRUE(printers->printed.isEmpty());
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT dateheurebl FROM bl WHERE idbl = 7", ""), "200001010000");
    EXPECT_TRUE(labels.calls.isEmpty());
}

// The panel's choices belong to the line current when they are made; a
// deselected line gets no label; the label run keeps the preview mode.
TEST_P(FrmImprimerBLTest, LabelPanelEditsPerLine) {
    insertRow("fabricant", {{"idfabricant", 2}, {"nofabricant", "FR 35 002"}, {"nomfabricant", "Moulin de l'Est"}});
    QString second;
    ui->dialogs.push_back([&](QDialog& d) {
        for (const char* n : {"ChkFabricant", "ChkClient"}) tick(d, n, false);
        auto* list = child<QListWidget>(d, "LstProduit");
        auto* fabricant = child<CtlListe>(d, "CmbFabricant");
        EXPECT_TRUE(child<QCheckBox>(d, "ChkEtiquettes")->isChecked());
        EXPECT_TRUE(d.findChild<QWidget*>("PctEti")->isVisibleTo(&d));
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->selectedItems().size(), 2);
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
        second = list->item(1)->text();
        EXPECT_TRUE(fabricant->SetID(2));
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        EXPECT_EQ(fabricant->GetID(), "1");  // the first line's own manufacturer
        list->item(0)->setSelected(false);
        child<QPushButton>(d, "BtnOK")->click();
    });
    ui->dialogs.push_back([&](QDialog& d) {
        EXPECT_FALSE(child<QListWidget>(d, "LstProduit")->item(0)->isSelected());
        child<QPushButton>(d, "BtnAnnuler")->click();
    });
    KorvaneMain::ImprimerBonLivraison(7, "A");

    const QString id = second == "VL Croissance" ? "15" : "12";
    ASSERT_EQ(labels.calls.size(), 1);
    EXPECT_TRUE(labels.calls[0].startsWith("A Standard 1/1 t3 c0 #" + id + " lot " + id)) << labels.calls[0].toStdString();
    EXPECT_TRUE(labels.calls[0].contains(" kg f2 ")) << labels.calls[0].toStdString();
    EXPECT_TRUE(printers->printed.isEmpty());
}

// The copy boxes are kept per workstation; a missing key or a 2 keeps the
// design state; no duplicate printer unticks and stores the duplicate box.
TEST_P(FrmImprimerBLTest, CopyBoxesKeptPerWorkstation) {
    const auto states = [](QDialog& d) {
        QString s;
        for (const char* n : {"ChkFabricant", "ChkNegoce", "ChkClient", "ChkClientProduit", "ChkFabricantBis"})
            s += d.findChild<QCheckBox*>(n)->isChecked() ? '1' : '0';
        return s;
    };
    QStringList seen;
    KorvaneFunctions::SaveSetting("BL", "FabricantBisEx", "1");
    KorvaneFunctions::SaveSetting("BL", "NegoceEx", "2");
    ui->dialogs.push_back([&](QDialog& d) {
        seen << states(d);
        EXPECT_FALSE(child<QCheckBox>(d, "ChkFabricantBis")->isEnabled());
        tick(d, "ChkNegoce", true);
        tick(d, "ChkClient", false);
        child<QPushButton>(d, "BtnAnnuler")->click();
    });
    KorvaneMain::ImprimerBonLivraison(7, "P");
    EXPECT_EQ(KorvaneFunctions::GetSetting("BL", "FabricantBisEx"), "0");
    EXPECT_EQ(KorvaneFunctions::GetSetting("BL", "NegoceEx"), "1");
    EXPECT_EQ(KorvaneFunctions::GetSetting("BL", "ClientEx"), "0");
    EXPECT_EQ(KorvaneFunctions::GetSetting("BL", "FabricantEx", "absent"), "absent");

    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui->dialogs.push_back([&](QDialog& d) { seen << states(d); });
    KorvaneMain::ImprimerBonLivraison(7, "P");
    EXPECT_EQ(seen, QStringList({"10100", "11000"}));
    EXPECT_TRUE(printers->printed.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// No model with a delivery-note template: a message, and OK cannot be
// pressed. A note that does not exist beeps and shows nothing. A trip
// without lines of the client, or with none made at the mill, leaves the
// labels unticked and greyed.
TEST_P(FrmImprimerBLTest, NoModelNoNoteNoLine) {
    ui->dialogs.push_back([&](QDialog&) {});
    KorvaneMain::ImprimerBonLivraison(999, "P");
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    // The user is told that the number has no note (it only beeped).
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Il n'existe aucun bon de livraison n° 999.");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    // So is the clerk who asks for its preview by number ("Aperçu d'un bon de livraison").
    ui->inputs.push_back(QString("998"));
    KorvaneMain::AskBonLivraison("A");
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[1].text, "Il n'existe aucun bon de livraison n° 998.");
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    ui->boxes.clear();
    ui->dialogs.clear();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    KorvaneData::Execute("DELETE FROM commande_planning WHERE idproduit IN (12, 15)");
    KorvaneData::Execute("UPDATE modele_eti SET fichierbl = ''");
    ui->dialogs.push_back([&](QDialog& d) {
        EXPECT_FALSE(child<QPushButton>(d, "BtnOK")->isEnabled());
        EXPECT_EQ(child<QComboBox>(d, "CmbModele")->count(), 0);
        EXPECT_FALSE(child<QCheckBox>(d, "ChkEtiquettes")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "ChkEtiquettes")->isEnabled());
        EXPECT_TRUE(d.findChild<QWidget*>("PctEti")->isHidden());
    });
    KorvaneMain::ImprimerBonLivraison(7, "P");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Aucun modèle d'impression n'a de modèle de bon de livraison.");
    EXPECT_EQ(ui->dialogTitles, QStringList({"Impression bon de livraison"}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Lines of the client, none made at the mill: as without lines.
    KorvaneData::Execute("INSERT INTO commande_planning (idcommandeplanning, idplanning, idproduit) VALUES (12, 5, 12), (15, 5, 15)");
    KorvaneData::Execute("UPDATE formule SET fabricable = '0'");
    ui->dialogs.push_back([&](QDialog& d) {
        EXPECT_EQ(child<QListWidget>(d, "LstProduit")->count(), 0);
        EXPECT_FALSE(child<QCheckBox>(d, "ChkEtiquettes")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "ChkEtiquettes")->isEnabled());
        EXPECT_TRUE(d.findChild<QWidget*>("PctEti")->isHidden());
        child<QPushButton>(d, "BtnAnnuler")->click();
    });
    KorvaneMain::ImprimerBonLivraison(7, "P");
    EXPECT_EQ(ui->dialogTitles.size(), 2);
}

// A long client name shows whole in the dialog, with its town and number
// (only its start showed).
TEST_P(FrmImprimerBLTest, ClientNameShowsWhole) {
    KorvaneData::Execute("UPDATE client SET nomclient = 'Société coopérative agricole des éleveurs du Haut-Vivarais' WHERE idclient = 10");
    QString shown;
    int width = 0, needed = 0;
    ui->dialogs.push_back([&](QDialog& d) {
        auto* field = child<QLineEdit>(d, "TxtClient");
        QApplication::processEvents();
        shown = field->text();
        width = field->width();
        needed = field->fontMetrics().horizontalAdvance(shown);
        child<QPushButton>(d, "BtnAnnuler")->click();
    });
    KorvaneMain::ImprimerBonLivraison(7, "A");
    EXPECT_TRUE(shown.startsWith("Société coopérative agricole des éleveurs du Haut-Vivarais, ")) << shown.toStdString();
    EXPECT_GT(width, needed) << shown.toStdString();
}

QV_DB_TEST_SUITE(FrmImprimerBLTest);

}  // namespace
