#pragma once
// The receipt window "Entrée de matière première": one raw-material receipt in
// its fields; "&OK" saves it (a new one after its cell balance), "&Modifier..."
// loads a recorded one and locks what may no longer change.
#include <QWidget>
#include "shell/CtlDate.h"

class CtlListe;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class FrmMPEntree : public QWidget {
    Q_OBJECT
public:
    explicit FrmMPEntree(QWidget* parent = nullptr);

    void setAjout(bool ajout) { m_ajout = ajout; }
    bool ajout() const { return m_ajout; }

    QLineEdit* TxtNoInt;
    QComboBox* CmbNomMP;
    CtlListe* CmbDepot;
    QComboBox* CmbNoCellule;
    QLineEdit* TxtFinCellule;
    QLineEdit* TxtQuantite;
    QRadioButton* OptVrac;
    QRadioButton* OptSacs;
    QLineEdit* TxtNoLot;
    QComboBox* CmbOrigine;
    QComboBox* CmbFournisseur;
    QComboBox* CmbTransporteur;
    QComboBox* CmbProvenance;
    QLineEdit* TxtImmatriculation;
    QLineEdit* TxtMarchandise;
    QPushButton* BtnMarchandise;
    QComboBox* CmbNettoyage;
    QPlainTextEdit* TxtControles;
    KorvaneMain::CtlDate* DtpDateHeure;
    KorvaneMain::CtlDate* DtpDatePeremption;
    QPushButton* BtnOK;
    QPushButton* BtnEffacer;
    QPushButton* BtnFermer;
    QPushButton* BtnModifier;

public slots:
    void BtnModifier_Click();
    bool Modif(int idstockentree);
    void BtnOK_Click();
    void BtnEffacer_Click();
    void BtnFermer_Click();
    void BtnMarchandise_Click();
    void CmbNomMP_LostFocus();
    void CmbNoCellule_LostFocus();
    void Form_Activate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void DtpDateHeure_Change();
    void refreshCell();

    bool m_ajout = true;
    bool m_chargement = false;
};

namespace Stock {
// Registers the stock windows with the command words.
void InstallStockWindows();
}  // namespace Stock
