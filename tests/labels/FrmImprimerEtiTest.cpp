// The label print dialog: what it proposes on opening and per subject, the
// fields the packaging's closing text switches on, the checks of OK, and the
// pages handed to the feed label.
#include "LabelMill.h"

#include "FixedClock.h"
#include "base/ErrorHandler.h"
#include "data/SiteSettings.h"
#include "documents/FeedLabelPrinting.h"
#include "labels/FrmImprimerEti.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/StatusBar.h"
#include "shelldb/CtlListe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>

namespace {

// Records the label pages handed over, one line each.
class LabelPagesFake : public Documents::FeedLabelPrinting {
public:
    QStringList calls;
    QSet<const ClsKorvanePrint*> jobs;
    void ImprimerEtiquette(ClsKorvanePrint& job, const Documents::EtiquetteArgs& a) override {
        jobs << &job;
        calls << QString("%1 %2 %3/%4 t%5 c%6 #%7 '%8' lot '%9' %10 kg f%11 c%12 m%13 %14 %15 '%16'")
                     .arg(a.mode, a.nommodele)
                     .arg(a.nocopie)
                     .arg(a.nbcopies)
                     .arg(a.typeeti)
                     .arg(a.conditionnement)
                     .arg(a.id)
                     .arg(a.nom, a.nolot)
                     .arg(a.poids)
                     .arg(a.idfabricant)
                     .arg(a.idcomplement)
                     .arg(a.idmodeemploi)
                     .arg(a.dateperemption.toString("yyyy-MM-dd"), a.eana4 ? "A4" : "-", a.dateversion);
    }
};

class FrmImprimerEtiTest : public qvtest::LabelMillTest {
protected:
    void SetUp() override {
        LabelMillTest::SetUp();
        if (IsSkipped()) return;
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        for (const char* key : {"TexteFinEtiVrac", "TexteFinEtiSac"})
            shipped << KorvaneData::GetBaseOption(QString::fromLatin1(key), QString());
        KorvaneData::SetBaseOption("TexteFinEtiVrac", "Lot #NOLOT - à consommer avant le #DATEPEREMPTION");
        KorvaneData::SetBaseOption("TexteFinEtiSac", "Poids net : #POIDSNET kg");
        Labels::InstallLabelWindows();
    }
    void TearDown() override {
        delete w;
        KorvaneMain::CommandRegistry::remove("FrmImprimerEti");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KorvaneMain::MainStatusBar() = savedBar;
        LabelMillTest::TearDown();
    }
    FrmImprimerEti* open() {
        delete w;
        w = new FrmImprimerEti;
        return w;
    }
    QString status() const { return bar->panelText("MAIN"); }
    static QString ids(const FrmImprimerEti* f) {
        return QString("c%1 m%2 f%3").arg(f->CmbComplement->GetID(), f->CmbModeEmploi->GetID(), f->CmbFabricant->GetID());
    }

    LabelPagesFake labels;
    qvtest::ScopedService<Documents::FeedLabelPrinting> labelsInstalled{Documents::services::feedLabel, &labels};
    qvtest::ScopedClock clock{std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 8, 31), QTime(10, 0)))};
    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    QPointer<KorvaneMain::StatusPanels> savedBar;
    QPointer<FrmImprimerEti> w;
    QStringList shipped;  // the closing texts a new site starts with
};

