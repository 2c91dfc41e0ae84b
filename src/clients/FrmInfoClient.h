#pragma once
// "Informations client": one client on one screen (details, phone numbers,
// cahiers des charges, open contracts, exchanges and bonuses), found by number or
// part of a name; opens the client file, the accounts behind the lines, the
// account sheet, the SMS window and the route page.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class FrmInfoClient : public QWidget {
    Q_OBJECT
public:
    explicit FrmInfoClient(QWidget* parent = nullptr);

    QLabel* LblNoClient;
    QLineEdit* TxtNoClient;
    QPushButton* BtnChercher;
    QPlainTextEdit* TxtInfos;
    QTreeWidget* LstContrats;
    QPushButton* BtnModifier;
    QPushButton* BtnImprimer;
    QPushButton* BtnEnvoiSMS;
    QPushButton* BtnCarte;
    QPushButton* BtnFermer;

    // Searches the text as BtnChercher does; failures pass up.
    Q_INVOKABLE bool AfficherInfos(const QString& noclient);

public slots:
    void BtnChercher_Click();
    void BtnModifier_Click();
    void BtnImprimer_Click();
    void BtnEnvoiSMS_Click();
    void BtnCarte_Click();
    void BtnFermer_Click();
    void LstContrats_DblClick();

    QSize sizeHint() const override { return {660, 580}; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_cadre = false;
    void Form_Load();
    void search();
    void Afficher();
    // The client on show; 0 when none.
    qint32 shownId() const;
};
