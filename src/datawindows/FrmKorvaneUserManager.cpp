/*
 * Lists the accounts of the database server in a modal dialog and lets the user add or delete them
 * through the DbUsers functions. The constructor builds the widgets and then calls Form_Load,
 * which checks the engine and the connection before Lister fills the tree. Either step can refuse;
 * it then sets m_refused, which ShowUserManager reads before it shows the window. After a creation
 * or a deletion the slots call Lister again, so the rows come from the server and not from local
 * edits. The rows are also the source for a deletion, which rebuilds the account from the cell
 * texts.
 */
#include "datawindows/FrmKorvaneUserManager.h"

#include "data/Connection.h"
#include "data/DataHooks.h"
#include "data/DbUsers.h"
#include "data/Dialect.h"
#include "base/ErrorHandler.h"
#include "shell/Saisie.h"
#include "base/Status.h"
#include "base/UiServices.h"
#include "shell/WindowProcs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
namespace DbUsers = KorvaneData::DbUsers;

namespace {

// The values are the tree's column indexes and must follow the order of the header labels and of
// the texts Lister gives each row.
enum Column { ColUser, ColHost, ColAdmin, ColOption };

// These words are data as well as display: BtnSupprimer_Click compares the cell with kYes to get
// the administrator flag back, so filling and reading must share the constants.
const QString kYes = QStringLiteral("oui");
const QString kNo = QStringLiteral("non");

// A small head and shoulders, the rows' icon.
QIcon userIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 90, 140), 1));
    p.setBrush(QColor(120, 160, 215));
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
    return QIcon(pm);
}

void statusText(const QString& text, int icon) {
    KorvaneFunctions::StatusText(text, icon, 5000);
}

}  // namespace

FrmKorvaneUserManager::FrmKorvaneUserManager(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmKorvaneUserManager"));
    setWindowTitle(QStringLiteral("Gestion des utilisateurs"));
    // CustomizeWindowHint turns off the default title bar buttons, so just the hints listed here
    // remain: the title and the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    LstUsers = KorvaneMain::Named(new QTreeWidget(this), "LstUsers");
    LstUsers->setColumnCount(4);
    LstUsers->setHeaderLabels({QStringLiteral("Utilisateur"), QStringLiteral("Serveur"), QStringLiteral("Administrateur"),
                               QStringLiteral("Option")});
    LstUsers->setRootIsDecorated(false);
    LstUsers->setUniformRowHeights(true);
    LstUsers->setAllColumnsShowFocus(true);
    LstUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    LstUsers->setColumnWidth(ColUser, 150);
    LstUsers->setColumnWidth(ColHost, 130);
    LstUsers->setColumnWidth(ColAdmin, 100);
    LstUsers->setColumnHidden(ColOption, true);
    LstUsers->setMinimumSize(410, 220);

    BtnAjouter = KorvaneMain::Named(new QPushButton(QStringLiteral("&Ajouter"), this), "BtnAjouter");
    BtnModifier = KorvaneMain::Named(new QPushButton(QStringLiteral("&Modifier"), this), "BtnModifier");
    BtnSupprimer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Supprimer"), this), "BtnSupprimer");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    // Push buttons in a QDialog are auto-default, so Enter could otherwise click one of them, the
    // delete button included.
    for (QPushButton* b : {BtnAjouter, BtnModifier, BtnSupprimer, BtnFermer}) b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnAjouter);
    buttons->addWidget(BtnModifier);
    buttons->addWidget(BtnSupprimer);
    buttons->addStretch(1);
    buttons->addWidget(BtnFermer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(LstUsers, 1);
    layout->addLayout(buttons);

    connect(BtnAjouter, &QPushButton::clicked, this, &FrmKorvaneUserManager::BtnAjouter_Click);
    connect(BtnSupprimer, &QPushButton::clicked, this, &FrmKorvaneUserManager::BtnSupprimer_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmKorvaneUserManager::BtnFermer_Click);

    // Loading inside the constructor means that Refused() already has its answer when the caller
    // gets the object.
    Form_Load();
}

void FrmKorvaneUserManager::Form_Load() {
    Trap("FrmKorvaneUserManager.Form_Load", Report, {}, [&] {
        // Lister takes the icon at index 1, so this list must be set before Lister runs; index 0
        // is an empty icon.
        ImgLstUsers = {QIcon(), userIcon()};
        KorvaneMain::InitForm(this);
        // The accounts are the MariaDB/MySQL server's own: other engines have none to manage here.
        if (!KorvaneData::CurrentDialect().hasServerAccounts() || !KorvaneData::DBConnection().isOpen()) {
            // Closing a window that has not been shown yet does not stop a later ShowModal. The
            // flag is what carries the refusal to ShowUserManager.
            m_refused = true;
            KorvaneFunctions::MsgBox(QStringLiteral("La gestion des utilisateurs n'est possible que sur un serveur MySQL ou MariaDB."),
                       KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, windowTitle());
            close();
            return;
        }
        Lister();
    });
}

