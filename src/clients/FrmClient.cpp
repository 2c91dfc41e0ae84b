/*
 * Builds the window for one client's card, fills it from the stored record and sends it back to be
 * saved. The constructor creates the widgets, Form_Load fills the choice lists, and Modif, when
 * called, turns the new-client window into one that edits a stored client. Until BtnOK_Click
 * everything lives only in the widgets, phone rows included; that slot checks the input, copies it
 * into a FicheClient and passes it to EnregistrerFiche. Two members carry the state between
 * loading and saving: m_nouveau tells an insert from an update, and m_decided holds the
 * precondition for the update.
 */
#include "clients/FrmClient.h"

#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "clients/ClientFile.h"
#include "clients/ClientRecord.h"
#include "clients/ClientServices.h"
#include "clients/FrmNoClient.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "data/PostCode.h"
#include "shell/TypedWork.h"
#include "shell/FieldValidation.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/Saisie.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using Clients::CompteFact;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Data role that keeps the icon number of a phone row beside the icon itself.
constexpr int IconRole = Qt::UserRole + 2;
// Rows 0 to 2 of CmbFacturation are fixed texts without data; from row 3 on, a row carries a
// client id as its data.
constexpr int PremierClientFact = 3;

// Tab moves to the next field instead of being typed into the text, so the form can be filled from
// the keyboard.
QPlainTextEdit* multiLineEdit(QWidget* parent, const char* name, int hauteur = 48) {
    auto* t = KorvaneMain::Named(new QPlainTextEdit(parent), name);
    t->setMinimumHeight(hauteur);
    t->setTabChangesFocus(true);
    return t;
}

// Removes the plain space character only; "01 23" becomes "0123", while tabs and non-breaking
// spaces stay.
QString withoutBlanks(QString t) { return t.remove(QLatin1Char(' ')); }

}  // namespace

