#include "orders/FrmCommandeMP.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "orders/OrderLineEditing.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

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

FrmCommandeMP::FrmCommandeMP(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmCommandeMP"));
    setWindowTitle(QStringLiteral("Ajout/modification de composant"));
    setModal(true);
    CmbNomMP = qv::Named(new QComboBox(this), "CmbNomMP");
    CmbNomMP->setEditable(true);
    CmbNomMP->setInsertPolicy(QComboBox::NoInsert);
    CmbNomMP->setMinimumWidth(220);
    TxtPourcent = qv::Named(new QLineEdit(this), "TxtPourcent");
    TxtQuantite = qv::Named(new QLineEdit(this), "TxtQuantite");
    LblPrix = qv::Named(new QLabel(QStringLiteral("Prix :"), this), "LblPrix");
    TxtPrix = qv::Named(new QLineEdit(this), "TxtPrix");
    LblEuro = qv::Named(new QLabel(QStringLiteral("€/t"), this), "LblEuro");
    for (QLineEdit* t : {TxtPourcent, TxtQuantite, TxtPrix}) {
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
    grid->addWidget(LblPrix, 3, 0);
    grid->addWidget(TxtPrix, 3, 1);
    grid->addWidget(LblEuro, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnAnnuler);
    grid->addLayout(buttons, 4, 0, 1, 3);

    connect(BtnOK, &QPushButton::clicked, this, &FrmCommandeMP::BtnOK_Click);
    connect(BtnAnnuler, &QPushButton::clicked, this, &FrmCommandeMP::BtnAnnuler_Click);
    for (QWidget* w : {static_cast<QWidget*>(CmbNomMP), static_cast<QWidget*>(TxtPourcent), static_cast<QWidget*>(TxtQuantite),
                       static_cast<QWidget*>(TxtPrix)})
        w->installEventFilter(this);
    Form_Load();
}

void FrmCommandeMP::Form_Load() {
    Trap("FrmCommandeMP.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        KorvaneAppData::EditedMPLineC.Reset();
        KorvaneAppConfig::FillCombo(CmbNomMP, KorvaneAppData::GetMPList(false, 0));
    });
}

bool FrmCommandeMP::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == CmbNomMP) KorvaneMain::SelectAllText(CmbNomMP);
        else if (auto* t = qobject_cast<QLineEdit*>(watched)) KorvaneMain::SelectAllText(t);
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == TxtPourcent) TxtPourcent_LostFocus();
        else if (watched == TxtQuantite) TxtQuantite_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void FrmCommandeMP::TxtPourcent_LostFocus() {
    Trap("FrmCommandeMP.TxtPourcent_LostFocus", Report, {TxtPourcent->text()}, [&] {
        TxtPourcent->setText(KorvaneFunctions::Decimales(TxtPourcent->text()));
        if (const auto r = KorvaneAppData::PourcentEnKg(TxtPourcent->text(), QuantiteProduit, false)) {
            TxtQuantite->setText(r->quantite);
            TxtPourcent->setText(r->pourcent);
        }
    });
}

void FrmCommandeMP::TxtQuantite_LostFocus() {
    Trap("FrmCommandeMP.TxtQuantite_LostFocus", Report, {TxtQuantite->text()},
         [&] { TxtQuantite->setText(KorvaneAppData::ArrondirKg(TxtQuantite->text())); });
}

void FrmCommandeMP::BtnOK_Click() {
    Trap("FrmCommandeMP.BtnOK_Click", Report, {}, [&] {
        KorvaneAppData::SaisieMP s{CmbNomMP->currentText(), TxtPourcent->text(), TxtQuantite->text(), TxtPrix->text(),
                                   !TxtPrix->isHidden()};
        KorvaneAppData::EditedMPLine ligne;
        if (const auto e = KorvaneAppData::ValiderMPLine(s, ligne)) {
            QWidget* champ = e->champ == KorvaneAppData::ChampMP::NomMP     ? static_cast<QWidget*>(CmbNomMP)
                             : e->champ == KorvaneAppData::ChampMP::Pourcent ? static_cast<QWidget*>(TxtPourcent)
                             : e->champ == KorvaneAppData::ChampMP::Quantite ? static_cast<QWidget*>(TxtQuantite)
                                                                             : static_cast<QWidget*>(TxtPrix);
            if (e->invalide) KorvaneMain::ErreurInvalide(champ, e->label);
            else KorvaneMain::Erreur(champ, e->label);
            return;
        }
        KorvaneAppData::EditedMPLineC = ligne;
        accept();
    });
}

void FrmCommandeMP::BtnAnnuler_Click() { reject(); }

namespace KorvaneAppFunctions {

void ModifMPC(qint32 quantite, QTreeWidgetItem* ligne, bool facturationActive, bool fabrique, bool facture, bool details) {
    Trap("AppFunctions.ModifMPC", Propagate, {quantite, ligne ? ligne->text(0) : QString()}, [&] {
        FrmCommandeMP dlg;
        dlg.CmbNomMP->setEditText(ligne->text(0));
        dlg.TxtPourcent->setText(ligne->text(1));
        dlg.TxtQuantite->setText(ligne->text(2) == QLatin1String("0") ? QString() : ligne->text(2));
        dlg.TxtPrix->setText(ligne->text(3));
        dlg.QuantiteProduit = quantite;
        if (!facturationActive) {
            dlg.LblPrix->hide();
            dlg.TxtPrix->hide();
            dlg.LblEuro->hide();
        } else if (facture) {
            KorvaneMain::DisableField(dlg.TxtPrix);
        }
        if (fabrique || details)
            for (QWidget* w : {static_cast<QWidget*>(dlg.CmbNomMP), static_cast<QWidget*>(dlg.TxtPourcent),
                               static_cast<QWidget*>(dlg.TxtQuantite)})
                KorvaneMain::DisableField(w);
        if (fabrique && (facture || !facturationActive)) dlg.BtnOK->setEnabled(false);
        qv::ShowModal(dlg);
        const KorvaneAppData::EditedMPLine& r = KorvaneAppData::EditedMPLineC;
        if (r.IDMP == 0) return;
        ligne->setText(0, KorvaneAppData::GetMPName(r.IDMP));
        ligne->setText(1, Compat::CStr(r.Pourcent));
        ligne->setText(2, QString::number(r.Quantite));
        ligne->setText(3, r.Prix);
        QFont gras = ligne->font(0);
        gras.setBold(!r.Prix.isEmpty());
        for (int c = 0; c < ligne->columnCount(); ++c) ligne->setFont(c, gras);
    });
}

}  // namespace KorvaneAppFunctions
