/*
 * Runs the window that edits one formula through a FormuleFrame pane: the pane loads, clears and
 * saves, while the window places the buttons, moves the default button and decides whether a close
 * needs a question. Enter and Escape are turned into button clicks, so keyboard and mouse end in
 * the same slots. A close may arrive as an event of the MDI frame, seen in eventFilter, or of the
 * window itself, seen in closeEvent. The flags m_closingByButton and m_closeConfirmed are shared
 * by both paths and decide when the question is left out.
 */
#include "formulas/FrmFormule.h"
#include "formulas/FrmFormuleImport.h"
#include "formulas/FrmFormuleImportTarif.h"

#include "data/AppData.h"
#include "formulas/FormulaList.h"
#include "formulas/FormuleFrame.h"
#include "formulas/FrmFormules.h"
#include "base/ErrorHandler.h"
#include "base/UiServices.h"
#include "shell/CommandRegistry.h"
#include "shell/InputBoxes.h"
#include "shell/WindowProcs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {
// Six pixels above the buttons, 25 for the buttons and 5 below; resizeEvent relies on this sum.
constexpr int ButtonRowHeight = 36;
constexpr int FormuleDesignHeight = 600;
}  // namespace

FrmFormule::FrmFormule(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmFormule"));
    setWindowTitle(QStringLiteral("Ajout / modification de formule"));
    setAttribute(Qt::WA_DeleteOnClose);
    Pane = new FormuleFrame(QStringLiteral("FrmFormule"), false, this);
    Pane->move(0, 0);
    BtnModifier = KorvaneMain::Named(new QPushButton(QStringLiteral("&Modifier..."), this), "BtnModifier");
    BtnEffacer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Nouveau"), this), "BtnEffacer");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("OK"), this), "BtnOK");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    for (QPushButton* b : {BtnModifier, BtnEffacer, BtnOK, BtnFermer}) b->setAutoDefault(false);
    Pane->windowDefault = BtnOK;
    // The pane moves the default button through this callback, which captures this window; the
    // destructor has to clear it again.
    Pane->setDefaultButton = [this](QPushButton* b) { setDefault(b); };
    setDefault(BtnOK);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmFormule::BtnModifier_Click);
    connect(BtnEffacer, &QPushButton::clicked, this, &FrmFormule::BtnEffacer_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmFormule::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmFormule::BtnFermer_Click);
    // A double-click on OK is one save: its second click would find the new,
    // empty formula and refuse it.
    BtnOK->installEventFilter(this);
    // The pane keeps its width: the window is never narrower.
    setMinimumSize(FormuleFrame::PaneWidth, 460);
    resize(FormuleFrame::PaneWidth, FormuleDesignHeight);

    Trap("FrmFormule.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Pane->ChargerListes();
        Pane->ActiverCompo();
    });
}

// Pane is a child widget, deleted by the QWidget base destructor after this body has run, so it
// can still be reached here.
FrmFormule::~FrmFormule() {
    // The fields lose the focus while they are destroyed: their default-button
    // hand-back must not reach this half-destroyed window.
    Pane->setDefaultButton = nullptr;
}

QSize FrmFormule::sizeHint() const { return {FormuleFrame::PaneWidth, FormuleDesignHeight}; }

// The old button loses the flag before the new one gets it, so the two are never default together.
// A null button leaves m_default empty, and Enter then goes to the base class in keyPressEvent.
void FrmFormule::setDefault(QPushButton* button) {
    if (m_default && m_default != button) m_default->setDefault(false);
    m_default = button;
    if (button) button->setDefault(true);
}

void FrmFormule::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At the designed height of 600 the pane gets 564 and the buttons start at y = 570. The floor
    // of 300 matters only below the minimum window height, since 460 still gives 424.
    Pane->resize(FormuleFrame::PaneWidth, std::max(300, height() - ButtonRowHeight));
    const int y = height() - ButtonRowHeight + 6;
    BtnModifier->setGeometry(8, y, 100, 25);
    BtnEffacer->setGeometry(112, y, 90, 25);
    BtnFermer->setGeometry(width() - 98, y, 90, 25);
    BtnOK->setGeometry(width() - 192, y, 90, 25);
}

void FrmFormule::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // A minimised editor is parked in the side bar under its formula's name.
    Trap("FrmFormule.Form_Resize", Report, {}, [&] {
        // A formula without a name is labelled "Formule"; one named ABC gives "Formule : ABC".
        QString label = QStringLiteral("Formule");
        if (!Pane->TxtNomFormule->text().isEmpty()) label += QStringLiteral(" : ") + Pane->TxtNomFormule->text();
        KorvaneMain::SaveWindow(this, label);
    });
}

