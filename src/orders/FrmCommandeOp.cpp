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

bool FrmCommandeOp::SetProduit(qint32 idproduit) {
    return Trap("FrmCommandeOp.SetProduit", Propagate, {idproduit}, [&] {
        m_idproduit = idproduit;
        const auto lignes = Orders::ListerOperations(idproduit, KorvaneFunctions::SysClock().today());
        if (!lignes) {
            KorvaneFunctions::DoBeep();
            return false;
        }
        LstContrats->clear();
        for (const Orders::LigneOp& l : *lignes) {
            auto* item = new QTreeWidgetItem(LstContrats, {l.type, QString::number(l.id), l.nom, l.quantite, l.reste, l.deduire,
                                                           l.debut, l.fin});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            for (int c : {3, 4, 5}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            KorvaneMain::SetListItemStyle(item, l.couleur, l.gras, l.coche);
        }
        if (LstContrats->topLevelItemCount() > 0) LstContrats->setCurrentItem(LstContrats->topLevelItem(0));
        return LstContrats->topLevelItemCount() > 0;
    });
}

void FrmCommandeOp::BtnOK_Click() {
    Trap("FrmCommandeOp.BtnOK_Click", Report, {m_idproduit}, [&] {
        QList<Orders::CompteChoisi> comptes;
        for (int i = 0; i < LstContrats->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = LstContrats->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked) comptes.append({item->text(0), item->text(1).toInt()});
        }
        Orders::EnregistrerOperations(m_idproduit, comptes, KorvaneFunctions::SysClock().now());
        accept();
    });
}

void FrmCommandeOp::BtnFermer_Click() { reject(); }

void FrmCommandeOp::BtnPlus_Click() { moveRow(-1, "FrmCommandeOp.BtnPlus_Click"); }

void FrmCommandeOp::BtnMoins_Click() { moveRow(1, "FrmCommandeOp.BtnMoins_Click"); }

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
        LstContrats->insertTopLevelItem(la, item);
        LstContrats->setCurrentItem(item);
    });
}

namespace Orders {

void DetecterOp(qint32 idproduit) {
    KorvaneFunctions::Trap("AppFunctions.DetecterOp", KorvaneFunctions::Propagate, {idproduit}, [&] {
        FrmCommandeOp dlg;
        if (dlg.SetProduit(idproduit)) KorvaneFunctions::ShowModal(dlg);
    });
}

}  // namespace Orders
