#pragma once
// "Gestion des utilisateurs": the accounts of the MariaDB/MySQL server that
// holds the site database, with adding and deleting.
#include <QDialog>
#include <QIcon>
#include <QList>

class QPushButton;
class QTreeWidget;

class FrmKorvaneUserManager : public QDialog {
    Q_OBJECT
public:
    explicit FrmKorvaneUserManager(QWidget* parent = nullptr);

    QTreeWidget* LstUsers;
    QPushButton* BtnAjouter;
    QPushButton* BtnModifier;
    QPushButton* BtnSupprimer;
    QPushButton* BtnFermer;
    QList<QIcon> ImgLstUsers;

    // Fills the list from the server. False when the server refused access:
    // the window has then said so and closed.
    bool Lister();
    // The window refused to open (no MariaDB/MySQL server, or access refused).
    bool Refused() const { return m_refused; }

public slots:
    void Form_Load();
    void BtnAjouter_Click();
    void BtnSupprimer_Click();
    void BtnFermer_Click();

private:
    bool m_refused = false;
};

namespace DataWindows {
// Shows the manager modally (the commands "users", "utilisateurs"...).
void ShowUserManager();
}  // namespace DataWindows
