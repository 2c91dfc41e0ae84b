#include "planning/FrmPlannings.h"
#include "planning/TripActions.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "planning/BoardActions.h"
#include "planning/FrmCommandePlanning.h"
#include "planning/PlanningHandOvers.h"
#include "planning/PrePlannings.h"
#include "shell/CommandRegistry.h"
#include "shell/DeclaredLists.h"
#include "shell/Commands.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/PromptedCommands.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shell/WindowSize.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbCommands.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>

#include <functional>
#include <utility>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::TagRole;
using KorvaneFunctions::Trap;
using Planning::BoardRow;

namespace {

constexpr int DefaultWidthTwips = 13560;
constexpr int DefaultHeightTwips = 8430;
constexpr int PanelWidth = 230;
constexpr int PanelGap = 6;

struct Onglet {
    const char* caption;
    const char* key;
    const char* tag;
};
const Onglet kOnglets[] = {{"Commandes", "Commande", "Planning des commandes"},
                           {"À fabriquer", "Fab", "Planning des fabrications"},
                           {"Stock fab", "FabStock", "Fabrications en stock"},
                           {"Livraisons", "Livraison", "Planning des livraisons"},
                           {"Factures", "Facture", "Liste des factures"},
                           {"Tolérances", "Tolerance", "Dernières fabrications hors tolérance"}};

bool siteOption(const char* name) {
    return KorvaneData::GetBaseOption(QString::fromLatin1(name), QStringLiteral("0")) == QLatin1String("1");
}

QIcon statusImage(int number) {
    if (number < 0) return {};
    if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > number) return QIcon(main->ImgLstStatus.at(number));
    return {};
}

QColor longColour(qint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The row whose position (from 1) is remembered: the selected one, else 1.
int positionRetenue(QTreeWidget* list) {
    QTreeWidgetItem* it = list->currentItem();
    if (!it || !it->isSelected()) {
        const QList<QTreeWidgetItem*> sel = list->selectedItems();
        it = sel.isEmpty() ? nullptr : sel.first();
    }
    return it ? list->indexOfTopLevelItem(it) + 1 : 1;
}

enum class Regle { SelectShow, Reselect };

void remplir(QTreeWidget* list, const QList<BoardRow>& rows, Regle regle, const QList<int>& right = {}) {
    const int pos = positionRetenue(list);
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    const int cols = list->columnCount();
    for (const BoardRow& r : rows) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, r.text);
        item->setIcon(0, statusImage(r.icon));
        item->setData(0, FrmPlannings::IconRole, r.icon);
        item->setData(0, TagRole, r.tag);
        for (int c = 0; c < r.cells.size() && c + 1 < cols; ++c) {
            const Planning::BoardCell& cell = r.cells[c];
            item->setText(c + 1, cell.text);
            if (cell.icon >= 0) item->setIcon(c + 1, statusImage(cell.icon));
            item->setData(c + 1, FrmPlannings::IconRole, cell.icon);
        }
        for (int c : right) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (r.iddepot) KorvaneAppData::SetLigneColorWithDepot(item, *r.iddepot);
        for (int c = 0; c < r.cells.size() && c + 1 < cols; ++c)
            if (r.cells[c].colour) item->setForeground(c + 1, longColour(*r.cells[c].colour));
        if (r.textColour) item->setForeground(0, longColour(*r.textColour));
        if (r.bold)
            for (int c = 1; c < cols; ++c) {
                QFont f = item->font(c);
                f.setBold(true);
                item->setFont(c, f);
            }
        if (r.idclient != 0) {
            item->setData(0, Qt::UserRole + 20, r.idclient);
            item->setData(0, Qt::UserRole + 21, r.commentaireClient);
            item->setData(0, Qt::UserRole + 22, r.commentaireCommande);
        }
        items << item;
    }
    list->addTopLevelItems(items);
    if (regle == Regle::SelectShow) {
        if (list->topLevelItemCount() >= pos) {
            QTreeWidgetItem* it = list->topLevelItem(pos - 1);
            list->setCurrentItem(it);
            it->setSelected(true);
            list->scrollToItem(it);
        }
    } else {
        for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setSelected(i == pos - 1);
    }
}

QTreeWidgetItem* selection(QTreeWidget* list) {
    QTreeWidgetItem* it = list->currentItem();
    if (it && it->isSelected()) return it;
    const QList<QTreeWidgetItem*> sel = list->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

int iconOf(QTreeWidgetItem* it, int column) { return it->data(column, FrmPlannings::IconRole).toInt(); }

}  // namespace

QString FrmPlannings::DateIntelligente(const QString& dateheure, const QString& datelimite, bool court) {
    return Planning::DateIntelligente(dateheure, datelimite, court);
}