// Every command word opens the one shared window, on the formula subject,
// bulk, the best-before six months on (the last day of a shorter month) and
// the model of sales representative 1 when it is offered, else the first.
TEST_P(FrmImprimerEtiTest, OpensSharedWithItsDefaults) {
    for (const char* word : {"etiquette", "etiquettes", "imprimeretiquette", "imprimeretiquettes"}) {
        KorvaneMain::Exec(QString::fromLatin1(word));
        QApplication::processEvents();
        auto* f = qobject_cast<FrmImprimerEti*>(KorvaneMain::CommandRegistry::loadedForm("FrmImprimerEti"));
        ASSERT_NE(f, nullptr) << word;
        if (!w) w = f;
        EXPECT_EQ(f, w.data()) << word;
    }
    EXPECT_EQ(w->windowTitle(), "Impression d'étiquettes");
    EXPECT_TRUE(w->OptFormule->isChecked());
    EXPECT_TRUE(w->CmbFormule->isEnabled());
    for (QWidget* off : {static_cast<QWidget*>(w->TxtNoFab), static_cast<QWidget*>(w->TxtNoProduit), static_cast<QWidget*>(w->CmbMP)})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_EQ(w->DtpDate->date(), QDate(2027, 2, 28));
    EXPECT_EQ(w->CmbCond->currentText(), "Vrac");
    EXPECT_EQ(w->CmbFormule->count(), 2);
    EXPECT_EQ(ids(w), "c1 m1 f1");
    // Fermer takes the shared window away.
    w->BtnFermer->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(KorvaneMain::CommandRegistry::loadedForm("FrmImprimerEti"), nullptr);
    EXPECT_TRUE(w.isNull());

    const struct {
        const char* eticommercial;
        const char* model;
        const char* copies;
    } cases[] = {{"Sacs", "Sacs", "4"}, {"", "Standard", "2"}, {"Ancien modèle", "Standard", "2"}};
    for (const auto& c : cases) {
        KorvaneData::Execute("UPDATE commercial SET eticommercial = ? WHERE idcommercial = 1", {QString::fromUtf8(c.eticommercial)});
        open();
        EXPECT_EQ(w->CmbModeleEti->currentText(), c.model) << c.eticommercial;
        EXPECT_EQ(w->TxtCopies->text(), c.copies) << c.eticommercial;
        EXPECT_EQ(w->VScrollQuantite->value(), QString(c.copies).toInt());
    }
    EXPECT_EQ(ui->beeps, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The packaging's closing text switches the date, batch text and weight;
// the packaging and the model give the number of labels; a model gone
// since beeps and leaves the number as it was.
TEST_P(FrmImprimerEtiTest, PackagingAndModelSetTheFields) {
    open();
    const struct {
        int packaging;
        const char* model;
        bool date, lot, weight;
        const char* copies;
    } cases[] = {
        {0, "Standard", true, true, false, "2"},
        {1, "Standard", false, false, true, "3"},
        {2, "Standard", false, false, true, "1"},
        {2, "Sacs", false, false, true, "6"},
        {0, "Sacs", true, true, false, "4"},
    };
    for (const auto& c : cases) {
        w->CmbModeleEti->setCurrentText(c.model);
        w->CmbCond->setCurrentIndex(c.packaging);
        EXPECT_EQ(std::make_tuple(w->DtpDate->isEnabled(), w->TxtNoLot->isEnabled(), w->TxtPoids->isEnabled()),
                  std::make_tuple(c.date, c.lot, c.weight))
            << c.packaging << c.model;
        EXPECT_EQ(w->TxtCopies->text(), c.copies) << c.packaging << c.model;
    }
    KorvaneData::Execute("UPDATE modele_eti SET nommodele = 'Renommé' WHERE nommodele = 'Standard'");
    w->CmbModeleEti->setCurrentText("Standard");
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(w->TxtCopies->text(), "4");

    // The number of labels and its scroll bar follow each other.
    w->VScrollQuantite->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->TxtCopies->text(), "5");
    w->TxtCopies->setText("12");
    w->TxtCopies_LostFocus();
    EXPECT_EQ(w->VScrollQuantite->value(), 12);
    w->TxtCopies->setText("abc");
    w->TxtCopies_LostFocus();
    EXPECT_EQ(w->VScrollQuantite->value(), 12);
}

// A new site's closing texts print weight, lot and best-before date for every
// packaging, so the window offers them and a batch's label carries the
// weight typed, not 0.
TEST_P(FrmImprimerEtiTest, ShippedClosingTextsOfferEveryField) {
    KorvaneData::SetBaseOption("TexteFinEtiVrac", shipped.value(0));
    KorvaneData::SetBaseOption("TexteFinEtiSac", shipped.value(1));
    open();
    for (int packaging : {0, 1, 2}) {
        w->CmbCond->setCurrentIndex(packaging);
        EXPECT_TRUE(w->DtpDate->isEnabled() && w->TxtNoLot->isEnabled() && w->TxtPoids->isEnabled()) << packaging;
    }
    w->CmbCond->setCurrentIndex(0);
    w->OptFab->click();
    w->TxtNoFab->setText("60");
    w->TxtNoFab_LostFocus();
    w->TxtPoids->setText("4980");
    w->TxtCopies->setText("1");
    w->BtnOK->click();
    ASSERT_EQ(labels.calls.size(), 1);
    EXPECT_TRUE(labels.calls[0].contains(" lot 'F60' 4980 kg ")) << labels.calls[0].toStdString();
}

// A subject typed and left proposes its name, batch text, complement,
// directions and manufacturer; a number that finds nothing changes nothing.
TEST_P(FrmImprimerEtiTest, SubjectsFillTheLabel) {
    open();
    w->OptFab->click();
    EXPECT_TRUE(w->TxtNoFab->isEnabled());
    EXPECT_FALSE(w->CmbFormule->isEnabled());
    w->TxtNoFab->setText("60");
    w->TxtNoFab_LostFocus();
    EXPECT_EQ(w->TxtNom->text(), "Truie + ORGE");
    EXPECT_EQ(w->TxtNoLot->text(), "F60");
    EXPECT_EQ(ids(w), "c2 m2 f2");
    w->TxtNoFab->setText("999");
    w->TxtNoFab_LostFocus();
    EXPECT_EQ(w->TxtNom->text(), "Truie + ORGE");

    w->OptProduit->click();
    w->TxtNoProduit->setText("70");
    w->TxtNoProduit_LostFocus();
    EXPECT_EQ(w->TxtNom->text(), "Truie sac + PRÉMIX");
    EXPECT_EQ(w->TxtNoLot->text(), "70");
    EXPECT_EQ(ids(w), "c2 m2 f1");

    w->OptFormule->click();
    w->CmbFormule->setCurrentText("Truie");
    w->CmbFormule_LostFocus();
    EXPECT_EQ(w->TxtNom->text(), "Truie");
    EXPECT_EQ(w->TxtNoLot->text(), "70");  // a formula has no batch text of its own
    EXPECT_EQ(ids(w), "c2 m2 f3");

    w->OptMP->click();
    w->CmbMP->setCurrentText("ORGE");
    w->CmbMP_LostFocus();
    EXPECT_EQ(w->TxtNom->text(), "ORGE");
    EXPECT_EQ(ids(w), "c3 m2 f1");
}

// Each refusal shows its noun phrase and hands nothing over; a weight left
// in a field the closing text does not print is emptied when it is no
// number, and passed when it is one.
TEST_P(FrmImprimerEtiTest, ChecksOfOK) {
    open();
    const struct {
        const char* subject;
        const char* value;
        const char* copies;
        int packaging;
        const char* weight;
        const char* message;  // or the weight passed
    } cases[] = {
        {"formule", "Truie", "0", 0, "", "Le nombre de copies est invalide."},
        {"formule", "Truie", "2,5", 0, "", "Le nombre de copies est invalide."},
        {"formule", "Truie", "-1", 0, "", "Le nombre de copies est invalide."},
        {"formule", "Truie", "99999999999", 0, "", "Le nombre de copies est invalide."},
        {"formule", "Truie", "", 0, "", "Le nombre de copies est invalide."},
        {"formule", "Truie", "1", 2, "", "Le poids est invalide."},
        {"formule", "Truie", "1", 2, "12.5", "Le poids est invalide."},
        {"formule", "Truie", "1", 2, "-3", "Le poids est invalide."},
        {"formule", "Truie", "1", 2, "3000000000", "Le poids est invalide."},
        {"mp", "AVOINE", "1", 0, "", "Le nom de la matière première est invalide."},
        {"formule", "Veau", "1", 0, "", "Le nom de la formule est invalide."},
        {"fab", "F60", "1", 0, "", "Le numéro de fabrication est invalide."},
        {"produit", "", "1", 0, "", "Le numéro de produit est invalide."},
        {"formule", "Truie", "1", 0, "abc", "0"},  // weight field off: emptied
        {"formule", "Truie", "1", 0, "40", "40"},  // weight field off: still passed
        {"formule", "Truie", "1", 2, "25", "25"},
    };
    for (const auto& c : cases) {
        bar->setPanelText("MAIN", "");
        labels.calls.clear();
        const QString subject = c.subject;
        QRadioButton* opt = subject == "fab" ? w->OptFab : subject == "produit" ? w->OptProduit : subject == "mp" ? w->OptMP : w->OptFormule;
        opt->click();
        if (subject == "fab") w->TxtNoFab->setText(c.value);
        else if (subject == "produit") w->TxtNoProduit->setText(c.value);
        else if (subject == "mp") w->CmbMP->setCurrentText(c.value);
        else w->CmbFormule->setCurrentText(c.value);
        w->CmbCond->setCurrentIndex(c.packaging);
        w->TxtCopies->setText(c.copies);
        w->TxtPoids->setText(c.weight);
        w->BtnOK->click();
        const QString message = QString::fromUtf8(c.message);
        if (message.endsWith("invalide.")) {
            EXPECT_EQ(status(), message) << c.copies << " " << c.weight;
            EXPECT_TRUE(labels.calls.isEmpty()) << c.message;
        } else {
            EXPECT_EQ(status(), "");
            ASSERT_EQ(labels.calls.size(), 1) << c.weight;
            EXPECT_TRUE(labels.calls[0].contains(QString(" %1 kg ").arg(message))) << labels.calls[0].toStdString();
            EXPECT_EQ(w->TxtPoids->text(), message == "0" ? "" : message);
        }
    }
}

// Three labels of a raw material in preview: one job, pages 1 to 3 of 3,
// the A4 code sheet asked for only with the last; the fields as shown.
TEST_P(FrmImprimerEtiTest, PrintsTheSeriesOnOneJob) {
    open();
    w->OptMP->click();
    w->CmbMP->setCurrentText("PRÉMIX");
    w->CmbMP_LostFocus();
    w->CmbModeleEti->setCurrentText("Sacs");
    w->CmbCond->setCurrentIndex(1);
    w->TxtCopies->setText("3");
    w->TxtNoLot->setText("L-12");
    w->TxtPoids->setText("500");
    w->CmbComplement->SetID(3);
    w->DtpDate->setDate(QDate(2027, 1, 15));
    w->ChkApercu->setChecked(true);
    w->ChkEANA4->setChecked(true);
    w->BtnOK->click();
    const QString common = "t2 c1 #50 'PRÉMIX' lot 'L-12' 500 kg f3 c3 m2 2027-01-15";
    EXPECT_EQ(labels.calls, QStringList({"A Sacs 1/3 " + common + " - ''", "A Sacs 2/3 " + common + " - ''",
                                         "A Sacs 3/3 " + common + " A4 ''"}));
    EXPECT_EQ(labels.jobs.size(), 1);

    // A formula: its latest version; print mode; no A4 sheet unless asked.
    labels.calls.clear();
    w->OptFormule->click();
    w->CmbFormule->setCurrentText("Truie");
    w->CmbFormule_LostFocus();
    w->TxtCopies->setText("1");
    w->ChkApercu->setChecked(false);
    w->ChkEANA4->setChecked(false);
    w->BtnOK->click();
    ASSERT_EQ(labels.calls.size(), 1);
    EXPECT_TRUE(labels.calls[0].startsWith("P Sacs 1/1 t1 c1 #401 'Truie' ")) << labels.calls[0].toStdString();
    EXPECT_TRUE(labels.calls[0].endsWith(" - ''"));
    EXPECT_FALSE(w.isNull());  // the window stays open after printing
}

// No model with the three label templates: OK says so and prints nothing.
TEST_P(FrmImprimerEtiTest, NoModelNoLabel) {
    KorvaneData::Execute("UPDATE modele_eti SET fichieretisac = ''");
    open();
    EXPECT_EQ(w->CmbModeleEti->count(), 0);
    w->CmbFormule->setCurrentText("Truie");
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Aucun modèle d'impression n'a les trois modèles d'étiquettes"));
    EXPECT_TRUE(labels.calls.isEmpty());
}

QV_DB_TEST_SUITE(FrmImprimerEtiTest);

}  // namespace
