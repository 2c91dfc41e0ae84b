// The formula editor offscreen, driven through the UI services: its command
// words, the composition lines and their total, moving lines with the beeps at
// the ends, the double-click change, the save and its box, loading a formula,
// the close-box question and the SMS text.
#include "FormulaWindowFixture.h"

#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "formulas/FormuleFrame.h"
#include "shell/Commands.h"
#include "shelldb/DbCommands.h"
#include "shelldb/CtlListe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

using KorvaneData::GetCount;
using qvtest::FormulaWindowTest;

namespace {

class FrmFormuleTest : public FormulaWindowTest {
protected:
    FrmFormule* open(const char* word = "formule") {
        const QList<FrmFormule*> before = windows<FrmFormule>();
        KorvaneMain::Exec(QString::fromLatin1(word));
        QApplication::processEvents();
        for (FrmFormule* w : windows<FrmFormule>())
            if (!before.contains(w)) return w;
        return nullptr;
    }
    static void add(FormuleFrame* p, const QString& name, const QString& pct) {
        p->CmbNomMP->setEditText(name);
        p->TxtQuantite->setText(pct);
        p->BtnAjout->click();
    }
    static QStringList lines(FormuleFrame* p) {
        QStringList out;
        for (int i = 0; i < p->LstComposants->topLevelItemCount(); ++i)
            out << p->LstComposants->topLevelItem(i)->text(0) + "=" + p->LstComposants->topLevelItem(i)->text(1);
        return out;
    }
    static void select(FormuleFrame* p, int row) { p->LstComposants->setCurrentItem(p->LstComposants->topLevelItem(row)); }
    static void flush() {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// "formule" and "ajoutformule" each open a new, empty editor; lines are added
// with "+", checked, and totalled in the label.
TEST_P(FrmFormuleTest, NewEditorLinesAndTotal) {
    FrmFormule* w = open("formule");
    FrmFormule* other = open("ajoutformule");
    ASSERT_TRUE(w && other);
    EXPECT_NE(w, other);
    EXPECT_EQ(w->windowTitle(), "Ajout / modification de formule");
    FormuleFrame* p = w->Pane;
    w->Form_Activate();
    EXPECT_EQ(p->TxtNoInt->text(), "4");
    EXPECT_TRUE(p->ChkCompo->isHidden());
    EXPECT_TRUE(p->ChkAfficher->isChecked());
    EXPECT_TRUE(p->ChkFabricable->isChecked());
    EXPECT_EQ(p->CmbFamilleFab->GetDesc(), "[aucune]");
    EXPECT_EQ(p->LstCDC->count(), 1);  // the default cahier des charges is not offered
    EXPECT_EQ(p->CmbNomMP->count(), 4);  // the active raw materials, [autre] included
    EXPECT_FALSE(p->BtnSMS->isEnabled());  // no SMS sender on this site
    EXPECT_EQ(p->DtpDateHeure->dateTime(), QDateTime(QDate(2026, 12, 14), QTime(10, 42)));
    // Shown, even made small, nothing is cut off.
    w->show();
    w->resize(300, 200);
    QApplication::processEvents();
    EXPECT_GE(w->width(), FormuleFrame::PaneWidth);
    EXPECT_EQ(cutOff(w), QStringList());

    add(p, "Orge", "50");
    EXPECT_EQ(p->LblPourcentage->text(), "Total : 50%");
    EXPECT_FALSE(p->BtnAfficherPourcent->isEnabled());
    add(p, "soja", "30");
    add(p, "Maïs", "20");
    EXPECT_EQ(p->LblPourcentage->text(), "Total : 100%");
    EXPECT_TRUE(p->BtnAfficherPourcent->isEnabled());
    EXPECT_EQ(lines(p), QStringList({"Orge=50", "soja=30", "Maïs=20"}));

    // Refused quantities and names: the field error, no line.
    const struct {
        const char* name;
        const char* pct;
        const char* status;
    } refused[] = {
        {"Orge", "-1", "La quantité est invalide."},
        {"Orge", "100.5", "La quantité est invalide."},
        {"Orge", "abc", "La quantité est invalide."},
        {"Blé", "10", "Le champ 'Nom MP' n'est pas renseigné."},
        {"", "10", "Le champ 'Nom MP' n'est pas renseigné."},
    };
    for (const auto& r : refused) {
        add(p, QString::fromUtf8(r.name), r.pct);
        EXPECT_EQ(statusText(), QString::fromUtf8(r.status)) << r.name << r.pct;
        EXPECT_EQ(p->LstComposants->topLevelItemCount(), 3);
    }
    // An inactive raw material may still be typed; 12.50 shows as 12,5; 0 and 100 pass.
    add(p, "Avoine", "12.50");
    add(p, "Orge", "0");
    add(p, "Orge", "100");
    EXPECT_EQ(lines(p).mid(3), QStringList({"Avoine=12,5", "Orge=0", "Orge=100"}));
    EXPECT_EQ(p->LblPourcentage->text(), "Total : 212,5%");
    EXPECT_EQ(p->CmbNomMP->currentText(), "Orge");  // the fields are not emptied
}

// Up and down exchange the selected line with its neighbour and follow it;
// at the ends, and down on an empty list, a beep and nothing else.
TEST_P(FrmFormuleTest, MoveUpDownBeepsAtTheEnds) {
    FrmFormule* w = open();
    ASSERT_TRUE(w);
    FormuleFrame* p = w->Pane;
    p->BtnMoins->click();
    EXPECT_EQ(ui->beeps, 1);
    p->BtnPlus->click();
    EXPECT_EQ(ui->beeps, 1);  // up on an empty list is silent

    add(p, "Orge", "50");
    add(p, "Soja", "30");
    add(p, "Maïs", "20");
    select(p, 0);
    p->BtnPlus->click();
    EXPECT_EQ(ui->beeps, 2);
    select(p, 1);
    p->BtnMoins->click();
    EXPECT_EQ(lines(p), QStringList({"Orge=50", "Maïs=20", "Soja=30"}));
    EXPECT_EQ(p->LstComposants->indexOfTopLevelItem(p->LstComposants->currentItem()), 2);
    p->BtnMoins->click();
    EXPECT_EQ(ui->beeps, 3);
    p->BtnPlus->click();
    p->BtnPlus->click();
    EXPECT_EQ(lines(p), QStringList({"Soja=30", "Orge=50", "Maïs=20"}));
    EXPECT_EQ(ui->beeps, 3);

    // "-" removes the selected line; on an empty list it beeps.
    select(p, 1);
    p->BtnSuppr->click();
    EXPECT_EQ(lines(p), QStringList({"Soja=30", "Maïs=20"}));
    EXPECT_EQ(p->LblPourcentage->text(), "Total : 50%");
    p->LstComposants->clear();
    p->BtnSuppr->click();
    EXPECT_EQ(ui->beeps, 4);
}

// A double-click changes the percentage without a range check; the save then
// refuses the total with its box and writes nothing.
TEST_P(FrmFormuleTest, DoubleClickAndRefusedTotal) {
    FrmFormule* w = open();
    ASSERT_TRUE(w);
    FormuleFrame* p = w->Pane;
    p->TxtNomFormule->setText("Taurillon");
    add(p, "Orge", "50");
    add(p, "Soja", "50");
    select(p, 1);
    ui->inputs.push_back(QString("150"));
    p->LstComposants_DblClick();
    EXPECT_EQ(ui->prompts.last(), "Entrez le nouveau pourcentage :");
    EXPECT_EQ(ui->inputTitles.last(), "Changer la quantité");
    EXPECT_EQ(lines(p), QStringList({"Orge=50", "Soja=150"}));
    EXPECT_EQ(p->LblPourcentage->text(), "Total : 200%");
    ui->inputs.push_back(std::nullopt);
    p->LstComposants_DblClick();
    EXPECT_EQ(lines(p), QStringList({"Orge=50", "Soja=150"}));

    const int formulas = GetCount("SELECT COUNT(*) FROM formule");
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Erreur");
    EXPECT_EQ(ui->boxes[0].text, "Le pourcentage total n'est pas égal à 100% !");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule"), formulas);
    EXPECT_EQ(p->TxtNomFormule->text(), "Taurillon");  // everything typed stays

    // Fixed, it saves and the window starts a new formula.
    ui->inputs.push_back(QString("50"));
    p->LstComposants_DblClick();
    w->BtnOK->click();
    EXPECT_EQ(statusText(), "Formule enregistrée !");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule WHERE nomformule = 'Taurillon'"), 1);
    EXPECT_EQ(p->TxtNomFormule->text(), "");
    EXPECT_EQ(p->LstComposants->topLevelItemCount(), 0);
    EXPECT_EQ(p->LblPourcentage->text(), "");
    EXPECT_EQ(p->TxtNoInt->text(), "5");
    EXPECT_TRUE(p->nouvelle);

    // A raw material unknown at save time.
    p->TxtNomFormule->setText("Génisse");
    add(p, "Orge", "100");
    p->LstComposants->topLevelItem(0)->setText(0, "Seigle");
    w->BtnOK->click();
    EXPECT_EQ(statusText(), "La matière première 'Seigle' n'existe pas !");
    EXPECT_EQ(statusIcon(), KorvaneMain::IconError2);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule WHERE nomformule = 'Génisse'"), 0);
}

// A double-click on OK saves the formula once, and says nothing of the new,
// empty one it starts (it said the name was missing).
TEST_P(FrmFormuleTest, DoubleClickOnOKSavesOnce) {
    FrmFormule* w = open();
    ASSERT_TRUE(w);
    w->show();
    flush();
    FormuleFrame* p = w->Pane;
    p->TxtNomFormule->setText("Taurillon");
    add(p, "Orge", "100");
    const QPointF at = QRectF(w->BtnOK->rect()).center();
    const auto send = [&](QEvent::Type type) {
        QMouseEvent e(type, at, w->BtnOK->mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w->BtnOK, &e);
    };
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        send(type);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule WHERE nomformule = 'Taurillon'"), 1);
    EXPECT_EQ(statusText(), "Formule enregistrée !");
    EXPECT_TRUE(ui->boxes.empty()) << ui->boxes.front().text.toStdString();
    EXPECT_EQ(p->TxtNomFormule->text(), "");
}

// Loading a formula: fields, links, the current composition locked until
// "Modifier la composition" is ticked; an unknown one only beeps.
TEST_P(FrmFormuleTest, ModifLoadsTheCurrentComposition) {
    FrmFormule* w = open();
    ASSERT_TRUE(w);
    FormuleFrame* p = w->Pane;
    w->Modif(1);
    EXPECT_FALSE(p->nouvelle);
    EXPECT_EQ(p->TxtNoInt->text(), "1");
    EXPECT_EQ(p->TxtNomFormule->text(), "Vache 18");
    EXPECT_EQ(p->TxtCodeFacture->text(), "V18");
    EXPECT_EQ(p->CmbFamilleFab->GetDesc(), "Granulés");
    EXPECT_TRUE(p->LstCDC->item(0)->isSelected());
    EXPECT_EQ(p->LstDepot->selectedItems().size(), 1);
    EXPECT_EQ(p->LstDepot->selectedItems()[0]->text(), "Silo Nord");
    EXPECT_EQ(lines(p), QStringList({"Orge=60", "Soja=40"}));
    EXPECT_EQ(p->LblPourcentage->text(), "Total : 100%");
    EXPECT_FALSE(p->ChkCompo->isHidden());
    EXPECT_FALSE(p->ChkCompo->isChecked());
    EXPECT_FALSE(p->BtnAjout->isEnabled());
    EXPECT_FALSE(p->DtpDateHeure->isEnabled());
    p->ChkCompo->click();
    EXPECT_TRUE(p->BtnAjout->isEnabled());
    EXPECT_TRUE(p->LstComposants->isEnabled());

    const int beeps = ui->beeps;
    w->Modif(99);
    EXPECT_EQ(ui->beeps, beeps + 1);
    EXPECT_EQ(p->TxtNomFormule->text(), "Vache 18");

    // Saved ticked: a new version with the same lines becomes current.
    w->BtnOK->click();
    EXPECT_EQ(KorvaneData::GetCount("SELECT MAX(idformulecompo) FROM formule_compo WHERE idformule = 1"), 4);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_mp WHERE idformulecompo = 4"), 2);
}

// "modifformule" offers every formula, "modifformuleactive" the active ones,
// and opens the chosen one; "&Modifier..." loads one into the same window.
TEST_P(FrmFormuleTest, ModifierWordsAskForAFormula) {
    QStringList offered;
    auto choose = [&](const QString& name) {
        ui->dialogs.push_back([&offered, name](QDialog& d) {
            auto* list = d.findChild<QComboBox*>("CmbList");
            offered.clear();
            for (int i = 0; i < list->count(); ++i) offered << list->itemText(i);
            list->setEditText(name);
            d.findChild<QPushButton*>("BtnOK")->click();
        });
    };
    ShellDb::InstallDatabaseCommands();
    choose("Porc croissance");
    FrmFormule* w = open("modifformule");
    ASSERT_TRUE(w);
    EXPECT_EQ(offered, QStringList({"Agneau", "Porc croissance", "Vache 18"}));
    EXPECT_EQ(w->Pane->TxtNomFormule->text(), "Porc croissance");
    EXPECT_EQ(w->Pane->LstComposants->topLevelItemCount(), 0);

    choose("Agneau");
    FrmFormule* active = open("modificationformuleactive");
    ASSERT_TRUE(active);
    EXPECT_EQ(offered, QStringList({"Agneau", "Vache 18"}));
    EXPECT_EQ(active->Pane->TxtNoInt->text(), "3");

    choose("Vache 18");
    w->BtnModifier->click();
    EXPECT_EQ(w->Pane->TxtNoInt->text(), "1");
    choose("Personne");
    EXPECT_EQ(open("modifformule"), nullptr);
}

// In the workspace, a new editor shows the number its formula is expected to
// get as soon as it appears, without the workspace being activated anew; after
// its save it shows the next one.
TEST_P(FrmFormuleTest, NewEditorInTheWorkspaceShowsItsNumber) {
    QMdiArea area;
    area.resize(1000, 800);
    area.show();
    area.activateWindow();
    flush();
    FrmFormule* w = open();
    ASSERT_TRUE(w);
    area.addSubWindow(w)->show();
    flush();
    FormuleFrame* p = w->Pane;
    EXPECT_EQ(p->TxtNoInt->text(), "4");
    p->TxtNomFormule->setText("Taurillon");
    add(p, "Orge", "100");
    w->BtnOK->click();
    EXPECT_EQ(GetCount("SELECT idformule FROM formule WHERE nomformule = 'Taurillon'"), 4);
    EXPECT_EQ(p->TxtNoInt->text(), "5");
}

// The close box of the window's frame asks while the composition is
// unlocked, No keeps the window; "&Fermer" and a close by the program (the
// end of the session) never ask.
TEST_P(FrmFormuleTest, CloseBoxQuestion) {
    QMdiArea area;
    auto framed = [&]() -> QPointer<FrmFormule> {
        FrmFormule* w = open();
        if (!w) return nullptr;
        area.addSubWindow(w)->setAttribute(Qt::WA_DeleteOnClose);
        w->Modif(1);
        return w;
    };
    auto frameOf = [](QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };

    QPointer<FrmFormule> w = framed();
    ASSERT_TRUE(w);
    w->Pane->ChkCompo->click();
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::No);
    frameOf(w)->close();
    flush();
    ASSERT_TRUE(w);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Formule");
    EXPECT_EQ(ui->boxes[0].text, "La composition de la formule a pu être modifiée. Souhaitez-vous fermer la fenêtre ?");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Question);
    EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
    w->BtnFermer->click();
    flush();
    EXPECT_FALSE(w);
    EXPECT_EQ(ui->boxes.size(), 1);

