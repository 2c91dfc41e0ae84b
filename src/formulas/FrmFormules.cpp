/*
 * Builds the window that lists formulas on the left and shows the chosen one in a pane on the
 * right. A filter change runs Lister, which stores the query in m_req, refills the list, brings
 * the earlier selection back by key and hands it to LstFormules_Click, which loads or empties the
 * pane. BtnCreer_Click and BtnModifier_Click enable the pane side and lock the list side;
 * BtnAnnuler_Click swaps them back and lists again, and BtnOK_Click takes that same way once the
 * pane has saved. Two states steer this: FrameFormules disabled makes Lister do nothing, and
 * m_listing mutes the list's selection signal while it is refilled.
 */
#include "formulas/FrmFormules.h"

#include "formulas/FormulaHandOvers.h"
#include "formulas/FormuleFrame.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "shell/WindowSize.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
using KorvaneMain::KeyRole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

using KorvaneMain::TwipsPerPixel;
constexpr int DesignWidth = 1180;
constexpr int DesignHeight = 640;
constexpr int FieldHeight = 22;
constexpr int RowStep = 26;
constexpr int ButtonHeight = 25;
// Eight filter rows (name, check box, six lists) plus 30 pixels for the group box's title and
// margins: 8 * 26 + 30 = 238.
constexpr int FilterHeight = 8 * RowStep + 30;
// The pane sits at x = 4 in its group box, so the extra 8 pixels leave 4 free on each side.
constexpr int PaneFrameWidth = FormuleFrame::PaneWidth + 8;

}  // namespace