FrmPlannings::FrmPlannings(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    qv::ApplyColumnWidths(this);
    setAttribute(Qt::WA_DeleteOnClose);
    for (const Onglet& o : kOnglets) Btns->setTabData(Btns->addTab(QString::fromUtf8(o.caption)), QString::fromLatin1(o.key));
    LstProduits->dragKey = [](QTreeWidgetItem* it) { return it->text(0); };
    LstProduits->onDrop = [this](QTreeWidget* source) { LstProduits_DragDrop(source); };

    // However small the board is made, each list shows a few rows: counted in
    // rows below its header, not in lines of text, which the header, the frame
    // and the scroll bar would eat.
    for (QTreeWidget* list : {LstProduits, LstPlannings, LstFab, LstProduitFabStock, LstFabStock, LstFactures, LstTolerance}) {
        list->addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral("0"))));
        const int row = list->sizeHintForRow(0);
        delete list->takeTopLevelItem(0);
        list->setMinimumHeight(list->header()->sizeHint().height() + 6 * row + list->horizontalScrollBar()->sizeHint().height() +
                               2 * list->frameWidth());
    }
    HScroll1->setMinimumHeight(6 * fontMetrics().height());
    // The place the frames share holds the fullest of them, whichever tab is shown.
    int fullest = 0;
    for (QFrame* f : {FrameCommande, FrameLivraison, FrameFab, FrameFabStock, FrameFacture, FrameTolerance})
        fullest = std::max(fullest, f->minimumSizeHint().height());
    for (QFrame* f : {FrameCommande, FrameLivraison, FrameFab, FrameFabStock, FrameFacture, FrameTolerance}) f->setMinimumHeight(fullest);

    connect(Btns, &QTabBar::tabBarClicked, this, [this](int i) {
        // A click on the tab already selected still runs the tab rule.
        if (i == Btns->currentIndex()) Btns_Click();
    });
    connect(Btns, &QTabBar::currentChanged, this, &FrmPlannings::Btns_Click);
    connect(BtnActualiser, &QPushButton::clicked, this, &FrmPlannings::BtnActualiser_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmPlannings::BtnFermer_Click);
    connect(BtnAjout, &QPushButton::clicked, this, &FrmPlannings::BtnAjout_Click);
    connect(BtnModif, &QPushButton::clicked, this, &FrmPlannings::BtnModif_Click);
    connect(BtnSuppr, &QPushButton::clicked, this, &FrmPlannings::BtnSuppr_Click);
    connect(BtnAjoutPlanning, &QPushButton::clicked, this, &FrmPlannings::BtnAjoutPlanning_Click);
    connect(BtnAjoutPrePlanning, &QPushButton::clicked, this, &FrmPlannings::BtnAjoutPrePlanning_Click);
    connect(BtnCreerBF, &QPushButton::clicked, this, &FrmPlannings::BtnCreerBF_Click);
    connect(BtnFabStock, &QPushButton::clicked, this, &FrmPlannings::BtnFabStock_Click);
    connect(BtnEnleverFabStock, &QPushButton::clicked, this, &FrmPlannings::BtnEnleverFabStock_Click);
    connect(CmdEnvoiPlanning, &QAction::triggered, this, &FrmPlannings::CmdEnvoiPlanning_Click);
    connect(CmdSupprPrePlanning, &QAction::triggered, this, &FrmPlannings::CmdSupprPrePlanning_Click);
    connect(LstProduits, &QTreeWidget::itemClicked, this, &FrmPlannings::LstProduits_ItemClick);
    connect(LstProduits, &QTreeWidget::itemDoubleClicked, this, &FrmPlannings::BtnModif_Click);
    connect(LstPlannings, &QTreeWidget::itemDoubleClicked, this, &FrmPlannings::BtnModif_Click);
    connect(LstFab, &QTreeWidget::itemClicked, this, &FrmPlannings::LstFab_ItemClick);
    connect(LstFab, &QTreeWidget::itemDoubleClicked, this, &FrmPlannings::LstFab_DblClick);
    connect(LstProduitFabStock, &QTreeWidget::itemClicked, this, &FrmPlannings::LstProduitFabStock_ItemClick);
    connect(LstFabStock, &QTreeWidget::itemDoubleClicked, this, &FrmPlannings::LstFabStock_DblClick);
    connect(LstTolerance, &QTreeWidget::itemDoubleClicked, this, &FrmPlannings::LstTolerance_DblClick);
    connect(LstFactures, &QTreeWidget::itemDoubleClicked, this, &FrmPlannings::LstFactures_DblClick);
    connect(LstPlannings->header(), &QHeaderView::sectionClicked, this, &FrmPlannings::LstPlannings_ColumnClick);
    for (QTreeWidget* l : {LstFab, LstFactures, LstProduitFabStock})
        connect(l->header(), &QHeaderView::sectionClicked, this, [this, l](int c) { LstDate_ColumnClick(l, c); });
    for (QTreeWidget* l : {LstProduits, LstFabStock, LstTolerance}) l->header()->setSectionsClickable(false);

    Form_Load();
}

QString FrmPlannings::currentKey() const { return Btns->tabData(Btns->currentIndex()).toString(); }

qint32 FrmPlannings::depotFiltre() const { return Compat::IsNumeric(CmbDepot->GetID()) ? Compat::CLng(CmbDepot->GetID()) : 0; }

