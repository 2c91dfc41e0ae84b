/*
 * Runs the three windows that write and send an SMS: to a client, about a planned delivery, and to
 * a sales representative with a formula. SmsComposeDialog holds the message box, the counter, the
 * checks and the sending, and calls functions such as recordAgainst and afterSending where a
 * window differs. The functions at the end prepare the data, fill a window and show it modally;
 * the two client ones first go through clientReady. Each text change passes through
 * TxtMessage_Change, which sets the counter and the send button. BtnEnvoyer_Click then checks,
 * sends, and closes the window only on success.
 */
#include "exchanges/FrmSmsCompose.h"
#include "base/Status.h"

#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "base/UiServices.h"
#include "clients/ClientRecord.h"
#include "data/SiteSettings.h"
#include "exchanges/SmsSending.h"
#include "shell/CtlDate.h"
#include "shell/FieldValidation.h"
#include "shell/WindowProcs.h"
#include "shelldb/FieldLengths.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using KorvaneMain::Named;

namespace {

constexpr int IconNotice = 6;
constexpr int IconFailure = 7;
constexpr int IconSent = 11;
constexpr int kNotice = 5000;
constexpr int IdProduitRole = Qt::UserRole;

void status(const QString& text, int icon) {
    KorvaneFunctions::StatusText(text, icon, kNotice);
}

// An empty result means that no sender is set; clientReady and BtnEnvoyer_Click both test for it.
QString senderName() { return KorvaneData::GetBaseOption(QStringLiteral("SMSExpediteur"), QString()); }

QLabel* label(const QString& text, const char* name, QWidget* parent) { return Named(new QLabel(text, parent), name); }

QLineEdit* clientField(QWidget* parent) {
    auto* t = Named(new QLineEdit(parent), "TxtClient");
    t->setReadOnly(true);
    return t;
}

// The recipient entries, and the one the descriptions choose.
void fillRecipients(QComboBox* list, const Exchanges::Destinataires& d) {
    list->clear();
    list->addItems(d.entrees);
    // Adding entries to an empty combo box selects the first one, so the selection is set
    // afterwards; -1 leaves no recipient chosen.
    list->setCurrentIndex(d.selection);
}

}  // namespace

// ---------------------------------------------------------------------------
// What the three windows share

SmsComposeDialog::SmsComposeDialog(const QString& name, const QString& caption, QWidget* parent) : QDialog(parent) {
    // The object name is also the prefix source() puts before the procedure names given to the
    // error handler.
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    LblDest = label(QStringLiteral("Destinataire :"), "LblDest", this);
    CmbDest = Named(new QComboBox(this), "CmbDest");
    CmbDest->setEditable(false);
    TxtMessage = Named(new QPlainTextEdit(this), "TxtMessage");
    LabelNb = label(QString(), "LabelNb", this);
    LabelNb->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BtnEnvoyer = Named(new QPushButton(QStringLiteral("&Envoyer"), this), "BtnEnvoyer");
    BtnAnnuler = Named(new QPushButton(QStringLiteral("&Annuler"), this), "BtnAnnuler");
    BtnEnvoyer->setDefault(true);
    BtnEnvoyer->setAutoDefault(true);
    // Without this, Annuler would take over the Enter key when it has the focus; Envoyer stays the
    // button Enter triggers.
    BtnAnnuler->setAutoDefault(false);

    // The form layout stays empty here: each window adds its own rows, including the one for
    // LblDest and CmbDest, in the order it needs.
    m_fields = new QFormLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LabelNb, 1);
    buttons->addWidget(BtnEnvoyer);
    buttons->addWidget(BtnAnnuler);
    auto* main = new QVBoxLayout(this);
    main->addLayout(m_fields);
    main->addWidget(TxtMessage, 1);
    main->addLayout(buttons);
    resize(460, 300);

    connect(BtnEnvoyer, &QPushButton::clicked, this, &SmsComposeDialog::BtnEnvoyer_Click);
    connect(BtnAnnuler, &QPushButton::clicked, this, &SmsComposeDialog::BtnAnnuler_Click);
    connect(TxtMessage, &QPlainTextEdit::textChanged, this, &SmsComposeDialog::TxtMessage_Change);
}

// Gives for example "FrmClientSMS.BtnEnvoyer_Click". The bytes must outlive the pointer taken from
// them, so callers keep the result in a variable or use it within a single call expression.
QByteArray SmsComposeDialog::source(const char* procedure) const {
    return (objectName() + QLatin1Char('.') + QLatin1String(procedure)).toLatin1();
}