// The order at the end matters: Form_Load needs the widgets, m_work is created once lists and
// defaults are in place, and the invoicing signal is connected last.
FrmClient::FrmClient(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmClient"));
    setWindowTitle(QStringLiteral("Client"));
    // The window frees itself when closed; FicheClientModale switches this off because its dialog
    // owns the form.
    setAttribute(Qt::WA_DeleteOnClose);
    TxtNoInt = KorvaneMain::Named(new QLineEdit(this), "TxtNoInt");
    TxtNoInt->setReadOnly(true);
    TxtNoClient = KorvaneMain::Named(new QLineEdit(this), "TxtNoClient");
    TxtNom = KorvaneMain::Named(new QLineEdit(this), "TxtNom");
    TxtNom->setMaxLength(50);
    TxtAdresse = multiLineEdit(this, "TxtAdresse");
    CmbCommune = KorvaneMain::Named(new QComboBox(this), "CmbCommune");
    CmbCommune->setEditable(true);
    // A town that is typed stays in the edit line and is not added to the list.
    CmbCommune->setInsertPolicy(QComboBox::NoInsert);
    CmbCodePostal = KorvaneMain::Named(new QComboBox(this), "CmbCodePostal");
    CmbCodePostal->setEditable(true);
    CmbCodePostal->setInsertPolicy(QComboBox::NoInsert);
    CmbCommercial = KorvaneMain::Named(new CtlListe(this), "CmbCommercial");
    CmbCommercial2 = KorvaneMain::Named(new CtlListe(this), "CmbCommercial2");
    TxtItineraire = multiLineEdit(this, "TxtItineraire");
    TxtCommentaire = multiLineEdit(this, "TxtCommentaire");
    TxtConsignesFab = multiLineEdit(this, "TxtConsignesFab", 36);
    TxtConsignesFact = multiLineEdit(this, "TxtConsignesFact", 36);
    TxtConsignesLiv = multiLineEdit(this, "TxtConsignesLiv", 36);
    CmbModePaiement = KorvaneMain::Named(new QComboBox(this), "CmbModePaiement");
    CmbEcheancePaiement = KorvaneMain::Named(new QComboBox(this), "CmbEcheancePaiement");
    CmbCodeStatut = KorvaneMain::Named(new QComboBox(this), "CmbCodeStatut");
    CmbFacturation = KorvaneMain::Named(new QComboBox(this), "CmbFacturation");
    LstCDC = KorvaneMain::Named(new QListWidget(this), "LstCDC");
    // Each click toggles one title, so several can be chosen without holding a key.
    LstCDC->setSelectionMode(QAbstractItemView::MultiSelection);
    LstTelephone = KorvaneMain::Named(new QTreeWidget(this), "LstTelephone");
    LstTelephone->setRootIsDecorated(false);
    LstTelephone->setHeaderLabels({QStringLiteral("Téléphone"), QStringLiteral("Description")});
    LstTelephone->setColumnWidth(0, 110);
    BtnAjoutTel = KorvaneMain::Named(new QPushButton(QStringLiteral("+"), this), "BtnAjoutTel");
    BtnModifTel = KorvaneMain::Named(new QPushButton(QStringLiteral("..."), this), "BtnModifTel");
    BtnSupprTel = KorvaneMain::Named(new QPushButton(QStringLiteral("-"), this), "BtnSupprTel");
    BtnPlusTel = KorvaneMain::Named(new QPushButton(this), "BtnPlusTel");
    BtnMoinsTel = KorvaneMain::Named(new QPushButton(this), "BtnMoinsTel");
    BtnPlusTel->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    BtnMoinsTel->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    for (QPushButton* b : {BtnAjoutTel, BtnModifTel, BtnSupprTel, BtnPlusTel, BtnMoinsTel}) b->setFixedWidth(32);

    auto* gauche = new QFormLayout;
    gauche->addRow(QStringLiteral("N° interne :"), TxtNoInt);
    gauche->addRow(QStringLiteral("N° du client :"), TxtNoClient);
    gauche->addRow(QStringLiteral("Nom :"), TxtNom);
    gauche->addRow(QStringLiteral("Adresse :"), TxtAdresse);
    gauche->addRow(QStringLiteral("Commune :"), CmbCommune);
    gauche->addRow(QStringLiteral("Code postal :"), CmbCodePostal);
    gauche->addRow(QStringLiteral("Commercial :"), CmbCommercial);
    gauche->addRow(QStringLiteral("Commercial 2 :"), CmbCommercial2);
    gauche->addRow(QStringLiteral("Itinéraire élevage :"), TxtItineraire);
    gauche->addRow(QStringLiteral("Commentaire :"), TxtCommentaire);
    auto* paiement = new QHBoxLayout;
    paiement->addWidget(CmbModePaiement, 1);
    paiement->addWidget(new QLabel(QStringLiteral("à"), this));
    paiement->addWidget(CmbEcheancePaiement);
    paiement->addWidget(new QLabel(QStringLiteral("j"), this));

    auto* droite = new QFormLayout;
    droite->addRow(QStringLiteral("Consignes de fabrication :"), TxtConsignesFab);
    droite->addRow(QStringLiteral("Consignes de facturation :"), TxtConsignesFact);
    droite->addRow(QStringLiteral("Consignes de livraison :"), TxtConsignesLiv);
    droite->addRow(QStringLiteral("Paiement par"), paiement);
    droite->addRow(QStringLiteral("Statut :"), CmbCodeStatut);
    droite->addRow(QStringLiteral("Facturation :"), CmbFacturation);
    droite->addRow(QStringLiteral("Cahiers des charges :"), LstCDC);
    auto* cadre = new QGroupBox(QStringLiteral("Téléphones"), this);
    auto* tel = new QHBoxLayout(cadre);
    tel->addWidget(LstTelephone, 1);
    auto* telBoutons = new QVBoxLayout;
    for (QPushButton* b : {BtnAjoutTel, BtnModifTel, BtnSupprTel, BtnPlusTel, BtnMoinsTel}) telBoutons->addWidget(b);
    telBoutons->addStretch();
    tel->addLayout(telBoutons);
    droite->addRow(cadre);

    auto* colonnes = new QHBoxLayout;
    colonnes->addLayout(gauche, 1);
    colonnes->addLayout(droite, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnFermer);
    auto* page = new QVBoxLayout(this);
    page->addLayout(colonnes, 1);
    page->addLayout(boutons);
    resize(820, 560);

    connect(BtnOK, &QPushButton::clicked, this, &FrmClient::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmClient::BtnFermer_Click);
    connect(BtnAjoutTel, &QPushButton::clicked, this, &FrmClient::BtnAjoutTel_Click);
    connect(BtnModifTel, &QPushButton::clicked, this, &FrmClient::BtnModifTel_Click);
    connect(LstTelephone, &QTreeWidget::itemDoubleClicked, this, &FrmClient::LstTelephone_DblClick);
    connect(BtnSupprTel, &QPushButton::clicked, this, &FrmClient::BtnSupprTel_Click);
    connect(BtnPlusTel, &QPushButton::clicked, this, &FrmClient::BtnPlusTel_Click);
    connect(BtnMoinsTel, &QPushButton::clicked, this, &FrmClient::BtnMoinsTel_Click);
    // QComboBox has no signal for losing the focus, so the form watches its events in eventFilter.
    CmbCommune->installEventFilter(this);
    Form_Load();
    // Modif and BtnOK_Click call Saved() on this object without testing it, so it has to exist
    // before either can run.
    m_work = new KorvaneMain::TypedWork(this);
    // Each entry pairs a widget name with a table and a column. The names repeat those given
    // through Named above, so renaming a widget means changing both places.
    ShellDb::LimitFields(this, {{"TxtNoClient", "client", "noclient"},
                                    {"TxtNom", "client", "nomclient"},
                                    {"TxtAdresse", "client", "adresse"},
                                    {"CmbCommune", "client", "commune"},
                                    {"CmbCodePostal", "client", "codepostal"},
                                    {"TxtItineraire", "client", "itineraire"},
                                    {"TxtCommentaire", "client", "commentaire"},
                                    {"TxtConsignesFab", "client", "consignesfab"},
                                    {"TxtConsignesFact", "client", "consignesfact"},
                                    {"TxtConsignesLiv", "client", "consignesliv"}});
    // Connected after Form_Load, so filling the box during construction does not reach the
    // handler.
    connect(CmbFacturation, &QComboBox::currentIndexChanged, this, &FrmClient::CmbFacturation_Click);
}

