#include "planning/FrmCommandePlanning.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "planning/PickerList.h"
#include "planning/PlanningPickers.h"
#include "shell/FieldValidation.h"
#include "shell/WindowProcs.h"

#include <QPushButton>
#include <QTreeWidget>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmCommandePlanning::FrmCommandePlanning(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmCommandePlanning"));
    setWindowTitle(QStringLiteral("Plannings"));
    const Planning::PickerFrame f = Planning::BuildPicker(
        this, "LstPlannings", {QStringLiteral("Numéro"), QStringLiteral("Date & heure"), QStringLiteral("Camion"), QStringLiteral("Chauffeur")},
        {{0, 70}, {1, 170}, {2, 140}, {3, 140}});
    LstPlannings = f.list;
    BtnOK = f.ok;
    BtnFermer = f.fermer;
    resize(580, 320);
    connect(BtnOK, &QPushButton::clicked, this, &FrmCommandePlanning::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmCommandePlanning::BtnFermer_Click);
    connect(LstPlannings, &QTreeWidget::itemDoubleClicked, this, &FrmCommandePlanning::LstPlannings_DblClick);
    Form_Load();
}

void FrmCommandePlanning::Form_Load() {
    Trap("FrmCommandePlanning.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        IDPlanningChoisi = 0;
        Planning::AjouterLignes(LstPlannings, Planning::ListerPlanningsOuverts());
    });
}

void FrmCommandePlanning::BtnOK_Click() {
    Trap("FrmCommandePlanning.BtnOK_Click", Report, {}, [&] {
        if (LstPlannings->topLevelItemCount() == 0)
            return KorvaneMain::ErreurListe(LstPlannings, QStringLiteral("La liste des plannings"));
        QTreeWidgetItem* item = LstPlannings->currentItem();
        if (!item || !item->isSelected()) return;
        IDPlanningChoisi = KorvaneFunctions::CLng(item->text(0));
        accept();
    });
}

void FrmCommandePlanning::LstPlannings_DblClick() { BtnOK_Click(); }

void FrmCommandePlanning::BtnFermer_Click() {
    IDPlanningChoisi = 0;
    reject();
}
