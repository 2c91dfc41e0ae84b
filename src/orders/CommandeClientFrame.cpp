/*
 * Shows the client of the order being edited and opens the windows that hang on that client. Each
 * change of the number box runs TxtNoClient_Change, which looks the client up, keeps its key in
 * m_idclient and fills the texts, lists and exchange menu from one LireFicheClient result.
 * ListerContrats later rereads the contracts from that key alone. The buttons, the contract list
 * and the menu entries open other forms found by name, each form being filled before it is shown.
 * Handlers wired to widgets report their own failures; ListerContrats passes them to its caller.
 */
#include "orders/CommandeClientFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "clients/ClientBoxes.h"
#include "clients/ClientServices.h"
#include "clients/ClientSummary.h"
#include "data/AppData.h"
#include "orders/FrmCommandeHost.h"
#include "orders/OrderHeader.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/DeclaredLists.h"
#include "shell/WindowProcs.h"

#include <QEvent>
#include <QMenu>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Small icon of the rows of the frame's lists (main window's status images).
constexpr int RowIcon = 9;

// Replaces all rows of a list. The cells go to the columns in their given order, so column 0 holds
// whatever the query put first; LstContrats_DblClick reads the contract key from there.
void fillList(QTreeWidget* liste, const QList<QStringList>& lignes) {
    liste->clear();
    QIcon icone;
    // The size is tested before at(9), which would be out of range on a shorter image list;
    // without a main window or that image the rows have no icon.
    if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > RowIcon)
        icone = QIcon(main->ImgLstStatus.at(RowIcon));
    for (const QStringList& cells : lignes) {
        // Built with the list as parent, the item adds itself as the last row and is owned by the
        // list, so the next clear() deletes it.
        auto* item = new QTreeWidgetItem(liste, cells);
        if (!icone.isNull()) item->setIcon(0, icone);
    }
}

}  // namespace

CommandeClientFrame::CommandeClientFrame(FrmCommandeHost& host, QWidget* frame) : QWidget(frame), m_host(host) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);

    // Read-only, shown as fields that take no input but can be scrolled and copied.
    for (QPlainTextEdit* t : {TxtInfoClient, TxtClientCommentaire, TxtClientConsignesFab, TxtClientConsignesFact, TxtClientConsignesLiv}) {
        KorvaneMain::DisableField(t);
        t->setEnabled(true);
    }
    KorvaneMain::ApplyColumnWidths(this);
    MnuEchanges = KorvaneMain::Named(new QMenu(QStringLiteral("Echanges"), this), "MnuEchanges");
    BtnEchanges->setMenu(MnuEchanges);

    connect(TxtNoClient, &QLineEdit::textChanged, this, &CommandeClientFrame::TxtNoClient_Change);
    connect(BtnNoClient, &QPushButton::clicked, this, &CommandeClientFrame::BtnNoClient_Click);
    // Enter in the number box searches, as the button beside it.
    connect(TxtNoClient, &QLineEdit::returnPressed, this, &CommandeClientFrame::BtnNoClient_Click);
    // Without tracking, Qt sends mouse moves only while a button is held, and the event filter
    // would see nothing when the pointer just passes over the box.
    TxtNoClient->setMouseTracking(true);
    TxtNoClient->installEventFilter(this);
    connect(BtnInfoClient, &QPushButton::clicked, this, &CommandeClientFrame::BtnInfoClient_Click);
    connect(BtnHistorique, &QPushButton::clicked, this, &CommandeClientFrame::BtnHistorique_Click);
    connect(LstContrats, &QTreeWidget::itemDoubleClicked, this, &CommandeClientFrame::LstContrats_DblClick);
}

// Runs on typed text and on text set by code, since textChanged covers both. The client's name
// goes into the box's "tag" property and the host is told whether rec.idclientfact is other than
// -1, even when no client is found.
void CommandeClientFrame::TxtNoClient_Change() {
    Trap("FrmCommande.TxtNoClient_Change", Report, {TxtNoClient->text()}, [&] {
        const Clients::InfosClient rec = Clients::Client_Change(TxtNoClient, m_host.FieldAfterClient(), false);
        TxtNoClient->setProperty("tag", rec.nomclient);
        m_host.ClientInvoiced(rec.idclientfact != -1);
        // Stored before the early return: once the number matches no client, ListerContrats must
        // find 0 here and not the key of the former client.
        m_idclient = rec.idclient;
        if (rec.idclient == 0) return;
        // An empty order number is read as "0", so that the conversion gets a number.
        const QString noint = m_host.OrderNumber();
        const Orders::FicheClientCommande f =
            Orders::LireFicheClient(rec, KorvaneFunctions::CLng(KorvaneFunctions::Decimales(noint.isEmpty() ? QStringLiteral("0") : noint)));
        TxtInfoClient->setPlainText(f.infoClient);
        TxtClientCommentaire->setPlainText(f.commentaire);
        TxtClientConsignesFab->setPlainText(f.consignesFab);
        TxtClientConsignesFact->setPlainText(f.consignesFact);
        TxtClientConsignesLiv->setPlainText(f.consignesLiv);
        // 12 lines give "+ (12)" and an active button; 0 gives a bare "+" and a disabled one.
        BtnHistorique->setText(f.nbLignes ? QStringLiteral("+ (%1)").arg(f.nbLignes) : QStringLiteral("+"));
        BtnHistorique->setEnabled(f.nbLignes != 0);
        fillList(LstHistorique, f.historique);
        fillList(LstContrats, f.contrats);
        // Clearing the menu deletes the actions it owns together with their connections, so
        // entries of the previous client can't be triggered any more.
        MnuEchanges->clear();
        for (const Orders::EchangeOuvert& e : f.echanges) {
            QAction* a = MnuEchanges->addAction(e.libelle);
            a->setObjectName(QStringLiteral("CmdEchange"));
            a->setData(e.idechange);
            // The key is copied for the connection: `e` refers into `f`, which is gone when the
            // user picks the entry.
            const int id = e.idechange;
            connect(a, &QAction::triggered, this, [this, id] { CmdEchange_Click(id); });
        }
        BtnEchanges->setText(f.libelleEchanges);
        BtnEchanges->setEnabled(!f.echanges.isEmpty());
    });
}

