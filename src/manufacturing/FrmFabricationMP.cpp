/*
 * Edits one raw-material line of a batch and hands the result over through the shared
 * EditedMPLineF. ModifMPF builds the dialog, copies a composition row into its fields and shows
 * it; BtnOK_Click validates the fields and sets EditedMPLineF; ModifMPF then writes that line back
 * into the row. Building the dialog resets EditedMPLineF, so an IDMP of 0 after closing means that
 * nothing was accepted.
 */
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
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmFabricationMP::FrmFabricationMP(QWidget* parent) : MPLineDialog("FrmFabricationMP", Kind::Batch, parent) {
    ShellDb::LimitFields(this, {{"CmbNoCellule", "fab_mp", "nocellule"}});
    connect(BtnOK, &QPushButton::clicked, this, &FrmFabricationMP::BtnOK_Click);
    connect(BtnNoCellule, &QPushButton::clicked, this, &FrmFabricationMP::BtnNoCellule_Click);
    // Comes last: the base class has built the fields by now, and the lists are filled before a
    // caller sets any value.
    Form_Load();
}

void FrmFabricationMP::Form_Load() {
    Trap("FrmFabricationMP.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Verrouille = false;
        // Forgets the line accepted by an earlier dialog; otherwise cancelling this one would make
        // ModifMPF write that old line into the row.
        Manufacturing::EditedMPLineF = Manufacturing::EditedMPLine{};
        Manufacturing::EditedMPLineF.Pesee = QStringLiteral("0");
        ShellDb::FillCombo(CmbNomMP, KorvaneData::GetMPList(false, 0));
        CmbNoCellule->clear();
        CmbNoCellule->addItem(Manufacturing::CelluleSacs);
        ShellDb::FillCombo(CmbNoCellule, KorvaneData::GetCelluleList(0, 0), false);
        LblPesee->setVisible(false);
        TxtPesee->setVisible(false);
    });
}

void FrmFabricationMP::CmbNomMP_LostFocus() {
    Trap("FrmFabricationMP.CmbNomMP_LostFocus", Report, {CmbNomMP->currentText()}, [&] {
        // A locked line keeps its cell. On an unlocked one the proposal replaces the cell typed
        // before, even when it is empty.
        if (Verrouille) return;
        CmbNoCellule->setEditText(
            Stock::GetCellule(KorvaneData::GetMPID(CmbNomMP->currentText()), KorvaneData::GetDepotDefaultID()));
    });
}

void FrmFabricationMP::BtnNoCellule_Click() {
    Trap("FrmFabricationMP.BtnNoCellule_Click", Report, {}, [&] {
        const QString cellule =
            Stock::GetCellule(KorvaneData::GetMPID(CmbNomMP->currentText()), KorvaneData::GetDepotDefaultID());
        // Unlike leaving the name, the button also acts on a locked line, and an empty answer
        // leaves the cell as it is.
        if (!cellule.isEmpty()) CmbNoCellule->setEditText(cellule);
    });
}

void FrmFabricationMP::BtnOK_Click() {
    Trap("FrmFabricationMP.BtnOK_Click", Report, {}, [&] {
        const Manufacturing::SaisieMPF s{CmbNomMP->currentText(), TxtPourcent->text(), TxtQuantite->text(), CmbNoCellule->currentText(),
                                          TxtPesee->text()};
        Manufacturing::EditedMPLine ligne;
        if (const auto e = Manufacturing::ValiderMPF(s, ligne)) {
            // A refused entry is shown on its own field and the dialog stays open; whatever is
            // neither the name nor the percentage goes to the kilograms.
            QWidget* champ = e->champ == Manufacturing::ChampMPF::NomMP      ? static_cast<QWidget*>(CmbNomMP)
                             : e->champ == Manufacturing::ChampMPF::Pourcent ? static_cast<QWidget*>(TxtPourcent)
                                                                              : static_cast<QWidget*>(TxtQuantite);
            if (e->invalide) KorvaneMain::ErreurInvalide(champ, e->label);
            else KorvaneMain::Erreur(champ, e->label);
            return;
        }
        // Set only after validation, so a refused or cancelled entry never reaches the composition
        // row.
        Manufacturing::EditedMPLineF = ligne;
        accept();
    });
}

namespace Manufacturing {

void ModifMPF(bool verrouille, qint32 quantite, QTreeWidgetItem* ligne) {
    Trap("AppFunctions.ModifMPF", Propagate, {verrouille, quantite, ligne ? ligne->text(0) : QString()}, [&] {
        FrmFabricationMP dlg;
        dlg.CmbNomMP->setEditText(ligne->text(0));
        dlg.TxtPourcent->setText(ligne->text(1));
        // A quantity of 0 is shown as an empty field.
        dlg.TxtQuantite->setText(ligne->text(2) == QLatin1String("0") ? QString() : ligne->text(2));
        dlg.CmbNoCellule->setEditText(ligne->text(3));
        dlg.QuantiteFab = quantite;
        dlg.TxtPesee->setText(ligne->text(4));
        dlg.Verrouille = verrouille;
        // Debug mode comes first: it shows the weighed quantity and leaves the fields of a locked
        // line open to change.
        if (KorvaneFunctions::DebugFab) {
            dlg.LblPesee->setVisible(true);
            dlg.TxtPesee->setVisible(true);
        } else if (verrouille) {
            for (QWidget* w : {static_cast<QWidget*>(dlg.CmbNomMP), static_cast<QWidget*>(dlg.TxtPourcent),
                               static_cast<QWidget*>(dlg.TxtQuantite)})
                KorvaneMain::DisableField(w);
        }
        KorvaneFunctions::ShowModal(dlg);
        const Manufacturing::EditedMPLine& r = Manufacturing::EditedMPLineF;
        if (r.IDMP == 0) return;
        // The name is looked up again from the number, so the row shows the recorded name rather
        // than the typed text.
        ligne->setText(0, KorvaneData::GetMPName(r.IDMP));
        ligne->setText(1, KorvaneFunctions::CStr(r.Pourcent));
        ligne->setText(2, QString::number(r.Quantite));
        ligne->setText(3, r.Cellule);
        ligne->setText(4, r.Pesee);
    });
}

}  // namespace Manufacturing