void FrmPlannings::status(const QString& text, int icon, int ms) {
    qv::StatusText(text, icon, ms);
}

void FrmPlannings::Form_Load() {
    Trap("FrmPlannings.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        const QSignalBlocker bloque(Btns);
        // Position 6 first, so that position 5 is still "Factures".
        if (!siteOption("AfficherHorsTolerance")) Btns->removeTab(5);
        if (!siteOption("CeresActive") && !siteOption("ProjectionActive")) Btns->removeTab(4);
        CmbSiloDest->clear();
        for (const QString& s : KorvaneAppData::GetList(QStringLiteral("Silos attente")))
            if (!s.isEmpty()) CmbSiloDest->addItem(s);
        CmbSiloDest->setCurrentIndex(-1);
        CmbDepot->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        CmbDepot->AddItemOnTop(QStringLiteral("0"), QStringLiteral("[Tous dépôts]"));
        CmbDepot->SetID(qint64(KorvaneAppData::GetDepotDefaultID()));
        connect(CmbDepot, &CtlListe::Change, this, &FrmPlannings::CmbDepot_Change, Qt::UniqueConnection);
        for (qv::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT * FROM depot")); !rs.Eof(); rs.MoveNext()) {
            QAction* a = MnuCreerPrePlanning->addAction(KorvaneData::ValueText(rs.Field(QStringLiteral("nomdepot"))));
            a->setObjectName(QStringLiteral("CmdDepot"));
            a->setData(KorvaneData::ValueWhole(rs.Field(QStringLiteral("iddepot"))));
            const int index = int(CmdDepot.size());
            connect(a, &QAction::triggered, this, [this, index] { CmdDepot_Click(index); });
            CmdDepot << a;
        }
        resize(DefaultWidthTwips / qv::TwipsPerPixel, DefaultHeightTwips / qv::TwipsPerPixel);
        appliquerOnglet();
    });
}

void FrmPlannings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_sizeApplied) return;
    m_sizeApplied = true;
    // Opened on the tab that was already current: its rule has not run yet.
    if (!m_ongletChoisi) Btns_Click();
    qv::SetOuterSize(*this, QSize(DefaultWidthTwips / qv::TwipsPerPixel, DefaultHeightTwips / qv::TwipsPerPixel));
    qv::ApplyStoredSize(*this, QStringLiteral("Plannings"), "FrmPlannings.Form_Load");
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        connect(sub, &QMdiSubWindow::aboutToActivate, this, &FrmPlannings::Form_Activate);
}

bool FrmPlannings::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && isVisible() && !qobject_cast<QMdiSubWindow*>(parentWidget())) Form_Activate();
    return QWidget::event(event);
}

void FrmPlannings::Form_Activate() {
    Trap("FrmPlannings.Form_Activate", Report, {}, [&] { Lister(); });
}

void FrmPlannings::Form_Unload() {
    if (m_unloaded) return;
    m_unloaded = true;
    qv::StoreSize(*this, QStringLiteral("Plannings"), "FrmPlannings.Form_Unload");
}

void FrmPlannings::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

void FrmPlannings::BtnFermer_Click() { close(); }

void FrmPlannings::appliquerOnglet() {
    const QString key = currentKey();
    for (QFrame* f : findChildren<QFrame*>())
        if (f->objectName().startsWith(QLatin1String("Frame"))) f->setVisible(f->objectName() == QLatin1String("Frame") + key);
    const bool tous = key == QLatin1String("Commande") || key == QLatin1String("Livraison");
    BtnAjout->setEnabled(tous || key == QLatin1String("Fab"));
    BtnModif->setEnabled(tous || key == QLatin1String("Fab"));
    BtnSuppr->setEnabled(tous || key == QLatin1String("Facture"));
    BtnCreerBF->setEnabled(false);
    BtnCreerBF->setVisible(!FrameFab->isHidden());
}

void FrmPlannings::Btns_Click() {
    Trap("FrmPlannings.Btns_Click", Report, {}, [&] {
        m_ongletChoisi = true;
        const QString key = currentKey();
        for (const Onglet& o : kOnglets)
            if (key == QLatin1String(o.key)) setWindowTitle(QString::fromUtf8(o.tag));
        appliquerOnglet();
        Lister();
    });
}

void FrmPlannings::BtnActualiser_Click() {
    Trap("FrmPlannings.BtnActualiser_Click", Report, {}, [&] { Lister(); });
}

void FrmPlannings::CmbDepot_Change() {
    Trap("FrmPlannings.CmbDepot_Change", Report, {}, [&] { Lister(); });
}

