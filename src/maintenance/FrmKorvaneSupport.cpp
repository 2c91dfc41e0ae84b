/*
 * Fetches the list of support messages over HTTP, shows the one the user clicks and sends a new
 * one. The constructor ends in Form_Load, and both Form_Load and the refresh button go through
 * Lister, which empties the tree, downloads the list and stores each text on its own row. A click
 * therefore reads the row and needs no further request. Results of a request are told in the
 * status bar. The functions at the end register the windows so that they can be opened by name.
 */
#include "maintenance/FrmKorvaneSupport.h"

#include "maintenance/FrmKorvaneAbout.h"

#include "base/ErrorHandler.h"
#include "base/HttpGet.h"
#include "base/UiServices.h"
#include "maintenance/FrmKorvaneOptions.h"
#include "maintenance/SupportMessages.h"
#include "shell/CommandRegistry.h"
#include "shell/Saisie.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using KorvaneMain::Named;

namespace {
const QString kAgent = QStringLiteral("Korvane");
constexpr int SupportKeyRole = Qt::UserRole;
// The full message text rides on column 0 of its row under this role; LstMessages_ItemClick reads
// it back from there.
constexpr int TextRole = Qt::UserRole + 1;
constexpr qint16 kNotice = 5000;
}  // namespace

FrmKorvaneSupport::FrmKorvaneSupport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmKorvaneSupport"));
    setWindowTitle(QStringLiteral("Support"));
    LstMessages = Named(new QTreeWidget(this), "LstMessages");
    LstMessages->setRootIsDecorated(false);
    LstMessages->setHeaderLabels({QStringLiteral("Sujet"), QStringLiteral("Date")});
    LstMessages->header()->resizeSection(0, 300);
    TxtSujet = Named(new QLineEdit(this), "TxtSujet");
    TxtDate = Named(new QLineEdit(this), "TxtDate");
    TxtMessage = Named(new QPlainTextEdit(this), "TxtMessage");
    TxtSujet->setReadOnly(true);
    TxtDate->setReadOnly(true);
    TxtMessage->setReadOnly(true);
    BtnActualiser = Named(new QPushButton(QStringLiteral("&Actualiser"), this), "BtnActualiser");
    BtnEcrire = Named(new QPushButton(QStringLiteral("&Ecrire"), this), "BtnEcrire");

    auto* head = new QHBoxLayout;
    head->addWidget(TxtSujet, 1);
    head->addWidget(TxtDate);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnActualiser);
    buttons->addStretch();
    buttons->addWidget(BtnEcrire);
    auto* main = new QVBoxLayout(this);
    main->addWidget(LstMessages, 1);
    main->addLayout(head);
    main->addWidget(TxtMessage, 1);
    main->addLayout(buttons);
    resize(520, 460);

    connect(BtnActualiser, &QPushButton::clicked, this, &FrmKorvaneSupport::BtnActualiser_Click);
    connect(BtnEcrire, &QPushButton::clicked, this, &FrmKorvaneSupport::BtnEcrire_Click);
    connect(LstMessages, &QTreeWidget::itemClicked, this, &FrmKorvaneSupport::LstMessages_ItemClick);
    // Must stay last: Form_Load reaches Lister, which clears and fills LstMessages. The request is
    // thus made while the window is being constructed.
    Form_Load();
}

void FrmKorvaneSupport::Form_Load() {
    Trap("FrmKorvaneSupport.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        // Pending events are handled first, since the request in Lister holds this thread until
        // HTTPGet returns.
        QCoreApplication::processEvents();
        Lister();
    });
}