// The counter, the length check and the sending all use this form, so a line break counts as two
// characters: "a", break, "b" has length 4.
QString SmsComposeDialog::Message() const {
    // The message box's line breaks go out as the workstation writes them.
    return TxtMessage->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QString SmsComposeDialog::number() const { return Exchanges::NumeroEntree(CmbDest->currentText()); }

// By default nothing is filled in, so the message keeps planning id 0 and an empty product list;
// FrmPlanningSMS supplies both.
void SmsComposeDialog::recordAgainst(qint32&, QList<qint32>&) const {}

void SmsComposeDialog::keyPressEvent(QKeyEvent* event) {
    // Escape is the cancel button; only the title bar closes without a word.
    if (event->key() == Qt::Key_Escape) return BtnAnnuler_Click();
    // The other keys must still reach QDialog, which turns Enter into a click on the default
    // button.
    QDialog::keyPressEvent(event);
}

// Also called directly by the Form_Load methods and the recipient handlers of FrmFormuleSMS,
// because neither a new empty box nor a change of recipient emits textChanged.
void SmsComposeDialog::TxtMessage_Change() {
    KorvaneFunctions::ResumeNext(source("TxtMessage_Change").constData(), [&] {
        const Exchanges::CompteurSMS c = Exchanges::CompterSMS(Message());
        LabelNb->setText(c.texte);
        QPalette p = LabelNb->palette();
        p.setColor(QPalette::WindowText, c.rouge ? QColor(255, 0, 0) : QColor(0, 0, 0));
        LabelNb->setPalette(p);
        // A count below 1 disables sending whatever the recipient; windows that need a recipient
        // to send also require a selected entry.
        BtnEnvoyer->setEnabled(c.nombre >= 1 && (!needsRecipientToSend() || CmbDest->currentIndex() >= 0));
    });
}

// Every early return leaves the window open with the text intact, so the user can correct it and
// try again.
void SmsComposeDialog::BtnEnvoyer_Click() {
    const QByteArray src = source("BtnEnvoyer_Click");
    Trap(src.constData(), Report, {}, [&] {
        const QString exp = senderName();
        if (checksRecipient()) {
            if (exp.isEmpty()) {
                KorvaneFunctions::MsgBox(QStringLiteral("L'expéditeur des SMS n'est pas défini."), KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK,
                           QStringLiteral("Envoi de SMS"));
                return;
            }
            if (CmbDest->currentIndex() < 0)
                return KorvaneMain::ErreurInvalide(CmbDest, QStringLiteral("Le numéro de téléphone"));
        }
        // The text is measured against the msg column of the sms table with its CR LF breaks, as
        // it will be sent.
        if (!ShellDb::FitsColumn(TxtMessage, Message(), "sms", "msg")) return;
        // The 0 and the empty list mean no planning and no products until recordAgainst replaces
        // them.
        Exchanges::EnvoiSMS envoi{exp, number(), Message(), 0, {}};
        recordAgainst(envoi.idplanning, envoi.idproduits);
        // A result of 0 means nothing was sent: the window stays open, and neither afterSending
        // nor the success status runs.
        if (Exchanges::EnvoyerSMS(envoi) == 0) return;
        afterSending();
        accept();
        status(QStringLiteral("SMS envoyé"), IconSent);
    });
}

void SmsComposeDialog::BtnAnnuler_Click() {
    reject();
    status(QStringLiteral("Envoi du SMS annulé"), IconNotice);
}

// ---------------------------------------------------------------------------
// FrmClientSMS

FrmClientSMS::FrmClientSMS(QWidget* parent)
    : SmsComposeDialog(QStringLiteral("FrmClientSMS"), QStringLiteral("Envoyer un SMS"), parent) {
    LblClient = label(QStringLiteral("Client :"), "LblClient", this);
    TxtClient = clientField(this);
    fields()->addRow(LblClient, TxtClient);
    fields()->addRow(LblDest, CmbDest);
    Form_Load();
}

void FrmClientSMS::Form_Load() {
    Trap("FrmClientSMS.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        KorvaneMain::DisableField(TxtClient);
        // Sets the first state of the counter and the send button; a message put in later updates
        // them through textChanged.
        TxtMessage_Change();
    });
}

// ---------------------------------------------------------------------------
// FrmPlanningSMS