void FrmPlannings::Lister() {
    if (m_listing) return;
    m_listing = true;
    // The busy switch: no redrawing while the lists are refilled.
    setUpdatesEnabled(false);
    struct Fin {
        FrmPlannings* w;
        ~Fin() {
            w->setUpdatesEnabled(true);
            w->m_listing = false;
        }
    } fin{this};
    Trap("FrmPlannings.Lister", Propagate, {}, [&] {
        try {
            const QString limiteTexte = KorvaneData::GetBaseOption(QStringLiteral("LimiteSacBig"), QString());
            const qint32 limite = Compat::CLng(limiteTexte);
            const qint32 depot = depotFiltre();
            if (!FrameLivraison->isHidden()) remplir(LstPlannings, Planning::ListerPlannings(depot), Regle::SelectShow);
            if (!FrameFab->isHidden()) remplir(LstFab, Planning::ListerFab(depot), Regle::Reselect, {3});
            if (!FrameFabStock->isHidden()) {
                remplir(LstProduitFabStock, Planning::ListerProduitFabStock(depot, limite), Regle::SelectShow, {3});
                remplir(LstFabStock, Planning::ListerFabStock(depot), Regle::Reselect, {3, 4, 5});
            }
            if (!FrameTolerance->isHidden()) remplir(LstTolerance, Planning::ListerTolerance(), Regle::Reselect, {3});
            if (!FrameFacture->isHidden()) remplir(LstFactures, Planning::ListerFactures(depot), Regle::Reselect, {4});
            if (!FrameCommande->isHidden()) {
                remplir(LstProduits, Planning::ListerProduits(depot, limite), Regle::SelectShow, {2});
                listerPanneaux();
                BtnCreerBF->setEnabled(false);
            }
        } catch (const Planning::CommandeSupprimee& e) {
            qv::MsgBox(Planning::MessageCommandeSupprimee(e.idcommande()), qv::MsgIcon::Critical, qv::MsgButtons::OK, qv::AppTitle);
        }
    });
}

void FrmPlannings::listerPanneaux() {
    // Out of the list first: a name box losing the focus as it goes saves itself.
    const QList<PanneauUi> anciens = std::exchange(Panneaux, {});
    for (const PanneauUi& p : anciens) {
        p.TxtPrePlanning->disconnect(this);
        p.DtpPrePlanning->disconnect(this);
        delete p.PctPrePlanning;
    }
    PctListePrePlanning->resize(1, HScroll1->viewport()->height());
    const Planning::PrePlanningsLus lus = Planning::ListerPrePlannings(depotFiltre());
    const int hauteur = std::max(120, HScroll1->viewport()->height());
    int gauche = 0;
    for (const Planning::PanneauPrePlanning& p : lus.panneaux) {
        const int index = int(Panneaux.size()) + 1;
        PanneauUi ui;
        ui.idpreplanning = p.idpreplanning;
        ui.PctPrePlanning = new QFrame(PctListePrePlanning);
        ui.setupUi(ui.PctPrePlanning);
        qv::ApplyColumnWidths(ui.LstPrePlanning);
        ui.PctPrePlanning->setProperty("Tag", QString::number(p.idpreplanning));
        ui.PctPrePlanning->setGeometry(gauche, 0, PanelWidth, hauteur);
        ui.TxtPrePlanning->setText(p.nom);
        if (p.iddepot) {
            QPalette pal = ui.TxtPrePlanning->palette();
            pal.setColor(QPalette::Text, longColour(KorvaneAppData::GetDepotColor(*p.iddepot)));
            ui.TxtPrePlanning->setPalette(pal);
        }
        KorvaneMain::LimitFields(ui.PctPrePlanning, {{"TxtPrePlanning", "preplanning", "nompreplanning"}});
        ui.DtpPrePlanning->setDateTime(KorvaneData::StrToDate(p.date + QStringLiteral("00")));
        CtlBoardList* lst = ui.LstPrePlanning;
        lst->setProperty("Tag", QString::number(p.idpreplanning));
        lst->dragKey = [](QTreeWidgetItem* it) { return it->data(0, TagRole).toString(); };
        lst->onDrop = [this, index](QTreeWidget* source) { LstPrePlanning_DragDrop(index, source); };
        remplir(lst, p.lignes, Regle::Reselect);
        lst->clearSelection();
        connect(ui.TxtPrePlanning, &QLineEdit::editingFinished, this, [this, index] { TxtPrePlanning_LostFocus(index); });
        connect(ui.DtpPrePlanning, &QDateTimeEdit::editingFinished, this, [this, index] { DtpPrePlanning_LostFocus(index); });
        connect(ui.BtnPrePlanning, &QPushButton::clicked, this, [this, index] { BtnPrePlanning_Click(index); });
        connect(lst, &QTreeWidget::itemDoubleClicked, this, [this, index] { LstPrePlanning_DblClick(index); });
        connect(lst, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* it) { status(it->text(0), qv::IconOK); });
        ui.PctPrePlanning->show();
        Panneaux << ui;
        PctListePrePlanning->resize(gauche + PanelWidth + 8, hauteur);
        gauche += PanelWidth + PanelGap;
    }
    for (qint32 id : lus.produitsSupprimes) status(Planning::MessageProduitSupprime(id), qv::IconError1);
}

// ---- Commands on orders, lines and trips ---------------------------------------