FrmFormules::FrmFormules(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmFormules"));
    setWindowTitle(QStringLiteral("Gestion des formules"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(DesignWidth, DesignHeight);

    FrameFormules = KorvaneMain::Named(new QGroupBox(QStringLiteral("Formules"), this), "FrameFormules");
    PctFormules = KorvaneMain::Named(new QWidget(FrameFormules), "PctFormules");
    PctFormules->move(6, 18);
    // Must run before the connections below: the filter pointers have no value until buildFilters
    // has filled them.
    buildFilters();
    LstFormules = KorvaneMain::Named(new QTreeWidget(PctFormules), "LstFormules");
    LstFormules->setColumnCount(1);
    LstFormules->setHeaderLabels({QStringLiteral("Nom")});
    LstFormules->setRootIsDecorated(false);
    LstFormules->setSelectionMode(QAbstractItemView::SingleSelection);
    LstFormules->move(0, FilterHeight + 6);
    BtnCreer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Créer formule"), PctFormules), "BtnCreer");
    BtnModifier = KorvaneMain::Named(new QPushButton(QStringLiteral("&Modifier"), PctFormules), "BtnModifier");
    BtnImprimerListe = KorvaneMain::Named(new QPushButton(QStringLiteral("Imprimer liste"), PctFormules), "BtnImprimerListe");

    FrameFormule = KorvaneMain::Named(new QGroupBox(QStringLiteral("Formule"), this), "FrameFormule");
    Pane = new FormuleFrame(QStringLiteral("FrmFormules"), true, FrameFormule);
    Pane->move(4, 18);
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("OK"), FrameFormule), "BtnOK");
    BtnAnnuler = KorvaneMain::Named(new QPushButton(QStringLiteral("&Annuler"), FrameFormule), "BtnAnnuler");
    for (QPushButton* b : {BtnCreer, BtnModifier, BtnImprimerListe, BtnOK, BtnAnnuler}) b->setAutoDefault(false);

    // The pane moves the default button through setDefault, so m_default and the buttons' own
    // flags stay in step.
    Pane->windowDefault = BtnOK;
    Pane->setDefaultButton = [this](QPushButton* b) { setDefault(b); };
    setDefault(BtnOK);
    // The hooks tie buttons of the pane to its state: BtnSMS follows BtnAfficherPourcent, and
    // printing the composition is off from ActiverCompo until DesactiverCompo, when
    // printButtonState decides again.
    Pane->afterCalcPourcent = [this] { Pane->BtnSMS->setEnabled(Pane->BtnAfficherPourcent->isEnabled()); };
    Pane->afterActiverCompo = [this] { Pane->BtnImprimerCompo->setEnabled(false); };
    Pane->afterDesactiverCompo = [this] { printButtonState(); };

    connect(TxtFiltreNom, &QLineEdit::textChanged, this, &FrmFormules::Lister);
    connect(ChkFiltreInactives, &QCheckBox::toggled, this, &FrmFormules::Lister);
    for (CtlListe* l : {CmbFiltreComplement, CmbFiltreModeEmploi, CmbFiltreCDC, CmbFiltreDepot, CmbFiltreFamilleFab, CmbFiltreMP})
        connect(l, &CtlListe::Change, this, &FrmFormules::Lister);
    // By mouse or keyboard: the selection, not the current item, names the formula.
    connect(LstFormules, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Lister clears and reselects rows itself; without this test each of those steps would
        // load or empty the pane.
        if (!m_listing) LstFormules_Click();
    });
    connect(LstFormules, &QTreeWidget::itemDoubleClicked, this, [this] { BtnModifier_Click(); });
    connect(BtnCreer, &QPushButton::clicked, this, &FrmFormules::BtnCreer_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmFormules::BtnModifier_Click);
    connect(BtnImprimerListe, &QPushButton::clicked, this, &FrmFormules::BtnImprimerListe_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmFormules::BtnOK_Click);
    connect(BtnAnnuler, &QPushButton::clicked, this, &FrmFormules::BtnAnnuler_Click);
    connect(Pane->BtnImprimerCompo, &QPushButton::clicked, this, &FrmFormules::BtnImprimerCompo_Click);

    // Loading.
    FrameFormules->setEnabled(false);
    // FrameFormules is disabled around this block, so a Change signal raised while the lists are
    // filled finds Lister returning at once instead of querying with half of the filters set.
    Trap("FrmFormules.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Pane->ChargerListes();
        const struct {
            CtlListe* list;
            const char *table, *id, *desc, *order, *all, *condition;
        } filters[] = {
            {CmbFiltreComplement, "complement", "idcomplement", "titrecomplement", "titrecomplement", "[tous]", ""},
            {CmbFiltreModeEmploi, "modeemploi", "idmodeemploi", "titremodeemploi", "titremodeemploi", "[tous]", ""},
            {CmbFiltreCDC, "cdc", "idcdc", "titrecdc", "titrecdc", "[tous]", ""},
            {CmbFiltreDepot, "depot", "iddepot", "nomdepot", "", "[tous]", ""},
            {CmbFiltreFamilleFab, "fab_famille", "idfabfamille", "nomfamille", "", "[toutes]", ""},
            {CmbFiltreMP, "mp", "idmp", "nommp", "nommp", "[toutes]", "afficher = '1'"},
        };
        // The struct holds the text of the extra row before the condition, while SetList takes the
        // condition straight after the order; keep both orders in mind when adding a filter.
        for (const auto& f : filters) {
            f.list->SetList(QString::fromLatin1(f.table), QString::fromLatin1(f.id), QString::fromLatin1(f.desc),
                            QString::fromLatin1(f.order), QString::fromLatin1(f.condition));
            // The extra row has id 0 and is selected at once, so the first listing runs with each
            // list on "[tous]" or "[toutes]".
            f.list->AddItemOnTop(QStringLiteral("0"), QString::fromLatin1(f.all));
            f.list->SetID(QStringLiteral("0"));
        }
        // Has to come before Lister, which returns at once while the frame is disabled.
        FrameFormules->setEnabled(true);
        Lister();
    });
    // A hidden widget gets its resize event only when it is shown, so the first layout is asked
    // for here.
    Form_Resize();
}

