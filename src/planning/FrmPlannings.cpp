/*
 * Runs the planning board: a tab strip chooses which of six frames is shown, and the frame on show
 * is refilled for the depot in the filter. A tab change goes through Btns_Click, which sets the
 * title, lets appliquerOnglet show one frame and set the buttons, then calls Lister. Lister and
 * the button handlers look at which frame is not hidden rather than at the tab, so the frames must
 * be switched before either runs. The refresh button, the depot filter, window activation and a
 * click on a date header also end in Lister, where m_listing keeps one refill from starting inside
 * another.
 */
#include "planning/FrmPlannings.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/SiteSettings.h"
#include "planning/PlanningsCommandeFrame.h"
#include "planning/PlanningsFabFrame.h"
#include "planning/PlanningsFabStockFrame.h"
#include "planning/PlanningsFactureFrame.h"
#include "planning/PlanningsLivraisonFrame.h"
#include "planning/PlanningsToleranceFrame.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shell/WindowSize.h"
#include "shelldb/CtlListe.h"

#include <QFrame>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// In twips, so both are divided by TwipsPerPixel before they reach Qt, which sizes in pixels.
constexpr int DefaultWidthTwips = 13560;
constexpr int DefaultHeightTwips = 8430;

// The key ties a tab to its frame: "Frame" + key must be the frame's object name in the .ui. The
// caption and the tag, which becomes the window title, hold accents and are decoded as UTF-8; the
// key is read as Latin-1 and must stay plain ASCII.
struct Onglet {
    const char* caption;
    const char* key;
    const char* tag;
};
// The order matters: Form_Load removes the last two entries by position, 5 and then 4. A tab
// inserted before them shifts both numbers.
const Onglet kOnglets[] = {{"Commandes", "Commande", "Planning des commandes"},
                           {"À fabriquer", "Fab", "Planning des fabrications"},
                           {"Stock fab", "FabStock", "Fabrications en stock"},
                           {"Livraisons", "Livraison", "Planning des livraisons"},
                           {"Factures", "Facture", "Liste des factures"},
                           {"Tolérances", "Tolerance", "Dernières fabrications hors tolérance"}};

// On only when the setting is exactly "1"; any other text counts as off.
bool siteOption(const char* name) {
    return KorvaneData::GetBaseOption(QString::fromLatin1(name), QStringLiteral("0")) == QLatin1String("1");
}

}  // namespace

QString FrmPlannings::DateIntelligente(const QString& dateheure, const QString& datelimite, bool court) {
    return Planning::DateIntelligente(dateheure, datelimite, court);
}

FrmPlannings::FrmPlannings(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The key travels with the tab as its data, so currentKey stays right after Form_Load removes
    // tabs and the positions no longer match kOnglets. Adding the first tab already makes it
    // current, but nothing is connected yet, so no refill starts here.
    for (const Onglet& o : kOnglets) Btns->setTabData(Btns->addTab(QString::fromUtf8(o.caption)), QString::fromLatin1(o.key));
    // The frames must exist before Form_Load, which calls into m_fabStock and m_commande. Five of
    // them receive the board as their host; the tolerance frame gets only its own widget.
    m_commande = new PlanningsCommandeFrame(*this, FrameCommande);
    m_livraison = new PlanningsLivraisonFrame(*this, FrameLivraison);
    m_fab = new PlanningsFabFrame(*this, FrameFab);
    m_fabStock = new PlanningsFabStockFrame(*this, FrameFabStock);
    m_facture = new PlanningsFactureFrame(*this, FrameFacture);
    m_tolerance = new PlanningsToleranceFrame(FrameTolerance);

    // The place the frames share holds the fullest of them, whichever tab is shown.
    int fullest = 0;
    // Measured once the frames have been built. With hints of 300 and 420 pixels, both frames get
    // a minimum of 420, so changing tabs does not change the height the board needs.
    for (QFrame* f : {FrameCommande, FrameLivraison, FrameFab, FrameFabStock, FrameFacture, FrameTolerance})
        fullest = std::max(fullest, f->minimumSizeHint().height());
    for (QFrame* f : {FrameCommande, FrameLivraison, FrameFab, FrameFabStock, FrameFacture, FrameTolerance}) f->setMinimumHeight(fullest);

    // tabBarClicked arrives before the current index moves. A click on another tab therefore fails
    // the test below and is handled once, by currentChanged; a click on the current tab emits no
    // currentChanged and is handled here.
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
    connect(BtnCreerBF, &QPushButton::clicked, m_fab, &PlanningsFabFrame::BtnCreerBF_Click);

    // Last, because it uses the frames built above.
    Form_Load();
}

QString FrmPlannings::currentKey() const { return Btns->tabData(Btns->currentIndex()).toString(); }