// Fills the choice lists and sets the defaults of a new client. It is meant to run once per
// window: the payment and status boxes are not cleared first, so a second run would append their
// entries again.
void FrmClient::Form_Load() {
    // In this class the handlers and event functions pass Report to Trap, while the helpers they
    // call pass Propagate, so a failure climbs to the outer function. A return inside the lambda
    // leaves only the lambda.
    Trap("FrmClient.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        TxtNoClient->setMaxLength(KorvaneData::LongueurNoClient);
        m_nouveau = true;
        ShellDb::FillCombo(CmbCommune, KorvaneData::GetList(QStringLiteral("Communes")));
        // Without this the box could start on the first town of the list; a new client starts with
        // none.
        CmbCommune->setCurrentIndex(-1);
        ShellDb::FillCombo(LstCDC, KorvaneData::GetCDCList(false));
        for (CtlListe* c : {CmbCommercial, CmbCommercial2})
            c->SetList(QStringLiteral("commercial"), QStringLiteral("idcommercial"), QStringLiteral("nomcommercial"));
        // The second representative may be none.
        CmbCommercial2->AddItemOnTop(QStringLiteral("0"), QStringLiteral("[aucun]"));
        CmbCommercial->SetID(QStringLiteral("1"));
        // "0" is the id of the "[aucun]" row added above, so that row has to be there before it is
        // selected.
        CmbCommercial2->SetID(QStringLiteral("0"));
        // The row number is what gets stored, not the text: 0 is empty, 1 "chèque", 2
        // "prélèvement". Inserting or reordering entries would change the meaning of saved
        // clients.
        CmbModePaiement->addItems({QString(), QStringLiteral("chèque"), QStringLiteral("prélèvement")});
        // Stored by row number too: "30" is saved as 2, not as 30.
        CmbEcheancePaiement->addItems({QString(), QStringLiteral("7"), QStringLiteral("30"), QStringLiteral("45")});
        // Here the attached data counts: the first row stands for status 1, the second for status
        // 8.
        CmbCodeStatut->addItem(QStringLiteral("(par défaut)"), 1);
        CmbCodeStatut->addItem(QStringLiteral("N'a jamais commandé"), 8);
        for (QComboBox* c : {CmbModePaiement, CmbEcheancePaiement, CmbCodeStatut}) c->setCurrentIndex(0);
        ListerFact();
    });
}

