#pragma once
// "Statistiques matières premières": the kilograms of a raw material, or of
// an exchange cereal, ordered over a period, for one depot or all; totals in
// a box, lists through the reports.
#include <QWidget>

class CtlListe;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class FrmMPStats : public QWidget {
    Q_OBJECT
public:
    explicit FrmMPStats(QWidget* parent = nullptr);

    CtlListe* CmbDepot;
    QRadioButton* OptMP;
    QComboBox* CmbMP;
    QRadioButton* OptEchange;
    QComboBox* CmbEchange;
    QCheckBox* ChkDetail;
    QCalendarWidget* MvwDebut;
    QCalendarWidget* MvwFin;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;

public slots:
    void Form_Load();
    void CmbDepot_Change();
    void OptMP_Click();
    void OptEchange_Click();
    void BtnOK_Click();
    void BtnFermer_Click();
};
