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
    QVariant id;
    QString nom, bl, eti, tel;
};

bool askFields(QWidget* owner, const Fields& c, Fields& saisi) {
    Saisie dlg(owner);
    dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText, c.id);
    dlg.Add(QStringLiteral("Nom"), Saisie::Text, c.nom, 50, QStringLiteral("noempty"));
    dlg.Add(QStringLiteral("Bon de livraison"), Saisie::DropDownList, c.bl, 0, QStringLiteral("noempty mustexist"),
            KorvaneAppData::GetBLList());
    dlg.Add(QStringLiteral("Etiquettes"), Saisie::DropDownList, c.eti, 0, QStringLiteral("noempty mustexist"),
            KorvaneAppData::GetEtiList());
    dlg.Add(QStringLiteral("N° portable"), Saisie::Text, c.tel, 10);
    dlg.SetFocusField(dlg.Txt(2));
    qv::ShowModal(dlg);
    if (!dlg.OK()) return false;
    saisi = {dlg.Value(1), dlg.Value(2).toString(), dlg.Value(3).toString(), dlg.Value(4).toString(), dlg.Value(5).toString()};
    return !saisi.nom.isEmpty() && !saisi.bl.isEmpty() && !saisi.eti.isEmpty();
}

// The window's procedures.
void listEntries(FrmCommercial* w) {
    Trap("FrmCommercial.Lister", Propagate, {}, [&] {
        w->LstCommerciaux->clear();
        w->LstCommerciaux->setSortingEnabled(false);
        for (const KorvaneAppData::CommercialLigne& c : KorvaneAppData::ListeCommerciaux())
            new QTreeWidgetItem(w->LstCommerciaux, {QString::number(c.idcommercial), c.nomcommercial, c.blcommercial,
                                                 c.eticommercial, c.telcommercial});
        if (w->LstCommerciaux->topLevelItemCount() > 0) w->LstCommerciaux->setCurrentItem(w->LstCommerciaux->topLevelItem(0));
    });
}

void addEntry(FrmCommercial* w) {
    Trap("FrmCommercial.BtnAjouter_Click", Report, {}, [&] {
        Fields saisi;
        if (askFields(w, {KorvaneAppData::ProchainIDCommercial(), {}, {}, {}, {}}, saisi) &&
            KorvaneAppData::AjouterCommercial(saisi.nom, saisi.bl, saisi.eti, saisi.tel))
            KorvaneAppData::ClientStatus(QStringLiteral("Commercial ajouté !"), 9);
        w->Lister();
    });
}

void editEntry(FrmCommercial* w) {
    Trap("FrmCommercial.BtnModifier_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = w->LstCommerciaux->currentItem();
        if (w->LstCommerciaux->topLevelItemCount() == 0 || !item) return;
        const qint32 id = item->text(0).toInt();
        Fields saisi;
        if (askFields(w, {id, item->text(1), item->text(2), item->text(3), item->text(4)}, saisi) &&
            KorvaneAppData::ModifierCommercial(id, saisi.nom, saisi.bl, saisi.eti, saisi.tel))
            KorvaneAppData::ClientStatus(QStringLiteral("Commercial modifié !"), 9);
        w->Lister();
    });
}

void deleteEntry(FrmCommercial* w) {
    Trap("FrmCommercial.BtnSupprimer_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = w->LstCommerciaux->currentItem();
        if (w->LstCommerciaux->topLevelItemCount() == 0 || !item) return;
        using KorvaneAppData::SuppressionCommercial;
        switch (KorvaneAppData::SupprimerCommercial(item->text(0).toInt())) {
        case SuppressionCommercial::Dernier:
            KorvaneAppData::ClientStatus(QStringLiteral("Vous ne pouvez pas supprimer le dernier élément de la liste."), 6);
            return;
        case SuppressionCommercial::Affecte:
            qv::MsgBox(QStringLiteral("Ce commercial est déjà affecté à un ou plusieurs clients. Vous ne pouvez pas le supprimer."),
                       qv::MsgIcon::Critical, qv::MsgButtons::OK, QStringLiteral("Suppression impossible"));
            break;
        case SuppressionCommercial::Supprime:
            KorvaneAppData::ClientStatus(QStringLiteral("Commercial supprimé !"), 9);
            break;
        }
        w->Lister();
    });
}

}  // namespace

FrmCommercial::FrmCommercial(QWidget* parent)
    : ListEditWindow({"FrmCommercial", QStringLiteral("Commerciaux"), "LstCommerciaux",
                      {QStringLiteral("ID"), QStringLiteral("Nom"), QStringLiteral("Bon de livraison"), QStringLiteral("Etiquettes"),
                       QStringLiteral("N° portable")},
                      {40, 170, 130, 130, 80},
                      {560, 260}},
                     parent),
      LstCommerciaux(LstListe) {
    procedures = {[this] { listEntries(this); }, [this] { addEntry(this); }, [this] { editEntry(this); }, [this] { deleteEntry(this); }};
    Form_Load();
}

namespace KorvaneAppData {

void InstallClientWindows() {
    qv::CommandRegistry::addForm(QStringLiteral("FrmCommercial"), [] { return new FrmCommercial; });
    qv::CommandRegistry::addForm(QStringLiteral("FrmClient"), [] { return new FrmClient; });
    qv::CommandRegistry::addForm(QStringLiteral("FrmContrat"), [] { return new FrmContrat; });
    qv::CommandRegistry::addForm(QStringLiteral("FrmEchange"), [] { return new FrmEchange; });
    qv::CommandRegistry::addForm(QStringLiteral("FrmBoni"), [] { return new FrmBoni; });
    qv::CommandRegistry::addForm(QStringLiteral("FrmInfoClient"), [] { return new FrmInfoClient; });
    qv::CommandRegistry::addForm(QStringLiteral("FrmEchangeMP"), [] { return new FrmEchangeMP; });
    qv::CommandRegistry::addForm(QStringLiteral("FrmEchangeCompo"), [] { return new FrmEchangeCompo; });
    qv::CommandRegistry::addForm(QStringLiteral("FrmStatsContrat"), [] { return new FrmStatsContrat; });
    qv::CommandRegistry::add(qv::targets::TransfererClientsOrnu, [] { TransfererClientsOrnu(); });
    qv::CommandRegistry::add(qv::targets::ExportListeClients, [] { ExportListeClients(); });
    qv::CommandRegistry::add(qv::targets::ChangeNumerosClients, [] { ChangeNumerosClients(); });
}

}  // namespace KorvaneAppData
