/*
 * Runs the modal client picker: Enter in the name box searches, the matches fill the list, and the
 * current row decides what is shown and picked. m_clients holds the records in the order of the
 * list rows, so a row number serves as index in both; search() is the one place that fills them.
 * OK, a double-click, Enter on a single listed match and a successful import all end in accept()
 * with the pick in the shared Clients::ClientChoisi. Form_Load empties that record while the
 * window is built, so an earlier pick is gone even when the user closes without choosing.
 */
#include "clients/FrmNoClient.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/UiServices.h"
#include "clients/ClientSearch.h"
#include "clients/FrmClient.h"
#include "data/AppData.h"
#include "shell/Commands.h"
#include "shell/InputBoxes.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {
// Looked up twice through GetFilePath: at load, to show or hide the import button, and again at
// the click, since the file may have gone in between.
const QString FichierImport = QStringLiteral("asclient.csv");
}

FrmNoClient::FrmNoClient(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmNoClient"));
    setWindowTitle(QStringLiteral("Liste des clients"));
    setModal(true);
    TxtNomClient = KorvaneMain::Named(new QLineEdit(this), "TxtNomClient");
    LstClients = KorvaneMain::Named(new QListWidget(this), "LstClients");
    TxtInfos = KorvaneMain::Named(new QPlainTextEdit(this), "TxtInfos");
    TxtInfos->setReadOnly(true);
    LblNoClient = KorvaneMain::Named(new QLabel(QStringLiteral("N° du client :"), this), "LblNoClient");
    TxtNoClient = KorvaneMain::Named(new QLineEdit(this), "TxtNoClient");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    BtnAjout = KorvaneMain::Named(new QPushButton(QStringLiteral("&Ajouter..."), this), "BtnAjout");
    BtnImporter = KorvaneMain::Named(new QPushButton(QStringLiteral("&Importer"), this), "BtnImporter");
    // Push buttons in a QDialog are auto-default, and the one with the focus then takes Enter.
    // Switched off so that BtnOK's default flag, which eventFilter toggles, is what decides
    // whether Enter confirms.
    for (QPushButton* b : {BtnOK, BtnFermer, BtnAjout, BtnImporter}) b->setAutoDefault(false);
    BtnOK->setDefault(true);

    auto* grille = new QGridLayout;
    grille->addWidget(TxtNomClient, 0, 0);
    grille->addWidget(LstClients, 1, 0);
    auto* droite = new QVBoxLayout;
    auto* numero = new QHBoxLayout;
    numero->addWidget(LblNoClient);
    numero->addWidget(TxtNoClient);
    droite->addLayout(numero);
    droite->addWidget(TxtInfos, 1);
    grille->addLayout(droite, 0, 1, 2, 1);
    grille->setColumnStretch(0, 1);
    grille->setColumnStretch(1, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(BtnAjout);
    boutons->addWidget(BtnImporter);
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnFermer);
    auto* page = new QVBoxLayout(this);
    page->addLayout(grille, 1);
    page->addLayout(boutons);
    resize(600, 360);

    connect(TxtNomClient, &QLineEdit::textChanged, this, &FrmNoClient::TxtNomClient_Change);
    // currentRowChanged rather than a click signal: the details follow the arrow keys, the prefix
    // search and the mouse alike.
    connect(LstClients, &QListWidget::currentRowChanged, this, &FrmNoClient::LstClients_Click);
    connect(LstClients, &QListWidget::itemDoubleClicked, this, &FrmNoClient::LstClients_DblClick);
    connect(BtnOK, &QPushButton::clicked, this, &FrmNoClient::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmNoClient::BtnFermer_Click);
    connect(BtnAjout, &QPushButton::clicked, this, &FrmNoClient::BtnAjout_Click);
    connect(BtnImporter, &QPushButton::clicked, this, &FrmNoClient::BtnImporter_Click);
    TxtNomClient->installEventFilter(this);
    Form_Load();
}

void FrmNoClient::Form_Load() {
    Trap("FrmNoClient.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Clients::InitClient(Clients::ClientChoisi);
        KorvaneMain::DisableField(TxtNoClient);
        TxtNoClient->setReadOnly(true);
        BtnImporter->setVisible(!KorvaneFunctions::GetFilePath(FichierImport, false).isEmpty());
    });
}

void FrmNoClient::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    KorvaneMain::SelectAllText(TxtNomClient, true);
}