// The base class handles the event first. Activation and showing both lead to Form_Activate, so it
// runs many times in the life of a window and must stay repeatable.
bool FrmClient::event(QEvent* e) {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) Form_Activate();
    return r;
}

// While the client is new, the number shown is asked for again at each activation, as other
// clients may have been added meanwhile. After Modif the field holds the real key and is left
// alone.
void FrmClient::Form_Activate() {
    Trap("FrmClient.Form_Activate", Report, {}, [&] {
        // Only a forecast: the server gives the key on insert.
        if (m_nouveau) TxtNoInt->setText(QString::number(KorvaneData::GetAutoIncrement(QStringLiteral("client"), QStringLiteral("idclient"))));
        KorvaneMain::SelectAllText(TxtNoClient, true);
    });
}

// When the window state changes, for instance on minimizing, builds a label from the current
// fields and gives it to SaveWindow. Number 123 and name X give "Client n°123 : X"; an empty field
// drops its part.
void FrmClient::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    QString label = QStringLiteral("Client");
    if (!TxtNoClient->text().isEmpty()) label += QStringLiteral(" n°") + TxtNoClient->text();
    if (!TxtNom->text().isEmpty()) label += QStringLiteral(" : ") + TxtNom->text();
    KorvaneMain::SaveWindow(this, label);
}

// Only observes the event: the base class result is returned, so the combo box still handles its
// own loss of focus.
bool FrmClient::eventFilter(QObject* watched, QEvent* e) {
    if (watched == CmbCommune && e->type() == QEvent::FocusOut) CmbCommune_LostFocus();
    return QWidget::eventFilter(watched, e);
}

void FrmClient::Modif(qint32 idclient) {
    Trap("FrmClient.Modif", Propagate, {idclient}, [&] {
        // Taken before the card is read. If another station saves between the two reads, the
        // precondition is then older than the fields shown, not newer.
        m_decided = Clients::DecisionFiche(idclient);
        const auto f = Clients::LireFiche(idclient);
        // m_decided is already set at this point, but BtnOK_Click passes an empty precondition as
        // long as m_nouveau is true.
        if (!f) return;
        // Has to come before the invoicing part: AjoutFact reads this field to leave out the
        // client itself, and BtnOK_Click takes the id of the update from it.
        TxtNoInt->setText(QString::number(f->idclient));
        TxtNoClient->setText(f->noclient);
        TxtNom->setText(f->nomclient);
        TxtAdresse->setPlainText(f->adresse);
        // Sets the text directly, so a town missing from the list is shown as stored. No focus is
        // lost here, so the postal code lookup does not run and the stored code below is kept.
        CmbCommune->setEditText(f->commune);
        CmbCodePostal->setEditText(f->codepostal);
        CmbCommercial->SetID(QString::number(f->idcommercial));
        CmbCommercial2->SetID(QString::number(f->idcommercial2));
        TxtItineraire->setPlainText(f->itineraire);
        TxtCommentaire->setPlainText(f->commentaire);
        TxtConsignesFab->setPlainText(f->consignesfab);
        TxtConsignesFact->setPlainText(f->consignesfact);
        TxtConsignesLiv->setPlainText(f->consignesliv);
        CmbModePaiement->setCurrentIndex(f->modePaiement);
        CmbEcheancePaiement->setCurrentIndex(f->echeance);
        // Status 8 selects the second row and other values the first, which the save writes as 1.
        CmbCodeStatut->setCurrentIndex(f->codestatut == 8 ? 1 : 0);

        switch (f->fact.mode) {
        case CompteFact::NePasFacturer:
            CmbFacturation->setCurrentIndex(1);
            break;
        case CompteFact::AutreClient:
            // Selects the account if it is already listed, otherwise tries to add it. When the
            // client cannot be added, AjoutFact returns with the selection unchanged, which the
            // next test detects.
            AjoutFact(f->fact.idclientfact, true);
            // Both tests are needed: the fixed rows have no data, which reads as 0, so an id of 0
            // would match one of them by data alone.
            if (CmbFacturation->currentData().toInt() != f->fact.idclientfact || CmbFacturation->currentIndex() < PremierClientFact) {
                // A client the loaders cannot find keeps its account: the save leaves it as it is.
                const QSignalBlocker bloque(CmbFacturation);
                CmbFacturation->addItem(QStringLiteral("[client %1 introuvable]").arg(f->fact.idclientfact), f->fact.idclientfact);
                CmbFacturation->setCurrentIndex(CmbFacturation->count() - 1);
            }
            break;
        default:
            CmbFacturation->setCurrentIndex(0);
        }

        // Titles are matched by their exact text, as the list rows carry no id. The old selection
        // is cleared first so that only the titles of this card remain.
        LstCDC->clearSelection();
        for (const QString& titre : f->cdc)
            for (int i = 0; i < LstCDC->count(); ++i)
                if (LstCDC->item(i)->text() == titre) LstCDC->item(i)->setSelected(true);

        // Rows are appended in the order of the record, and the icons are worked out once all are
        // there.
        LstTelephone->clear();
        for (const Clients::TelClient& t : f->tels) phoneLine(-1, t.numero, t.desc);
        IconesTel();
        // Set only after every field is filled; if the loading throws before this, the window is
        // still in new-client mode.
        m_nouveau = false;
        // Marks the loaded values as the saved state, so that filling the fields does not count as
        // something the clerk typed.
        m_work->Saved();
    });
}

