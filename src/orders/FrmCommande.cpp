/*
 * Runs the window of one customer order: client and header on the left, and a line editor that
 * widens the window while it is open. The client and header frames are built at once, the line
 * editor by Ligne() on first use, so state it needs before then is kept here. NouvelleCommande
 * separates an unsaved order from a stored one: its lines can be listed or edited once the header
 * has been inserted or loaded. Line frame and window talk through the small methods near the end,
 * which also decide what Enter and Escape press. Event handlers trap errors with Report, the steps
 * they call with Propagate.
 */
#include "orders/FrmCommande.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/SettingsStore.h"
#include "base/Status.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "data/SiteSettings.h"
#include "orders/CommandeClientFrame.h"
#include "orders/CommandeEnteteFrame.h"
#include "orders/CommandeLigneFrame.h"
#include "orders/OrderHeader.h"
#include "orders/OrderLines.h"
#include "shell/CommandRegistry.h"
#include "shell/FieldValidation.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/ShellUtils.h"
#include "shell/WindowProcs.h"
#include "shell/WindowSize.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QTimer>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Sizes here and in the stored settings are in twips, 1440 to the inch, so 15 to a pixel at 96
// dpi.
constexpr int TwipsPerPixel = 15;
constexpr int NarrowWidth = 11235;
constexpr int WideWidth = 16303;
constexpr int MinHeight = 10620;
// What the line editor adds: 16303 - 11235 = 5068 twips, 337 pixels. Resize adds or removes this
// amount and Form_Unload subtracts it, so all of them must use the same value.
constexpr int Widening = WideWidth - NarrowWidth;
// Small icon of the placeholder row of a new line (main window's status images).
constexpr int SearchIcon = 8;

// Integer division drops the remainder: 11235 gives 749, 16303 gives 1086 and the widening 337.
// The rounded values still add up, 749 + 337 = 1086; check this again when changing a width.
int px(int twips) { return twips / TwipsPerPixel; }

}  // namespace

// The two frames must exist before the connections and Form_Load, which both reach into them.
// WA_DeleteOnClose destroys the window when it closes, so no pointer to it may be kept past that.
FrmCommande::FrmCommande(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_client = new CommandeClientFrame(*this, FrameClient);
    m_entete = new CommandeEnteteFrame(*this, FrameCommande);
    // Each entry ties a field to the table and column whose length bounds it; BtnOKCommande_Click
    // checks the fit again before saving.
    ShellDb::LimitFields(this, {{"TxtCommentaire", "commande", "commentairecommande"},
                                    {"TxtConsignesFab", "commande", "consignesfab"}});

    connect(m_entete->BtnOKCommande, &QPushButton::clicked, this, &FrmCommande::BtnOKCommande_Click);
    connect(m_entete->BtnFermerCommande, &QPushButton::clicked, this, &FrmCommande::BtnFermerCommande_Click);
    connect(m_entete->BtnAjoutProduit, &QPushButton::clicked, this, &FrmCommande::BtnAjoutProduit_Click);
    connect(m_entete->BtnModifProduit, &QPushButton::clicked, this, &FrmCommande::BtnModifProduit_Click);
    connect(m_entete->LstProduits, &QTreeWidget::itemDoubleClicked, this, &FrmCommande::LstProduits_DblClick);

    Form_Load();
}

void FrmCommande::Form_Load() {
    Trap("FrmCommande.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        // A window starts as a new order; ModifCommande turns it into a stored one.
        NouvelleCommande = true;
        QSize taille(px(NarrowWidth), px(MinHeight));
        // A missing or unreadable stored size keeps the default one.
        KorvaneFunctions::ResumeNext("FrmCommande.Form_Load", [&] {
            const QString w = KorvaneFunctions::Decimales(KorvaneFunctions::GetSetting(QStringLiteral("Commande"), QStringLiteral("Width")));
            const QString h = KorvaneFunctions::Decimales(KorvaneFunctions::GetSetting(QStringLiteral("Commande"), QStringLiteral("Height")));
            // Width and height are taken separately, so a usable one applies even when the other
            // is missing. A stored 11235 becomes 749 pixels.
            if (KorvaneFunctions::IsNumeric(w)) taille.setWidth(KorvaneFunctions::CLng(KorvaneFunctions::CDbl(w) / TwipsPerPixel));
            if (KorvaneFunctions::IsNumeric(h)) taille.setHeight(KorvaneFunctions::CLng(KorvaneFunctions::CDbl(h) / TwipsPerPixel));
        });
        resize(taille);
        Resize(false);
        m_entete->ChkLimite_Click();
        // Lines hang on a stored order, so the list stays disabled until the insert or
        // ModifCommande enables it.
        m_entete->PctListeProduits->setEnabled(false);
        const QDateTime now = KorvaneFunctions::SysClock().now();
        // Kept with its seconds for the line editor, which may be created much later but starts
        // from the moment the window opened.
        m_loadedAt = now;
        // Seconds are dropped: 14:35:52 becomes 14:35:00.
        m_entete->DtpCommande->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
        m_entete->DtpSouhait->setDateTime(QDateTime(now.date(), QTime(0, 0)));
        m_entete->DtpLimite->setDateTime(QDateTime(now.date(), QTime(0, 0)));
    });
}

