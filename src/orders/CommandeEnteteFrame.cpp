/*
 * Shows the order's header and its lines, and deletes a line on request. The order is known only
 * through the number in TxtNoInt, from which ListerProduits rebuilds the list. ActiverProduits and
 * DesactiverProduits switch the list and its three buttons together and, like ListerProduits, let
 * failures reach the caller. A deletion goes from the refusal test to the question, then to the
 * delete, and ends with a refresh asked of the host window.
 */
#include "orders/CommandeEnteteFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/Status.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "orders/FrmCommandeHost.h"
#include "manufacturing/OrderStatuses.h"
#include "orders/OrderLineEditing.h"
#include "orders/OrderLines.h"
#include "shell/FieldValidation.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/DeclaredLists.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Small icon of the rows of the list (main window's status images).
constexpr int HeaderRowIcon = 9;

}  // namespace

CommandeEnteteFrame::CommandeEnteteFrame(FrmCommandeHost& host, QWidget* frame) : QWidget(frame), m_host(host) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);

    // The number is the database's: shown, never typed.
    KorvaneMain::DisableField(TxtNoInt);
    TxtNoInt->setEnabled(true);
    KorvaneMain::ApplyColumnWidths(this);

    // toggled also fires when code changes the box, so the date field follows a state set by code
    // without a call to ChkLimite_Click.
    connect(ChkLimite, &QCheckBox::toggled, this, &CommandeEnteteFrame::ChkLimite_Click);
    connect(BtnSupprProduit, &QPushButton::clicked, this, &CommandeEnteteFrame::BtnSupprProduit_Click);
}

void CommandeEnteteFrame::ListerProduits() {
    // Counted from 1, with 0 for no selection. With the third row selected it is 3: if three or
    // more rows come back, index 2 is selected again; if only two do, nothing is.
    int position = 0;
    if (QTreeWidgetItem* courante = LstProduits->currentItem(); courante && courante->isSelected())
        position = LstProduits->indexOfTopLevelItem(courante) + 1;
    LstProduits->clear();
    QIcon icone;
    if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > HeaderRowIcon)
        icone = QIcon(main->ImgLstStatus.at(HeaderRowIcon));
    for (const Orders::LigneProduit& l : Orders::ListerLignes(KorvaneFunctions::CLng(KorvaneFunctions::Decimales(TxtNoInt->text())))) {
        auto* item = new QTreeWidgetItem(LstProduits, {QString::number(l.idproduit), l.nomproduit, l.quantite, l.pesee, l.silolivraison});
        item->setTextAlignment(2, Qt::AlignRight);
        item->setTextAlignment(3, Qt::AlignRight);
        if (!icone.isNull()) item->setIcon(0, icone);
        // A line without a depot skips the depot colouring.
        if (l.iddepot) ShellDb::SetLigneColorWithDepot(item, *l.iddepot);
    }
    // The same position again, whatever line it now holds.
    if (position >= 1 && position <= LstProduits->topLevelItemCount()) {
        // Made current and also selected, because BtnSupprProduit_Click ignores a current row that
        // is not selected.
        LstProduits->setCurrentItem(LstProduits->topLevelItem(position - 1));
        LstProduits->topLevelItem(position - 1)->setSelected(true);
    }
}

void CommandeEnteteFrame::ActiverProduits() {
    Trap("FrmCommande.ActiverProduits", Propagate, {}, [&] {
        KorvaneMain::EnableField(LstProduits);
        for (QPushButton* b : {BtnAjoutProduit, BtnModifProduit, BtnSupprProduit}) b->setEnabled(true);
    });
}

void CommandeEnteteFrame::DesactiverProduits() {
    Trap("FrmCommande.DesactiverProduits", Propagate, {}, [&] {
        KorvaneMain::DisableField(LstProduits);
        for (QPushButton* b : {BtnAjoutProduit, BtnModifProduit, BtnSupprProduit}) b->setEnabled(false);
    });
}

void CommandeEnteteFrame::ChkLimite_Click() {
    Trap("FrmCommande.ChkLimite_Click", Report, {}, [&] {
        if (ChkLimite->isChecked()) KorvaneMain::EnableDate(DtpLimite);
        else KorvaneMain::DisableDate(DtpLimite);
    });
}

void CommandeEnteteFrame::BtnSupprProduit_Click() {
    Trap("FrmCommande.BtnSupprProduit_Click", Report, {}, [&] {
        if (LstProduits->topLevelItemCount() == 0) return;
        QTreeWidgetItem* item = LstProduits->currentItem();
        // A row that is current but not selected does not count; an empty text is converted in its
        // place.
        const qint32 id = KorvaneFunctions::CLng(item && item->isSelected() ? item->text(0) : QString());
        // Asked before the confirmation, so the user is not questioned about a line that can't be
        // deleted anyway.
        const QString refus = Orders::RefusSuppressionProduit(id);
        if (!refus.isEmpty()) {
            KorvaneFunctions::DoBeep();
            KorvaneFunctions::StatusText(refus, KorvaneFunctions::IconError1, 5000);
            return;
        }
        if (KorvaneFunctions::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer ce produit de la commande ?"), KorvaneFunctions::MsgIcon::Question,
                       KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Supprimer produit"), 2) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        // The delete can still be refused here, for the line may have changed while the question
        // was open. A non-empty text is that refusal; the list is read again in both cases, to
        // show the line as it now stands.
        if (const QString apres = Orders::SupprimerProduit(id); !apres.isEmpty()) {
            KorvaneFunctions::DoBeep();
            KorvaneFunctions::StatusText(apres, KorvaneFunctions::IconError1, 5000);
        }
        m_host.ListerProduits();
    });
}
