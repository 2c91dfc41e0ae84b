/*
 * Runs what the account windows have in common: client number, quantity, remainder, operations
 * list and buttons, while the derived window handles its own fields through charger, enregistrer,
 * effacerChamps, suivant and detail. m_nouveau steers the rest: while it is true the internal
 * number is a forecast and no remainder is worked out on typing; Modif turns it false and opens
 * the operations. Saving goes through Enreg, and BtnOK_Click then returns the window to the new
 * state. Button handlers trap with Report, whereas Modif and Enreg pass failures up to their
 * caller. A derived constructor creates its fields and then calls assembler once.
 */
#include "clients/FrmCompte.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/UiServices.h"
#include "clients/AccountLedger.h"
#include "clients/AccountOpLists.h"
#include "clients/ClientBoxes.h"
#include "clients/ClientServices.h"
#include "data/Identifiers.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "shell/TypedWork.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shell/WindowSize.h"
#include "shelldb/FieldLengths.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

// The flag is set before the parent is looked at, so a window first shown outside a workspace
// frame is not fitted later either.
void AjusterCadre(QWidget* window, bool& fait) {
    if (fait) return;
    fait = true;
    if (qobject_cast<QMdiSubWindow*>(window->parentWidget())) KorvaneMain::FitFrame(*window, window->sizeHint());
}

// Creates and wires the shared controls but lays nothing out, as the derived window's fields do
// not exist yet. No text may be set in here once the signals are connected: TxtNoClient_Change
// calls suivant(), which is pure virtual until the derived constructor runs.
FrmCompte::FrmCompte(Textes textes, QWidget* parent) : QWidget(parent), m_textes(std::move(textes)) {
    // Qt deletes the window once its close is accepted, so a pointer to it must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    TxtNoInt = KorvaneMain::Named(new QLineEdit(this), "TxtNoInt");
    TxtNoInt->setReadOnly(true);
    TxtNoClient = KorvaneMain::Named(new QLineEdit(this), "TxtNoClient");
    TxtNoClient->setMaxLength(50);
    BtnNoClient = KorvaneMain::Named(new QPushButton(QStringLiteral("..."), this), "BtnNoClient");
    BtnNoClient->setFixedWidth(32);
    TxtQuantite = KorvaneMain::Named(new QLineEdit(this), "TxtQuantite");
    TxtQuantite->setMaxLength(10);
    TxtQuantiteRestante = KorvaneMain::Named(new QLineEdit(this), "TxtQuantiteRestante");
    LstOp = KorvaneMain::Named(new QTreeWidget(this), "LstOp");
    LstOp->setRootIsDecorated(false);
    LstOp->setHeaderLabels({QStringLiteral("ID op"), QStringLiteral("ID cmde"), QStringLiteral("Commande"), QStringLiteral("Quantité"),
                            QStringLiteral("Date")});
    const int largeurs[] = {50, 60, 130, 70, 100};
    for (int i = 0; i < 5; ++i) LstOp->setColumnWidth(i, largeurs[i]);
    BtnAjoutOp = KorvaneMain::Named(new QPushButton(QStringLiteral("+"), this), "BtnAjoutOp");
    BtnModifOp = KorvaneMain::Named(new QPushButton(QStringLiteral("..."), this), "BtnModifOp");
    BtnSupprOp = KorvaneMain::Named(new QPushButton(QStringLiteral("-"), this), "BtnSupprOp");
    for (QPushButton* b : {BtnAjoutOp, BtnModifOp, BtnSupprOp}) b->setFixedWidth(32);
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnEffacer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Nouveau"), this), "BtnEffacer");
    BtnModifier = KorvaneMain::Named(new QPushButton(QStringLiteral("&Modifier..."), this), "BtnModifier");
    BtnImprimer = KorvaneMain::Named(new QPushButton(QStringLiteral("Im&primer"), this), "BtnImprimer");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    // Without auto-default, a focused button does not make itself the default; that is left to the
    // setDefault calls here and in eventFilter.
    for (QPushButton* b : {BtnNoClient, BtnAjoutOp, BtnModifOp, BtnSupprOp, BtnOK, BtnEffacer, BtnModifier, BtnImprimer, BtnFermer})
        b->setAutoDefault(false);
    BtnOK->setDefault(true);

    connect(BtnOK, &QPushButton::clicked, this, &FrmCompte::BtnOK_Click);
    connect(BtnEffacer, &QPushButton::clicked, this, &FrmCompte::BtnEffacer_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmCompte::BtnModifier_Click);
    connect(BtnImprimer, &QPushButton::clicked, this, &FrmCompte::BtnImprimer_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmCompte::BtnFermer_Click);
    connect(BtnAjoutOp, &QPushButton::clicked, this, &FrmCompte::BtnAjoutOp_Click);
    connect(BtnModifOp, &QPushButton::clicked, this, &FrmCompte::BtnModifOp_Click);
    // A double click takes the same path as the button; the signal's item and column are dropped
    // because the slot takes no arguments.
    connect(LstOp, &QTreeWidget::itemDoubleClicked, this, &FrmCompte::BtnModifOp_Click);
    connect(BtnSupprOp, &QPushButton::clicked, this, &FrmCompte::BtnSupprOp_Click);
    connect(BtnNoClient, &QPushButton::clicked, this, &FrmCompte::BtnNoClient_Click);
    connect(TxtNoClient, &QLineEdit::textChanged, this, &FrmCompte::TxtNoClient_Change);
    connect(TxtQuantite, &QLineEdit::textChanged, this, &FrmCompte::TxtQuantite_Change);
    // The filter sees the client field's events before the field does, which is how eventFilter
    // gets hold of Enter, focus changes and mouse moves.
    TxtNoClient->installEventFilter(this);
    // Without tracking, Qt sends mouse moves only while a button is held down, and the hover
    // handling in eventFilter would not run.
    TxtNoClient->setMouseTracking(true);
    m_work = new KorvaneMain::TypedWork(this);
}