// Falls back to 0, every depot, when the list has no numeric ID; the "[Tous dépôts]" entry gives
// the same 0.
qint32 FrmPlannings::DepotFiltre() const { return KorvaneFunctions::IsNumeric(CmbDepot->GetID()) ? KorvaneFunctions::CLng(CmbDepot->GetID()) : 0; }

bool FrmPlannings::CreerBFEnabled() const { return BtnCreerBF->isEnabled(); }

void FrmPlannings::SetCreerBFEnabled(bool enabled) { BtnCreerBF->setEnabled(enabled); }

void FrmPlannings::Form_Load() {
    Trap("FrmPlannings.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        // Holds back the strip's signals until the end of this block, so removing tabs cannot run
        // Btns_Click and a refill before the depot list is filled.
        const QSignalBlocker bloque(Btns);
        // Position 6 first, so that position 5 is still "Factures".
        if (!siteOption("AfficherHorsTolerance")) Btns->removeTab(5);
        // The invoices tab stays when either setting is on; it goes only when both are off.
        if (!siteOption("CeresActive") && !siteOption("ProjectionActive")) Btns->removeTab(4);
        m_fabStock->load();
        CmbDepot->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        CmbDepot->AddItemOnTop(QStringLiteral("0"), QStringLiteral("[Tous dépôts]"));
        CmbDepot->SetID(qint64(KorvaneData::GetDepotDefaultID()));
        // Connected after SetID, so choosing the default depot does not trigger a refill.
        // UniqueConnection keeps a repeated load from making each change of depot refill twice.
        connect(CmbDepot, &CtlListe::Change, this, &FrmPlannings::CmbDepot_Change, Qt::UniqueConnection);
        m_commande->load();
        resize(DefaultWidthTwips / KorvaneMain::TwipsPerPixel, DefaultHeightTwips / KorvaneMain::TwipsPerPixel);
        // Sets up frames and buttons only; the title and the first refill wait for Btns_Click, at
        // the latest on the first show.
        appliquerOnglet();
    });
}

void FrmPlannings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // What follows belongs to the first show alone; a later show must not undo a size the user has
    // chosen.
    if (m_sizeApplied) return;
    m_sizeApplied = true;
    // Opened on the tab that was already current: its rule has not run yet.
    if (!m_ongletChoisi) Btns_Click();
    // The default comes first so that a stored size, applied next, has the last word.
    KorvaneMain::SetOuterSize(*this, QSize(DefaultWidthTwips / KorvaneMain::TwipsPerPixel, DefaultHeightTwips / KorvaneMain::TwipsPerPixel));
    KorvaneMain::ApplyStoredSize(*this, QStringLiteral("Plannings"), "FrmPlannings.Form_Load");
    // Done here rather than in the constructor because the registry creates the board without a
    // parent; the subwindow around it exists only later.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        connect(sub, &QMdiSubWindow::aboutToActivate, this, &FrmPlannings::Form_Activate);
}

bool FrmPlannings::event(QEvent* event) {
    // The window's own handling first: an activation repaints it when the
    // palette differs, and Form_Activate processes events (a paint) itself.
    const bool done = QWidget::event(event);
    // Only for a board that is its own window. Inside an MDI subwindow the aboutToActivate
    // connection made in showEvent does this work, and answering both would refill twice.
    if (event->type() == QEvent::WindowActivate && isVisible() && !qobject_cast<QMdiSubWindow*>(parentWidget())) Form_Activate();
    return done;
}

void FrmPlannings::Form_Activate() {
    Trap("FrmPlannings.Form_Activate", Report, {}, [&] { Lister(); });
}

void FrmPlannings::Form_Unload() {
    // Reached from closeEvent and callable as a slot; the flag makes sure the size is stored once.
    if (m_unloaded) return;
    m_unloaded = true;
    KorvaneMain::StoreSize(*this, QStringLiteral("Plannings"), "FrmPlannings.Form_Unload");
}

void FrmPlannings::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

void FrmPlannings::BtnFermer_Click() { close(); }

void FrmPlannings::appliquerOnglet() {
    const QString key = currentKey();
    // The whole name is compared, so key "Fab" shows FrameFab and hides FrameFabStock. The search
    // goes through all descendants: a QFrame nested inside a tab and named "Frame…" would be
    // hidden as well.
    for (QFrame* f : findChildren<QFrame*>())
        if (f->objectName().startsWith(QLatin1String("Frame"))) f->setVisible(f->objectName() == QLatin1String("Frame") + key);
    const bool tous = key == QLatin1String("Commande") || key == QLatin1String("Livraison");
    // Orders and trips get all three buttons, lines to make get add and modify, invoices get
    // delete only, and the stock and tolerance tabs get none.
    BtnAjout->setEnabled(tous || key == QLatin1String("Fab"));
    BtnModif->setEnabled(tous || key == QLatin1String("Fab"));
    BtnSuppr->setEnabled(tous || key == QLatin1String("Facture"));
    BtnCreerBF->setEnabled(false);
    // Reads the state the loop above has just set, so it must come after it.
    BtnCreerBF->setVisible(!FrameFab->isHidden());
}

