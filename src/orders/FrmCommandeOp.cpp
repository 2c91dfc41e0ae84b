#include "orders/FrmCommandeOp.h"

#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "orders/AllocationRows.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmCommandeOp::FrmCommandeOp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmCommandeOp"));
    setWindowTitle(QStringLiteral("Opérations contrat/échange/boni"));
    setModal(true);
    Label1 = qv::Named(new QLabel(QStringLiteral("Sélectionnez les contrats/échanges/bonis à appliquer à cette commande :"), this),
                       "Label1");
    Label2 = qv::Named(new QLabel(QStringLiteral("La quantité finale ne sera enregistrée qu'après la pesée"), this), "Label2");
    LstContrats = qv::Named(new QTreeWidget(this), "LstContrats");
    LstContrats->setRootIsDecorated(false);
    LstContrats->setUniformRowHeights(true);
    LstContrats->setAllColumnsShowFocus(true);
    LstContrats->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("ID"), QStringLiteral("Formule / MP"), QStringLiteral("Qté"),
                                  QStringLiteral("Reste"), QStringLiteral("Qté à déduire"), QStringLiteral("Début"),
                                  QStringLiteral("Fin")});
    const int largeurs[] = {95, 40, 170, 65, 65, 90, 70, 70};
    for (int c = 0; c < 8; ++c) LstContrats->setColumnWidth(c, largeurs[c]);
    BtnOK = qv::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = qv::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    BtnPlus = qv::Named(new QPushButton(this), "BtnPlus");
    BtnMoins = qv::Named(new QPushButton(this), "BtnMoins");
    BtnPlus->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    BtnMoins->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    BtnOK->setDefault(true);

    auto* fleches = new QVBoxLayout;
    fleches->addStretch();
    fleches->addWidget(BtnPlus);
    fleches->addWidget(BtnMoins);
    fleches->addStretch();
    auto* milieu = new QHBoxLayout;
    milieu->addWidget(LstContrats, 1);
    milieu->addLayout(fleches);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(Label2, 1);
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnFermer);
    auto* page = new QVBoxLayout(this);
    page->addWidget(Label1);
    page->addLayout(milieu, 1);
    page->addLayout(boutons);
    resize(760, 300);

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
        const auto lignes = KorvaneAppData::ListerOperations(idproduit, qv::SysClock().today());
        if (!lignes) {
            KorvaneFunctions::DoBeep();
            return false;
        }
        LstContrats->clear();
        for (const KorvaneAppData::LigneOp& l : *lignes) {
            auto* item = new QTreeWidgetItem(LstContrats, {l.type, QString::number(l.id), l.nom, l.quantite, l.reste, l.deduire,
                                                           l.debut, l.fin});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            for (int c : {3, 4, 5}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            KorvaneFunctions::SetListItemStyle(item, l.couleur, l.gras, l.coche);
        }
        if (LstContrats->topLevelItemCount() > 0) LstContrats->setCurrentItem(LstContrats->topLevelItem(0));
        return LstContrats->topLevelItemCount() > 0;
    });
}

void FrmCommandeOp::BtnOK_Click() {
    Trap("FrmCommandeOp.BtnOK_Click", Report, {m_idproduit}, [&] {
        QList<KorvaneAppData::CompteChoisi> comptes;
        for (int i = 0; i < LstContrats->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = LstContrats->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked) comptes.append({item->text(0), item->text(1).toInt()});
        }
        KorvaneAppData::EnregistrerOperations(m_idproduit, comptes, qv::SysClock().now());
        accept();
    });
}

void FrmCommandeOp::BtnFermer_Click() { reject(); }

void FrmCommandeOp::BtnPlus_Click() { deplacer(-1, "FrmCommandeOp.BtnPlus_Click"); }

void FrmCommandeOp::BtnMoins_Click() { deplacer(1, "FrmCommandeOp.BtnMoins_Click"); }

void FrmCommandeOp::deplacer(int sens, const char* source) {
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

namespace KorvaneAppFunctions {

void DetecterOp(qint32 idproduit) {
    KorvaneFunctions::Trap("AppFunctions.DetecterOp", KorvaneFunctions::Propagate, {idproduit}, [&] {
        FrmCommandeOp dlg;
        if (dlg.SetProduit(idproduit)) qv::ShowModal(dlg);
    });
}

}  // namespace KorvaneAppFunctions