// Rows 0 and 1 are inserted ahead of the rows the window has already added: FrmContrat adds ten,
// and its contract number moves from row 0 to row 2. The page layout is installed on the window
// itself, and Qt accepts only one there, so this is called once. champs gets its owner when it is
// added to the page.
void FrmCompte::assembler(QFormLayout* champs) {
    auto* noClient = new QHBoxLayout;
    noClient->addWidget(TxtNoClient, 1);
    noClient->addWidget(BtnNoClient);
    champs->insertRow(0, QStringLiteral("N° interne :"), TxtNoInt);
    champs->insertRow(1, QStringLiteral("N° de client :"), noClient);
    auto* cadre = new QGroupBox(QStringLiteral("Opérations"), this);
    auto* ops = new QHBoxLayout(cadre);
    ops->addWidget(LstOp, 1);
    auto* opBoutons = new QVBoxLayout;
    for (QPushButton* b : {BtnAjoutOp, BtnModifOp, BtnSupprOp}) opBoutons->addWidget(b);
    opBoutons->addStretch();
    ops->addLayout(opBoutons);
    auto* boutons = new QHBoxLayout;
    for (QPushButton* b : {BtnOK, BtnEffacer, BtnModifier, BtnImprimer}) boutons->addWidget(b);
    boutons->addStretch();
    boutons->addWidget(BtnFermer);
    auto* page = new QVBoxLayout(this);
    page->addLayout(champs);
    page->addWidget(cadre, 1);
    page->addLayout(boutons);
}

// Gives names such as "FrmContrat.Modif" for the error handler. The array is returned by value, so
// nom(...).constData() in a call stays valid until that whole call ends, and no longer.
QByteArray FrmCompte::nom(const char* procedure) const {
    return m_textes.fenetre.toLatin1() + '.' + procedure;
}