void FrmKorvaneSupport::Lister() {
    Trap("FrmKorvaneSupport.Lister", Propagate, {}, [&] {
        using namespace Maintenance;
        // Emptied before the request, so an early return below leaves no old rows behind its
        // notice. The three reading fields are not touched and keep the message last clicked.
        LstMessages->clear();
        QCoreApplication::processEvents();
        QList<SupportMessage> messages;
        // ReadMessageList both sorts the reply into a case and fills messages; only the Messages
        // case goes on to the loop.
        switch (ReadMessageList(KorvaneFunctions::HTTPGet(MessageListURL(), kAgent, false), messages)) {
        case ListReply::Unreachable:
            KorvaneFunctions::StatusText(QStringLiteral("Impossible de contacter le serveur !"), KorvaneFunctions::IconError1, kNotice);
            return;
        case ListReply::Unknown:
            KorvaneFunctions::StatusText(QStringLiteral("Identification impossible !"), KorvaneFunctions::IconError1, kNotice);
            return;
        case ListReply::NoMessage:
            KorvaneFunctions::StatusText(QStringLiteral("Aucun message sur le serveur."), KorvaneFunctions::IconError2, kNotice);
            return;
        case ListReply::Messages: break;
        }
        for (const SupportMessage& m : messages) {
            // Passing the tree as parent appends the row and gives the tree ownership, so the next
            // clear() deletes it.
            auto* item = new QTreeWidgetItem(LstMessages, {m.subject, m.date});
            item->setData(0, SupportKeyRole, QStringLiteral("msg") + m.number);
            item->setData(0, TextRole, m.text);
            // Only the exact flag "1" gets the writing icon; any other value, an empty one
            // included, gets the book.
            item->setIcon(0, FrmKorvaneOptions::StatusIcon(m.flag == QLatin1String("1") ? KorvaneFunctions::IconWrite
                                                                                         : KorvaneFunctions::IconBook));
            if (m.bold()) {
                // Starts from the row's own font so that only the weight changes.
                QFont bold = item->font(0);
                bold.setBold(true);
                item->setFont(0, bold);
                item->setFont(1, bold);
            }
        }
    });
}

void FrmKorvaneSupport::BtnActualiser_Click() {
    Trap("FrmKorvaneSupport.BtnActualiser_Click", Report, {}, [&] { Lister(); });
}

void FrmKorvaneSupport::LstMessages_ItemClick(QTreeWidgetItem* item) {
    Trap("FrmKorvaneSupport.LstMessages_ItemClick", Report, {}, [&] {
        // With no row to read, the fields keep what they show.
        if (LstMessages->topLevelItemCount() == 0 || !item) return;
        TxtSujet->setText(item->text(0));
        TxtDate->setText(item->text(1));
        TxtMessage->setPlainText(item->data(0, TextRole).toString());
    });
}

void FrmKorvaneSupport::BtnEcrire_Click() {
    Trap("FrmKorvaneSupport.BtnEcrire_Click", Report, {}, [&] {
        Saisie dlg(this);
        // Fields count from 1 in the order they are added: the identifier is 1, the subject 2, the
        // text 3. Control(2), Value(2) and Value(3) below depend on it, so a field inserted here
        // shifts them.
        dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText, KorvaneFunctions::GetMachineID());
        dlg.Add(QStringLiteral("Sujet"), Saisie::Text, QString(), 255, QStringLiteral("noempty"));
        dlg.Add(QStringLiteral("Texte"), Saisie::MultiLineText, QString(), 255, QStringLiteral("noempty"), QVariant(), 3);
        dlg.Resize(300);
        dlg.SetFocusField(dlg.Control(2));
        KorvaneFunctions::ShowModal(dlg);
        const QString subject = dlg.OK() ? dlg.Value(2).toString() : QString();
        // Line breaks leave as CR LF, as the workstation writes them.
        QString text = dlg.OK() ? dlg.Value(3).toString() : QString();
        // Folding CR LF to LF first keeps an existing pair from becoming CR CR LF: "a\r\nb\nc"
        // turns into "a\nb\nc", then "a\r\nb\r\nc".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        // A cancelled dialog leaves both strings empty, so this one test covers cancelling as
        // well.
        if (subject.isEmpty() || text.isEmpty()) return;
        const QString reply = KorvaneFunctions::HTTPGet(Maintenance::SendMessageURL(subject, text), kAgent, true);
        // The reply must match in full. An empty one counts as no contact with the server, and any
        // text other than the two known words ends as an unknown error.
        if (reply == QLatin1String("#OK"))
            KorvaneFunctions::StatusText(QStringLiteral("Message envoyé !"), KorvaneFunctions::IconOK, kNotice);
        else if (reply.isEmpty())
            KorvaneFunctions::StatusText(QStringLiteral("Impossible de contacter le serveur !"), KorvaneFunctions::IconError1, kNotice);
        else if (reply == QLatin1String("#UNKNOWN"))
            KorvaneFunctions::StatusText(QStringLiteral("Identification impossible !"), KorvaneFunctions::IconError1, kNotice);
        else KorvaneFunctions::StatusText(QStringLiteral("Erreur inconnue"), KorvaneFunctions::IconError1, kNotice);
    });
}

namespace Maintenance {

void InstallSupportWindow() {
    // The factory makes a window without a parent each time it is called.
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmKorvaneSupport"), [] { return new FrmKorvaneSupport; });
}

void InstallSupportWindows() {
    InstallSupportWindow();
    InstallOptionsWindow();
    InstallAboutWindow();
}

}  // namespace Maintenance