FrmPlanningSMS::FrmPlanningSMS(QWidget* parent)
    : SmsComposeDialog(QStringLiteral("FrmPlanningSMS"), QStringLiteral("Envoyer un SMS"), parent) {
    LblClient = label(QStringLiteral("Client :"), "LblClient", this);
    TxtClient = clientField(this);
    LblDateHeure = label(QStringLiteral("Date prévue :"), "LblDateHeure", this);
    DtpDateHeure = Named(new KorvaneMain::CtlDate(this), "DtpDateHeure");
    DtpDateHeure->setCalendarPopup(true);
    DtpDateHeure->setLocale(QLocale(QLocale::French, QLocale::France));
    DtpDateHeure->setDisplayFormat(QStringLiteral("ddd dd MMM yyyy  -  HH:mm"));
    LblProduits = label(QStringLiteral("Prévenir pour :"), "LblProduits", this);
    LstProduits = Named(new QListWidget(this), "LstProduits");
    // Each click switches one line on or off without clearing the others.
    LstProduits->setSelectionMode(QAbstractItemView::MultiSelection);
    LstProduits->setMaximumHeight(90);
    LblCopieCommercial = label(QStringLiteral("Copie ATC :"), "LblCopieCommercial", this);
    CmbCopieCommercial = Named(new QComboBox(this), "CmbCopieCommercial");
    fields()->addRow(LblClient, TxtClient);
    fields()->addRow(LblDest, CmbDest);
    fields()->addRow(LblDateHeure, DtpDateHeure);
    fields()->addRow(LblProduits, LstProduits);
    fields()->addRow(LblCopieCommercial, CmbCopieCommercial);
    resize(480, 400);
    connect(DtpDateHeure, &QDateTimeEdit::dateTimeChanged, this, &FrmPlanningSMS::DtpDateHeure_Change);
    connect(LstProduits, &QListWidget::itemSelectionChanged, this, &FrmPlanningSMS::LstProduits_Click);
    Form_Load();
}

void FrmPlanningSMS::Form_Load() {
    Trap("FrmPlanningSMS.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        KorvaneMain::DisableField(TxtClient);
        // No copy to the representative: the list says so and stays off.
        CmbCopieCommercial->clear();
        CmbCopieCommercial->addItem(QStringLiteral("[non disponible]"));
        CmbCopieCommercial->setCurrentIndex(0);
        CmbCopieCommercial->setEnabled(false);
        TxtMessage_Change();
    });
}

// Adds a line already selected. Selecting it emits itemSelectionChanged, which would rebuild the
// message for each line added; m_filling makes LstProduits_Click ignore it. The caller must
// therefore call ChangerMessage once after the last line.
void FrmPlanningSMS::AjouterProduit(qint32 idproduit, const QString& texte) {
    m_filling = true;
    auto* item = new QListWidgetItem(texte, LstProduits);
    item->setData(IdProduitRole, idproduit);
    item->setSelected(true);
    m_filling = false;
}

QList<qint32> FrmPlanningSMS::chosenLines() const {
    QList<qint32> ids;
    for (int i = 0; i < LstProduits->count(); ++i)
        if (LstProduits->item(i)->isSelected()) ids << LstProduits->item(i)->data(IdProduitRole).toInt();
    return ids;
}

// Replaces the whole message from the selected lines and the date, so text typed by hand is lost
// at the next change of either. Setting the text also refreshes the counter through textChanged.
void FrmPlanningSMS::ChangerMessage() {
    Trap("FrmPlanningSMS.ChangerMessage", Propagate, {}, [&] {
        const QString texte = Exchanges::AnnonceLivraison(chosenLines(), DtpDateHeure->dateTime());
        // The box gets plain line feeds and Message() restores the CR LF pairs on the way out.
        TxtMessage->setPlainText(QString(texte).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    });
}

void FrmPlanningSMS::DtpDateHeure_Change() {
    if (m_filling) return;
    Trap("FrmPlanningSMS.DtpDateHeure_Change", Report, {}, [&] { ChangerMessage(); });
}

void FrmPlanningSMS::LstProduits_Click() {
    if (m_filling) return;
    Trap("FrmPlanningSMS.LstProduits_Click", Report, {}, [&] { ChangerMessage(); });
}

// The selection is read at the moment of sending, so the products recorded are those still
// selected then.
void FrmPlanningSMS::recordAgainst(qint32& idplanning, QList<qint32>& idproduits) const {
    idplanning = IDPlanning;
    idproduits = chosenLines();
}

void FrmPlanningSMS::afterSending() {
    // The callback may be empty, and calling an empty std::function throws.
    if (FormPlanning) FormPlanning();
}

// ---------------------------------------------------------------------------
// FrmFormuleSMS

FrmFormuleSMS::FrmFormuleSMS(QWidget* parent)
    : SmsComposeDialog(QStringLiteral("FrmFormuleSMS"), QStringLiteral("Envoyer la formule par SMS"), parent) {
    fields()->addRow(LblDest, CmbDest);
    connect(CmbDest, &QComboBox::currentIndexChanged, this, &FrmFormuleSMS::CmbDest_Change);
    // activated also fires when the user picks the entry already selected, which
    // currentIndexChanged does not report.
    connect(CmbDest, &QComboBox::activated, this, &FrmFormuleSMS::CmbDest_Click);
    Form_Load();
}

void FrmFormuleSMS::Form_Load() {
    Trap("FrmFormuleSMS.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        CmbDest->clear();
        CmbDest->addItems(Exchanges::DestinatairesCommerciaux());
        // addItems has selected the first representative; -1 undoes that, so the user has to
        // choose one.
        CmbDest->setCurrentIndex(-1);
        TxtMessage_Change();
        // Has to follow TxtMessage_Change, which sets the same button.
        if (CmbDest->count() == 0) BtnEnvoyer->setEnabled(false);
    });
}