void CommandeClientFrame::ListerContrats() {
    Trap("FrmCommande.ListerContrats", KorvaneFunctions::Propagate, {m_idclient}, [&] {
        // With no client the list is left as it is; nothing is read.
        if (m_idclient == 0) return;
        fillList(LstContrats, Orders::ContratsOuverts(m_idclient));
    });
}

void CommandeClientFrame::BtnNoClient_Click() {
    Trap("FrmCommande.BtnNoClient_Click", Report, {}, [&] { Clients::Client_Cherche(TxtNoClient, m_host.FieldAfterClient()); });
}

void CommandeClientFrame::BtnInfoClient_Click() {
    Trap("FrmCommande.BtnInfoClient_Click", Report, {}, [&] {
        if (!Clients::EstNoClient(TxtNoClient->text())) return;
        if (!KorvaneMain::Available(QStringLiteral("FrmInfoClient"))) return;
        // This button asks for the shared form, where the others ask for a new one at each click.
        // AfficherInfos comes before ShowForm, so the window is already on the right client when
        // it appears.
        QWidget* w = KorvaneMain::CommandRegistry::sharedForm(QStringLiteral("FrmInfoClient"));
        KorvaneMain::CallByNameBool(w, "AfficherInfos", TxtNoClient->text());
        KorvaneMain::ShowForm(w);
    });
}

void CommandeClientFrame::BtnHistorique_Click() {
    Trap("FrmCommande.BtnHistorique_Click", Report, {}, [&] {
        if (!Clients::EstNoClient(TxtNoClient->text())) return;
        if (!KorvaneMain::Available(QStringLiteral("FrmTrace"))) return;
        QWidget* w = KorvaneMain::CommandRegistry::newForm(QStringLiteral("FrmTrace"));
        // Qt finds DefRecherche at run time by its name and argument types. A renamed method or a
        // change to its three QString parameters still compiles here, so both sides must be
        // changed together.
        QMetaObject::invokeMethod(w, "DefRecherche", Q_ARG(QString, QStringLiteral("commande_produit")),
                                  Q_ARG(QString, QStringLiteral("noclient")), Q_ARG(QString, TxtNoClient->text()));
        KorvaneMain::ShowForm(w);
    });
}

void CommandeClientFrame::LstContrats_DblClick(QTreeWidgetItem* item) {
    Trap("FrmCommande.LstContrats_DblClick", Report, {}, [&] {
        if (!item || !KorvaneMain::Available(QStringLiteral("FrmContrat"))) return;
        QWidget* w = KorvaneMain::CommandRegistry::newForm(QStringLiteral("FrmContrat"));
        // Column 0 must stay the contract's key: Modif receives it as a number.
        KorvaneMain::CallByName(w, "Modif", KorvaneFunctions::CLng(item->text(0)));
        KorvaneMain::ShowChildForm(w);
    });
}

void CommandeClientFrame::CmdEchange_Click(int idechange) {
    Trap("FrmCommande.CmdEchange_Click", Report, {idechange}, [&] {
        if (!KorvaneMain::Available(QStringLiteral("FrmEchange"))) return;
        QWidget* w = KorvaneMain::CommandRegistry::newForm(QStringLiteral("FrmEchange"));
        KorvaneMain::CallByName(w, "Modif", idechange);
        KorvaneMain::ShowChildForm(w);
    });
}

void CommandeClientFrame::TxtNoClient_MouseMove() {
    Trap("FrmCommande.TxtNoClient_MouseMove", Report, {}, [&] { Clients::Client_MouseMove(TxtNoClient); });
}

// Only watches the mouse moves: the base result is returned, so the box still handles the event
// itself.
bool CommandeClientFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TxtNoClient && event->type() == QEvent::MouseMove) TxtNoClient_MouseMove();
    return QWidget::eventFilter(watched, event);
}