void FrmPlannings::BtnAjout_Click() {
    Trap("FrmPlannings.BtnAjout_Click", Report, {}, [&] {
        if (!FrameCommande->isHidden())
            KorvaneMain::Exec(QStringLiteral("ajout commande"));
        else if (!FrameFab->isHidden())
            KorvaneMain::Exec(QStringLiteral("ajout fabrication"));
        else if (!FrameLivraison->isHidden())
            KorvaneMain::Exec(QStringLiteral("ajout planning"));
    });
}

void FrmPlannings::BtnAjoutPlanning_Click() {
    Trap("FrmPlannings.BtnAjoutPlanning_Click", Report, {}, [&] { KorvaneMain::Exec(QStringLiteral("ajout planning")); });
}

void FrmPlannings::BtnModif_Click() {
    Trap("FrmPlannings.BtnModif_Click", Report, {}, [&] {
        if (!FrameCommande->isHidden()) {
            QTreeWidgetItem* it = selection(LstProduits);
            if (!it) return;
            const QString tag = it->data(0, TagRole).toString();
            if (Compat::IsNumeric(tag)) {
                if (!KorvaneAppFunctions::Available(QStringLiteral("FrmCommande"))) return;
                QPointer<QWidget> w = qv::CommandRegistry::newForm(QStringLiteral("FrmCommande"));
                KorvaneAppFunctions::CloseWatch watch(w);
                qv::CallByName(w, "ModifCommande", Compat::CLng(tag));
                KorvaneAppFunctions::ShowChildUnlessClosed(w, watch);
            } else if (Compat::IsNumeric(it->text(0))) {
                KorvaneAppFunctions::ModifProduitCommande(Compat::CLng(it->text(0)));
            }
        } else if (!FrameFab->isHidden()) {
            QTreeWidgetItem* it = selection(LstFab);
            if (BtnCreerBF->isEnabled() || !it || !Compat::IsNumeric(it->text(0))) return;
            for (qint32 idfab : Planning::FabsDuProduit(Compat::CLng(it->text(0)))) KorvaneAppFunctions::ModifFabrication(idfab);
        } else if (!FrameLivraison->isHidden()) {
            QTreeWidgetItem* it = selection(LstPlannings);
            if (it && Compat::IsNumeric(it->text(0))) KorvaneAppFunctions::ModifPlanning(Compat::CLng(it->text(0)));
        }
    });
}

void FrmPlannings::BtnSuppr_Click() {
    Trap("FrmPlannings.BtnSuppr_Click", Report, {}, [&] {
        using qv::MsgAnswer;
        if (!FrameCommande->isHidden()) {
            QTreeWidgetItem* it = selection(LstProduits);
            if (!it || !Compat::IsNumeric(it->data(0, TagRole).toString())) return;
            const qint32 idcommande = Compat::CLng(it->data(0, TagRole).toString());
            if (Planning::NbLignesCommande(idcommande) > 0) {
                qv::Ui().beep();
                return status(QStringLiteral("Vous devez supprimer tous les produits d'une commande avant de la supprimer."),
                              qv::IconError1);
            }
            if (qv::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer cette commande ?"), qv::MsgIcon::Question,
                           qv::MsgButtons::YesNo, QStringLiteral("Supprimer commande"), 2) != MsgAnswer::Yes)
                return;
            Planning::SupprimerCommande(idcommande);
            Lister();
        } else if (FrameLivraison->isHidden() && !FrameFacture->isHidden()) {
            QTreeWidgetItem* it = selection(LstFactures);
            if (!it) return;
            const QString idbl = it->data(0, TagRole).toString().section(QLatin1Char(','), 0, 0);
            if (!Compat::IsNumeric(idbl)) return;
            if (qv::MsgBox(QStringLiteral("Etes-vous sûr(e) de ne pas vouloir facturer ce produit ?"), qv::MsgIcon::Question,
                           qv::MsgButtons::YesNo, QStringLiteral("Supprimer facture"), 2) != MsgAnswer::Yes)
                return;
            Planning::NePasFacturer(Compat::CLng(idbl));
            Lister();
        } else if (!FrameLivraison->isHidden()) {
            QTreeWidgetItem* it = selection(LstPlannings);
            if (!it || !Compat::IsNumeric(it->text(0))) return;
            const qint32 idplanning = Compat::CLng(it->text(0));
            if (Planning::NbChargesPlanning(idplanning) > 0) {
                qv::Ui().beep();
                return status(QStringLiteral("Vous devez supprimer tous les produits d'un planning avant de le supprimer."),
                              qv::IconError1);
            }
            if (qv::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer ce planning ?"), qv::MsgIcon::Question, qv::MsgButtons::YesNo,
                           QStringLiteral("Supprimer planning"), 2) != MsgAnswer::Yes)
                return;
            Planning::SupprimerPlanningVide(idplanning);
            Lister();
        }
    });
}