void FrmFormuleSMS::CmbDest_Change() { TxtMessage_Change(); }
void FrmFormuleSMS::CmbDest_Click() { TxtMessage_Change(); }

// The entries here come from DestinatairesCommerciaux, so they need their own reading instead of
// the NumeroEntree used for client numbers.
QString FrmFormuleSMS::number() const { return Exchanges::NumeroEntreeCommercial(CmbDest->currentText()); }

// ---------------------------------------------------------------------------
// Opening the windows

namespace Exchanges {

namespace {

// The checks both client windows make before loading; false when one failed
// (its status message shown).
bool clientReady(qint32 idclient, Exchanges::Destinataires& numeros, QString& client) {
    // numeros is filled even when a check fails, but client only on success. With both the sender
    // and the number missing, only the sender message appears.
    const QString exp = senderName();
    const Clients::InfosClient infos = Clients::GetInfosIDClient(idclient);
    numeros = Exchanges::NumerosPortables(idclient);
    if (exp.isEmpty()) {
        status(QStringLiteral("Vous n'avez pas défini l'expéditeur des SMS"), IconNotice);
        return false;
    }
    if (numeros.entrees.isEmpty()) {
        status(QStringLiteral("Pas de numéro de portable pour ce client"), IconNotice);
        return false;
    }
    // Gives "name, commune"; the comma stays even when the commune is empty.
    client = infos.nomclient + QStringLiteral(", ") + infos.commune;
    return true;
}

}  // namespace

void EnvoyerSMSClient(qint32 idclient) {
    Trap("AppFunctions.EnvoyerSMSClient", Propagate, {idclient}, [&] {
        Exchanges::Destinataires numeros;
        QString client;
        // No message is needed here, as clientReady has already shown the reason in the status
        // bar.
        if (!clientReady(idclient, numeros, client)) return;
        FrmClientSMS w;
        w.TxtClient->setText(client);
        fillRecipients(w.CmbDest, numeros);
        KorvaneFunctions::ShowModal(w);
    });
}

void EnvoyerSMSPlanning(qint32 idclient, qint32 idplanning, const QDateTime& prevue,
                        const std::function<void()>& rechargerPlanning) {
    Trap("AppFunctions.EnvoyerSMSPlanning", Propagate, {idclient, idplanning}, [&] {
        Exchanges::Destinataires numeros;
        QString client;
        if (!clientReady(idclient, numeros, client)) return;
        const QList<Exchanges::LigneAnnonce> lignes = Exchanges::LignesPlanningClient(idclient, idplanning);
        if (lignes.isEmpty()) {
            status(QStringLiteral("Pas de produit dans ce bon de livraison"), IconFailure);
            return;
        }
        FrmPlanningSMS w;
        // Reloads the planning through afterSending once a message has gone out, while this window
        // is still open.
        w.FormPlanning = rechargerPlanning;
        {
            // Setting the date would otherwise build a message before any product is in the list.
            // The block ends with this scope, so the user's own date changes do rebuild the text.
            const QSignalBlocker quiet(w.DtpDateHeure);
            w.DtpDateHeure->setDateTime(prevue);
        }
        w.IDPlanning = idplanning;
        w.TxtClient->setText(client);
        fillRecipients(w.CmbDest, numeros);
        for (const Exchanges::LigneAnnonce& l : lignes) w.AjouterProduit(l.idproduit, l.texte);
        // The single build of the first text; it needs the date and all the lines in place.
        w.ChangerMessage();
        KorvaneFunctions::ShowModal(w);
    });
}

// No client is involved, so clientReady is not run; the constructor has already loaded the
// representatives when the text is set.
void EnvoyerSMSFormule(const QString& message) {
    Trap("AppFunctions.EnvoyerSMSFormule", Propagate, {}, [&] {
        FrmFormuleSMS w;
        // The box holds plain line feeds; Message() gives CR LF back.
        w.TxtMessage->setPlainText(QString(message).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        KorvaneFunctions::ShowModal(w);
    });
}

}  // namespace Exchanges
