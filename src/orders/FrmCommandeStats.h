#pragma once
// "Statistiques de commande": the last month of a six-month period, the
// representatives, the detail; OK previews the statistics and the window
// stays open for the next ones. One shared window.
#include "ui_FrmCommandeStats.h"

#include <QWidget>

class FrmCommandeStats : public QWidget, public Ui::FrmCommandeStats {
    Q_OBJECT
public:
    explicit FrmCommandeStats(QWidget* parent = nullptr);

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

namespace Orders {
// Registers the order statistics window with the command registry.
void InstallOrderStatsWindow();
}  // namespace Orders