void FrmPlannings::LstProduits_ItemClick() {
    Trap("FrmPlannings.LstProduits_ItemClick", Report, {}, [&] {
        QTreeWidgetItem* it = selection(LstProduits);
        if (!it) {
            qv::StatusNormal();
            return qv::ShowComment(QString());
        }
        if (Compat::IsNumeric(it->text(0)))
            status(it->text(1), qv::IconOK);
        else
            qv::StatusNormal();
        // The client's summary is read when the row is first shown.
        if (it->text(6).isEmpty() && it->data(0, Qt::UserRole + 20).toInt() != 0)
            it->setText(6, Planning::CommentaireCommande(it->data(0, Qt::UserRole + 20).toInt(), it->data(0, Qt::UserRole + 21).toString(),
                                                         it->data(0, Qt::UserRole + 22).toString()));
        qv::ShowComment(it->text(6));
    });
}

void FrmPlannings::LstPlannings_ColumnClick(int column) {
    Trap("FrmPlannings.LstPlannings_ColumnClick", Report, {column}, [&] {
        // "Date & heure" sorts on the stored date-time of the hidden column.
        KorvaneFunctions::SortListView(LstPlannings, column == 1 ? 4 : column);
    });
}

void FrmPlannings::LstDate_ColumnClick(QTreeWidget* list, int column) {
    Trap("FrmPlannings.LstDate_ColumnClick", Report, {list->objectName(), column}, [&] {
        const int date = list == LstFab ? 5 : list == LstProduitFabStock ? 4 : 1;
        if (column == date) {
            // Back to the query's order.
            list->setSortingEnabled(false);
            list->header()->setSortIndicatorShown(false);
            list->setProperty("SortColumn", QVariant());
            Lister();
        } else {
            KorvaneFunctions::SortListView(list, column);
        }
    });
}

// ---- Pre-plannings ----------------------------------------------------------

void FrmPlannings::BtnAjoutPrePlanning_Click() {
    Trap("FrmPlannings.BtnAjoutPrePlanning_Click", Report, {}, [&] {
        const qint32 depot = depotFiltre();
        if (depot != 0) {
            Planning::CreerPrePlanning(depot);
            return Lister();
        }
        MnuCreerPrePlanning->popup(BtnAjoutPrePlanning->mapToGlobal(QPoint(0, BtnAjoutPrePlanning->height())));
    });
}

void FrmPlannings::CmdDepot_Click(int index) {
    Trap("FrmPlannings.CmdDepot_Click", Report, {index}, [&] {
        if (index < 0 || index >= CmdDepot.size()) return;
        Planning::CreerPrePlanning(CmdDepot[index]->data().toInt());
        Lister();
    });
}

void FrmPlannings::TxtPrePlanning_LostFocus(int index) {
    Trap("FrmPlannings.TxtPrePlanning_LostFocus", Report, {index}, [&] {
        if (index < 1 || index > Panneaux.size()) return;
        const PanneauUi& p = Panneaux[index - 1];
        Planning::RenommerPrePlanning(p.idpreplanning, p.TxtPrePlanning->text());
    });
}

void FrmPlannings::DtpPrePlanning_LostFocus(int index) {
    Trap("FrmPlannings.DtpPrePlanning_LostFocus", Report, {index}, [&] {
        if (index < 1 || index > Panneaux.size()) return;
        const PanneauUi& p = Panneaux[index - 1];
        Planning::DaterPrePlanning(p.idpreplanning, p.DtpPrePlanning->dateTime());
    });
}

void FrmPlannings::BtnPrePlanning_Click(int index) {
    Trap("FrmPlannings.BtnPrePlanning_Click", Report, {index}, [&] {
        if (index < 1 || index > Panneaux.size()) return;
        const PanneauUi& p = Panneaux[index - 1];
        IndexPrePlanningChoisi = index;
        IDPrePlanningChoisi = p.idpreplanning;
        CmdEnvoiPlanning->setEnabled(p.LstPrePlanning->topLevelItemCount() > 0);
        MnuPrePlanning->popup(p.BtnPrePlanning->mapToGlobal(QPoint(0, p.BtnPrePlanning->height())));
    });
}

void FrmPlannings::CmdSupprPrePlanning_Click() {
    Trap("FrmPlannings.CmdSupprPrePlanning_Click", Report, {}, [&] {
        if (IDPrePlanningChoisi <= 0) return;
        Planning::SupprimerPrePlanning(IDPrePlanningChoisi);
        IDPrePlanningChoisi = 0;
        Lister();
    });
}