bool FrmKorvaneUserManager::Lister() {
    // An error is passed up from here to the Trap of the caller, Form_Load or one of the button
    // slots, so it is handled there once.
    return Trap("FrmKorvaneUserManager.Lister", Propagate, {}, [&] {
        // The rows go before the access check, so a refusal leaves no old accounts on display.
        LstUsers->clear();
        if (!DbUsers::CanList()) {
            m_refused = true;
            KorvaneFunctions::MsgBox(QStringLiteral("Vous n'avez pas l'autorisation de gérer les utilisateurs."), KorvaneFunctions::MsgIcon::Critical,
                       KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
            close();
            return false;
        }
        for (const DbUsers::Account& a : DbUsers::List()) {
            // The host is stored in its displayed form; a deletion turns it back with HostOf.
            // Changing what this column shows therefore also affects which account gets dropped.
            auto* item = new QTreeWidgetItem(LstUsers, {a.user, DbUsers::HostShown(a.host), a.admin ? kYes : kNo, QString()});
            item->setIcon(ColUser, ImgLstUsers.value(1));
        }
        // Selecting the first row gives the delete button a current item as soon as the list has
        // any account.
        if (LstUsers->topLevelItemCount() > 0) LstUsers->setCurrentItem(LstUsers->topLevelItem(0));
        return true;
    });
}

void FrmKorvaneUserManager::BtnAjouter_Click() {
    Trap("FrmKorvaneUserManager.BtnAjouter_Click", Report, {}, [&] {
        bool added = false;
        {
            // Fields are numbered from 1 in the order of the Add calls: 1 name, 2 server, 3
            // password, 4 administrator. Inserting a field shifts the Value() numbers below. The
            // enclosing block destroys the dialog before the status message and the refill.
            Saisie dlg(this);
            dlg.setWindowTitle(QStringLiteral("Ajouter un utilisateur"));
            dlg.Add(QStringLiteral("Identifiant"), Saisie::Text, QString(), 16, QStringLiteral("noempty"));
            dlg.Add(QStringLiteral("Serveur"), Saisie::EditableList, QStringLiteral("[tous]"), 60, QStringLiteral("noempty"),
                    QStringList{QStringLiteral("[tous]"), QStringLiteral("[local]")});
            // A new account always gets a password.
            dlg.Add(QStringLiteral("Mot de passe"), Saisie::Password, QString(), 16, QStringLiteral("noempty"));
            dlg.Add(QStringLiteral("Administrateur"), Saisie::CheckBox, QStringLiteral("0"), 0);
            dlg.SetFocusField(dlg.Txt(1));
            KorvaneFunctions::ShowModal(dlg);
            const QString name = dlg.Value(1).toString();
            const QString host = dlg.Value(2).toString();
            // A cancelled dialog or an empty name or server creates nothing; the list is still
            // refilled afterwards.
            if (dlg.OK() && !name.isEmpty() && !host.isEmpty()) {
                DbUsers::Create(name, DbUsers::HostOf(host), dlg.Value(3).toString(), dlg.Value(4).toInt() == 1);
                added = true;
            }
        }
        if (added) statusText(QStringLiteral("Utilisateur ajouté !"), KorvaneFunctions::IconOK);
        Lister();
    });
}

void FrmKorvaneUserManager::BtnSupprimer_Click() {
    Trap("FrmKorvaneUserManager.BtnSupprimer_Click", Report, {}, [&] {
        if (LstUsers->topLevelItemCount() == 0) return;
        // With no current item, the deletion falls back to the first row; the count test above
        // guarantees that it exists.
        const QTreeWidgetItem* item = LstUsers->currentItem() ? LstUsers->currentItem() : LstUsers->topLevelItem(0);
        const QString name = item->text(ColUser);
        // The comparison uses the name alone, so an account with the connected user's name is
        // refused whatever its host column says.
        if (name == KorvaneData::DBUser) {
            statusText(QStringLiteral("Vous ne pouvez pas vous supprimer vous-même de la liste..."), KorvaneFunctions::IconError1);
            return;
        }
        // The count covers the rows as last listed, so it reflects the server at the time of the
        // latest Lister call.
        if (LstUsers->topLevelItemCount() == 1) {
            statusText(QStringLiteral("Vous ne pouvez pas supprimer le dernier utilisateur de la liste."), KorvaneFunctions::IconError1);
            return;
        }
        if (KorvaneFunctions::MsgBox(QStringLiteral("Etes-vous sûr de vouloir supprimer l'utilisateur '") + name + QStringLiteral("' ?"),
                       KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, windowTitle(), 2) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        // Each statement's failure is left out: the refilled list shows what remains.
        DbUsers::Drop({name, DbUsers::HostOf(item->text(ColHost)), item->text(ColAdmin) == kYes});
        statusText(QStringLiteral("Utilisateur supprimé !"), KorvaneFunctions::IconOK);
        Lister();
    });
}

void FrmKorvaneUserManager::BtnFermer_Click() {
    Trap("FrmKorvaneUserManager.BtnFermer_Click", Report, {}, [&] { close(); });
}

namespace DataWindows {

void ShowUserManager() {
    FrmKorvaneUserManager window;
    // A refused window has already told the user why, so it is dropped here without being shown.
    if (!window.Refused()) KorvaneFunctions::ShowModal(window);
}

}  // namespace DataWindows
