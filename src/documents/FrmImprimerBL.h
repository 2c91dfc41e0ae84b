#pragma once
// "Impression bon de livraison": the note's date and models, the copies
// wanted (kept per workstation), preview or print, and the labels of its
// lines. Opened by ImprimerBonLivraison: property ModeImpression, then
// ChargerBL, which shows it modal until it is closed or hidden.
#include "documents/DeliveryNotePrinting.h"

#include <QDialog>
#include <QList>
#include <QString>
#include "shell/CtlDate.h"

class CtlListe;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

class FrmImprimerBL : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString ModeImpression MEMBER ModeImpression)
public:
    explicit FrmImprimerBL(QWidget* parent = nullptr);

    QLabel* LblNoInt;
    QLineEdit* TxtNoInt;
    QLabel* LblClient;
    QLineEdit* TxtClient;
    QLabel* LblDateHeure;
    KorvaneMain::CtlDate* DtpDateHeure;
    QLabel* LblModele;
    QComboBox* CmbModele;
    QCheckBox* ChkClient;
    QCheckBox* ChkClientProduit;
    QCheckBox* ChkNegoce;
    QCheckBox* ChkFabricant;
    QCheckBox* ChkFabricantBis;
    QCheckBox* ChkApercu;
    QCheckBox* ChkEtiquettes;
    QWidget* PctEti;
    QListWidget* LstProduit;
    QLabel* LblModeleEti;
    QComboBox* CmbModeleEti;
    QLabel* LblEnreg;
    CtlListe* CmbFabricant;
    QLabel* LblComplement;
    CtlListe* CmbComplement;
    QLabel* LblModeEmploi;
    CtlListe* CmbModeEmploi;
    QPushButton* BtnOK;
    QPushButton* BtnAnnuler;

    // "P" print, "A" preview; set by the opener before ChargerBL.
    QString ModeImpression = QStringLiteral("P");

public slots:
    void ChargerBL(int idbl);
    void BtnOK_Click();
    void BtnAnnuler_Click();
    void ChkEtiquettes_Click();
    void LstProduit_Click();
    void CmbModeleEti_Click();
    void CmbFabricant_Change();
    void CmbComplement_Change();
    void CmbModeEmploi_Change();

private:
    void Form_Load();
    void GetCopyStatus(QCheckBox* box, const QString& name);
    void SetCopyStatus(QCheckBox* box, const QString& name);

    void showLine();
    // Stores a list control's choice into the current line's label.
    void changeLine(CtlListe* control, qint32 Documents::LigneEtiquette::*field);

    // The label lines, entry k of LstProduit for record k.
    QList<Documents::LigneEtiquette> m_Lignes;
    // What the dialog showed of the note when it loaded it: OK reads it again.
    KorvaneData::Precondition m_decided;
    bool m_ShowAgain = false;
};

namespace Documents {
// Registers the window the words "imprimerbonlivraison" and "apercubonlivraison"
// open, the manufacturing sheet, the truck round sheet, the list of delivery
// notes and the print-model editor.
void InstallDocumentWindows();
}  // namespace Documents