void FrmPlannings::CmdEnvoiPlanning_Click() {
    Trap("FrmPlannings.CmdEnvoiPlanning_Click", Report, {}, [&] {
        if (IDPrePlanningChoisi < 1 || IndexPrePlanningChoisi < 1) return;
        qint32 idplanning = 0;
        {
            FrmCommandePlanning picker;
            qv::ShowModal(picker);
            idplanning = picker.IDPlanningChoisi;
        }
        if (idplanning == 0) return qv::Ui().beep();
        using O = Planning::ChargementPrePlanning::Outcome;
        const Planning::ChargementPrePlanning r = Planning::ChargerPrePlanning(IDPrePlanningChoisi, idplanning);
        if (r.outcome == O::VidangeRefusee) {
            qv::MsgBox(Planning::MessageVidangePrePlanning(), qv::MsgIcon::Critical);
            return;
        }
        IDPrePlanningChoisi = 0;
        IndexPrePlanningChoisi = 0;
        if (r.outcome == O::PasAssezDeCases) {
            qv::Ui().beep();
            return status(Planning::MessagePasAssezDeCases(), qv::IconError2, 7000);
        }
        if (!r.dejaCharges.isEmpty()) qv::MsgBox(Planning::MessageDejaCharges(r.dejaCharges), qv::MsgIcon::Exclamation);
        status(QStringLiteral("Planning complété !"), qv::IconOK);
        KorvaneAppFunctions::ModifPlanning(idplanning);
    });
}

void FrmPlannings::LstPrePlanning_DragDrop(int index, QTreeWidget* source) {
    Trap("FrmPlannings.LstPrePlanning_DragDrop", Report, {index}, [&] {
        if (index < 1 || index > Panneaux.size() || !source) return;
        QTreeWidgetItem* it = selection(source);
        if (!it) return;
        const qint32 cible = Panneaux[index - 1].idpreplanning;
        if (source->objectName() == QLatin1String("LstProduits")) {
            if (!Compat::IsNumeric(it->text(0))) return;
            Planning::AjouterAuPrePlanning(cible, Compat::CLng(it->text(0)));
            Lister();
        } else if (source->objectName() == QLatin1String("LstPrePlanning")) {
            const QString origine = source->property("Tag").toString();
            const QString tag = it->data(0, TagRole).toString();
            if (!Compat::IsNumeric(origine) || !Compat::IsNumeric(tag) || Compat::CLng(origine) == cible) return;
            Planning::DeplacerVersPrePlanning(cible, Compat::CLng(tag));
            Lister();
        }
    });
}

void FrmPlannings::LstProduits_DragDrop(QTreeWidget* source) {
    Trap("FrmPlannings.LstProduits_DragDrop", Report, {}, [&] {
        if (!source || source->objectName() != QLatin1String("LstPrePlanning")) return;
        QTreeWidgetItem* it = selection(source);
        if (!it || !Compat::IsNumeric(it->data(0, TagRole).toString())) return;
        Planning::RetirerDuPrePlanning(Compat::CLng(it->data(0, TagRole).toString()));
        Lister();
    });
}

void FrmPlannings::LstPrePlanning_DblClick(int index) {
    Trap("FrmPlannings.LstPrePlanning_DblClick", Report, {index}, [&] {
        if (index < 1 || index > Panneaux.size()) return;
        QTreeWidgetItem* it = selection(Panneaux[index - 1].LstPrePlanning);
        if (it && Compat::IsNumeric(it->data(0, TagRole).toString()))
            KorvaneAppFunctions::ModifProduitCommande(Compat::CLng(it->data(0, TagRole).toString()));
    });
}

// ---- Batches, stock batches, tolerances, notes to invoice --------------------

void FrmPlannings::LstFab_ItemClick() {
    Trap("FrmPlannings.LstFab_ItemClick", Report, {}, [&] {
        BtnCreerBF->setEnabled(false);
        QList<qint32> ids;
        for (int i = 0; i < LstFab->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = LstFab->topLevelItem(i);
            if (it->isSelected() && Compat::IsNumeric(it->text(0))) ids << Compat::CLng(it->text(0));
        }
        if (selection(LstFab)) BtnCreerBF->setEnabled(Planning::ResteAFabriquer(ids));
    });
}

void FrmPlannings::LstFab_DblClick() {
    if (BtnCreerBF->isEnabled())
        BtnCreerBF_Click();
    else
        BtnModif_Click();
}

void FrmPlannings::BtnCreerBF_Click() {
    Trap("FrmPlannings.BtnCreerBF_Click", Report, {}, [&] {
        if (FrameFab->isHidden()) return;
        QList<qint32> ids;
        for (int i = 0; i < LstFab->topLevelItemCount(); ++i)
            if (LstFab->topLevelItem(i)->isSelected()) ids << Compat::CLng(LstFab->topLevelItem(i)->text(0));
        if (ids.isEmpty()) return;
        qv::BatchCreation* creation = qv::services::batchCreation.get();
        if (!creation) return KorvaneMain::FonctionNonDispo();
        if (creation->Fabriquer(ids)) return Lister();
        qv::Ui().beep();
        status(QStringLiteral("Les formules ne correspondent pas !"), qv::IconError1);
    });
}

void FrmPlannings::LstProduitFabStock_ItemClick() {
    Trap("FrmPlannings.LstProduitFabStock_ItemClick", Report, {}, [&] {
        QTreeWidgetItem* it = selection(LstProduitFabStock);
        if (it && iconOf(it, 5) == Planning::BoardIcon::Done && iconOf(it, 6) == Planning::BoardIcon::Done) {
            BtnFabStock->setEnabled(true);
            CmbSiloDest->setEditText(Planning::SiloLivraison(Compat::CLng(it->text(0))));
        } else {
            BtnFabStock->setEnabled(false);
            CmbSiloDest->setEditText(QString());
        }
    });
}

