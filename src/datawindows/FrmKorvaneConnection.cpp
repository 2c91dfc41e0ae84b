/*
 * Lets the user pick a connection and type its login. ShowConnectionChooser fills the address
 * list, selects the default entry, runs the dialog modally and returns m_confirmed. Selecting an
 * entry loads its remembered user and password into the fields and sets DBOption and DBName;
 * "Connexion" then sets DBUser and DBPassword from the fields. Connection details thus reach the
 * rest of the program through these shared variables, in two steps: selection first, then
 * confirmation.
 */
#include "datawindows/FrmKorvaneConnection.h"

#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "base/ErrorHandler.h"
#include "shell/ListUtils.h"
#include "base/Secrets.h"
#include "shell/ShellUtils.h"
#include "base/UiServices.h"
#include "shell/WindowProcs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
namespace Settings = KorvaneData::ConnectionSettings;

namespace {

}  // namespace

FrmKorvaneConnection::FrmKorvaneConnection(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmKorvaneConnection"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    LblServer = KorvaneMain::Named(new QLabel(QStringLiteral("Serveur :"), this), "LblServer");
    CmbServer = KorvaneMain::Named(new QComboBox(this), "CmbServer");
    LblUser = KorvaneMain::Named(new QLabel(QStringLiteral("Nom d'utilisateur :"), this), "LblUser");
    TxtUser = KorvaneMain::Named(new QLineEdit(this), "TxtUser");
    LblPass = KorvaneMain::Named(new QLabel(QStringLiteral("Mot de passe :"), this), "LblPass");
    TxtPass = KorvaneMain::Named(new QLineEdit(this), "TxtPass");
    TxtPass->setEchoMode(QLineEdit::Password);
    // Character 42 is the asterisk, shown in place of the style's own mask character.
    TxtPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    ChkSavePassword = KorvaneMain::Named(new QCheckBox(QStringLiteral("Enregistrer le mot de passe"), this), "ChkSavePassword");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&Connexion"), this), "BtnOK");
    BtnQuit = KorvaneMain::Named(new QPushButton(QStringLiteral("&Quitter"), this), "BtnQuit");
    BtnManager = KorvaneMain::Named(new QPushButton(QStringLiteral("&Options..."), this), "BtnManager");
    BtnManager->setToolTip(QStringLiteral("Gestionnaire de connexions"));
    BtnOK->setDefault(true);
    // Buttons in a QDialog are auto-default, so the focused one would take Enter; switched off
    // here, Enter stays with "Connexion".
    BtnQuit->setAutoDefault(false);
    BtnManager->setAutoDefault(false);
    CmbServer->setMinimumWidth(230);
    // The cast gives both branches of the conditional a common type, which QComboBox* and
    // QLineEdit* lack.
    for (QLabel* l : {LblServer, LblUser, LblPass}) {
        l->setBuddy(l == LblServer ? static_cast<QWidget*>(CmbServer) : l == LblUser ? TxtUser : TxtPass);
    }

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(8);
    fields->addWidget(LblServer, 0, 0);
    fields->addWidget(CmbServer, 0, 1);
    fields->addWidget(LblUser, 1, 0);
    fields->addWidget(TxtUser, 1, 1);
    fields->addWidget(LblPass, 2, 0);
    fields->addWidget(TxtPass, 2, 1);
    fields->addWidget(ChkSavePassword, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnManager);
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnQuit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(14);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The signal comes only when the index changes, and with -1 when the selection is cleared;
    // picking the current entry again does not reload the fields.
    connect(CmbServer, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) CmbServer_Click();
    });
    connect(BtnOK, &QPushButton::clicked, this, &FrmKorvaneConnection::BtnOK_Click);
    connect(BtnQuit, &QPushButton::clicked, this, &FrmKorvaneConnection::BtnQuit_Click);
    connect(BtnManager, &QPushButton::clicked, this, &FrmKorvaneConnection::BtnManager_Click);

    Form_Load();
}

void FrmKorvaneConnection::Form_Load() {
    Trap("FrmKorvaneConnection.Form_Load", Report, {}, [&] {
        setWindowTitle(KorvaneData::ProductTitle + QStringLiteral(" - Connexion"));
        KorvaneMain::InitForm(this);
        m_confirmed = false;
    });
}

