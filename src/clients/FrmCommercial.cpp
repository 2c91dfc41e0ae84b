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
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

constexpr int Margin = 8;
constexpr int ButtonWidth = 96;
constexpr int ButtonHeight = 25;
constexpr int ListWidth = 560;
constexpr int ListHeight = 260;
constexpr int DesignWidth = ListWidth + 2 * Margin;
constexpr int DesignHeight = Margin + ListHeight + Margin + ButtonHeight + Margin;

// The five fields of the entry dialog, with the values to start from.
struct Champs {
    QVariant id;
    QString nom, bl, eti, tel;
};

bool demander(QWidget* owner, const Champs& c, Champs& saisi) {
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

}  // namespace

FrmCommercial::FrmCommercial(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmCommercial"));
    setWindowTitle(QStringLiteral("Commerciaux"));
    setAttribute(Qt::WA_DeleteOnClose);

    LstCommerciaux = qv::Named(new QTreeWidget(this), "LstCommerciaux");
    LstCommerciaux->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Nom"), QStringLiteral("Bon de livraison"),
                                     QStringLiteral("Etiquettes"), QStringLiteral("N° portable")});
    LstCommerciaux->setRootIsDecorated(false);
    LstCommerciaux->setUniformRowHeights(true);
    LstCommerciaux->setAllColumnsShowFocus(true);
    LstCommerciaux->setSelectionMode(QAbstractItemView::SingleSelection);
    LstCommerciaux->setGeometry(Margin, Margin, ListWidth, ListHeight);
    const int widths[] = {40, 170, 130, 130, 80};
    for (int i = 0; i < 5; ++i) LstCommerciaux->setColumnWidth(i, widths[i]);
    LstCommerciaux->header()->setSectionsClickable(true);

    BtnAjouter = qv::Named(new QPushButton(QStringLiteral("&Ajouter..."), this), "BtnAjouter");
    BtnModifier = qv::Named(new QPushButton(QStringLiteral("&Modifier..."), this), "BtnModifier");
    BtnSupprimer = qv::Named(new QPushButton(QStringLiteral("&Supprimer"), this), "BtnSupprimer");
    BtnFermer = qv::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    const int y = Margin + ListHeight + Margin;
    int x = Margin;
    for (QPushButton* b : {BtnAjouter, BtnModifier, BtnSupprimer}) {
        b->setGeometry(x, y, ButtonWidth, ButtonHeight);
        b->setAutoDefault(false);
        x += ButtonWidth + 6;
    }
    BtnFermer->setGeometry(Margin + ListWidth - ButtonWidth, y, ButtonWidth, ButtonHeight);
    BtnFermer->setAutoDefault(false);
    resize(DesignWidth, DesignHeight);

    connect(BtnAjouter, &QPushButton::clicked, this, &FrmCommercial::BtnAjouter_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmCommercial::BtnModifier_Click);
    connect(BtnSupprimer, &QPushButton::clicked, this, &FrmCommercial::BtnSupprimer_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmCommercial::BtnFermer_Click);
    connect(LstCommerciaux, &QTreeWidget::itemDoubleClicked, this, &FrmCommercial::BtnModifier_Click);
    connect(LstCommerciaux->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { KorvaneFunctions::SortListView(LstCommerciaux, column); });

    Form_Load();
}

void FrmCommercial::Form_Load() {
    Trap("FrmCommercial.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Lister();
    });
}

void FrmCommercial::Lister() {
    Trap("FrmCommercial.Lister", Propagate, {}, [&] {
        LstCommerciaux->clear();
        LstCommerciaux->setSortingEnabled(false);
        for (const KorvaneAppData::CommercialLigne& c : KorvaneAppData::ListeCommerciaux())
            new QTreeWidgetItem(LstCommerciaux, {QString::number(c.idcommercial), c.nomcommercial, c.blcommercial,
                                                 c.eticommercial, c.telcommercial});
        if (LstCommerciaux->topLevelItemCount() > 0) LstCommerciaux->setCurrentItem(LstCommerciaux->topLevelItem(0));
    });
}

void FrmCommercial::BtnAjouter_Click() {
    Trap("FrmCommercial.BtnAjouter_Click", Report, {}, [&] {
        Champs saisi;
        if (demander(this, {KorvaneAppData::ProchainIDCommercial(), {}, {}, {}, {}}, saisi) &&
            KorvaneAppData::AjouterCommercial(saisi.nom, saisi.bl, saisi.eti, saisi.tel))
            KorvaneAppData::ClientStatus(QStringLiteral("Commercial ajouté !"), 9);
        Lister();
    });
}

void FrmCommercial::BtnModifier_Click() {
    Trap("FrmCommercial.BtnModifier_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = LstCommerciaux->currentItem();
        if (LstCommerciaux->topLevelItemCount() == 0 || !item) return;
        const qint32 id = item->text(0).toInt();
        Champs saisi;
        if (demander(this, {id, item->text(1), item->text(2), item->text(3), item->text(4)}, saisi) &&
            KorvaneAppData::ModifierCommercial(id, saisi.nom, saisi.bl, saisi.eti, saisi.tel))
            KorvaneAppData::ClientStatus(QStringLiteral("Commercial modifié !"), 9);
        Lister();
    });
}

void FrmCommercial::BtnSupprimer_Click() {
    Trap("FrmCommercial.BtnSupprimer_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = LstCommerciaux->currentItem();
        if (LstCommerciaux->topLevelItemCount() == 0 || !item) return;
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
        Lister();
    });
}

void FrmCommercial::BtnFermer_Click() {
    // Closing the workspace frame closes the window inside it first.
    KorvaneMain::FormFrame(this)->close();
}

QSize FrmCommercial::sizeHint() const {
    return {DesignWidth, DesignHeight};
}

void FrmCommercial::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_sized) return;
    m_sized = true;
    // The workspace frame is made before it knows what it holds.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->adjustSize();
}

void FrmCommercial::keyPressEvent(QKeyEvent* event) {
    // BtnFermer is the window's cancel button.
    if (event->key() == Qt::Key_Escape) return BtnFermer->click();
    QWidget::keyPressEvent(event);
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
