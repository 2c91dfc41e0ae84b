/*
 * Lets the user check accounts in a list, put them in order and get them back as type and id
 * pairs. ChoisirComptes fills the dialog, shows it modally and returns the choice, which
 * BtnOK_Click collects from the rows themselves. The tree is therefore the working state: moving a
 * row changes the order of the result, and columns 0 and 1 must keep holding the type and the id.
 */
#include "orders/FrmCommandeOp.h"

#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "orders/AllocationRows.h"
#include "shell/ListUtils.h"
#include "shell/DeclaredLists.h"
#include "shell/WindowProcs.h"

#include <QHeaderView>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmCommandeOp::FrmCommandeOp(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    KorvaneMain::ApplyColumnWidths(this);
    // The arrows of the style in use.
    BtnPlus->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    BtnMoins->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));

    connect(BtnOK, &QPushButton::clicked, this, &FrmCommandeOp::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmCommandeOp::BtnFermer_Click);
    connect(BtnPlus, &QPushButton::clicked, this, &FrmCommandeOp::BtnPlus_Click);
    connect(BtnMoins, &QPushButton::clicked, this, &FrmCommandeOp::BtnMoins_Click);
    Form_Load();
}

void FrmCommandeOp::Form_Load() {
    KorvaneFunctions::ResumeNext("FrmCommandeOp.Form_Load", [&] { KorvaneMain::InitForm(this); });
}

void FrmCommandeOp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    KorvaneFunctions::ResumeNext("FrmCommandeOp.Form_Activate", [&] { BtnOK->setFocus(); });
}

void FrmCommandeOp::SetLignes(const QList<Orders::LigneOp>& lignes) {
    Trap("FrmCommandeOp.SetLignes", Propagate, {lignes.size()}, [&] {
        // Empties the list first, so a second call replaces the rows instead of adding to them.
        LstContrats->clear();
        for (const Orders::LigneOp& l : lignes) {
            auto* item = new QTreeWidgetItem(LstContrats, {l.type, QString::number(l.id), l.nom, l.quantite, l.reste, l.deduire,
                                                           l.debut, l.fin});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Qt draws a check box only once the item has a check state, so one is set even for an
            // unchecked row.
            item->setCheckState(0, Qt::Unchecked);
            for (int c : {3, 4, 5}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            KorvaneMain::SetListItemStyle(item, l.couleur, l.gras, l.coche);
        }
        // Makes the first row current so that the arrow buttons have a row to move from the start.
        if (LstContrats->topLevelItemCount() > 0) LstContrats->setCurrentItem(LstContrats->topLevelItem(0));
    });
}

void FrmCommandeOp::SetPesee(std::optional<qint32> pesee) {
    // Tests whether a weight is present, not its value: a weighed 0 still gives the "0 kg" text,
    // and only an absent weight announces a later weighing.
    Label2->setText(pesee ? QStringLiteral("La quantité pesée (%1 kg) sera déduite des comptes cochés dès l'enregistrement").arg(*pesee)
                          : QStringLiteral("La quantité finale ne sera enregistrée qu'après la pesée"));
}

void FrmCommandeOp::BtnOK_Click() {
    Trap("FrmCommandeOp.BtnOK_Click", Report, {}, [&] {
        // Starts from an empty list, then reads the rows from top to bottom, so the result follows
        // the order set with the arrows.
        m_choisis.clear();
        for (int i = 0; i < LstContrats->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = LstContrats->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked) m_choisis.append({item->text(0), item->text(1).toInt()});
        }
        accept();
    });
}

void FrmCommandeOp::BtnFermer_Click() { reject(); }

void FrmCommandeOp::BtnPlus_Click() { moveRow(-1, "FrmCommandeOp.BtnPlus_Click"); }

void FrmCommandeOp::BtnMoins_Click() { moveRow(1, "FrmCommandeOp.BtnMoins_Click"); }

// Moves the current row by sens, -1 for up and 1 for down, and beeps when there is nowhere to go.
// In a list of three, row 2 moved down gives la = 3 and is refused. Without a current row ici is
// -1 and moving down would give la = 0, which is why ici is tested too.
void FrmCommandeOp::moveRow(int sens, const char* source) {
    Trap(source, Report, {}, [&] {
        QTreeWidgetItem* item = LstContrats->currentItem();
        const int ici = item ? LstContrats->indexOfTopLevelItem(item) : -1;
        const int la = ici + sens;
        if (ici < 0 || la < 0 || la >= LstContrats->topLevelItemCount()) {
            KorvaneFunctions::DoBeep();
            return;
        }
        // The whole row moves: the user's check marks stay on the accounts they chose.
        LstContrats->takeTopLevelItem(ici);
        // The index still fits after the removal: moving row 1 of three down leaves two rows, and
        // inserting at 2 puts it last. Taking the item out also changes the current row, so it is
        // selected again for repeated clicks.
        LstContrats->insertTopLevelItem(la, item);
        LstContrats->setCurrentItem(item);
    });
}

namespace Orders {

// Returns the checked accounts in their final order. With no rows the dialog isn't shown at all.
// BtnFermer_Click collects nothing, so closing that way gives the same empty list as OK with no
// row checked.
QList<CompteChoisi> ChoisirComptes(const QList<LigneOp>& lignes, std::optional<qint32> pesee) {
    return KorvaneFunctions::Trap("AppFunctions.DetecterOp", KorvaneFunctions::Propagate, {lignes.size()}, [&] {
        if (lignes.isEmpty()) return QList<CompteChoisi>();
        FrmCommandeOp dlg;
        dlg.SetLignes(lignes);
        dlg.SetPesee(pesee);
        KorvaneFunctions::ShowModal(dlg);
        return dlg.Choisis();
    });
}

}  // namespace Orders
