#pragma once
// "Echange client": one grain exchange (client, cereal raw material, gross
// weight and quality measures, the net weight from the cereal's grids, price,
// flags) and its operations.
#include "clients/FrmCompte.h"
#include "shell/CtlDate.h"

class QCheckBox;
class QComboBox;

class FrmEchange : public FrmCompte {
    Q_OBJECT
public:
    explicit FrmEchange(QWidget* parent = nullptr);

    QComboBox* CmbMP;
    KorvaneMain::CtlDate* DtpDate;
    QLineEdit* TxtPrix;
    QLineEdit* TxtPoidsBrut;
    QLineEdit* TxtHumidite;
    QLineEdit* TxtImpurete;
    QLineEdit* TxtPS;
    QCheckBox* ChkVirtuel;
    QCheckBox* ChkDecouvert;
    QPushButton* BtnCalcPoidsNet;

public slots:
    void BtnCalcPoidsNet_Click();

protected:
    QWidget* suivant() const override;
    bool charger(qint32 id) override;
    std::optional<Clients::ErreurChamp> enregistrer() override;
    void effacerChamps() override;
    QString detail() const override;

private:
    void Form_Load();
};
