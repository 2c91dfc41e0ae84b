#pragma once
// "Liste des clients": finds a client by a part of its name, shows its
// details, and hands the chosen one back in ClientChoisi. Modal; also offers
// a new client and the import of one from the accounting program's file.
#include "clients/ClientRecord.h"
#include "clients/ClientServices.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class FrmNoClient : public QDialog {
    Q_OBJECT
public:
    explicit FrmNoClient(QWidget* parent = nullptr);

    QLineEdit* TxtNomClient;
    QListWidget* LstClients;
    QPlainTextEdit* TxtInfos;
    QLabel* LblNoClient;
    QLineEdit* TxtNoClient;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;
    QPushButton* BtnAjout;
    QPushButton* BtnImporter;

    // What Enter in the name box does: the search, or the choice of the one
    // client listed.
    void ValideNomClient();

public slots:
    void TxtNomClient_Change();
    void LstClients_Click();
    void LstClients_DblClick();
    void BtnOK_Click();
    void BtnFermer_Click();
    void BtnAjout_Click();
    void BtnImporter_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void search();
    void moveDown();
    void moveUp();

    QList<Clients::InfosClient> m_clients;
};

namespace Clients {

// The search window on a text, modal: it empties ClientChoisi when it loads
// and fills it with the client picked. With searchNow the name search runs at
// once (ValideNomClient).
void ChercherNomClient(const QString& text, bool searchNow);

}  // namespace Clients