void FrmPlannings::BtnFabStock_Click() {
    Trap("FrmPlannings.BtnFabStock_Click", Report, {}, [&] {
        QTreeWidgetItem* it = selection(LstProduitFabStock);
        if (!it) return;
        if (iconOf(it, 5) == Planning::BoardIcon::Done && iconOf(it, 6) == Planning::BoardIcon::Done && Compat::IsNumeric(it->text(0)))
            Planning::MettreEnStock(Compat::CLng(it->text(0)), CmbSiloDest->currentText());
        BtnFabStock->setEnabled(false);
        CmbSiloDest->setEditText(QString());
        Lister();
    });
}

void FrmPlannings::BtnEnleverFabStock_Click() {
    Trap("FrmPlannings.BtnEnleverFabStock_Click", Report, {}, [&] {
        if (!selection(LstFabStock)) return;
        if (qv::MsgBox(QStringLiteral("Supprimer la ou les fabrications sélectionnées de la liste ? Leur stock restant sera mis à 0."),
                       qv::MsgIcon::Question, qv::MsgButtons::YesNo, QStringLiteral("Supprimer du stock"), 1) != qv::MsgAnswer::Yes)
            return;
        QList<qint32> ids;
        for (int i = 0; i < LstFabStock->topLevelItemCount(); ++i)
            if (LstFabStock->topLevelItem(i)->isSelected()) ids << Compat::CLng(LstFabStock->topLevelItem(i)->text(0));
        const int n = Planning::EnleverDuStock(ids);
        Lister();
        status(Planning::MessageEnleves(n), qv::IconOK);
    });
}

void FrmPlannings::LstFabStock_DblClick() {
    Trap("FrmPlannings.LstFabStock_DblClick", Report, {}, [&] {
        if (QTreeWidgetItem* it = selection(LstFabStock)) KorvaneAppFunctions::ModifFabrication(Compat::CLng(it->text(0)));
    });
}

void FrmPlannings::LstTolerance_DblClick() {
    Trap("FrmPlannings.LstTolerance_DblClick", Report, {}, [&] {
        QTreeWidgetItem* it = selection(LstTolerance);
        if (!it || !KorvaneAppFunctions::Available(QString::fromLatin1(qv::targets::ImprimerBonFabrication.name))) return;
        qv::CommandRegistry::call(qv::targets::ImprimerBonFabrication, Compat::CLng(it->text(0)), QStringLiteral("A"), true);
    });
}

void FrmPlannings::LstFactures_DblClick() {
    Trap("FrmPlannings.LstFactures_DblClick", Report, {}, [&] {
        QTreeWidgetItem* it = selection(LstFactures);
        if (!it) return;
        const QStringList tag = it->data(0, TagRole).toString().split(QLatin1Char(','));
        if (tag.size() < 2 || !Compat::IsNumeric(tag[0]) || !Compat::IsNumeric(tag[1])) return;
        const qint32 idbl = Compat::CLng(tag[0]);
        const qint32 idproduit = Compat::CLng(tag[1]);
        const std::optional<QString> saisie =
            qv::InputBox(QStringLiteral("Veuillez saisir le prix de vente de ce produit en €/tonne :"), QStringLiteral("Saisie du prix"),
                         KorvaneData::ValueText(Planning::PrixProduit(idproduit)));
        if (!saisie) return;
        const std::optional<double> prix = Planning::LirePrix(*saisie);
        if (!prix) return;
        const bool projection = siteOption("ProjectionActive");
        const bool ceres = siteOption("CeresActive");
        qv::DeliveryNoteExports* exports = qv::services::deliveryNoteExports.get();
        const bool envoi = (projection || ceres) && exports && exports->Available();
        QList<Planning::StatutFacturation> dits;
        const bool fait = Planning::FacturerAuPrix(idbl, idproduit, *prix, [&] {
            if (!envoi) return;
            if (projection) dits << Planning::StatutProjection(idbl, exports->ProjectionExportBL(idbl, false));
            if (ceres) dits << Planning::StatutCeres(idbl, exports->CeresExportBL(idbl, false));
        });
        if (!fait) {
            qv::MsgBox(Planning::MessageDejaFacture(), qv::MsgIcon::Exclamation);
        } else if ((projection || ceres) && !envoi) {
            KorvaneMain::FonctionNonDispo();
        }
        for (const Planning::StatutFacturation& s : dits) status(s.texte, s.erreur ? qv::IconError1 : qv::IconOK);
        Lister();
    });
}

namespace Planning {

void InstallPlanningBoard() {
    qv::CommandRegistry::addForm(QStringLiteral("FrmPlannings"), [] { return new FrmPlannings; });
}

}  // namespace Planning