// Rebuilds the box from scratch and goes back to the first entry, so a selection made before the
// call is lost.
void FrmClient::ListerFact() {
    Trap("FrmClient.ListerFact", Propagate, {}, [&] {
        // AjoutFact sets a blocker of its own; when that one ends it restores the blocked state it
        // found, so signals stay off until this function returns.
        const QSignalBlocker bloque(CmbFacturation);
        CmbFacturation->clear();
        // The order of these three is fixed: the handler tests for row 2, and both Modif and
        // BtnOK_Click translate rows 0 and 1 into invoicing modes.
        CmbFacturation->addItem(QStringLiteral("[à ce client]"));
        CmbFacturation->addItem(QStringLiteral("[ne pas facturer]"));
        CmbFacturation->addItem(QStringLiteral("[sélectionner...]"));
        CmbFacturation->setCurrentIndex(0);
        // With select false, AjoutFact does not look for duplicates, so this relies on each id
        // being listed once.
        for (qint32 id : Clients::ClientsFacturants()) AjoutFact(id, false);
    });
}

void FrmClient::AjoutFact(qint32 idclient, bool select) {
    Trap("FrmClient.AjoutFact", Propagate, {idclient}, [&] {
        const QSignalBlocker bloque(CmbFacturation);
        // A client already in the box is selected again rather than added a second time. The
        // search starts after the fixed rows, whose missing data would read as id 0.
        if (select) {
            for (int i = PremierClientFact; i < CmbFacturation->count(); ++i) {
                if (CmbFacturation->itemData(i).toInt() == idclient) {
                    CmbFacturation->setCurrentIndex(i);
                    return;
                }
            }
        }
        const Clients::InfosClient c = Clients::GetInfosIDClient(idclient);
        // An id of 0 means the client was not found. The second test keeps a client from being
        // offered as its own separate account, since "[à ce client]" already covers that.
        if (c.idclient == 0 || c.idclient == TxtNoInt->text().toInt()) return;
        CmbFacturation->addItem(c.nomclient + QStringLiteral(", ") + c.commune, c.idclient);
        // addItem appends, so the new entry is the last row.
        if (select) CmbFacturation->setCurrentIndex(CmbFacturation->count() - 1);
    });
}

