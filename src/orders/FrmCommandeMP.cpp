/*
 * Edits one raw material of an order line in a modal dialog and copies the accepted values back
 * into its tree row. ModifMPC builds the dialog, fills it from the row, hides or locks fields by
 * the order's state and waits. The result travels through the shared Orders::EditedMPLineC:
 * building the dialog resets it, a valid OK fills it, and ModifMPC reads it once the dialog has
 * closed.
 */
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
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmCommandeMP::FrmCommandeMP(QWidget* parent) : MPLineDialog("FrmCommandeMP", Kind::OrderLine, parent) {
    connect(BtnOK, &QPushButton::clicked, this, &FrmCommandeMP::BtnOK_Click);
    Form_Load();
}

void FrmCommandeMP::Form_Load() {
    Trap("FrmCommandeMP.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        // Drops the result of an earlier dialog, so that closing this one without OK can't make
        // ModifMPC write old values into another row.
        Orders::EditedMPLineC.Reset();
        ShellDb::FillCombo(CmbNomMP, KorvaneData::GetMPList(false, 0));
    });
}

void FrmCommandeMP::BtnOK_Click() {
    Trap("FrmCommandeMP.BtnOK_Click", Report, {}, [&] {
        Orders::SaisieMP s{CmbNomMP->currentText(), TxtPourcent->text(), TxtQuantite->text(), TxtPrix->text(),
                                   !TxtPrix->isHidden()};
        Manufacturing::EditedMPLine ligne;
        // Validation fills a local line, so an error leaves EditedMPLineC as it was and the dialog
        // open on the faulty field.
        if (const auto e = Orders::ValiderMPLine(s, ligne)) {
            QWidget* champ = e->champ == Orders::ChampMP::NomMP     ? static_cast<QWidget*>(CmbNomMP)
                             : e->champ == Orders::ChampMP::Pourcent ? static_cast<QWidget*>(TxtPourcent)
                             : e->champ == Orders::ChampMP::Quantite ? static_cast<QWidget*>(TxtQuantite)
                                                                             : static_cast<QWidget*>(TxtPrix);
            if (e->invalide) KorvaneMain::ErreurInvalide(champ, e->label);
            else KorvaneMain::Erreur(champ, e->label);
            return;
        }
        Orders::EditedMPLineC = ligne;
        accept();
    });
}

namespace Orders {

void ModifMPC(qint32 quantite, QTreeWidgetItem* ligne, bool facturationActive, bool fabrique, bool facture, bool details) {
    Trap("AppFunctions.ModifMPC", Propagate, {quantite, ligne ? ligne->text(0) : QString()}, [&] {
        FrmCommandeMP dlg;
        dlg.CmbNomMP->setEditText(ligne->text(0));
        dlg.TxtPourcent->setText(ligne->text(1));
        // A stored "0" is shown as an empty field.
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
        // With the first three fields locked, OK is useful only while the price can be edited:
        // fabrique with invoicing active and facture false keeps it enabled.
        if (fabrique && (facture || !facturationActive)) dlg.BtnOK->setEnabled(false);
        KorvaneFunctions::ShowModal(dlg);
        const Manufacturing::EditedMPLine& r = Orders::EditedMPLineC;
        // IDMP 0 means that nothing was accepted, so the row keeps its texts and font.
        if (r.IDMP == 0) return;
        ligne->setText(0, KorvaneData::GetMPName(r.IDMP));
        ligne->setText(1, KorvaneFunctions::CStr(r.Pourcent));
        ligne->setText(2, QString::number(r.Quantite));
        ligne->setText(3, r.Prix);
        QFont gras = ligne->font(0);
        // Bold across the whole row marks a raw material with its own price; clearing the price
        // removes the bold.
        gras.setBold(!r.Prix.isEmpty());
        for (int c = 0; c < ligne->columnCount(); ++c) ligne->setFont(c, gras);
    });
}

}  // namespace Orders
