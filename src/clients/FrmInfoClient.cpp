/*
 * Finds a client from typed text and shows it with its open accounts. A search leaves its result
 * in the shared ClientChoisi; Afficher then fills the widgets from it and stores the client's ID
 * in the Tag property of TxtInfos. The buttons that act on a client read that Tag through shownId,
 * not ClientChoisi or the typed text, so they follow the client on screen. An empty Tag means no
 * client, and search empties it before looking anything up.
 */
#include "clients/FrmInfoClient.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "clients/ClientPanel.h"
#include "clients/ClientRecord.h"
#include "clients/ClientServices.h"
#include "clients/FrmNoClient.h"
#include "clients/FrmCompte.h"
#include "clients/FrmClient.h"
#include "data/AppData.h"
#include "data/SiteSettings.h"
#include "shell/CommandRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"

#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using Clients::ClientChoisi;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmInfoClient::FrmInfoClient(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmInfoClient"));
    setWindowTitle(QStringLiteral("Informations client"));
    setAttribute(Qt::WA_DeleteOnClose);
    LblNoClient = KorvaneMain::Named(new QLabel(QStringLiteral("Rechercher :"), this), "LblNoClient");
    TxtNoClient = KorvaneMain::Named(new QLineEdit(this), "TxtNoClient");
    BtnChercher = KorvaneMain::Named(new QPushButton(QStringLiteral("..."), this), "BtnChercher");
    BtnChercher->setFixedWidth(32);
    TxtInfos = KorvaneMain::Named(new QPlainTextEdit(this), "TxtInfos");
    TxtInfos->setReadOnly(true);
    LstContrats = KorvaneMain::Named(new QTreeWidget(this), "LstContrats");
    LstContrats->setRootIsDecorated(false);
    LstContrats->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("ID"), QStringLiteral("Formule / MP"), QStringLiteral("Qté"),
                                  QStringLiteral("Reste"), QStringLiteral("Début"), QStringLiteral("Fin")});
    // One width per heading above; a column added there needs an entry here and a higher loop
    // bound.
    const int largeurs[] = {80, 40, 170, 60, 60, 70, 70};
    for (int i = 0; i < 7; ++i) LstContrats->setColumnWidth(i, largeurs[i]);
    BtnModifier = KorvaneMain::Named(new QPushButton(QStringLiteral("&Modifier"), this), "BtnModifier");
    BtnImprimer = KorvaneMain::Named(new QPushButton(QStringLiteral("Im&primer"), this), "BtnImprimer");
    BtnEnvoiSMS = KorvaneMain::Named(new QPushButton(QStringLiteral("Envoi &SMS"), this), "BtnEnvoiSMS");
    BtnCarte = KorvaneMain::Named(new QPushButton(QStringLiteral("&Carte"), this), "BtnCarte");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    for (QPushButton* b : {BtnChercher, BtnModifier, BtnImprimer, BtnEnvoiSMS, BtnCarte, BtnFermer}) b->setAutoDefault(false);
    // Close is the default button at rest; eventFilter moves that role to BtnChercher while the
    // number box has the focus.
    BtnFermer->setDefault(true);

    auto* recherche = new QHBoxLayout;
    recherche->addWidget(LblNoClient);
    recherche->addWidget(TxtNoClient, 1);
    recherche->addWidget(BtnChercher);
    auto* boutons = new QHBoxLayout;
    for (QPushButton* b : {BtnModifier, BtnImprimer, BtnEnvoiSMS, BtnCarte}) boutons->addWidget(b);
    boutons->addStretch();
    boutons->addWidget(BtnFermer);
    auto* page = new QVBoxLayout(this);
    page->addLayout(recherche);
    page->addWidget(TxtInfos, 3);
    page->addWidget(LstContrats, 2);
    page->addLayout(boutons);

    connect(BtnChercher, &QPushButton::clicked, this, &FrmInfoClient::BtnChercher_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmInfoClient::BtnModifier_Click);
    connect(BtnImprimer, &QPushButton::clicked, this, &FrmInfoClient::BtnImprimer_Click);
    connect(BtnEnvoiSMS, &QPushButton::clicked, this, &FrmInfoClient::BtnEnvoiSMS_Click);
    connect(BtnCarte, &QPushButton::clicked, this, &FrmInfoClient::BtnCarte_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmInfoClient::BtnFermer_Click);
    connect(LstContrats, &QTreeWidget::itemDoubleClicked, this, &FrmInfoClient::LstContrats_DblClick);
    // Installed once the buttons exist, because the filter uses BtnFermer and BtnChercher.
    TxtNoClient->installEventFilter(this);
    Form_Load();
}

