#pragma once
// "Statistiques de commande": the last month of a six-month period, the
// representatives, the detail; OK previews the statistics and the window
// stays open for the next ones. One shared window.
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;

class FrmCommandeStats : public QWidget {
    Q_OBJECT
public:
    explicit FrmCommandeStats(QWidget* parent = nullptr);

    QLabel* Label1;
    QDateEdit* DtpDebut;
    QLabel* Label2;
    QDateEdit* DtpFin;
    QLabel* Label3;
    QListWidget* LstCommerciaux;
    QCheckBox* ChkTous;
    QCheckBox* ChkDetail;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;

public slots:
    void DtpFin_Change();
    void ChkTous_Click();
    void BtnOK_Click();
    void BtnFermer_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
};

namespace KorvaneAppData {
// Registers the order statistics window with the command registry.
void InstallOrderStatsWindow();
}  // namespace KorvaneAppData
