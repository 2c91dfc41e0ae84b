#include "manufacturing/FrmFabricationMP.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "manufacturing/BatchRecord.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"
#include "stock/StockLedger.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmFabricationMP::FrmFabricationMP(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmFabricationMP"));
    setWindowTitle(QStringLiteral("Ajout/modification de composant"));
    setModal(true);
    CmbNomMP = qv::Named(new QComboBox(this), "CmbNomMP");
    CmbNomMP->setEditable(true);
    CmbNomMP->setInsertPolicy(QComboBox::NoInsert);
    CmbNomMP->setMinimumWidth(220);
    TxtPourcent = qv::Named(new QLineEdit(this), "TxtPourcent");
    TxtQuantite = qv::Named(new QLineEdit(this), "TxtQuantite");
    CmbNoCellule = qv::Named(new QComboBox(this), "CmbNoCellule");
    CmbNoCellule->setEditable(true);
    CmbNoCellule->setInsertPolicy(QComboBox::NoInsert);
    BtnNoCellule = qv::Named(new QPushButton(QStringLiteral("..."), this), "BtnNoCellule");
    BtnNoCellule->setFixedWidth(28);
    LblPesee = qv::Named(new QLabel(QStringLiteral("Pesée :"), this), "LblPesee");
    TxtPesee = qv::Named(new QLineEdit(this), "TxtPesee");
    for (QLineEdit* t : {TxtPourcent, TxtQuantite, TxtPesee}) {
        t->setAlignment(Qt::AlignRight);
        t->setFixedWidth(90);
    }
    BtnOK = qv::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnAnnuler = qv::Named(new QPushButton(QStringLiteral("&Annuler"), this), "BtnAnnuler");
    BtnOK->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Nom MP :"), this), 0, 0);
    grid->addWidget(CmbNomMP, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Pourcentage :"), this), 1, 0);
    grid->addWidget(TxtPourcent, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Quantité :"), this), 2, 0);
    grid->addWidget(TxtQuantite, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cellule :"), this), 3, 0);
    grid->addWidget(CmbNoCellule, 3, 1);
    grid->addWidget(BtnNoCellule, 3, 2, Qt::AlignLeft);
    grid->addWidget(LblPesee, 4, 0);
    grid->addWidget(TxtPesee, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnAnnuler);
    grid->addLayout(buttons, 5, 0, 1, 3);
    setTabOrder(CmbNomMP, TxtPourcent);
    setTabOrder(TxtPourcent, TxtQuantite);
    setTabOrder(TxtQuantite, CmbNoCellule);
    setTabOrder(CmbNoCellule, BtnNoCellule);
    setTabOrder(BtnNoCellule, TxtPesee);
    setTabOrder(TxtPesee, BtnOK);
    setTabOrder(BtnOK, BtnAnnuler);
    KorvaneMain::LimitFields(this, {{"CmbNoCellule", "fab_mp", "nocellule"}});

    connect(BtnOK, &QPushButton::clicked, this, &FrmFabricationMP::BtnOK_Click);
    connect(BtnAnnuler, &QPushButton::clicked, this, &FrmFabricationMP::BtnAnnuler_Click);
    connect(BtnNoCellule, &QPushButton::clicked, this, &FrmFabricationMP::BtnNoCellule_Click);
    for (QWidget* w : {static_cast<QWidget*>(CmbNomMP), static_cast<QWidget*>(TxtPourcent), static_cast<QWidget*>(TxtQuantite),
                       static_cast<QWidget*>(CmbNoCellule)})
        w->installEventFilter(this);
    Form_Load();
}

void FrmFabricationMP::Form_Load() {
    Trap("FrmFabricationMP.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Verrouille = false;
        KorvaneAppData::EditedMPLineF = KorvaneAppData::EditedMPLine{};
        KorvaneAppData::EditedMPLineF.Pesee = QStringLiteral("0");
        KorvaneAppConfig::FillCombo(CmbNomMP, KorvaneAppData::GetMPList(false, 0));
        CmbNoCellule->clear();
        CmbNoCellule->addItem(KorvaneAppData::CelluleSacs);
        KorvaneAppConfig::FillCombo(CmbNoCellule, KorvaneAppData::GetCelluleList(0, 0), false);
        LblPesee->setVisible(false);
        TxtPesee->setVisible(false);
    });
}

bool FrmFabricationMP::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* c = qobject_cast<QComboBox*>(watched)) KorvaneMain::SelectAllText(c);
        else if (auto* t = qobject_cast<QLineEdit*>(watched)) KorvaneMain::SelectAllText(t);
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == CmbNomMP) CmbNomMP_LostFocus();
        else if (watched == TxtPourcent) TxtPourcent_LostFocus();
        else if (watched == TxtQuantite) TxtQuantite_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void FrmFabricationMP::CmbNomMP_LostFocus() {
    Trap("FrmFabricationMP.CmbNomMP_LostFocus", Report, {CmbNomMP->currentText()}, [&] {
        if (Verrouille) return;
        CmbNoCellule->setEditText(
            KorvaneAppData::GetCellule(KorvaneAppData::GetMPID(CmbNomMP->currentText()), KorvaneAppData::GetDepotDefaultID()));
    });
}

