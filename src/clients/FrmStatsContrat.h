#pragma once
// "Statistiques sur les contrats": the criteria of the contract statistics
// (six months ending on the chosen month, representatives, layout, grouping);
// OK previews the print and keeps the window open.
#include <QWidget>

namespace KorvaneMain {
class CtlDate;
}

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class FrmStatsContrat : public QWidget {
    Q_OBJECT
public:
    explicit FrmStatsContrat(QWidget* parent = nullptr);

    KorvaneMain::CtlDate* DtpDebut;
    KorvaneMain::CtlDate* DtpFin;
    QListWidget* LstCommerciaux;
    QCheckBox* ChkTous;
    QRadioButton* OptClientsFormules;
    QRadioButton* OptFormules;
    QCheckBox* ChkGrouper;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;

public slots:
    void ChkTous_Click();
    void DtpFin_Change();
    void BtnOK_Click();
    void BtnFermer_Click();

    QSize sizeHint() const override { return {380, 380}; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_cadre = false;
    void Form_Load();
};