// Reads the number from the screen, and gives 0 when the text is not numeric. While m_nouveau is
// true the text is only the forecast, so code that needs a stored key has to test m_nouveau first.
qint32 FrmCompte::noInt() const {
    return KorvaneFunctions::IsNumeric(TxtNoInt->text()) ? KorvaneFunctions::CLng(TxtNoInt->text()) : 0;
}

// e.champ is the object name of a control, searched for among all descendants of the window; a
// renamed control must be renamed in the errors that point to it. The kind of error picks the
// function that words the message.
void FrmCompte::montrer(const Clients::ErreurChamp& e) {
    QWidget* c = findChild<QWidget*>(e.champ);
    switch (e.genre) {
    case Clients::ErreurChamp::Vide: KorvaneMain::Erreur(c, e.texte); break;
    case Clients::ErreurChamp::Invalide: KorvaneMain::ErreurInvalide(c, e.texte); break;
    case Clients::ErreurChamp::Perso: KorvaneMain::ErreurPerso(c, e.texte); break;
    }
}

// Qt sends a show event each time the window reappears. m_cadre lets only the first one resize the
// frame, so a size chosen later is kept.
void FrmCompte::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    AjusterCadre(this, m_cadre);
}

// The base class goes first, so showEvent has fitted the frame before Form_Activate runs. One
// opening can bring both a show and an activation, hence Form_Activate must bear being run twice.
bool FrmCompte::event(QEvent* e) {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) Form_Activate();
    return r;
}

// Runs on show, on activation and after clearing, so the forecast for a new account is read again
// each time and takes in accounts saved meanwhile. A loaded account keeps the number Modif gave
// it.
void FrmCompte::Form_Activate() {
    // A failure here is stepped over: the window stays usable.
    KorvaneFunctions::ResumeNext(nom("Form_Activate").constData(), [&] {
        // Only a forecast: the server gives the key on insert.
        if (m_nouveau) TxtNoInt->setText(QString::number(KorvaneData::GetAutoIncrement(m_textes.table, m_textes.cle)));
        KorvaneMain::SelectAllText(TxtNoClient, true);
    });
}

// Moves the default button along with the focus: on leaving the client field BtnOK has to become
// the default again, or Enter would go on searching instead of saving.
bool FrmCompte::eventFilter(QObject* watched, QEvent* e) {
    if (watched == TxtNoClient) {
        if (e->type() == QEvent::MouseMove)
            Trap(nom("TxtNoClient_MouseMove").constData(), Report, {}, [&] { Clients::Client_MouseMove(TxtNoClient); });
        // Enter searches while the client number has the focus.
        else if (e->type() == QEvent::FocusIn) BtnOK->setDefault(false), BtnNoClient->setDefault(true);
        else if (e->type() == QEvent::FocusOut) BtnNoClient->setDefault(false), BtnOK->setDefault(true);
        else if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            // Key_Return is the main key and Key_Enter the keypad one. Returning true swallows the
            // key press, so the field does not also handle it and the search is not started a
            // second time through the default button.
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                BtnNoClient_Click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Only minimising, maximising and restoring count; Qt sends change events for fonts, activation
// and more, which stop at the test.
void FrmCompte::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    Trap(nom("Form_Resize").constData(), Report, {}, [&] {
        const QString d = detail();
        // With the label "Contrat" and the detail "ABC" this gives "Contrat (ABC)"; with an empty
        // detail, just "Contrat".
        KorvaneMain::SaveWindow(this, d.isEmpty() ? m_textes.libelle : m_textes.libelle + QStringLiteral(" (") + d + QLatin1Char(')'));
    });
}

// Escape clicks the close button rather than closing directly, so the question about unsaved work
// is asked on this path too.
void FrmCompte::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return BtnFermer->click();
    QWidget::keyPressEvent(e);
}