    // Locked composition: no question. Unlocked, Yes closes.
    QPointer<FrmFormule> other = framed();
    frameOf(other)->close();
    flush();
    EXPECT_FALSE(other);
    other = framed();
    other->Pane->ChkCompo->click();
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    frameOf(other)->close();
    flush();
    EXPECT_FALSE(other);
    EXPECT_EQ(ui->boxes.size(), 2);

    // The program closing its windows does not ask.
    other = framed();
    other->Pane->ChkCompo->click();
    other->close();
    flush();
    EXPECT_FALSE(other);
    EXPECT_EQ(ui->boxes.size(), 2);
}

// "&SMS": the name and the lines handed to the SMS window; a missing name or
// an empty list stops it with the field error.
TEST_P(FrmFormuleTest, SmsText) {
    KorvaneData::SetBaseOption("SMSExpediteur", "Moulin");
    FrmFormule* w = open();
    ASSERT_TRUE(w);
    FormuleFrame* p = w->Pane;
    EXPECT_TRUE(p->BtnSMS->isEnabled());
    p->BtnSMS->click();
    EXPECT_EQ(statusText(), "Le champ 'Le nom de la formule' n'est pas renseigné.");
    p->TxtNomFormule->setText("Vache 18");
    const int beeps = ui->beeps;
    p->BtnSMS->click();
    EXPECT_GT(ui->beeps, beeps);
    EXPECT_TRUE(handOvers.messages.isEmpty());
    add(p, "Orge", "60");
    add(p, "Soja", "40");
    p->BtnSMS->click();
    EXPECT_EQ(handOvers.messages, QStringList({"Vache 18\r\nOrge (60%), Soja (40%)"}));
}

}  // namespace

QV_DB_TEST_SUITE(FrmFormuleTest);
