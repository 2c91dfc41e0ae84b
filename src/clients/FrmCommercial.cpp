/*
 * Runs the list window of the sales representatives and registers the client windows and commands
 * with the main program. The four free functions list, add, edit and delete; the constructor hands
 * them to the ListEditWindow base as procedures. Adding and editing share one entry dialog, and
 * the visible rows serve as the source for edits and deletions, so the column order ties these
 * functions together. InstallClientWindows is separate from the list and fills the
 * CommandRegistry.
 */
#include "clients/FrmCommercial.h"

#include "clients/ClientTransfer.h"
#include "clients/FrmBoni.h"
#include "clients/FrmContrat.h"
#include "clients/FrmEchange.h"
#include "clients/FrmEchangeMP.h"
#include "clients/FrmInfoClient.h"
#include "clients/FrmStatsContrat.h"

#include "base/ErrorHandler.h"
#include "base/UiServices.h"
#include "clients/ClientServices.h"
#include "clients/Commercials.h"
#include "clients/FrmClient.h"
#include "data/AppData.h"
#include "shell/CommandRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/Saisie.h"
#include "shell/WindowProcs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// The five fields of the entry dialog, with the values to start from.
struct Fields {
    // For display only: neither caller reads the id back from the dialog result.
    QVariant id;
    QString nom, bl, eti, tel;
};

// Returns true only when the dialog was accepted with a name, a delivery note and a label; the
// mobile number may stay empty. On a cancel saisi is untouched.
bool askFields(QWidget* owner, const Fields& c, Fields& saisi) {
    Saisie dlg(owner);
    dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText, c.id);
    dlg.Add(QStringLiteral("Nom"), Saisie::Text, c.nom, 50, QStringLiteral("noempty"));
    // The value has to be one of the listed entries; free text is refused by "mustexist".
    dlg.Add(QStringLiteral("Bon de livraison"), Saisie::DropDownList, c.bl, 0, QStringLiteral("noempty mustexist"),
            KorvaneData::GetBLList());
    dlg.Add(QStringLiteral("Etiquettes"), Saisie::DropDownList, c.eti, 0, QStringLiteral("noempty mustexist"),
            KorvaneData::GetEtiList());
    dlg.Add(QStringLiteral("N° portable"), Saisie::Text, c.tel, 10);
    // Fields are counted from 1, so 2 is the name; the id before it is read-only.
    dlg.SetFocusField(dlg.Txt(2));
    KorvaneFunctions::ShowModal(dlg);
    if (!dlg.OK()) return false;
    // The values follow the order of the Add calls and of the members of Fields. Moving a field
    // means changing all three.
    saisi = {dlg.Value(1), dlg.Value(2).toString(), dlg.Value(3).toString(), dlg.Value(4).toString(), dlg.Value(5).toString()};
    return !saisi.nom.isEmpty() && !saisi.bl.isEmpty() && !saisi.eti.isEmpty();
}

// The window's procedures.
void listEntries(FrmCommercial* w) {
    // Failures are passed up, so a handler that refreshes the list deals with them in its own
    // Trap.
    Trap("FrmCommercial.Lister", Propagate, {}, [&] {
        w->LstCommerciaux->clear();
        // Keeps the rows in the order delivered by ListeCommerciaux.
        w->LstCommerciaux->setSortingEnabled(false);
        // Columns 0 to 4 are id, name, delivery note, label and phone; editEntry and deleteEntry
        // read them back by these numbers.
        for (const Clients::CommercialLigne& c : Clients::ListeCommerciaux())
            new QTreeWidgetItem(w->LstCommerciaux, {QString::number(c.idcommercial), c.nomcommercial, c.blcommercial,
                                                 c.eticommercial, c.telcommercial});
        // Refilling loses the current row, so the first one is selected to give edit and delete a
        // target.
        if (w->LstCommerciaux->topLevelItemCount() > 0) w->LstCommerciaux->setCurrentItem(w->LstCommerciaux->topLevelItem(0));
    });
}

void addEntry(FrmCommercial* w) {
    Trap("FrmCommercial.BtnAjouter_Click", Report, {}, [&] {
        Fields saisi;
        // The id from ProchainIDCommercial is only shown; AjouterCommercial is called without it.
        // The insert is tried only after an accepted dialog, and the message appears only if it
        // reports success.
        if (askFields(w, {Clients::ProchainIDCommercial(), {}, {}, {}, {}}, saisi) &&
            Clients::AjouterCommercial(saisi.nom, saisi.bl, saisi.eti, saisi.tel))
            Clients::ClientStatus(QStringLiteral("Commercial ajouté !"), 9);
        // Runs after a cancel too, so the list also picks up changes made elsewhere.
        w->Lister();
    });
}