void FrmClient::CmbFacturation_Click() {
    Trap("FrmClient.CmbFacturation_Click", Report, {CmbFacturation->currentIndex()}, [&] {
        // Only "[sélectionner...]" opens the search; the other rows take effect at the save.
        if (CmbFacturation->currentIndex() != 2) return;
        Clients::ChercherNomClient(QString(), false);
        // The search leaves its result in the shared ClientChoisi, read right after the call. With
        // id 0 nothing is added and the box stays on "[sélectionner...]".
        if (Clients::ClientChoisi.idclient != 0) AjoutFact(Clients::ClientChoisi.idclient, true);
    });
}

// Proposes the postal codes of the town each time the town box loses the focus, replacing what the
// code box held.
void FrmClient::CmbCommune_LostFocus() {
    Trap("FrmClient.CmbCommune_LostFocus", Report, {CmbCommune->currentText()}, [&] {
        // With the lookup switched off, both boxes keep what was typed.
        if (!KorvaneData::LoadPostalCode) return;
        const QString ordre =
            KorvaneFunctions::GetINIValue(QStringLiteral("database.dat"), QStringLiteral("PostCode"), QStringLiteral("Order"), QString());
        // A local copy is given to GetCP and then written back to the box, so a spelling changed
        // by the lookup becomes visible.
        QString commune = CmbCommune->currentText();
        const QVariant codes = KorvaneData::GetCP(commune);
        CmbCommune->setEditText(commune);
        // Clearing an editable box empties its text as well, so a town without known codes leaves
        // the postal code blank.
        CmbCodePostal->clear();
        // A variant that holds one string converts to a list of one entry, so a single code and
        // several codes take the same path.
        const QStringList liste = codes.toStringList();
        if (codes.isNull() || liste.isEmpty()) return;
        // The order setting decides which code comes first, and the first one is the one proposed.
        CmbCodePostal->addItems(Clients::OrdonnerCodesPostaux(liste, ordre));
        CmbCodePostal->setCurrentIndex(0);
    });
}

// Checks, collects, saves and closes, in that order. If the save throws, the lines after it are
// skipped, so the window stays open with the input still in it.
void FrmClient::BtnOK_Click() {
    Trap("FrmClient.BtnOK_Click", Report, {TxtNoInt->text()}, [&] {
        using Clients::RefusFiche;
        // Each refusal returns before anything is written and points the clerk to the field
        // concerned.
        switch (Clients::ValiderFiche(TxtNoClient->text(), TxtNom->text())) {
        case RefusFiche::NumeroInvalide:
            KorvaneMain::ErreurInvalide(
                TxtNoClient, QStringLiteral("Le numéro de client (à %1 chiffres)").arg(KorvaneData::LongueurNoClient));
            KorvaneFunctions::DoBeep();
            return;
        case RefusFiche::NomVide:
            KorvaneMain::Erreur(TxtNom, QStringLiteral("Nom du client"));
            return;
        case RefusFiche::Aucun:
            break;
        }
        if (!ShellDb::FieldLengthsFit(this)) return;
        Clients::FicheClient f;
        // For a new client the number on screen is only a forecast, so 0 is passed instead of it.
        f.idclient = m_nouveau ? 0 : TxtNoInt->text().toInt();
        f.noclient = TxtNoClient->text();
        f.nomclient = TxtNom->text();
        f.adresse = TxtAdresse->toPlainText();
        f.codepostal = CmbCodePostal->currentText();
        f.commune = CmbCommune->currentText();
        f.idcommercial = CmbCommercial->GetID().toInt();
        f.idcommercial2 = CmbCommercial2->GetID().toInt();
        f.itineraire = TxtItineraire->toPlainText();
        f.commentaire = TxtCommentaire->toPlainText();
        f.consignesfab = TxtConsignesFab->toPlainText();
        f.consignesfact = TxtConsignesFact->toPlainText();
        f.consignesliv = TxtConsignesLiv->toPlainText();
        f.modePaiement = CmbModePaiement->currentIndex();
        f.echeance = CmbEcheancePaiement->currentIndex();
        f.codestatut = CmbCodeStatut->currentData().toInt() == 8 ? 8 : 1;
        for (int i = 0; i < LstCDC->count(); ++i)
            if (LstCDC->item(i)->isSelected()) f.cdc << LstCDC->item(i)->text();
        // Phones are passed in row order, so the arrow buttons decide the order handed to the
        // save. The spaces used for display are removed.
        for (int i = 0; i < LstTelephone->topLevelItemCount(); ++i)
            f.tels.append({withoutBlanks(LstTelephone->topLevelItem(i)->text(0)), LstTelephone->topLevelItem(i)->text(1)});
        const int fact = CmbFacturation->currentIndex();
        // No selection (-1) counts as row 0. Row 4, for instance, gives AutreClient, with the id
        // taken from the data of that row just below.
        f.fact.mode = fact <= 0 ? CompteFact::ACeClient
                      : fact == 1 ? CompteFact::NePasFacturer
                      : fact == 2 ? CompteFact::Selection
                                  : CompteFact::AutreClient;
        f.fact.idclientfact = fact >= PremierClientFact ? CmbFacturation->currentData().toInt() : 0;
        // An update carries the precondition taken when Modif read the card; an insert has no
        // earlier state to compare with and passes an empty one.
        Clients::EnregistrerFiche(f, m_nouveau, m_nouveau ? KorvaneData::Precondition() : m_decided);
        Clients::ClientStatus(m_nouveau ? QStringLiteral("Client ajouté !") : QStringLiteral("Client modifié !"), 1, 5000);
        // Done before closing, so the values just stored no longer count as unsaved typing.
        m_work->Saved();
        closeWindow();
    });
}