// Lays the filters out by row number, row n at n * RowStep: the name in row 0, the check box in
// row 1, the six lists in rows 2 to 7 (the last at y = 182). Widths are left to Form_Resize. A
// further row also needs a larger FilterHeight.
void FrmFormules::buildFilters() {
    FrameFiltrage = KorvaneMain::Named(new QGroupBox(QStringLiteral("Filtrer par..."), PctFormules), "FrameFiltrage");
    FrameFiltrage->move(0, 0);
    PctFiltrage = KorvaneMain::Named(new QWidget(FrameFiltrage), "PctFiltrage");
    PctFiltrage->move(4, 18);
    auto label = [this](const QString& text, int row) {
        auto* l = new QLabel(text, PctFiltrage);
        l->setGeometry(0, row * RowStep, 110, FieldHeight);
    };
    label(QStringLiteral("Nom contenant :"), 0);
    TxtFiltreNom = KorvaneMain::Named(new QLineEdit(PctFiltrage), "TxtFiltreNom");
    TxtFiltreNom->move(112, 0);
    ChkFiltreInactives = KorvaneMain::Named(new QCheckBox(QStringLiteral("Formules inactives"), PctFiltrage), "ChkFiltreInactives");
    ChkFiltreInactives->setGeometry(0, RowStep, 200, FieldHeight);
    // Holds the addresses of the member pointers, so the loop can create each list and store it in
    // its member.
    const std::pair<CtlListe**, std::pair<const char*, const char*>> lists[] = {
        {&CmbFiltreComplement, {"CmbFiltreComplement", "Complément :"}},
        {&CmbFiltreModeEmploi, {"CmbFiltreModeEmploi", "Mode d'emploi :"}},
        {&CmbFiltreCDC, {"CmbFiltreCDC", "CDC :"}},
        {&CmbFiltreDepot, {"CmbFiltreDepot", "Dépôt :"}},
        {&CmbFiltreFamilleFab, {"CmbFiltreFamilleFab", "Famille de fab :"}},
        {&CmbFiltreMP, {"CmbFiltreMP", "Contient la MP :"}},
    };
    int row = 2;
    for (const auto& [list, names] : lists) {
        // The captions carry accents and are read as UTF-8; the object names are plain ASCII.
        label(QString::fromUtf8(names.second), row);
        *list = KorvaneMain::Named(new CtlListe(PctFiltrage), names.first);
        (*list)->move(112, row * RowStep);
        ++row;
    }
}

// ---- Layout ---------------------------------------------------------------------------

void FrmFormules::Form_Resize() {
    Trap("FrmFormules.Form_Resize", Report, {}, [&] {
        if (isMinimized() || isMaximized()) return;
        // The limits are kept in twips and divided down to whole pixels. Width and height are read
        // after this call, so the layout works with the size it leaves.
        KorvaneMain::KeepLeastSize(*this, QSize(MinWidthTwips / TwipsPerPixel, MinHeightTwips / TwipsPerPixel), m_resizing);
        const int w = width();
        const int h = height();
        // The pane keeps its width against the right edge.
        FrameFormule->setGeometry(w - PaneFrameWidth - 4, 4, PaneFrameWidth, std::max(100, h - 12));
        // Room for the title, the button row and the gaps. With h = 640 the frame is 628 high and
        // the pane 628 - 24 - 25 - 8 = 571; it starts at y = 18, so the buttons sit at 593 and end
        // at 618, inside the frame.
        const int paneHeight = FrameFormule->height() - 24 - ButtonHeight - 8;
        Pane->resize(FormuleFrame::PaneWidth, std::max(100, paneHeight));
        BtnAnnuler->setGeometry(PaneFrameWidth - 98, Pane->y() + Pane->height() + 4, 90, ButtonHeight);
        BtnOK->setGeometry(BtnAnnuler->x() - 94, BtnAnnuler->y(), 90, ButtonHeight);
        // The list side takes the rest.
        FrameFormules->setGeometry(4, 4, std::max(100, FrameFormule->x() - 4 - 6), FrameFormule->height());
        PctFormules->resize(FrameFormules->width() - 12, FrameFormules->height() - 24);
        const int buttonsTop = PctFormules->height() - ButtonHeight - 4;
        const int listWidth = PctFormules->width() - 4;
        // The list fills what lies between the filters and the buttons. With h = 640, PctFormules
        // is 604 high, buttonsTop is 575 and the list gets 575 - 6 - 244 = 325 pixels; the floor
        // of 20 keeps the height positive in a small window.
        LstFormules->resize(listWidth, std::max(20, buttonsTop - 6 - LstFormules->y()));
        LstFormules->setColumnWidth(0, std::max(20, listWidth - 24));
        BtnCreer->setGeometry(0, buttonsTop, 100, ButtonHeight);
        BtnImprimerListe->setGeometry(104, buttonsTop, 100, ButtonHeight);
        BtnModifier->setGeometry(listWidth - 80, buttonsTop, 80, ButtonHeight);
        FrameFiltrage->resize(listWidth, FilterHeight);
        PctFiltrage->resize(FrameFiltrage->width() - 8, FilterHeight - 22);
        TxtFiltreNom->resize(std::max(40, PctFiltrage->width() - 4 - TxtFiltreNom->x()), FieldHeight);
        for (CtlListe* l : {CmbFiltreComplement, CmbFiltreModeEmploi, CmbFiltreCDC, CmbFiltreDepot, CmbFiltreFamilleFab, CmbFiltreMP})
            l->resize(TxtFiltreNom->width(), FieldHeight);
    });
}