// Every use that may be the first must go through here rather than m_ligne, which is null until
// then. The pointer is set before LoadLigne runs, because LoadLigne and ClientInvoiced work on it.
CommandeLigneFrame* FrmCommande::Ligne() {
    if (!m_ligne) {
        m_ligne = new CommandeLigneFrame(*this, FrameProduit);
        KorvaneMain::InitFormControls(m_ligne);  // as InitForm did for the window
        ShellDb::LimitFields(m_ligne, {{"TxtDesignation", "commande_produit", "nomproduit"},
                                       {"TxtSiloLivraison", "commande_produit", "silolivraison"},
                                       {"CmbNoCellule", "commande_mp_produit", "nocellule"},
                                       {"CmbNomTechnicien", "commande_mp_produit", "nomtechnicien"},
                                       {"CmbSiloAttente", "commande_mp_produit", "siloattente"}});
        LoadLigne();
    }
    return m_ligne;
}

// One-time setup of the line editor's lists and starting values, run by Ligne() right after
// creation. Opening a line later does not come back here.
void FrmCommande::LoadLigne() {
    Trap("FrmCommande.LoadLigne", Report, {}, [&] {
        m_ligne->PctProduit->setEnabled(false);
        m_ligne->DtpDateHeureMP->setDateTime(m_loadedAt);
        // The mill's formulas are read when the user first reaches the box.
        ShellDb::FillComboWhenReached(m_ligne->CmbFormule, KorvaneData::GetFormuleLongestNames(true, false, KorvaneMain::ManyEntries),
                                      [] { return KorvaneData::GetFormuleList(true, false); });
        ShellDb::FillCombo(m_ligne->CmbNoCellule, KorvaneData::GetCelluleList(0, 0));
        ShellDb::FillCombo(m_ligne->CmbNomTechnicien, KorvaneData::GetList(QStringLiteral("Techniciens")));
        ShellDb::FillCombo(m_ligne->CmbSiloAttente, KorvaneData::GetList(QStringLiteral("Silos attente")));
        // Filled, the boxes still show nothing until a line is loaded.
        for (QComboBox* c : {m_ligne->CmbFormule, m_ligne->CmbNoCellule, m_ligne->CmbNomTechnicien, m_ligne->CmbSiloAttente}) {
            c->setCurrentIndex(-1);
            c->setEditText(QString());
        }
        m_ligne->CmbDepot->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        m_ligne->CmbDepot->SetID(KorvaneData::GetDepotDefaultID());
        m_ligne->CmbDepotDest->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        // An extra entry under id 0 is added on top of the real depots and selected, so a line
        // starts without a destination depot.
        m_ligne->CmbDepotDest->AddItemOnTop(QStringLiteral("0"), QStringLiteral("[non]"));
        m_ligne->CmbDepotDest->SetID(QStringLiteral("0"));
        // Either option set to "1" turns invoicing on; an option that was never stored counts as
        // "0".
        m_ligne->FacturationActive = KorvaneData::GetBaseOption(QStringLiteral("CeresActive"), QStringLiteral("0")) == QLatin1String("1") ||
                            KorvaneData::GetBaseOption(QStringLiteral("ProjectionActive"), QStringLiteral("0")) == QLatin1String("1");
        m_ligne->FrameFacturation->setVisible(m_ligne->FacturationActive);
        m_ligne->ChkCeres_Click();
        // Applies the invoicing state reported before the editor existed. It has to follow the
        // assignment of FacturationActive, which ClientInvoiced combines with it.
        if (m_clientInvoiced) ClientInvoiced(*m_clientInvoiced);
    });
}

