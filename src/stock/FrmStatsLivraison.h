#pragma once
// "Statistiques livraisons": the kilograms weighed for one sales
// representative's clients over a month or a period and carried by one truck,
// shown in a box.
#include <QWidget>

class CtlListe;
namespace KorvaneMain {
class CtlDate;
}
class QCheckBox;
class QPushButton;
class QRadioButton;

class FrmStatsLivraison : public QWidget {
    Q_OBJECT
public:
    explicit FrmStatsLivraison(QWidget* parent = nullptr);

    CtlListe* CmbCommercial;
    CtlListe* CmbCamion;
    QRadioButton* OptMois;
    KorvaneMain::CtlDate* DtpMois;
    QRadioButton* OptPeriode;
    KorvaneMain::CtlDate* DtpDebut;
    KorvaneMain::CtlDate* DtpFin;
    QCheckBox* ChkDetail;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;

public slots:
    void Form_Load();
    void OptMois_Click();
    void OptPeriode_Click();
    void BtnOK_Click();
    void BtnFermer_Click();
};