void FrmPlannings::Btns_Click() {
    Trap("FrmPlannings.Btns_Click", Report, {}, [&] {
        // Tells showEvent that the tab rule has already run, which spares a second refill on
        // opening.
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
    // A request made during a refill is dropped, not queued. It can happen because events may be
    // processed while the lists fill.
    if (m_listing) return;
    m_listing = true;
    // The busy switch: no redrawing while the lists are refilled.
    setUpdatesEnabled(false);
    // A destructor does the restoring so that painting and m_listing come back even when an
    // exception leaves this method; otherwise the board would stay frozen and refuse every later
    // refill.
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
            const qint32 limite = KorvaneFunctions::CLng(limiteTexte);
            const qint32 depot = DepotFiltre();
            // isHidden reads the frame's own flag, so the test works even while the board itself
            // is not on screen; isVisible would not. appliquerOnglet leaves one frame unhidden, so
            // one list is refilled.
            if (!FrameLivraison->isHidden()) m_livraison->list(depot);
            if (!FrameFab->isHidden()) m_fab->list(depot);
            if (!FrameFabStock->isHidden()) m_fabStock->list(depot, limite);
            if (!FrameTolerance->isHidden()) m_tolerance->list();
            if (!FrameFacture->isHidden()) m_facture->list(depot);
            if (!FrameCommande->isHidden()) {
                m_commande->list(depot, limite);
                BtnCreerBF->setEnabled(false);
            }
        } catch (const Planning::CommandeSupprimee& e) {
            // An order deleted meanwhile ends here as a message, and the caller carries on
            // normally. Other exceptions are left to the surrounding Trap.
            KorvaneFunctions::MsgBox(Planning::MessageCommandeSupprimee(e.idcommande()), KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
        }
    });
}

// ---- The commands of the button row, on the frame shown -------------------------

void FrmPlannings::BtnAjout_Click() {
    Trap("FrmPlannings.BtnAjout_Click", Report, {}, [&] {
        // Adding runs a registered command by name, while modify and delete act on the frame's own
        // rows. On a tab that matches no branch nothing happens.
        if (!FrameCommande->isHidden())
            KorvaneMain::Exec(QStringLiteral("ajout commande"));
        else if (!FrameFab->isHidden())
            KorvaneMain::Exec(QStringLiteral("ajout fabrication"));
        else if (!FrameLivraison->isHidden())
            KorvaneMain::Exec(QStringLiteral("ajout planning"));
    });
}

void FrmPlannings::BtnModif_Click() {
    Trap("FrmPlannings.BtnModif_Click", Report, {}, [&] {
        if (!FrameCommande->isHidden())
            m_commande->modify();
        else if (!FrameFab->isHidden())
            m_fab->modify();
        else if (!FrameLivraison->isHidden())
            m_livraison->modify();
    });
}

void FrmPlannings::BtnSuppr_Click() {
    Trap("FrmPlannings.BtnSuppr_Click", Report, {}, [&] {
        if (!FrameCommande->isHidden())
            m_commande->remove();
        else if (FrameLivraison->isHidden() && !FrameFacture->isHidden())
            m_facture->remove();
        else if (!FrameLivraison->isHidden())
            m_livraison->remove();
    });
}

void FrmPlannings::LstDate_ColumnClick(QTreeWidget* list, int column) {
    Trap("FrmPlannings.LstDate_ColumnClick", Report, {list->objectName(), column}, [&] {
        // The date's column, counted from 0, depends on the list: 5 for lines to make, 4 for stock
        // batches, 1 for the others.
        const int date = list == m_fab->LstFab ? 5 : list == m_fabStock->LstProduitFabStock ? 4 : 1;
        if (column == date) {
            // Back to the query's order.
            list->setSortingEnabled(false);
            // Switching sorting off does not put the rows back in their earlier order, hence the
            // refill below. The invalid QVariant removes the SortColumn property.
            list->header()->setSortIndicatorShown(false);
            list->setProperty("SortColumn", QVariant());
            Lister();
        } else {
            KorvaneMain::SortListView(list, column);
        }
    });
}

namespace Planning {

void InstallPlanningBoard() {
    // The registry keeps a factory, so no board is built until the form is asked for.
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmPlannings"), [] { return new FrmPlannings; });
}

}  // namespace Planning