// Gives the name box its own keys. Enter goes to ValideNomClient and stops here, Shift+Enter does
// nothing, and Up and Down act on release, with their press swallowed. Returning true ends an
// event; the focus changes go on to the base class so that the box still handles them.
bool FrmNoClient::eventFilter(QObject* watched, QEvent* event) {
    if (watched != TxtNomClient) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Enter belongs to the name box while it has the focus.
        BtnOK->setDefault(false);
    } else if (event->type() == QEvent::FocusOut) {
        // With the focus elsewhere, in the list for example, Enter confirms the current row
        // through BtnOK again.
        BtnOK->setDefault(true);
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ShiftModifier)) {
            Trap("FrmNoClient.TxtNomClient_KeyDown", Report, {k->key()}, [&] { ValideNomClient(); });
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return true;
        if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) return true;
    } else if (event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Down) {
            Trap("FrmNoClient.TxtNomClient_KeyUp", Report, {k->key()}, [&] { moveDown(); });
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            Trap("FrmNoClient.TxtNomClient_KeyUp", Report, {k->key()}, [&] { moveUp(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Exactly one listed row is taken as the answer; it is made current first because BtnOK_Click
// reads currentRow(). Any other count, 0 included, searches. A name with a single match therefore
// takes two Enters: the first lists it, the second picks it.
void FrmNoClient::ValideNomClient() {
    if (LstClients->count() == 1) {
        LstClients->setCurrentRow(0);
        BtnOK_Click();
    } else {
        search();
    }
}

void FrmNoClient::search() {
    // Clearing can report row -1, which LstClients_Click ignores. Rows and m_clients do not match
    // again until the names are all added, hence the blocked signals below.
    LstClients->clear();
    m_clients = Clients::ChercherClientsNom(TxtNomClient->text());
    {
        // No entry is selected after a search; the details stay as they were.
        const QSignalBlocker blocker(LstClients);
        for (const Clients::InfosClient& c : m_clients) LstClients->addItem(c.nomclient);
        LstClients->setCurrentRow(-1);
    }
}

void FrmNoClient::moveDown() {
    // Taken before the focus moves: a list that takes the focus makes its first row current.
    const int ici = LstClients->currentRow();
    // With three rows: from no row (-1) the list takes the focus and row 0 becomes current, from 1
    // it goes to 2, and at 2 nothing moves. On an empty list only the focus moves. Once the list
    // has the focus it handles the arrows itself, as the filter acts on the name box alone.
    if (ici < 0) LstClients->setFocus();
    if (ici < LstClients->count() - 1) LstClients->setCurrentRow(ici + 1);
}

// Stops at row 0 without wrapping; with no current row (-1) nothing happens.
void FrmNoClient::moveUp() {
    if (LstClients->currentRow() >= 1) LstClients->setCurrentRow(LstClients->currentRow() - 1);
}

void FrmNoClient::TxtNomClient_Change() {
    Trap("FrmNoClient.TxtNomClient_Change", Report, {TxtNomClient->text()}, [&] {
        // The list's own prefix search, without regard to case, among the names already listed.
        const QString t = TxtNomClient->text();
        // The first match wins. An empty box matches row 0, since any name starts with an empty
        // text. Without a match the current row is dropped, and OK then does nothing until a row
        // is chosen.
        for (int i = 0; i < LstClients->count(); ++i) {
            if (LstClients->item(i)->text().startsWith(t, Qt::CaseInsensitive)) {
                LstClients->setCurrentRow(i);
                return;
            }
        }
        LstClients->setCurrentRow(-1);
    });
}

void FrmNoClient::LstClients_Click() {
    Trap("FrmNoClient.LstClients_Click", Report, {}, [&] {
        const int i = LstClients->currentRow();
        // On row -1 the number and details stay those of the last client shown, while OK goes by
        // the current row and not by what is displayed.
        if (i < 0 || i >= m_clients.size()) return;
        const Clients::InfosClient& c = m_clients[i];
        TxtNoClient->setText(c.noclient);
        TxtInfos->setPlainText(Clients::DetailsClient(c));
    });
}

void FrmNoClient::LstClients_DblClick() {
    Trap("FrmNoClient.LstClients_DblClick", Report, {}, [&] { BtnOK_Click(); });
}

void FrmNoClient::BtnOK_Click() {
    Trap("FrmNoClient.BtnOK_Click", Report, {}, [&] {
        const int i = LstClients->currentRow();
        if (i < 0 || i >= m_clients.size()) return;
        // Copied before accept(), as callers read ClientChoisi once the window has closed. Without
        // a current row the window stays open.
        Clients::ClientChoisi = m_clients[i];
        accept();
    });
}

void FrmNoClient::BtnFermer_Click() { reject(); }

// Leaves the list and m_clients as they are: a client created here has to be found by a new
// search.
void FrmNoClient::BtnAjout_Click() {
    KorvaneFunctions::ResumeNext("FrmNoClient.BtnAjout_Click", [&] { Clients::FicheClientModale(); });
}

// Offers the entries ListeImport finds for the name typed and passes the number at the start of
// the chosen one to the import service. Each exit before accept() leaves the window open without
// writing ClientChoisi.
void FrmNoClient::BtnImporter_Click() {
    Trap("FrmNoClient.BtnImporter_Click", Report, {TxtNomClient->text()}, [&] {
        Clients::AccountingClientImport* import = Clients::services::clientImport.get();
        if (!import || !import->Available()) return KorvaneMain::FonctionNonDispo();
        const QString chemin = KorvaneFunctions::GetFilePath(FichierImport, true);
        if (chemin.isEmpty()) KorvaneFunctions::Raise(53, QStringLiteral("Fichier introuvable : ") + FichierImport);
        const QStringList entrees = Clients::ListeImport(chemin, TxtNomClient->text());
        if (entrees.isEmpty()) {
            KorvaneFunctions::MsgBox(QStringLiteral("Client non trouvé"), KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Import client"));
            return;
        }
        const QString choix = KorvaneMain::InputComboBox(QStringLiteral("Sélectionnez la fiche client à importer :"),
                                                         QStringLiteral("Import client"), entrees.first(), entrees);
        const int longueur = KorvaneData::LongueurNoClient;
        // The number is the first LongueurNoClient characters: with a length of 6, a choice
        // starting with 001234 gives 001234. A shorter text cannot hold a number.
        if (choix.size() < longueur) return;
        const qint32 id = import->CeresImportClient(choix.left(longueur));
        if (id < 1) return;
        Clients::ClientChoisi = Clients::GetInfosIDClient(id);
        accept();
    });
}

namespace Clients {

void ChercherNomClient(const QString& text, bool searchNow) {
    FrmNoClient dlg;
    dlg.TxtNomClient->setText(text);
    // The list is still empty here, so ValideNomClient searches rather than picks, and the window
    // opens with the matches already listed.
    if (searchNow) dlg.ValideNomClient();
    if (dlg.result() != QDialog::Accepted) KorvaneFunctions::ShowModal(dlg);
}

}  // namespace Clients