// Runs on each show and each activation. While the order is new its displayed number is read
// afresh each time; it is provisional, since the insert replaces it with the key it returns.
void FrmCommande::Form_Activate() {
    Trap("FrmCommande.Form_Activate", Report, {}, [&] {
        if (NouvelleCommande)
            m_entete->TxtNoInt->setText(QString::number(KorvaneData::GetAutoIncrement(QStringLiteral("commande"), QStringLiteral("idcommande"))));
        KorvaneMain::SelectAllText(m_client->TxtNoClient, true);
    });
}

// Loads a stored order into the window. An unknown id leaves everything as it was, still a new
// order.
void FrmCommande::ModifCommande(int idcommande) {
    Trap("FrmCommande.ModifCommande", Propagate, {idcommande}, [&] {
        const std::optional<Orders::CommandeChargee> c = Orders::LireCommande(idcommande);
        if (!c) return;
        const Orders::EnteteCommande& e = c->entete;
        m_entete->TxtNoInt->setText(QString::number(e.idcommande));
        m_client->TxtNoClient->setText(c->noclient);
        m_entete->DtpCommande->setDateTime(e.datecommande);
        m_entete->DtpSouhait->setDateTime(e.datesouhaitee);
        if (e.datelimite) {
            m_entete->ChkLimite->setChecked(true);
            m_entete->DtpLimite->setDateTime(*e.datelimite);
        } else {
            m_entete->ChkLimite->setChecked(false);
            // An order without a limit date still gets today in the disabled choice, so ticking
            // the box later starts from a sensible day.
            m_entete->DtpLimite->setDateTime(QDateTime(KorvaneFunctions::SysClock().today(), QTime(0, 0)));
        }
        m_entete->TxtCommentaire->setPlainText(e.commentairecommande);
        m_entete->TxtConsignesFab->setPlainText(e.consignesfab);
        // Must come before ListerProduits, which does nothing for a new order, and before the next
        // activation, which would overwrite the number.
        NouvelleCommande = false;
        m_entete->PctListeProduits->setEnabled(true);
        Resize(false);
        ActiverProduits();
        ListerProduits();
    });
}

// Shows or hides the line editor and adapts the width. The width moves only when the state
// changes, so repeated calls with the same value do not shrink or grow the window: 749 pixels
// become 1086 on opening and 749 again on closing, plus whatever the user added.
void FrmCommande::Resize(bool show) {
    Trap("FrmCommande.Resize", Propagate, {show}, [&] {
        QSize outer = outerSize();
        if (show && !LigneAffichee) {
            LigneAffichee = true;
            outer.rwidth() += px(Widening);
        } else if (!show && LigneAffichee) {
            LigneAffichee = false;
            outer.rwidth() -= px(Widening);
        }
        FrameProduit->setVisible(show);
        // Reads LigneAffichee, so it follows the change above. It also precedes the resize: when
        // narrowing, the old wide minimum would otherwise hold the window open.
        enforceMinimum();
        setOuterSize(outer);
    });
}

// Checks the client number by length, then by lookup, where 0 means no such client, then the field
// lengths; any refusal leaves the order unwritten. A new order is inserted and goes straight on to
// its first line, a stored one is updated.
void FrmCommande::BtnOKCommande_Click() {
    Trap("FrmCommande.BtnOKCommande_Click", Report, {}, [&] {
        if (m_client->TxtNoClient->text().size() != KorvaneData::LongueurNoClient)
            return KorvaneMain::ErreurInvalide(m_client->TxtNoClient, QStringLiteral("Le numéro de client"));
        const qint32 idclient = KorvaneData::GetClientID(m_client->TxtNoClient->text());
        if (idclient == 0) return KorvaneMain::ErreurInvalide(m_client->TxtNoClient, QStringLiteral("Le numéro de client"));
        if (!ShellDb::FieldLengthsFit(this)) return;
        Orders::EnteteCommande e;
        e.idclient = idclient;
        e.datecommande = m_entete->DtpCommande->dateTime();
        e.datesouhaitee = m_entete->DtpSouhait->dateTime();
        // Unticked, the limit date stays empty in the record, whatever the date box shows.
        if (m_entete->ChkLimite->isChecked()) e.datelimite = m_entete->DtpLimite->dateTime();
        e.commentairecommande = m_entete->TxtCommentaire->toPlainText();
        e.consignesfab = m_entete->TxtConsignesFab->toPlainText();
        if (NouvelleCommande) {
            // The displayed number becomes the real key; later updates read it back from this box.
            m_entete->TxtNoInt->setText(QString::number(Orders::InsererCommande(e)));
            NouvelleCommande = false;
            m_entete->PctListeProduits->setEnabled(true);
            Resize(false);
            ActiverProduits();
            // The order's first line at once.
            BtnAjoutProduit_Click();
        } else {
            e.idcommande = KorvaneFunctions::CLng(m_entete->TxtNoInt->text());
            Orders::ModifierCommande(e);
        }
        KorvaneFunctions::StatusText(QStringLiteral("Commande enregistrée !"), KorvaneFunctions::IconSave1, 5000);
    });
}