void FrmInfoClient::Form_Load() {
    Trap("FrmInfoClient.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        // Both fields stay disabled until Afficher has a client to show.
        KorvaneMain::DisableField(TxtInfos);
        KorvaneMain::DisableField(LstContrats);
        // The option is read once per window, so a sender set later enables the button only in a
        // window opened afterwards.
        BtnEnvoiSMS->setEnabled(!KorvaneData::GetBaseOption(QStringLiteral("SMSExpediteur"), QString()).isEmpty());
    });
}

bool FrmInfoClient::event(QEvent* e) {
    // The base class handles the event first, and its result is returned unchanged. The search
    // text is then selected so that typing replaces the previous entry.
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        KorvaneFunctions::ResumeNext("FrmInfoClient.Form_Activate", [&] { KorvaneMain::SelectAllText(TxtNoClient, true); });
    return r;
}

bool FrmInfoClient::eventFilter(QObject* watched, QEvent* e) {
    if (watched == TxtNoClient) {
        // Enter searches while the number box has the focus.
        if (e->type() == QEvent::FocusIn) BtnFermer->setDefault(false), BtnChercher->setDefault(true);
        else if (e->type() == QEvent::FocusOut) BtnChercher->setDefault(false), BtnFermer->setDefault(true);
        else if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            // Key_Return is the main key and Key_Enter the one on the keypad, so both are tested.
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                BtnChercher_Click();
                // Returning true stops the key here, so it cannot also trigger a default button
                // after the search.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void FrmInfoClient::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return BtnFermer->click();
    QWidget::keyPressEvent(e);
}

// Reads back the Tag that Afficher wrote: "42" gives 42, while the empty Tag left by a search
// without a result gives 0. The buttons take 0 as nothing to do.
qint32 FrmInfoClient::shownId() const {
    const QString tag = TxtInfos->property("Tag").toString();
    return KorvaneFunctions::IsNumeric(tag) ? KorvaneFunctions::CLng(tag) : 0;
}

// True means that the search ran to its end, not that a client was found; the caller learns of a
// failure through the error that passes up.
bool FrmInfoClient::AfficherInfos(const QString& noclient) {
    return Trap("FrmInfoClient.AfficherInfos", Propagate, {noclient}, [&] {
        TxtNoClient->setText(noclient);
        search();
        return true;
    });
}

void FrmInfoClient::BtnChercher_Click() {
    Trap("FrmInfoClient.BtnChercher_Click", Report, {}, [&] { search(); });
}

void FrmInfoClient::search() {
    // Everything shown is cleared before the lookup, so if that fails the buttons cannot act on
    // the previous client.
    TxtInfos->setProperty("Tag", QString());
    TxtInfos->clear();
    LstContrats->clear();
    KorvaneMain::DisableField(TxtInfos);
    KorvaneMain::DisableField(LstContrats);
    const QString texte = TxtNoClient->text();
    // A client's number is its figures; anything else is part of a name.
    const bool figures = std::all_of(texte.begin(), texte.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Both tests must hold for a lookup by number. If LongueurNoClient were 6, "001234" would be
    // looked up as a number, but "1234" and "12345A" as parts of a name. An empty text passes the
    // figures test and is turned away by the length.
    if (texte.size() == KorvaneData::LongueurNoClient && figures) {
        ClientChoisi = Clients::GetInfosClient(texte);
    } else {
        const QStringList numeros = Clients::NumerosClientsNom(texte);
        if (numeros.isEmpty()) {
            // Emptying noclient is enough to mark "not found", since the test below looks at that
            // field alone.
            ClientChoisi.noclient.clear();
        } else if (numeros.size() == 1) {
            ClientChoisi = Clients::GetInfosClient(numeros.first());
        } else {
            // Returns nothing here; whatever ClientChoisi holds afterwards decides whether a
            // client is shown.
            Clients::ChercherNomClient(texte, true);
        }
    }
    if (!ClientChoisi.noclient.isEmpty()) return Afficher();
    // With no client found, the text is selected for another try.
    KorvaneMain::SelectAllText(TxtNoClient, true);
}

void FrmInfoClient::Afficher() {
    Trap("FrmInfoClient.Afficher", Propagate, {}, [&] {
        // Works on a copy, so the details and the accounts come from the same client even if the
        // shared ClientChoisi changes meanwhile.
        const Clients::InfosClient c = ClientChoisi;
        TxtInfos->setProperty("Tag", QString::number(c.idclient));
        TxtInfos->setPlainText(Clients::TexteInfosClient(c));
        LstContrats->clear();
        QPixmap icone;
        if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) icone = main->ImgLstStatus.value(9);
        for (const Clients::CompteOuvert& o : Clients::ComptesOuverts(c.idclient)) {
            // LstContrats_DblClick reads the type from column 0 and the ID from column 1, so these
            // two must keep their places.
            auto* item = new QTreeWidgetItem(LstContrats, {o.type, QString::number(o.id), o.produit, QString::number(o.quantite),
                                                           QString::number(o.reste), o.debut, o.fin});
            if (!icone.isNull()) item->setIcon(0, icone);
        }
        if (!TxtInfos->toPlainText().isEmpty()) {
            KorvaneMain::EnableField(TxtInfos);
            KorvaneMain::EnableField(LstContrats);
        }
        KorvaneMain::SelectAllText(TxtNoClient, true);
    });
}

void FrmInfoClient::BtnModifier_Click() {
    Trap("FrmInfoClient.BtnModifier_Click", Report, {}, [&] {
        const qint32 id = shownId();
        if (id == 0) return;
        auto* w = new FrmClient;
        // The client is loaded before the window is shown. Each click makes a new window.
        w->Modif(id);
        KorvaneMain::ShowChildForm(w);
    });
}

void FrmInfoClient::BtnImprimer_Click() {
    Trap("FrmInfoClient.BtnImprimer_Click", Report, {}, [&] {
        const qint32 id = shownId();
        if (id == 0) return;
        Clients::ClientReports* r = Clients::services::clientReports.get();
        // The report service may be absent or present but not available; both cases lead to the
        // same notice.
        if (!r || !r->Available()) return Clients::ClientFonctionNonDispo();
        r->ImprimerFicheClient(id, QStringLiteral("A"), QString(), 0);
    });
}

void FrmInfoClient::BtnEnvoiSMS_Click() {
    Trap("FrmInfoClient.BtnEnvoiSMS_Click", Report, {}, [&] {
        const qint32 id = shownId();
        if (id == 0) return;
        // Without an SMS service the click has no effect.
        if (Clients::ClientSms* s = Clients::services::clientSms.get()) s->EnvoyerSMSClient(id);
    });
}

void FrmInfoClient::BtnCarte_Click() {
    Trap("FrmInfoClient.BtnCarte_Click", Report, {}, [&] {
        const qint32 id = shownId();
        if (id != 0) Clients::OuvrirItineraire(id);
    });
}

void FrmInfoClient::BtnFermer_Click() {
    KorvaneMain::FormFrame(this)->close();
}

void FrmInfoClient::LstContrats_DblClick() {
    Trap("FrmInfoClient.LstContrats_DblClick", Report, {}, [&] {
        const QTreeWidgetItem* item = LstContrats->currentItem();
        if (LstContrats->topLevelItemCount() == 0 || !item) return;
        QString fenetre;
        // The type text picks the window by exact match, so it has to stay the same as what
        // ComptesOuverts supplies. A row "Boni" with ID 12 opens FrmBoni and calls Modif with 12;
        // another type opens nothing.
        if (item->text(0) == QLatin1String("Contrat")) fenetre = QStringLiteral("FrmContrat");
        else if (item->text(0) == QLatin1String("Echange")) fenetre = QStringLiteral("FrmEchange");
        else if (item->text(0) == QLatin1String("Boni")) fenetre = QStringLiteral("FrmBoni");
        else return;
        QWidget* w = KorvaneMain::CommandRegistry::newForm(fenetre);
        // newForm gives a plain QWidget, so Modif is called by name; a window added to the list
        // above must offer a Modif that takes the ID.
        KorvaneMain::CallByName(w, "Modif", KorvaneFunctions::CLng(item->text(1)));
        KorvaneMain::ShowChildForm(w);
    });
}

// Runs on each show of the window, after the base class has handled the event.
void FrmInfoClient::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    AjusterCadre(this, m_cadre);
}
