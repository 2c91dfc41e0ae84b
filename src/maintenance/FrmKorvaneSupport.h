#pragma once
// "Support": the messages of the maker's support service for this
// workstation, and writing one.
#include <QList>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class FrmKorvaneSupport : public QWidget {
    Q_OBJECT
public:
    explicit FrmKorvaneSupport(QWidget* parent = nullptr);

    QTreeWidget* LstMessages;
    QLineEdit* TxtSujet;
    QLineEdit* TxtDate;
    QPlainTextEdit* TxtMessage;
    QPushButton* BtnActualiser;
    QPushButton* BtnEcrire;

    // Reloads the list; failures pass up to the caller.
    void Lister();

public slots:
    void Form_Load();
    void BtnActualiser_Click();
    void LstMessages_ItemClick(QTreeWidgetItem* item);
    void BtnEcrire_Click();
};

namespace Maintenance {
void InstallSupportWindow();
}

namespace Maintenance {
// The About box, the options window and the support window, for the command words.
void InstallSupportWindows();
}
