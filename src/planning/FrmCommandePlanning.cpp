#include "planning/FrmCommandePlanning.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "planning/PickerList.h"
#include "planning/PlanningPickers.h"
#include "shell/FieldValidation.h"
#include "shell/WindowProcs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmCommandePlanning::FrmCommandePlanning(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmCommandePlanning"));
    setWindowTitle(QStringLiteral("Plannings"));
    LstPlannings = qv::Named(new QTreeWidget(this), "LstPlannings");
    LstPlannings->setHeaderLabels({QStringLiteral("Numéro"), QStringLiteral("Date & heure"), QStringLiteral("Camion"),
                                   QStringLiteral("Chauffeur")});
    LstPlannings->setRootIsDecorated(false);
    LstPlannings->setAllColumnsShowFocus(true);
    for (auto [col, w] : {std::pair{0, 70}, std::pair{1, 170}, std::pair{2, 140}, std::pair{3, 140}}) LstPlannings->setColumnWidth(col, w);
    BtnOK = qv::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = qv::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnFermer);
    auto* tout = new QVBoxLayout(this);
    tout->addWidget(LstPlannings);
    tout->addLayout(boutons);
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
        IDPlanningChoisi = Compat::CLng(item->text(0));
        accept();
    });
}

void FrmCommandePlanning::LstPlannings_DblClick() { BtnOK_Click(); }

void FrmCommandePlanning::BtnFermer_Click() {
    IDPlanningChoisi = 0;
    reject();
}
