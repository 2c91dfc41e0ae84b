/*
 * Lists the order lines a batch is shared between, and adds, removes or resizes those shares. The
 * database is the reference: each change is written through a function that can report that
 * another workstation got there first, then ListerDest() reads everything again, even after a
 * refusal. Each row carries the order line's number in its key, which the handlers decode to know
 * what they act on. ListerDest() also keeps QuantiteAffectee, the total from which
 * addDestination() works out the kilograms still free. The handlers trap and report errors
 * themselves, while ListerDest() passes them on to its caller.
 */
#include "manufacturing/FabricationDestinationsFrame.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/BatchDestinations.h"
#include "manufacturing/FrmFabricationDest.h"
#include "manufacturing/FrmFabricationHost.h"
#include "shell/DeclaredLists.h"
#include "shell/ListUtils.h"
#include "shell/Saisie.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbCommands.h"
#include "shelldb/DbListUtils.h"

#include <QMenu>

using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using KorvaneFunctions::TypedWholeOrZero;
using namespace Manufacturing;
using namespace ShellDb;

namespace {

constexpr int NoSuchRecord = 3021;
const QString CleProduit = QStringLiteral("produit");

}  // namespace

FabricationDestinationsFrame::FabricationDestinationsFrame(FrmFabricationHost& host, QWidget* frame) : QWidget(frame), m_host(host) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);
    KorvaneMain::ApplyColumnWidths(this);
    connect(CmdDestProduit, &QAction::triggered, this, &FabricationDestinationsFrame::CmdDestProduit_Click);
    connect(CmdDestProduitID, &QAction::triggered, this, &FabricationDestinationsFrame::CmdDestProduitID_Click);
    connect(BtnChangeQuantite, &QPushButton::clicked, this, &FabricationDestinationsFrame::BtnChangeQuantite_Click);
    connect(BtnAjoutDest, &QPushButton::clicked, this, &FabricationDestinationsFrame::BtnAjoutDest_Click);
    connect(BtnSupprDest, &QPushButton::clicked, this, &FabricationDestinationsFrame::BtnSupprDest_Click);
    connect(LstDest, &QTreeWidget::itemDoubleClicked, this, &FabricationDestinationsFrame::LstDest_DblClick);
}

void FabricationDestinationsFrame::ListerDest(int idfab) {
    Trap("FrmFabrication.ListerDest", Propagate, {idfab}, [&] {
        LstDest->clear();
        qint32 total = 0;
        for (const LigneDest& d : ListeDest(idfab)) {
            auto* r = new QTreeWidgetItem(LstDest, {d.texte, QString::number(d.quantite)});
            r->setData(0, KorvaneMain::KeyRole, CleProduit + QString::number(d.idproduit));
            r->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            // Only a line with a depot is coloured; the null test comes before the conversion to a
            // number.
            if (!d.iddepot.isNull()) SetLigneColorWithDepot(r, KorvaneFunctions::CLng(d.iddepot));
            total += d.quantite;
        }
        // Set before ActiverControles(), so that the host finds the new total if it reads it while
        // updating its controls.
        QuantiteAffectee = total;
        m_host.ActiverControles();
    });
}

void FabricationDestinationsFrame::BtnAjoutDest_Click() {
    // Opens under the button's lower left corner and returns at once; the work is done by
    // whichever of the two actions is triggered.
    MnuDest->popup(BtnAjoutDest->mapToGlobal(QPoint(0, BtnAjoutDest->height())));
}

// Common end of both ways to add a line, picked or typed. It has no Trap of its own: the error
// raised for an unknown number is reported by the calling handler.
void FabricationDestinationsFrame::addDestination(qint32 idproduit) {
    if (!LireLigneReference(idproduit))
        KorvaneFunctions::Raise(NoSuchRecord, QStringLiteral("Le produit commandé n° %1 n'existe pas.").arg(idproduit));
    const qint32 reste = QuantiteRestante(idproduit);
    // Kilograms of the batch not yet given out: 5000 in the batch and 3500 listed leave 1500. This
    // relies on the list being up to date, hence the ListerDest() after each change.
    const qint32 libre = m_host.BatchQuantity() - QuantiteAffectee;
    const std::optional<qint32> propose = QuantiteDestProposee(reste, libre);
    // No quantity to propose means nothing is asked and nothing is added.
    if (!propose) return;
    Saisie dlg;
    dlg.Add(QStringLiteral("Quantité"), Saisie::Text, QString::number(*propose), 10, QStringLiteral("numeric noempty"));
    // A quantity is whole kilograms: a fraction is said in the dialog, never rounded.
    dlg.SetCheck([&]() -> std::optional<SaisieRefusal> {
        // Value() counts fields from 1, and the quantity is the only one.
        if (KorvaneFunctions::WholeEntry(dlg.Value(1).toString())) return std::nullopt;
        return SaisieRefusal{1, SaisieRefusal::Custom,
                             KorvaneFunctions::TypedRefusalText(QStringLiteral("Quantité"), QStringLiteral("un nombre entier de kilogrammes"),
                                                                dlg.Value(1).toString())};
    });
    KorvaneFunctions::ShowModal(dlg);
    if (!dlg.OK()) return;
    // The proposal is only a starting value, so the typed figure is bounded again by the same two
    // limits. An entry that cannot be read counts as 0.
    const qint32 q = QuantiteDestBornee(KorvaneFunctions::WholeEntry(dlg.Value(1).toString()).value_or(0), reste, libre);
    if (q <= 0) return;
    // Another workstation may have given the batch or the line since the list was read.
    if (const QString refus = AjouterDest(m_host.BatchNumber(), idproduit, q, m_host.BatchQuantity()); !refus.isEmpty())
        KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Fabrication"));
    // Done after a refusal too, since a refusal means the list on screen may be outdated.
    ListerDest(m_host.BatchNumber());
}

