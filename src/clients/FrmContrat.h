#pragma once
// "Contrat client": one supply contract (client, number, formula, quantity,
// price, delivery quantity, three dates, comment) and its operations.
#include "clients/FrmCompte.h"
#include "shell/CtlDate.h"

class QComboBox;
class QPlainTextEdit;

class FrmContrat : public FrmCompte {
    Q_OBJECT
public:
    explicit FrmContrat(QWidget* parent = nullptr);

    QLineEdit* TxtNoContrat;
    QComboBox* CmbFormule;
    QLineEdit* TxtPrix;
    QLineEdit* TxtTonnage;
    KorvaneMain::CtlDate* DtpDate;
    KorvaneMain::CtlDate* DtpDebut;
    KorvaneMain::CtlDate* DtpFin;
    QPlainTextEdit* TxtCommentaire;

protected:
    QWidget* suivant() const override;
    bool charger(qint32 id) override;
    std::optional<Clients::ErreurChamp> enregistrer() override;
    void effacerChamps() override;
    QString detail() const override;

private:
    void Form_Load();
};
