#pragma once
// The connection manager: edits the addresses and options of database.dat,
// which connection is the default and whether the chooser shows at start-up.
// Saving writes the file and ends the program, so the next start uses it.
#include <QDialog>
#include <QIcon>
#include <QList>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class FrmKorvaneConnectionManager : public QDialog {
    Q_OBJECT
public:
    explicit FrmKorvaneConnectionManager(QWidget* parent = nullptr);

    QTreeWidget* LstDatabases;
    QCheckBox* ChkMasquer;
    QPushButton* BtnModifier;
    QPushButton* BtnParDefaut;
    QPushButton* BtnAjouter;
    QPushButton* BtnSupprimer;
    QPushButton* BtnOK;
    QPushButton* BtnQuit;
    // The list's icons; the rows show icon 1.
    QList<QIcon> ImgLstDatabase;

    // The row shown in bold (the default connection), -1 when the list is empty.
    int DefaultRow() const;

public slots:
    void Form_Load();
    void BtnParDefaut_Click();
    void BtnModifier_Click();
    void LstDatabases_DblClick();
    void BtnOK_Click();
    void BtnQuit_Click();

private:
    void addRow(const QString& address, const QString& option);
};

namespace DataWindows {
// The manager shown modally (what ShowConnectionManager opens).
void ShowConnectionManagerWindow();
}  // namespace DataWindows