// ---- The order's lines -----------------------------------------------------------

void FrmCommande::ListerProduits() {
    Trap("FrmCommande.ListerProduits", Propagate, {}, [&] {
        if (NouvelleCommande) return;
        m_entete->ListerProduits();
        // A line saved or deleted drew on the client's contracts: what is left shows at once.
        m_client->ListerContrats();
    });
}

void FrmCommande::ActiverProduits() { m_entete->ActiverProduits(); }

void FrmCommande::DesactiverProduits() { m_entete->DesactiverProduits(); }

// Adds a placeholder row with an empty id, then opens the editor and clears it for input. Pending
// events are processed between the steps, so the quantity is selected last, once the editor has
// settled.
void FrmCommande::BtnAjoutProduit_Click() {
    Trap("FrmCommande.BtnAjoutProduit_Click", Report, {}, [&] {
        auto* nouveau = new QTreeWidgetItem(m_entete->LstProduits, {QString(), QStringLiteral("[Nouveau]"), QStringLiteral(" ")});
        // Index 8 needs at least nine images; without them the row simply has no icon.
        if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > SearchIcon)
            nouveau->setIcon(0, QIcon(main->ImgLstStatus.at(SearchIcon)));
        CommandeLigneFrame* ligne = Ligne();
        ligne->AjoutProduit();
        QCoreApplication::processEvents();
        ligne->EffacerProduit();
        QCoreApplication::processEvents();
        KorvaneMain::SelectAllText(ligne->TxtQuantite, true);
    });
}

void FrmCommande::ModifProduit(int idproduit) {
    Trap("FrmCommande.ModifProduit", Propagate, {idproduit}, [&] {
        // Read before anything on screen changes, so a line that no longer exists costs just a
        // beep.
        const std::optional<Orders::LigneChargee> l = Orders::LireLigne(idproduit);
        if (!l) return KorvaneFunctions::DoBeep();
        const QString id = QString::number(idproduit);
        QTreeWidget* lignes = m_entete->LstProduits;
        for (int i = 0; i < lignes->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = lignes->topLevelItem(i);
            // Column 0 holds the line's key as text; the placeholder's empty text never matches.
            if (it->text(0) != id) continue;
            lignes->setCurrentItem(it);
            it->setSelected(true);
        }
        CommandeLigneFrame* ligne = Ligne();
        ligne->AjoutProduit();
        ligne->showLine(idproduit, *l);
    });
}

void FrmCommande::BtnModifProduit_Click() {
    Trap("FrmCommande.BtnModifProduit_Click", Report, {}, [&] {
        if (m_entete->LstProduits->topLevelItemCount() == 0) return KorvaneFunctions::DoBeep();
        // Qt can keep a current item that is not selected, so both are required before its key is
        // used.
        QTreeWidgetItem* it = m_entete->LstProduits->currentItem();
        ModifProduit(KorvaneFunctions::CLng(it && it->isSelected() ? it->text(0) : QString()));
    });
}

void FrmCommande::LstProduits_DblClick() { BtnModifProduit_Click(); }

// ---- What the frames ask of the window -------------------------------------------

QString FrmCommande::OrderNumber() const { return m_entete->TxtNoInt->text(); }

QString FrmCommande::ClientNumber() const { return m_client->TxtNoClient->text(); }

QWidget* FrmCommande::FieldAfterClient() const { return m_entete->TxtCommentaire; }

// Remembers the state even when the line editor does not exist yet; LoadLigne applies it then. The
// box is ticked only if invoicing is active too: an invoiced client with FacturationActive false
// leaves it unticked.
void FrmCommande::ClientInvoiced(bool invoiced) {
    m_clientInvoiced = invoiced;
    if (m_ligne) m_ligne->ChkCeres->setChecked(m_ligne->FacturationActive && invoiced);
}

// While a line is open the header cannot be saved; LineClosed undoes this and gives Enter and
// Escape back to the header's buttons.
void FrmCommande::LineOpened() { m_entete->BtnOKCommande->setEnabled(false); }