void editEntry(FrmCommercial* w) {
    Trap("FrmCommercial.BtnModifier_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = w->LstCommerciaux->currentItem();
        // Without a selected row there is nothing to edit, and the list is not refreshed.
        if (w->LstCommerciaux->topLevelItemCount() == 0 || !item) return;
        const qint32 id = item->text(0).toInt();
        Fields saisi;
        // Besides the new values, the call passes the four texts as the list showed them. They
        // must be read before Lister, which clears the tree and destroys item.
        if (askFields(w, {id, item->text(1), item->text(2), item->text(3), item->text(4)}, saisi) &&
            Clients::ModifierCommercial(id, saisi.nom, saisi.bl, saisi.eti, saisi.tel,
                                        QStringList{item->text(1), item->text(2), item->text(3), item->text(4)}))
            Clients::ClientStatus(QStringLiteral("Commercial modifié !"), 9);
        w->Lister();
    });
}

void deleteEntry(FrmCommercial* w) {
    Trap("FrmCommercial.BtnSupprimer_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = w->LstCommerciaux->currentItem();
        if (w->LstCommerciaux->topLevelItemCount() == 0 || !item) return;
        using Clients::SuppressionCommercial;
        // The outcome decides both the message and whether the list is read again.
        switch (Clients::SupprimerCommercial(item->text(0).toInt())) {
        case SuppressionCommercial::Dernier:
            Clients::ClientStatus(QStringLiteral("Vous ne pouvez pas supprimer le dernier élément de la liste."), 6);
            // A refusal for the last entry changes nothing, so the refresh is skipped; the other
            // three outcomes go on to it.
            return;
        case SuppressionCommercial::Affecte:
            KorvaneFunctions::MsgBox(QStringLiteral("Ce commercial est déjà affecté à un ou plusieurs clients. Vous ne pouvez pas le supprimer."),
                       KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Suppression impossible"));
            break;
        case SuppressionCommercial::Supprime:
            Clients::ClientStatus(QStringLiteral("Commercial supprimé !"), 9);
            break;
        // The row was already gone from the database; the refresh below removes it from the
        // screen.
        case SuppressionCommercial::Disparu:
            KorvaneFunctions::MsgBox(QStringLiteral("Ce commercial vient d'être supprimé par un autre poste."), KorvaneFunctions::MsgIcon::Exclamation);
            break;
        }
        w->Lister();
    });
}

}  // namespace

// The five titles, the five widths and the values added in listEntries share one column order.
// LstCommerciaux is another name for the list the base class created, so the base must be
// initialized first.
FrmCommercial::FrmCommercial(QWidget* parent)
    : ListEditWindow({"FrmCommercial", QStringLiteral("Commerciaux"), "LstCommerciaux",
                      {QStringLiteral("ID"), QStringLiteral("Nom"), QStringLiteral("Bon de livraison"), QStringLiteral("Etiquettes"),
                       QStringLiteral("N° portable")},
                      {40, 170, 130, 130, 80},
                      {560, 260}},
                     parent),
      LstCommerciaux(LstListe) {
    // The order is list, add, edit, delete. They are set before Form_Load is called, so that they
    // are in place for a first listing.
    procedures = {[this] { listEntries(this); }, [this] { addEntry(this); }, [this] { editEntry(this); }, [this] { deleteEntry(this); }};
    Form_Load();
}

namespace Clients {

// Registers factories under window names; no window is created here, and each call of a factory
// makes a new one without a parent.
void InstallClientWindows() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmCommercial"), [] { return new FrmCommercial; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmClient"), [] { return new FrmClient; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmContrat"), [] { return new FrmContrat; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmEchange"), [] { return new FrmEchange; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmBoni"), [] { return new FrmBoni; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmInfoClient"), [] { return new FrmInfoClient; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmEchangeMP"), [] { return new FrmEchangeMP; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmEchangeCompo"), [] { return new FrmEchangeCompo; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmStatsContrat"), [] { return new FrmStatsContrat; });
    // These three start an operation directly instead of opening a registered form.
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::TransfererClientsOrnu, [] { TransfererClientsOrnu(); });
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::ExportListeClients, [] { ExportListeClients(); });
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::ChangeNumerosClients, [] { ChangeNumerosClients(); });
}

}  // namespace Clients
