#pragma once
// The three SMS compose windows: to a client (FrmClientSMS), announcing a
// trip to a client (FrmPlanningSMS) and carrying a formula to a sales
// representative (FrmFormuleSMS). They share the message box, its counter
// and the send procedure; each is shown modally by its opening procedure.
#include <QDateTime>
#include <QDialog>
#include <QList>

#include <functional>
#include "shell/CtlDate.h"

class QComboBox;
class QFormLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class SmsComposeDialog : public QDialog {
    Q_OBJECT
public:
    QLabel* LblDest;
    QComboBox* CmbDest;
    QPlainTextEdit* TxtMessage;
    QLabel* LabelNb;
    QPushButton* BtnEnvoyer;
    QPushButton* BtnAnnuler;

    // The message as it is sent and counted: line breaks as CR LF.
    QString Message() const;

public slots:
    void BtnEnvoyer_Click();
    void BtnAnnuler_Click();
    void TxtMessage_Change();

protected:
    SmsComposeDialog(const QString& name, const QString& caption, QWidget* parent);
    // The rows above the message box go here.
    QFormLayout* fields() const { return m_fields; }
    // Client and trip windows refuse an empty sender and an unselected number.
    virtual bool checksRecipient() const { return true; }
    virtual QString number() const;
    virtual bool needsRecipientToSend() const { return false; }
    // The order lines and trip a sending is recorded against.
    virtual void recordAgainst(qint32& idplanning, QList<qint32>& idproduits) const;
    virtual void afterSending() {}
    void keyPressEvent(QKeyEvent* event) override;
    QByteArray source(const char* procedure) const;

private:
    QFormLayout* m_fields;
};

// Recipients: the client's mobile numbers.
class FrmClientSMS : public SmsComposeDialog {
    Q_OBJECT
public:
    explicit FrmClientSMS(QWidget* parent = nullptr);
    QLabel* LblClient;
    QLineEdit* TxtClient;

public slots:
    void Form_Load();
};

class FrmPlanningSMS : public SmsComposeDialog {
    Q_OBJECT
public:
    explicit FrmPlanningSMS(QWidget* parent = nullptr);
    QLabel* LblClient;
    QLineEdit* TxtClient;
    QLabel* LblDateHeure;
    KorvaneMain::CtlDate* DtpDateHeure;
    QLabel* LblProduits;
    QListWidget* LstProduits;
    QLabel* LblCopieCommercial;
    QComboBox* CmbCopieCommercial;

    qint32 IDPlanning = 0;
    // Reloads the trip in the trip window that opened this one.
    std::function<void()> FormPlanning;

    // Rebuilds the message from the template, the chosen lines and the date.
    void ChangerMessage();
    // Adds the order lines, all chosen, without rebuilding the message.
    void AjouterProduit(qint32 idproduit, const QString& texte);

public slots:
    void Form_Load();
    void DtpDateHeure_Change();
    void LstProduits_Click();

protected:
    void recordAgainst(qint32& idplanning, QList<qint32>& idproduits) const override;
    void afterSending() override;

private:
    QList<qint32> chosenLines() const;
    bool m_filling = false;
};

// Recipients: the sales representatives; the formula window puts the text.
class FrmFormuleSMS : public SmsComposeDialog {
    Q_OBJECT
public:
    explicit FrmFormuleSMS(QWidget* parent = nullptr);

public slots:
    void Form_Load();
    void CmbDest_Change();
    void CmbDest_Click();

protected:
    bool checksRecipient() const override { return false; }
    QString number() const override;
    bool needsRecipientToSend() const override { return true; }
};

namespace Exchanges {

// Shows FrmClientSMS for the client, unless SMS are not set up or the client
// has no mobile number (a status message says which); returns when it closes.
void EnvoyerSMSClient(qint32 idclient);
// Shows FrmPlanningSMS for the client's lines on the trip planned at
// `prevue`; after a sending, rechargerPlanning reloads the trip window.
void EnvoyerSMSPlanning(qint32 idclient, qint32 idplanning, const QDateTime& prevue,
                        const std::function<void()>& rechargerPlanning);
// Shows FrmFormuleSMS with the message.
void EnvoyerSMSFormule(const QString& message);

}  // namespace Exchanges