void FrmFabricationMP::BtnNoCellule_Click() {
    Trap("FrmFabricationMP.BtnNoCellule_Click", Report, {}, [&] {
        const QString cellule =
            KorvaneAppData::GetCellule(KorvaneAppData::GetMPID(CmbNomMP->currentText()), KorvaneAppData::GetDepotDefaultID());
        if (!cellule.isEmpty()) CmbNoCellule->setEditText(cellule);
    });
}

void FrmFabricationMP::TxtPourcent_LostFocus() {
    Trap("FrmFabricationMP.TxtPourcent_LostFocus", Report, {TxtPourcent->text()}, [&] {
        TxtPourcent->setText(KorvaneFunctions::Decimales(TxtPourcent->text()));
        if (const auto r = KorvaneAppData::PourcentEnKg(TxtPourcent->text(), QuantiteFab, true)) {
            TxtQuantite->setText(r->quantite);
            TxtPourcent->setText(r->pourcent);
        }
    });
}

void FrmFabricationMP::TxtQuantite_LostFocus() {
    Trap("FrmFabricationMP.TxtQuantite_LostFocus", Report, {TxtQuantite->text()},
         [&] { TxtQuantite->setText(KorvaneAppData::ArrondirKg(TxtQuantite->text())); });
}

void FrmFabricationMP::BtnOK_Click() {
    Trap("FrmFabricationMP.BtnOK_Click", Report, {}, [&] {
        const KorvaneAppData::SaisieMPF s{CmbNomMP->currentText(), TxtPourcent->text(), TxtQuantite->text(), CmbNoCellule->currentText(),
                                          TxtPesee->text()};
        KorvaneAppData::EditedMPLine ligne;
        if (const auto e = KorvaneAppData::ValiderMPF(s, ligne)) {
            QWidget* champ = e->champ == KorvaneAppData::ChampMPF::NomMP      ? static_cast<QWidget*>(CmbNomMP)
                             : e->champ == KorvaneAppData::ChampMPF::Pourcent ? static_cast<QWidget*>(TxtPourcent)
                                                                              : static_cast<QWidget*>(TxtQuantite);
            if (e->invalide) KorvaneMain::ErreurInvalide(champ, e->label);
            else KorvaneMain::Erreur(champ, e->label);
            return;
        }
        KorvaneAppData::EditedMPLineF = ligne;
        accept();
    });
}

void FrmFabricationMP::BtnAnnuler_Click() { reject(); }

namespace KorvaneAppFunctions {

void ModifMPF(bool verrouille, qint32 quantite, QTreeWidgetItem* ligne) {
    Trap("AppFunctions.ModifMPF", Propagate, {verrouille, quantite, ligne ? ligne->text(0) : QString()}, [&] {
        FrmFabricationMP dlg;
        dlg.CmbNomMP->setEditText(ligne->text(0));
        dlg.TxtPourcent->setText(ligne->text(1));
        dlg.TxtQuantite->setText(ligne->text(2) == QLatin1String("0") ? QString() : ligne->text(2));
        dlg.CmbNoCellule->setEditText(ligne->text(3));
        dlg.QuantiteFab = quantite;
        dlg.TxtPesee->setText(ligne->text(4));
        dlg.Verrouille = verrouille;
        if (KorvaneAppConfig::DebugFab) {
            dlg.LblPesee->setVisible(true);
            dlg.TxtPesee->setVisible(true);
        } else if (verrouille) {
            for (QWidget* w : {static_cast<QWidget*>(dlg.CmbNomMP), static_cast<QWidget*>(dlg.TxtPourcent),
                               static_cast<QWidget*>(dlg.TxtQuantite)})
                KorvaneMain::DisableField(w);
        }
        qv::ShowModal(dlg);
        const KorvaneAppData::EditedMPLine& r = KorvaneAppData::EditedMPLineF;
        if (r.IDMP == 0) return;
        ligne->setText(0, KorvaneAppData::GetMPName(r.IDMP));
        ligne->setText(1, Compat::CStr(r.Pourcent));
        ligne->setText(2, QString::number(r.Quantite));
        ligne->setText(3, r.Cellule);
        ligne->setText(4, r.Pesee);
    });
}

}  // namespace KorvaneAppFunctions