// Unlike OK, this way out first lets m_work ask about unsaved typing; a refusal keeps the window
// open.
void FrmClient::BtnFermer_Click() {
    if (m_work->MayClose()) closeWindow();
}

// The form lives either directly inside a dialog, as in FicheClientModale, or in a frame of the
// main window. In the dialog, accept() ends the modal run; closing the form alone would leave an
// empty dialog open.
void FrmClient::closeWindow() {
    if (auto* modale = qobject_cast<QDialog*>(parentWidget())) {
        modale->accept();
        return;
    }
    KorvaneMain::FormFrame(this)->close();
}

// The two arguments provide the starting values and receive the result. They are written only on
// acceptance, so after a cancel the caller still has its old values.
bool FrmClient::askPhone(QString& numero, QString& desc) {
    Saisie dlg;
    dlg.setWindowTitle(QStringLiteral("Saisie"));
    dlg.Add(QStringLiteral("Numéro"), Saisie::Text, numero, 10, QStringLiteral("noempty"));
    dlg.Add(QStringLiteral("Description"), Saisie::Text, desc, 40);
    // Fields are counted from 1 in the order they were added, so 1 is the number and 2 the
    // description.
    dlg.SetFocusField(dlg.Txt(1));
    KorvaneFunctions::ShowModal(dlg);
    if (!dlg.OK() || dlg.Value(1).toString().isEmpty()) return false;
    numero = dlg.Value(1).toString();
    desc = dlg.Value(2).toString();
    return true;
}

// A negative row appends a new item, which the tree then owns; any other value must be the index
// of an existing row. The icon is not set here, so callers run IconesTel afterwards.
void FrmClient::phoneLine(int row, const QString& numero, const QString& desc) {
    QTreeWidgetItem* item = row < 0 ? new QTreeWidgetItem(LstTelephone) : LstTelephone->topLevelItem(row);
    item->setText(0, Clients::FormatTel(numero));
    item->setText(1, desc);
}

// Works out the icon of every row again from its number and description, which makes it usable
// after any addition, edit or move.
void FrmClient::IconesTel() {
    Trap("FrmClient.IconesTel", Propagate, {}, [&] {
        FrmKorvaneMain* main = FrmKorvaneMain::instance();
        for (int i = 0; i < LstTelephone->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = LstTelephone->topLevelItem(i);
            const int icone = Clients::IconeTel(item->text(0), item->text(1));
            item->setData(0, IconRole, icone);
            // Without a main window, or with an image list too short for this number, the row
            // keeps the icon it had; the number is stored above in either case.
            if (main && main->ImgLstStatus.size() > icone) item->setIcon(0, QIcon(main->ImgLstStatus.at(icone)));
        }
    });
}