bool FrmFormule::event(QEvent* event) {
    // The window gets its frame only when it is put into the workspace, after the constructor. The
    // filter is installed at that moment, because eventFilter must see the frame's Close event
    // before the frame acts on it.
    if (event->type() == QEvent::ParentChange)
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->installEventFilter(this);
    const bool done = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return done;
}

void FrmFormule::Form_Activate() { Pane->Activer(); }

void FrmFormule::keyPressEvent(QKeyEvent* event) {
    // With no default button, or a disabled one, Enter is passed on to the base class instead of
    // being swallowed.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_default && m_default->isEnabled()) {
        m_default->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape takes the path of the button, so it closes without the question of confirmClose.
        BtnFermer->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrmFormule::Modif(int idformule) {
    Trap("FrmFormule.Modif", KorvaneFunctions::Propagate, {idformule}, [&] { Pane->Modif(idformule); });
}

void FrmFormule::BtnModifier_Click() {
    Trap("FrmFormule.BtnModifier_Click", Report, {}, [&] {
        const QString answer = KorvaneMain::InputComboBox(QStringLiteral("Choisissez une formule :"), QStringLiteral("Modification de formule"),
                                                          QVariant(), KorvaneData::GetFormuleList(true, false));
        if (answer.isEmpty()) return;
        // An id of 0 is taken as no match: the pane then keeps the formula it shows, as it does
        // after an empty answer.
        const qint32 id = KorvaneData::GetFormuleID(answer);
        if (id != 0) Pane->Modif(id);
    });
}

void FrmFormule::BtnEffacer_Click() {
    Trap("FrmFormule.BtnEffacer_Click", Report, {}, [&] {
        Pane->Effacer();
        Form_Activate();
    });
}

// A refused save leaves the entry in the pane to be corrected. After a successful one the pane is
// emptied for the next formula and the window stays open.
void FrmFormule::BtnOK_Click() {
    Trap("FrmFormule.BtnOK_Click", Report, {}, [&] {
        if (!Pane->Enregistrer()) return;
        BtnEffacer_Click();
    });
}

// The flag has to be up for the whole of close(), which sends its events before it returns, so
// that neither eventFilter nor closeEvent asks. Clearing it afterwards is possible because
// WA_DeleteOnClose deletes the window later, from the event loop. If the close is refused, the
// next one may ask again.
void FrmFormule::BtnFermer_Click() {
    m_closingByButton = true;
    KorvaneMain::FormFrame(this)->close();
    m_closingByButton = false;
}

// True means the close may go on. With ChkCompo hidden or unchecked no question is put; otherwise
// only the answer Yes lets the window go.
bool FrmFormule::confirmClose() {
    // Only while the composition is unlocked.
    if (Pane->ChkCompo->isHidden() || !Pane->ChkCompo->isChecked()) return true;
    return KorvaneFunctions::MsgBox(QStringLiteral("La composition de la formule a pu être modifiée. Souhaitez-vous fermer la fenêtre ?"),
                      KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Formule"), 2) == KorvaneFunctions::MsgAnswer::Yes;
}

bool FrmFormule::eventFilter(QObject* watched, QEvent* event) {
    if (watched == BtnOK && event->type() == QEvent::MouseButtonDblClick) return true;
    // The user's close box of the workspace frame: asked before the frame closes this window.
    if (watched == parentWidget() && event->type() == QEvent::Close && !m_closingByButton && !m_closeConfirmed) {
        if (!confirmClose()) {
            event->ignore();
            return true;
        }
        // Keeps a further Close event of the frame from asking again, until closeEvent clears the
        // flag.
        m_closeConfirmed = true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmFormule::closeEvent(QCloseEvent* event) {
    // A window-manager close of the window itself; its workspace frame asks in eventFilter.
    if (event->spontaneous() && !m_closingByButton && !m_closeConfirmed && !confirmClose()) {
        event->ignore();
        return;
    }
    // The answer counts for one close only; a later one has to ask afresh.
    m_closeConfirmed = false;
    QWidget::closeEvent(event);
}

namespace Formulas {

// Passes one factory per window, each creating it without a parent. The string is the key of the
// form, so it has to stay the same as the name used to open it.
void InstallFormulaWindows() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmFormule"), [] { return new FrmFormule; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmFormules"), [] { return new FrmFormules; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmFormuleImport"), [] { return new FrmFormuleImport; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmFormuleImportTarif"), [] { return new FrmFormuleImportTarif; });
}

}  // namespace Formulas
