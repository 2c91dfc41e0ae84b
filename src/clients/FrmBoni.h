#pragma once
// "Boni client": one bonus (client, raw material, date, quantity) and its
// operations.
#include "clients/FrmCompte.h"
#include "shell/CtlDate.h"

class QComboBox;

class FrmBoni : public FrmCompte {
    Q_OBJECT
public:
    explicit FrmBoni(QWidget* parent = nullptr);

    QComboBox* CmbMP;
    KorvaneMain::CtlDate* DtpDate;

protected:
    QWidget* suivant() const override;
    bool charger(qint32 id) override;
    std::optional<Clients::ErreurChamp> enregistrer() override;
    void effacerChamps() override;
    QString detail() const override;

private:
    void Form_Load();
};