void FrmClient::BtnAjoutTel_Click() {
    Trap("FrmClient.BtnAjoutTel_Click", Report, {}, [&] {
        QString numero, desc;
        if (askPhone(numero, desc)) {
            // The phone exists only as a row until OK is pressed.
            phoneLine(-1, numero, desc);
            Clients::ClientStatus(QStringLiteral("Téléphone ajouté !"), 9, 5000);
        }
        IconesTel();
    });
}

void FrmClient::BtnModifTel_Click() {
    Trap("FrmClient.BtnModifTel_Click", Report, {}, [&] {
        if (LstTelephone->topLevelItemCount() == 0) return KorvaneFunctions::DoBeep();
        QTreeWidgetItem* item = LstTelephone->currentItem();
        // With no current row, the first one is edited.
        if (!item) item = LstTelephone->topLevelItem(0);
        // The dialog accepts 10 characters, so the display spaces have to go first: ten digits
        // shown in five pairs would take 14.
        QString numero = withoutBlanks(item->text(0)), desc = item->text(1);
        if (askPhone(numero, desc)) {
            phoneLine(LstTelephone->indexOfTopLevelItem(item), numero, desc);
            Clients::ClientStatus(QStringLiteral("Téléphone modifié !"), 9, 5000);
        }
        IconesTel();
    });
}

// The row that was double-clicked has become the current one, which is what BtnModifTel_Click
// edits.
void FrmClient::LstTelephone_DblClick() { BtnModifTel_Click(); }

void FrmClient::BtnSupprTel_Click() {
    Trap("FrmClient.BtnSupprTel_Click", Report, {}, [&] {
        if (LstTelephone->topLevelItemCount() == 0) return;
        if (KorvaneFunctions::MsgBox(QStringLiteral("Supprimer ce numéro ?"), KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo,
                       QStringLiteral("Supprimer")) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        // Deleting an item also takes it out of its tree. The other rows do not change, so the
        // icons need no refresh.
        if (QTreeWidgetItem* item = LstTelephone->currentItem()) delete item;
    });
}

void FrmClient::BtnPlusTel_Click() {
    Trap("FrmClient.BtnPlusTel_Click", Report, {}, [&] {
        if (LstTelephone->topLevelItemCount() == 0) return;
        const int i = LstTelephone->indexOfTopLevelItem(LstTelephone->currentItem());
        // The index is -1 without a current row and 0 on the top row; neither can move up.
        if (i <= 0) return KorvaneFunctions::DoBeep();
        KorvaneMain::SwapListItems(LstTelephone->topLevelItem(i), LstTelephone->topLevelItem(i - 1));
        // The selection follows the phone, so repeated clicks keep moving the same number up.
        LstTelephone->setCurrentItem(LstTelephone->topLevelItem(i - 1));
        IconesTel();
    });
}

void FrmClient::BtnMoinsTel_Click() {
    Trap("FrmClient.BtnMoinsTel_Click", Report, {}, [&] {
        const int n = LstTelephone->topLevelItemCount();
        const int i = LstTelephone->indexOfTopLevelItem(LstTelephone->currentItem());
        // With three rows, rows 0 and 1 can move down; row 2, an empty list or no current row only
        // beeps.
        if (n == 0 || i < 0 || i >= n - 1) return KorvaneFunctions::DoBeep();
        KorvaneMain::SwapListItems(LstTelephone->topLevelItem(i), LstTelephone->topLevelItem(i + 1));
        LstTelephone->setCurrentItem(LstTelephone->topLevelItem(i + 1));
        IconesTel();
    });
}

namespace Clients {

void FicheClientModale() {
    QDialog cadre;
    cadre.setWindowTitle(QStringLiteral("Client"));
    auto* page = new QVBoxLayout(&cadre);
    page->setContentsMargins(0, 0, 0, 0);
    // The dialog has to be the direct parent: closeWindow recognizes the modal case by it.
    auto* fiche = new FrmClient(&cadre);
    // The form is a child of a dialog on the stack and is destroyed with it, so it must not delete
    // itself on closing.
    fiche->setAttribute(Qt::WA_DeleteOnClose, false);
    page->addWidget(fiche);
    cadre.resize(fiche->size());
    KorvaneFunctions::ShowModal(cadre);
}

}  // namespace Clients