void FrmCommande::LineClosed() {
    m_entete->BtnOKCommande->setEnabled(true);
    SetDefaultButton(m_entete->BtnOKCommande);
    m_cancel = m_entete->BtnFermerCommande;
    Resize(false);
}

// Keeps a single default button, clearing the previous one first. Qt presses default buttons by
// itself only in dialogs, so keyPressEvent uses m_default to do it here. Null is accepted and
// leaves Enter without a button.
void FrmCommande::SetDefaultButton(QPushButton* button) {
    if (m_default && m_default != button) m_default->setDefault(false);
    m_default = button;
    if (button) button->setDefault(true);
}

void FrmCommande::SetCancelButton(QPushButton* button) { m_cancel = button; }

void FrmCommande::keyPressEvent(QKeyEvent* event) {
    QPushButton* b = nullptr;
    // Enter in the client number searches the client (its own handler).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && QApplication::focusWidget() != m_client->TxtNoClient)
        b = m_default;
    else if (event->key() == Qt::Key_Escape) b = m_cancel;
    // A disabled or hidden button is not pressed; the key then goes on to the base class. This
    // keeps Enter from saving the header while a line is open.
    if (b && b->isEnabled() && b->isVisibleTo(this)) {
        b->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrmCommande::BtnFermerCommande_Click() {
    KorvaneMain::FormFrame(this)->close();
}

// Called through a zero timer after minimising, so the state is tested again: the window may have
// been restored meanwhile.
void FrmCommande::Form_Resize() {
    Trap("FrmCommande.Form_Resize", Report, {}, [&] {
        // A minimised order waits in the main window's side bar.
        if (!KorvaneMain::FormFrame(this)->isMinimized()) return;
        QString label = QStringLiteral("Commande");
        if (!m_client->TxtNoClient->text().isEmpty()) label += QStringLiteral(" : ") + m_client->TxtNoClient->text();
        KorvaneMain::SaveWindow(this, label);
    });
}

// In the workspace the size that counts is that of the surrounding subwindow, frame included.
// Without one, as while the constructor runs for a window made without a parent, the widget's own
// size is used.
QSize FrmCommande::outerSize() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub->size();
    return size();
}

void FrmCommande::setOuterSize(const QSize& outer) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->resize(outer);
        return;
    }
    resize(outer);
}

// The 20 pixels of slack give a minimum of 729 without the line editor and 1066 with it.
void FrmCommande::enforceMinimum() {
    // Its height is what its controls need: the designed one is taller than
    // the workspace of a 1366x768 screen.
    setMinimumSize(px(LigneAffichee ? WideWidth : NarrowWidth) - 20, 0);
}

void FrmCommande::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can be shown many times; the fitting and the connection are done on the first show,
    // or the minimise handler would be connected repeatedly.
    if (!m_sizeApplied) {
        m_sizeApplied = true;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            // Within the workspace, never below what the controls need.
            KorvaneMain::FitFrame(*this, size());
            connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
                // Once the workspace has finished minimising it.
                if (now & Qt::WindowMinimized) QTimer::singleShot(0, this, &FrmCommande::Form_Resize);
            });
        }
    }
    Form_Activate();
}

bool FrmCommande::event(QEvent* event) {
    // The window's own handling first: an activation repaints it when the
    // palette differs, and Form_Activate processes events (a paint) itself.
    const bool done = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && isVisible()) Form_Activate();
    return done;
}

void FrmCommande::Form_Unload() {
    // The size is saved once, even if a close event arrives again.
    if (m_unloaded) return;
    m_unloaded = true;
    const QSize outer = outerSize();
    // The stored width is always the width without the line editor.
    KorvaneFunctions::ResumeNext("FrmCommande.Form_Unload", [&] {
        // Stored in twips: with the editor open at 1086 pixels, (1086 - 337) * 15 = 11235, which
        // Form_Load reads back as 749.
        KorvaneFunctions::SaveSetting(QStringLiteral("Commande"), QStringLiteral("Width"),
                                      QString::number((outer.width() - (LigneAffichee ? px(Widening) : 0)) * TwipsPerPixel));
        KorvaneFunctions::SaveSetting(QStringLiteral("Commande"), QStringLiteral("Height"), QString::number(outer.height() * TwipsPerPixel));
    });
}

void FrmCommande::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

namespace Orders {

void InstallOrderWindows() {
    // Registers how to make the window under its name; none is built until the registry runs the
    // function.
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmCommande"), [] { return new FrmCommande; });
}

}  // namespace Orders
