#pragma once
// "Client": creates or changes one client: number, name, address, town and
// postal code, two representatives, directions, comment, instructions,
// payment, status, invoicing account, cahiers des charges and phone numbers. Its
// save writes them all at once and closes the window.
#include "data/Precondition.h"

#include <QWidget>

class CtlListe;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace KorvaneMain {
class TypedWork;
}

class FrmClient : public QWidget {
    Q_OBJECT
public:
    explicit FrmClient(QWidget* parent = nullptr);

    QLineEdit* TxtNoInt;
    QLineEdit* TxtNoClient;
    QLineEdit* TxtNom;
    QPlainTextEdit* TxtAdresse;
    QComboBox* CmbCommune;
    QComboBox* CmbCodePostal;
    CtlListe* CmbCommercial;
    CtlListe* CmbCommercial2;
    QPlainTextEdit* TxtItineraire;
    QPlainTextEdit* TxtCommentaire;
    QPlainTextEdit* TxtConsignesFab;
    QPlainTextEdit* TxtConsignesFact;
    QPlainTextEdit* TxtConsignesLiv;
    QComboBox* CmbModePaiement;
    QComboBox* CmbEcheancePaiement;
    QComboBox* CmbCodeStatut;
    QComboBox* CmbFacturation;
    QListWidget* LstCDC;
    QTreeWidget* LstTelephone;
    QPushButton* BtnAjoutTel;
    QPushButton* BtnModifTel;
    QPushButton* BtnSupprTel;
    QPushButton* BtnPlusTel;
    QPushButton* BtnMoinsTel;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;

    // Loads the stored client; when there is none the window stays a
    // new-client window. Failures are passed up.
    void Modif(qint32 idclient);
    // The invoicing entries: the three fixed ones and the clients that
    // already invoice three clients or more.
    void ListerFact();
    // Makes the client an entry of the invoicing box (not the client itself,
    // nor one that cannot be loaded) and, with select, selects it.
    void AjoutFact(qint32 idclient, bool select);
    // The icon of every phone row: mobile, fax or phone.
    void IconesTel();

    bool NouveauClient() const { return m_nouveau; }

public slots:
    void BtnOK_Click();
    void BtnFermer_Click();
    void CmbCommune_LostFocus();
    void CmbFacturation_Click();
    void BtnAjoutTel_Click();
    void BtnModifTel_Click();
    void LstTelephone_DblClick();
    void BtnSupprTel_Click();
    void BtnPlusTel_Click();
    void BtnMoinsTel_Click();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void closeWindow();
    // Asks for a number and its description; false when not accepted.
    bool askPhone(QString& numero, QString& desc);
    void phoneLine(int row, const QString& numero, const QString& desc);

    bool m_nouveau = true;
    // The stored card as the window read it, for its save.
    KorvaneData::Precondition m_decided;
    KorvaneMain::TypedWork* m_work = nullptr;  // what the clerk typed, asked about before closing
};

namespace Clients {
// A new client window shown modally (the search window's "Ajouter...").
void FicheClientModale();
}  // namespace Clients