// charger comes first and decides: when it finds no account, the window keeps its contents and its
// state. Once it succeeds, the operations can be opened because the number on screen is now a
// stored key.
void FrmCompte::Modif(int id) {
    Trap(nom("Modif").constData(), Propagate, {id}, [&] {
        if (!charger(id)) return;
        m_nouveau = false;
        TxtNoInt->setText(QString::number(id));
        // setText emits textChanged only if the text differs. Going from one account of 500 to
        // another of 500 would emit nothing and leave the first one's remainder on screen, so it
        // is worked out explicitly.
        TxtQuantite_Change();
        ActiverOp();
        Clients::ListerOp(m_textes.prefixe, id, LstOp, 9);
        // Comes last, after all the fields have been filled, so that loading does not count as
        // typing when the window is closed.
        m_work->Saved();
    });
}

// A prompt that yields no number changes nothing. Failures in Modif pass up to this Trap, which
// reports them.
void FrmCompte::BtnModifier_Click() {
    Trap(nom("BtnModifier_Click").constData(), Report, {}, [&] {
        if (const std::optional<qint32> n = KorvaneFunctions::InputRecordNumber(m_textes.invite, m_textes.titreInvite)) Modif(*n);
    });
}

// Operations hang on the key of a stored account. They are therefore opened by Modif and shut by
// DesactiverOp whenever the window goes back to a new account.
void FrmCompte::ActiverOp() {
    KorvaneMain::EnableField(LstOp);
    for (QPushButton* b : {BtnAjoutOp, BtnModifOp, BtnSupprOp}) b->setEnabled(true);
}

void FrmCompte::DesactiverOp() {
    KorvaneMain::DisableField(LstOp);
    for (QPushButton* b : {BtnAjoutOp, BtnModifOp, BtnSupprOp}) b->setEnabled(false);
}

// The length check runs before enregistrer, so nothing is written while a field is too long. A
// field error is shown and gives false, with the entries left for correction. m_nouveau is not
// changed by a successful save, so the caller clears or reloads the window afterwards, as
// BtnOK_Click does.
bool FrmCompte::Enreg() {
    return Trap(nom("Enreg").constData(), Propagate, {}, [&] {
        if (!ShellDb::FieldLengthsFit(this)) return false;
        if (const auto e = enregistrer()) {
            montrer(*e);
            return false;
        }
        Clients::ClientStatus(m_textes.enregistre, 1, 5000);
        return true;
    });
}

void FrmCompte::BtnOK_Click() {
    Trap(nom("BtnOK_Click").constData(), Report, {}, [&] {
        if (Enreg()) BtnEffacer_Click();
    });
}

// m_nouveau is set first: clearing TxtQuantite fires TxtQuantite_Change, which must already stop
// there, and Form_Activate needs it to show the next number. Saved() comes last so that the
// clearing does not count as typed work.
void FrmCompte::BtnEffacer_Click() {
    Trap(nom("BtnEffacer_Click").constData(), Report, {}, [&] {
        m_nouveau = true;
        TxtNoClient->clear();
        TxtQuantite->clear();
        TxtQuantiteRestante->clear();
        effacerChamps();
        LstOp->clear();
        DesactiverOp();
        Form_Activate();
        m_work->Saved();
    });
}

void FrmCompte::BtnImprimer_Click() {
    Trap(nom("BtnImprimer_Click").constData(), Report, {}, [&] {
        // A new account has no stored row to take the client from.
        if (m_nouveau) return;
        Clients::ClientReports* reports = Clients::services::clientReports.get();
        // The report service is optional: when it is not installed or not available, the clerk
        // gets a message instead of a printout.
        if (!reports || !reports->Available()) return Clients::ClientFonctionNonDispo();
        // The stored client: an unsaved change of the number plays no part.
        const qint32 idclient = KorvaneData::ValueWhole(
            KorvaneData::GetField(m_textes.table, QStringLiteral("idclient"), m_textes.cle, noInt(), 0));
        reports->ImprimerFicheClient(idclient, QStringLiteral("A"), m_textes.prefixe, noInt());
    });
}