void FabricationDestinationsFrame::CmdDestProduit_Click() {
    Trap("FrmFabrication.CmdDestProduit_Click", Report, {}, [&] {
        FrmFabricationDest dlg;
        // The dialog must know the batch before it is shown.
        dlg.SetFab(m_host.BatchNumber());
        KorvaneFunctions::ShowModal(dlg);
        // IDProduit stays at 0 or below when no line was picked.
        if (dlg.IDProduit > 0) addDestination(dlg.IDProduit);
    });
}

void FabricationDestinationsFrame::CmdDestProduitID_Click() {
    Trap("FrmFabrication.CmdDestProduitID_Click", Report, {}, [&] {
        // A typed number may match no order line, which is why addDestination() looks it up before
        // anything else.
        if (const std::optional<qint32> n = KorvaneFunctions::InputRecordNumber(QStringLiteral("Saisissez le numéro de produit commandé :"),
                                                                                 QStringLiteral("Ajouter un produit commandé")))
            addDestination(*n);
    });
}

void FabricationDestinationsFrame::BtnSupprDest_Click() {
    Trap("FrmFabrication.BtnSupprDest_Click", Report, {}, [&] {
        if (LstDest->topLevelItemCount() == 0) return KorvaneFunctions::DoBeep();
        QTreeWidgetItem* r = LstDest->currentItem();
        const QString cle = r ? r->data(0, KorvaneMain::KeyRole).toString() : QString();
        if (!cle.startsWith(CleProduit)) return;
        if (KorvaneFunctions::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer dissocier cette fabrication de cette commande ?"),
                       KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        // False means the share was already gone; the user is told, and the new listing drops the
        // row.
        if (!SupprimerDest(m_host.BatchNumber(), KorvaneFunctions::CLng(cle.mid(CleProduit.size()))))
            KorvaneFunctions::MsgBox(MessageDestRetiree(), KorvaneFunctions::MsgIcon::Exclamation);
        ListerDest(m_host.BatchNumber());
    });
}

void FabricationDestinationsFrame::LstDest_DblClick() {
    Trap("FrmFabrication.LstDest_DblClick", Report, {}, [&] {
        QTreeWidgetItem* r = LstDest->currentItem();
        const QString cle = r ? r->data(0, KorvaneMain::KeyRole).toString() : QString();
        // Only opens the order line; the list is not read again afterwards.
        if (cle.startsWith(CleProduit)) ShellDb::ModifProduitCommande(KorvaneFunctions::CLng(cle.mid(CleProduit.size())));
    });
}

void FabricationDestinationsFrame::BtnChangeQuantite_Click() {
    Trap("FrmFabrication.BtnChangeQuantite_Click", Report, {}, [&] {
        QTreeWidgetItem* r = LstDest->currentItem();
        // The current row of a tree can be unselected, so both are required: the quantity is
        // changed only for a row the user sees highlighted.
        const QString cle = r && r->isSelected() ? r->data(0, KorvaneMain::KeyRole).toString() : QString();
        if (!cle.startsWith(CleProduit)) return;
        const qint32 idproduit = KorvaneFunctions::CLng(cle.mid(CleProduit.size()));
        // Read from the database rather than from the row, so the box proposes the present figure.
        // None means the batch no longer goes to this line.
        const std::optional<qint32> actuelle = QuantiteDest(m_host.BatchNumber(), idproduit);
        if (!actuelle) return KorvaneFunctions::DoBeep();
        // A quantity refused is said, and asked again as typed.
        std::optional<qint32> quantite;
        const std::optional<QString> n = KorvaneFunctions::InputBoxUntilTaken(
            QStringLiteral("Sélectionnez la quantité de cette fabrication effectivement attribuée à ce produit commandé :"),
            QStringLiteral("Changement de quantité de destination"), QString::number(*actuelle), [&](const QString& typed) {
                // The minimum is 1, so a share cannot be emptied by typing 0; removing it has its
                // own button. Each attempt overwrites `quantite`, so a refused one leaves it
                // empty.
                quantite = KorvaneFunctions::WholeEntry(typed, 1);
                if (!quantite)
                    KorvaneFunctions::MsgBox(KorvaneFunctions::TypedRefusalText(QStringLiteral("Quantité"),
                                                                                QStringLiteral("un nombre entier de kilogrammes à partir de 1"), typed),
                                             KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK);
                // False makes the box ask again, true lets it close.
                return quantite.has_value();
            });
        // Cancelling ends here with a beep and nothing written.
        if (!n || !quantite) return KorvaneFunctions::DoBeep();
        // False when the share was removed while the box was open.
        if (!ChangerQuantiteDest(m_host.BatchNumber(), idproduit, *quantite))
            KorvaneFunctions::MsgBox(MessageDestRetiree(), KorvaneFunctions::MsgIcon::Exclamation);
        ListerDest(m_host.BatchNumber());
    });
}