void FrmFormules::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// The stored size is applied on the first show alone; later shows keep the size the window has by
// then. The flag is set before the size is applied, so a show event raised meanwhile cannot start
// it again.
void FrmFormules::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_sizeApplied) return;
    m_sizeApplied = true;
    KorvaneMain::ApplyStoredSize(*this, QStringLiteral("Formules"), "FrmFormules.Form_Load");
    Form_Resize();
}

bool FrmFormules::event(QEvent* event) {
    // ParentChange arrives once the new parent is in place, so parentWidget() is already the
    // workspace frame. Filtering that frame is what lets eventFilter see its close event;
    // installing the same filter twice does not make it run twice.
    if (event->type() == QEvent::ParentChange)
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->installEventFilter(this);
    const bool done = QWidget::event(event);
    // Runs after the base class has handled the activation.
    if (event->type() == QEvent::WindowActivate) Pane->Activer();
    return done;
}

// The pane is a child widget, deleted by the QWidget destructor after this body, so it is still
// alive here and its hook can be cleared.
FrmFormules::~FrmFormules() {
    // The fields lose the focus while they are destroyed: their default-button
    // hand-back must not reach this half-destroyed window.
    Pane->setDefaultButton = nullptr;
}

// Moves the default mark from the previous button to the new one; null leaves the window without a
// default. m_default is a QPointer, so a button deleted in between reads as null.
void FrmFormules::setDefault(QPushButton* button) {
    if (m_default && m_default != button) m_default->setDefault(false);
    m_default = button;
    if (button) button->setDefault(true);
}