// Closes the frame around the window, and only once MayClose agrees; otherwise everything stays as
// it is.
void FrmCompte::BtnFermer_Click() {
    if (m_work->MayClose()) KorvaneMain::FormFrame(this)->close();
}

// ListerOp refills the list and returns the total of the operations, which saves a second
// calculation. A quantity of 1000 with operations of 300 leaves 700; operations of 1200 leave
// -200, as nothing stops at zero. Text that is not a quantity counts as 0.
void FrmCompte::refreshOperation() {
    const qint32 total = Clients::ListerOp(m_textes.prefixe, noInt(), LstOp, 9);
    const qint32 quantite = KorvaneFunctions::WholeEntry(TxtQuantite->text()).value_or(0);
    TxtQuantiteRestante->setText(QString::number(quantite - total));
}

void FrmCompte::BtnAjoutOp_Click() {
    Trap(nom("BtnAjoutOp_Click").constData(), Report, {}, [&] {
        // The list and the remainder are rebuilt only when AjouterOp returns true. noInt() ties
        // the operation to this account, which is why the button is off for a new one.
        if (Clients::AjouterOp(m_textes.prefixe, noInt(), this)) refreshOperation();
    });
}

void FrmCompte::BtnModifOp_Click() {
    Trap(nom("BtnModifOp_Click").constData(), Report, {}, [&] {
        if (Clients::ModifierOp(m_textes.prefixe, LstOp)) refreshOperation();
    });
}

void FrmCompte::BtnSupprOp_Click() {
    Trap(nom("BtnSupprOp_Click").constData(), Report, {}, [&] {
        QTreeWidgetItem* item = LstOp->currentItem();
        // With no current row there is nothing to delete, and the question is not asked.
        if (LstOp->topLevelItemCount() == 0 || !item) return;
        if (KorvaneFunctions::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer l'opération ?"), KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::YesNo,
                       m_textes.titreOp) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        const QString& p = Clients::CheckedOpPrefix(m_textes.prefixe);
        // Column 0 holds the operation's ID. If the operation has already gone, the clerk is told,
        // and the code carries on so that the refreshed list no longer shows it.
        if (!Clients::SupprimerOperation(p, noInt(), KorvaneFunctions::CLng(item->text(0))))
            KorvaneFunctions::MsgBox(Clients::MessageOperationDisparue, KorvaneFunctions::MsgIcon::Exclamation);
        const qint32 quantite = KorvaneFunctions::WholeEntry(TxtQuantite->text()).value_or(0);
        TxtQuantiteRestante->setText(QString::number(Clients::CalcQuantiteRestante(p, noInt(), quantite)));
        Clients::ListerOp(p, noInt(), LstOp, 9);
    });
}

// Reached from the "..." button and from Enter in the client field; suivant() is where the focus
// goes next.
void FrmCompte::BtnNoClient_Click() {
    Trap(nom("BtnNoClient_Click").constData(), Report, {}, [&] { Clients::Client_Cherche(TxtNoClient, suivant()); });
}

// Fires on each change of the text, including the setText in charger and the clear in
// BtnEffacer_Click, not just on typing.
void FrmCompte::TxtNoClient_Change() {
    Trap(nom("TxtNoClient_Change").constData(), Report, {}, [&] { Clients::Client_Change(TxtNoClient, suivant(), true); });
}

void FrmCompte::TxtQuantite_Change() {
    Trap(nom("TxtQuantite_Change").constData(), Report, {}, [&] {
        // The remainder follows what is typed while it is a quantity; the save says why when it is not.
        const std::optional<qint32> quantite = KorvaneFunctions::WholeEntry(TxtQuantite->text());
        // A new account has no stored operations to subtract. Text that is not a whole quantity
        // leaves the last remainder standing until the entry is valid again.
        if (m_nouveau || !quantite || !KorvaneFunctions::IsNumeric(TxtNoInt->text())) return;
        TxtQuantiteRestante->setText(QString::number(Clients::CalcQuantiteRestante(m_textes.prefixe, noInt(), *quantite)));
    });
}