void FrmKorvaneConnection::Form_Activate() {
    Trap("FrmKorvaneConnection.Form_Activate", Report, {}, [&] {
        KorvaneMain::SelectAllText(TxtUser->text().isEmpty() ? TxtUser : TxtPass, true);
    });
}

bool FrmKorvaneConnection::event(QEvent* e) {
    // The base class handles the activation first, then the text is selected. This runs at each
    // activation, so also on coming back from another window.
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return handled;
}

void FrmKorvaneConnection::focusNextField() {
    // Selecting the default entry leads here before the window is shown, hence isVisible() instead
    // of true; Form_Activate makes the selection again once the window is active.
    KorvaneMain::SelectAllText(TxtUser->text().isEmpty() ? TxtUser : TxtPass, isVisible());
}

void FrmKorvaneConnection::CmbServer_Click() {
    Trap("FrmKorvaneConnection.CmbServer_Click", Report, {}, [&] {
        using namespace DataWindows;
        using namespace KorvaneData;
        // The list counts from 0, the settings from 1: the third address has index 2 and n = 3.
        const int n = CmbServer->currentIndex() + 1;
        if (!ParseURLDB(CmbServer->currentText())) return;
        TxtUser->setText(Settings::RememberedUser(n));
        TxtPass->setText(Settings::RememberedPassword(n));
        // The box is ticked exactly when a password was remembered, so confirming without a change
        // keeps the earlier choice.
        ChkSavePassword->setChecked(!TxtPass->text().isEmpty());
        DBOption = Settings::Option(n);
        DBName = Settings::Name(n);
        focusNextField();
    });
}

void FrmKorvaneConnection::BtnOK_Click() {
    Trap("FrmKorvaneConnection.BtnOK_Click", Report, {}, [&] {
        using namespace DataWindows;
        using namespace KorvaneData;
        const int n = CmbServer->currentIndex() + 1;
        Settings::Remember(n, TxtUser->text(), TxtPass->text(), ChkSavePassword->isChecked());
        DBUser = TxtUser->text();
        DBPassword = TxtPass->text();
        KorvaneFunctions::RegisterSecret(DBPassword);
        // An exception in the steps above skips both lines, so the chooser does not count as
        // confirmed.
        m_confirmed = true;
        accept();
    });
}

void FrmKorvaneConnection::BtnQuit_Click() {
    Trap("FrmKorvaneConnection.BtnQuit_Click", Report, {}, [&] {
        // InitConnect ends the program when the window closes unconfirmed.
        m_confirmed = false;
        // Named with its class because reject() is overridden to call this method; a plain
        // reject() would recurse without end.
        QDialog::reject();
    });
}

// Escape and the title-bar close leave without connecting, as "Quitter" does.
void FrmKorvaneConnection::reject() { BtnQuit_Click(); }

void FrmKorvaneConnection::BtnManager_Click() {
    Trap("FrmKorvaneConnection.BtnManager_Click", Report, {}, [&] { KorvaneMain::ShowConnectionManager(); });
}

namespace DataWindows {

bool ShowConnectionChooser() {
    FrmKorvaneConnection window;
    {
        // Adding items to an empty combo box makes the first one current and signals it;
        // unblocked, that would load entry 1 whatever the default is.
        const QSignalBlocker quiet(window.CmbServer);
        window.CmbServer->addItems(KorvaneData::ConnectionSettings::Addresses());
        // Without this, index 0 would already be current, and selecting it below as the default
        // would send no signal and leave the fields empty.
        window.CmbServer->setCurrentIndex(-1);
    }
    // A Default that names no entry leaves the list without a selection.
    const int def = KorvaneData::ConnectionSettings::DefaultNumber() - 1;
    // With three addresses, default number 2 selects index 1, while 0 and 4 give -1 and 3, both
    // out of range. The signals are on again here, so the selection runs CmbServer_Click.
    if (def >= 0 && def < window.CmbServer->count()) window.CmbServer->setCurrentIndex(def);
    KorvaneFunctions::ShowModal(window);
    return window.Confirmed();
}

}  // namespace DataWindows
