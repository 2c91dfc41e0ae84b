#pragma once
// The connection chooser shown at start-up when database.dat names no
// connection to open directly: pick an address, type the user name and the
// password (remembered per connection when asked), or open the manager.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class FrmKorvaneConnection : public QDialog {
    Q_OBJECT
public:
    explicit FrmKorvaneConnection(QWidget* parent = nullptr);

    QLabel* LblServer;
    QComboBox* CmbServer;
    QLabel* LblUser;
    QLineEdit* TxtUser;
    QLabel* LblPass;
    QLineEdit* TxtPass;
    QCheckBox* ChkSavePassword;
    QPushButton* BtnOK;
    QPushButton* BtnQuit;
    QPushButton* BtnManager;

    // On only once "Connexion" was clicked; InitConnect reads it after the window closed.
    bool Confirmed() const { return m_confirmed; }

public slots:
    void Form_Load();
    void Form_Activate();
    void CmbServer_Click();
    void BtnOK_Click();
    void BtnQuit_Click();
    void BtnManager_Click();
    // Escape and the title-bar close: as "Quitter".
    void reject() override;

protected:
    bool event(QEvent* e) override;

private:
    // The field the user types next: the password once a user name is there.
    void focusNextField();

    bool m_confirmed = false;
};

namespace DataWindows {
// The chooser as InitConnect uses it: filled with the addresses of
// database.dat, the default one selected, shown modally. False when it was
// closed without "Connexion".
bool ShowConnectionChooser();
}  // namespace DataWindows