void FrmFormules::keyPressEvent(QKeyEvent* event) {
    // Gets the keys the focused child did not take. While browsing, BtnOK is disabled, so with it
    // as the default Enter falls through to the base class and saves nothing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_default && m_default->isEnabled()) {
        m_default->click();
        return;
    }
    // Escape clicks the pane's print button when that is enabled and is consumed either way, so it
    // never reaches the base class.
    if (event->key() == Qt::Key_Escape) {
        if (Pane->BtnImprimerCompo->isEnabled()) Pane->BtnImprimerCompo->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// True lets the close go on. isHidden reports the box's own hidden state, not whether the window
// is on screen, so a minimised window with the box ticked still asks.
bool FrmFormules::confirmClose() {
    // Only while the composition is unlocked.
    if (Pane->ChkCompo->isHidden() || !Pane->ChkCompo->isChecked()) return true;
    return KorvaneFunctions::MsgBox(QStringLiteral("La composition de la formule a pu être modifiée. Souhaitez-vous fermer la fenêtre ?"),
                      KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Formule"), 2) == KorvaneFunctions::MsgAnswer::Yes;
}

bool FrmFormules::eventFilter(QObject* watched, QEvent* event) {
    // The user's close box of the workspace frame: asked before the frame closes this window.
    if (watched == parentWidget() && event->type() == QEvent::Close && !m_closeConfirmed) {
        if (!confirmClose()) {
            // Both steps are needed: ignore() refuses the close, and returning true keeps the
            // frame from handling the event and closing anyway.
            event->ignore();
            return true;
        }
        // Remembers the answer, so the closeEvent that follows for this window does not ask a
        // second time.
        m_closeConfirmed = true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmFormules::closeEvent(QCloseEvent* event) {
    // A window-manager close of the window itself; its workspace frame asks in eventFilter.
    if (event->spontaneous() && !m_closeConfirmed && !confirmClose()) {
        event->ignore();
        return;
    }
    // The answer counts for one close.
    m_closeConfirmed = false;
    // Written under the name "Formules", the one showEvent reads, while the window still has its
    // size.
    KorvaneMain::StoreSize(*this, QStringLiteral("Formules"), "FrmFormules.Form_Unload");
    QWidget::closeEvent(event);
}

// ---- Listing and showing -------------------------------------------------------------

void FrmFormules::Lister() {
    Trap("FrmFormules.Lister", Propagate, {}, [&] {
        if (!FrameFormules->isEnabled()) return;
        QTreeWidgetItem* selected = selectedFormula();
        // The key is copied because clear() below deletes the items; the pointer would dangle.
        const QString key = selected ? selected->data(0, KeyRole).toString() : QString();
        Formulas::FiltresFormules f;
        f.nom = TxtFiltreNom->text();
        f.inactives = ChkFiltreInactives->isChecked();
        f.idcomplement = CmbFiltreComplement->GetID();
        f.desccomplement = CmbFiltreComplement->GetDesc();
        f.idmodeemploi = CmbFiltreModeEmploi->GetID();
        f.descmodeemploi = CmbFiltreModeEmploi->GetDesc();
        f.idcdc = CmbFiltreCDC->GetID();
        f.desccdc = CmbFiltreCDC->GetDesc();
        f.iddepot = CmbFiltreDepot->GetID();
        f.descdepot = CmbFiltreDepot->GetDesc();
        f.idfabfamille = CmbFiltreFamilleFab->GetID();
        f.descfabfamille = CmbFiltreFamilleFab->GetDesc();
        f.idmp = CmbFiltreMP->GetID();
        f.descmp = CmbFiltreMP->GetDesc();
        // Kept as a member because BtnImprimerListe_Click prints from this query and its
        // description.
        m_req = Formulas::ConstruireRequete(f);

        // Mutes the selection signal for the whole refill; the single LstFormules_Click at the end
        // then acts on the final selection.
        m_listing = true;
        LstFormules->clear();
        for (const Formulas::LigneListe& row : Formulas::ListerFormules(m_req)) {
            auto* item = new QTreeWidgetItem(LstFormules);
            item->setText(0, row.nomformule);
            // The key is "F" and the id: formula 57 gives "F57", and LstFormules_Click drops the
            // first letter to get 57 back.
            item->setData(0, KeyRole, QStringLiteral("F") + QString::number(row.idformule));
        }
        // Starts from no selection. If the earlier formula no longer passes the filters, the loop
        // below finds nothing and the pane is emptied.
        LstFormules->setCurrentItem(nullptr);
        LstFormules->clearSelection();
        if (!key.isEmpty()) {
            for (int i = 0; i < LstFormules->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = LstFormules->topLevelItem(i);
                if (item->data(0, KeyRole).toString() != key) continue;
                LstFormules->setCurrentItem(item);
                item->setSelected(true);
                LstFormules->scrollToItem(item);
                break;
            }
        }
        m_listing = false;
        // Called with m_listing off again, and even when the selection has not changed, so the
        // pane is loaded afresh after each listing.
        LstFormules_Click();
    });
}

QTreeWidgetItem* FrmFormules::selectedFormula() const {
    const QList<QTreeWidgetItem*> selected = LstFormules->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void FrmFormules::LstFormules_Click() {
    Trap("FrmFormules.LstFormules_Click", Report, {}, [&] {
        if (QTreeWidgetItem* item = selectedFormula()) Afficher(item->data(0, KeyRole).toString().mid(1).toInt());
        else Effacer();
    });
}

// The pane goes read-only when Modif returns true; otherwise its enabled state stays as it was.
void FrmFormules::Afficher(int idformule) {
    Trap("FrmFormules.Afficher", Propagate, {idformule}, [&] {
        if (Pane->Modif(idformule)) DesactiverFormule();
    });
}

void FrmFormules::Effacer() {
    Trap("FrmFormules.Effacer", Propagate, {}, [&] {
        Pane->Effacer();
        Pane->Activer();
    });
}

// ---- Modes -------------------------------------------------------------------------------

void FrmFormules::printButtonState() {
    // Printing needs at least one component line and a non-empty "tag" property, the text
    // BtnImprimerCompo_Click reads the formula's number from.
    Pane->BtnImprimerCompo->setEnabled(Pane->LstComposants->topLevelItemCount() > 0 &&
                                       !Pane->BtnImprimerCompo->property("tag").toString().isEmpty());
}

void FrmFormules::ActiverFormule() {
    Pane->SetFormuleEnabled(true);
    BtnOK->setEnabled(true);
    BtnAnnuler->setEnabled(true);
    // Comes last, so the print rule decides that button's state whatever SetFormuleEnabled did to
    // the pane.
    printButtonState();
}

void FrmFormules::DesactiverFormule() {
    Pane->SetFormuleEnabled(false);
    // A disabled BtnOK also keeps Enter from saving while the user browses, since keyPressEvent
    // tests it.
    BtnOK->setEnabled(false);
    BtnAnnuler->setEnabled(false);
    printButtonState();
}

void FrmFormules::ActiverListe() {
    KorvaneMain::EnableField(TxtFiltreNom);
    KorvaneMain::EnableField(LstFormules);
    for (CtlListe* l : {CmbFiltreComplement, CmbFiltreModeEmploi, CmbFiltreCDC, CmbFiltreDepot, CmbFiltreFamilleFab, CmbFiltreMP}) l->Enable();
    // The list type is spelled out because a check box and push buttons share no deducible pointer
    // type. BtnImprimerListe is in neither this set nor the one in DesactiverListe, so the list
    // can still be printed during an edit.
    for (QWidget* w : std::initializer_list<QWidget*>{ChkFiltreInactives, BtnCreer, BtnModifier}) w->setEnabled(true);
}

void FrmFormules::DesactiverListe() {
    KorvaneMain::DisableField(TxtFiltreNom);
    KorvaneMain::DisableField(LstFormules);
    for (CtlListe* l : {CmbFiltreComplement, CmbFiltreModeEmploi, CmbFiltreCDC, CmbFiltreDepot, CmbFiltreFamilleFab, CmbFiltreMP}) l->Disable();
    for (QWidget* w : std::initializer_list<QWidget*>{ChkFiltreInactives, BtnCreer, BtnModifier}) w->setEnabled(false);
}

void FrmFormules::BtnCreer_Click() {
    Trap("FrmFormules.BtnCreer_Click", Report, {}, [&] {
        ActiverFormule();
        Pane->ActiverCompo();
        DesactiverListe();
        // Empties the pane but leaves the list's selection alone, so the listing after "OK" or
        // "Annuler" returns to the formula selected before.
        Effacer();
        Pane->nouvelle = true;
        Pane->ChkCompo->hide();
    });
}

void FrmFormules::BtnModifier_Click() {
    Trap("FrmFormules.BtnModifier_Click", Report, {}, [&] {
        // A double click on a row comes here too, past the button's own enabled state, so the
        // selection and the lock of the list are tested here.
        if (!selectedFormula() || !LstFormules->isEnabled()) return;
        ActiverFormule();
        DesactiverListe();
        Pane->nouvelle = false;
    });
}

// The common way out of creating and modifying, also taken by BtnOK_Click after a save.
void FrmFormules::BtnAnnuler_Click() {
    Trap("FrmFormules.BtnAnnuler_Click", Report, {}, [&] {
        ActiverListe();
        Pane->DesactiverCompo();
        DesactiverFormule();
        Pane->ChkCompo->hide();
        // Last, because it ends in LstFormules_Click, which loads the selected formula into the
        // pane again or empties it, replacing what was typed.
        Lister();
    });
}

void FrmFormules::BtnOK_Click() {
    Trap("FrmFormules.BtnOK_Click", Report, {}, [&] {
        // A refused save leaves the pane open and the list locked, with the entries still there.
        if (!Pane->Enregistrer()) return;
        BtnAnnuler_Click();
    });
}

// ---- Printing --------------------------------------------------------------------------

void FrmFormules::BtnImprimerListe_Click() {
    Trap("FrmFormules.BtnImprimerListe_Click", Report, {}, [&] {
        if (LstFormules->topLevelItemCount() == 0) {
            KorvaneFunctions::DoBeep();
            return;
        }
        const QString title = QStringLiteral("Liste des formules [") + m_req.desc + QStringLiteral("] [") +
                              KorvaneFunctions::SysClock().now().toString(QStringLiteral("dd/MM/yyyy HH:mm")) + QStringLiteral("]");
        // The job carries the query and its parameters, not the rows on screen.
        Formulas::ImprimerListeFormules(KorvaneMain::ListPrintJob{QStringLiteral("A"), title, m_req.sql, m_req.params, {}, false});
    });
}

void FrmFormules::BtnImprimerCompo_Click() {
    Trap("FrmFormules.BtnImprimerCompo_Click", Report, {}, [&] {
        const QString tag = Pane->BtnImprimerCompo->property("tag").toString();
        // An empty or non-numeric tag names no formula, so the click does nothing; the same holds
        // when no composition sheet service is set.
        if (tag.isEmpty() || !KorvaneFunctions::IsNumeric(tag)) return;
        if (Formulas::CompositionSheetServices* sheet = Formulas::services::compositionSheet.get())
            sheet->ImprimerCompoFormule(KorvaneFunctions::CLng(KorvaneFunctions::CDbl(tag)), QStringLiteral("A"));
    });
}
