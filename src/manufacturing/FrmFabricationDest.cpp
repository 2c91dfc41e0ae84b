/*
 * Lets the user pick the order line that a batch will serve. The list stays empty until SetFab
 * fills it for one batch. OK, its default key or a double click on a row stores the current row's
 * number in IDProduit and accepts; Fermer puts IDProduit at 0 and rejects. The caller reads
 * IDProduit once the dialog has closed.
 */
#include "manufacturing/FrmFabricationDest.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "manufacturing/BatchDestinations.h"
#include "shell/FieldValidation.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmFabricationDest::FrmFabricationDest(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmFabricationDest"));
    setWindowTitle(QStringLiteral("Produits à fabriquer"));
    setModal(true);
    LstProduits = KorvaneMain::Named(new QTreeWidget(this), "LstProduits");
    LstProduits->setHeaderLabels({QStringLiteral("Numéro"), QStringLiteral("Produit"), QStringLiteral("Client"), QStringLiteral("Date")});
    LstProduits->setRootIsDecorated(false);
    LstProduits->setAllColumnsShowFocus(true);
    for (int c = 0; c < 4; ++c) LstProduits->setColumnWidth(c, QList<int>{70, 200, 200, 80}.at(c));
    LstProduits->setMinimumSize(580, 220);
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    BtnOK->setDefault(true);
    auto* v = new QVBoxLayout(this);
    v->addWidget(LstProduits);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnFermer);
    v->addLayout(boutons);
    connect(BtnOK, &QPushButton::clicked, this, &FrmFabricationDest::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmFabricationDest::BtnFermer_Click);
    connect(LstProduits, &QTreeWidget::itemDoubleClicked, this, &FrmFabricationDest::LstProduits_DblClick);
    KorvaneMain::InitForm(this);
}

void FrmFabricationDest::SetFab(int idfab) {
    Trap("FrmFabricationDest.SetFab", Propagate, {idfab}, [&] {
        LstProduits->clear();
        for (const Manufacturing::ProduitOffert& p : Manufacturing::ProduitsOfferts(idfab)) {
            // Column 0 must stay the plain number: BtnOK_Click reads the choice back from this
            // text, as the row keeps no other copy of it.
            auto* row = new QTreeWidgetItem(LstProduits, {QString::number(p.idproduit), p.nomproduit, p.client, p.date});
            if (!p.iddepot.isNull()) ShellDb::SetLigneColorWithDepot(row, KorvaneFunctions::CLng(p.iddepot));
        }
        // With the first row current, pressing OK at once picks it; an empty list has no row to
        // select.
        if (LstProduits->topLevelItemCount() > 0) LstProduits->setCurrentItem(LstProduits->topLevelItem(0));
    });
}

void FrmFabricationDest::BtnOK_Click() {
    Trap("FrmFabricationDest.BtnOK_Click", Report, {}, [&] {
        // An empty list is reported on the list itself and the dialog stays open, to be left by
        // cancelling.
        if (LstProduits->topLevelItemCount() == 0) {
            KorvaneMain::ErreurListe(LstProduits, QStringLiteral("La liste des produits"));
            return;
        }
        QTreeWidgetItem* row = LstProduits->currentItem();
        // With no current row the result is 0, the value for no choice, although the dialog is
        // accepted.
        IDProduit = row ? KorvaneFunctions::CLng(row->text(0)) : 0;
        accept();
    });
}

void FrmFabricationDest::BtnFermer_Click() {
    IDProduit = 0;
    reject();
}

void FrmFabricationDest::LstProduits_DblClick(QTreeWidgetItem*) { BtnOK_Click(); }
