/*
 * Shows order lines in a five-column list and leaves the number of the chosen one in
 * IDProduitChoisi for the caller. The constructor builds the list and sets the choice to 0,
 * SetCase then fills the list for one trip and compartment, and the confirm handler stores the
 * number and accepts. SetCase has to run before the window is shown, because showing it with an
 * empty list closes it again.
 */
#include "planning/FrmPlanningCommandes.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/UiServices.h"
#include "planning/PickerList.h"
#include "planning/PlanningPickers.h"
#include "shell/FieldValidation.h"
#include "shell/WindowProcs.h"

#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {
constexpr int ColonneQuantite = 3;
}  // namespace

FrmPlanningCommandes::FrmPlanningCommandes(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmPlanningCommandes"));
    setWindowTitle(QStringLiteral("Produits commandés à planifier"));
    const Planning::PickerFrame f = Planning::BuildPicker(
        this, "LstProduits",
        {QStringLiteral("Numéro"), QStringLiteral("Client"), QStringLiteral("Produit"), QStringLiteral("Quantité"), QStringLiteral("Date")},
        {{0, 70}, {1, 220}, {2, 200}, {3, 80}, {4, 80}});
    LstProduits = f.list;
    LstProduits->headerItem()->setTextAlignment(ColonneQuantite, Qt::AlignRight);
    BtnOK = f.ok;
    BtnFermer = f.fermer;
    resize(720, 360);
    connect(BtnOK, &QPushButton::clicked, this, &FrmPlanningCommandes::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmPlanningCommandes::BtnFermer_Click);
    connect(LstProduits, &QTreeWidget::itemDoubleClicked, this, &FrmPlanningCommandes::LstProduits_DblClick);
    Form_Load();
}

void FrmPlanningCommandes::Form_Load() {
    Trap("FrmPlanningCommandes.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        IDProduitChoisi = 0;
    });
}

void FrmPlanningCommandes::SetCase(int idplanning, int nocase) {
    Trap("FrmPlanningCommandes.SetCase", Propagate, {idplanning, nocase}, [&] {
        LstProduits->clear();
        const Planning::ProduitsAPlanifier p = Planning::ListerProduitsAPlanifier(idplanning, nocase);
        Planning::AjouterLignes(LstProduits, p.aPlanifier, ColonneQuantite);
        if (p.sansCommande) {
            // The listing stops at the line: what is listed stays.
            KorvaneFunctions::MsgBox(Planning::MessageSansCommande(*p.sansCommande), KorvaneFunctions::MsgIcon::Critical);
            return;
        }
        // The blank row stands only between two filled groups, so the list never starts or ends
        // with one.
        if (LstProduits->topLevelItemCount() > 0 && !p.autresCases.isEmpty()) Planning::AjouterLigneVide(LstProduits);
        Planning::AjouterLignes(LstProduits, p.autresCases, ColonneQuantite);
    });
}

// Runs from showEvent, while the window is still being shown, so the rejection is queued for the
// event loop instead of being made on the spot.
void FrmPlanningCommandes::Form_Activate() {
    Trap("FrmPlanningCommandes.Form_Activate", Report, {}, [&] {
        // Nothing to choose: the window goes at once.
        if (LstProduits->topLevelItemCount() == 0) QTimer::singleShot(0, this, &QDialog::reject);
    });
}

void FrmPlanningCommandes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void FrmPlanningCommandes::BtnOK_Click() {
    Trap("FrmPlanningCommandes.BtnOK_Click", Report, {}, [&] {
        if (LstProduits->topLevelItemCount() == 0)
            return KorvaneMain::ErreurListe(LstProduits, QStringLiteral("La liste des produits commandés"));
        QTreeWidgetItem* item = LstProduits->currentItem();
        // Qt can keep a current item that is no longer selected, so both are tested; without a
        // selection the window simply stays open.
        if (!item || !item->isSelected()) return;
        // The blank row reads as 0: nothing chosen.
        IDProduitChoisi = KorvaneFunctions::CLng(QStringLiteral("0") + item->text(0));
        // The number is stored before closing so that the caller finds it as soon as the window
        // returns. A row numbered 412 is read as "0412", which gives 412.
        accept();
    });
}

// A double click takes the same path as the button, with the same checks.
void FrmPlanningCommandes::LstProduits_DblClick() { BtnOK_Click(); }

void FrmPlanningCommandes::BtnFermer_Click() { reject(); }
