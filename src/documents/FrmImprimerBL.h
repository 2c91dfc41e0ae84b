#pragma once
// "Impression bon de livraison": the note's date and models, the copies
// wanted (kept per workstation), preview or print, and the labels of its
// lines. Opened by ImprimerBonLivraison: property ModeImpression, then
// ChargerBL, which shows it modal until it is closed or hidden.
#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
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
    QDateTimeEdit* DtpDateHeure;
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
    QLabel* LblModeleEti;
    QComboBox* CmbModeleEti;
    QPushButton* BtnOK;
    QPushButton* BtnAnnuler;

    // "P" print, "A" preview; set by the opener before ChargerBL.
    QString ModeImpression = QStringLiteral("P");

public slots:
    void ChargerBL(int idbl);
    void BtnOK_Click();
    void BtnAnnuler_Click();
    void ChkEtiquettes_Click();

private:
    void Form_Load();
    void GetCopyStatus(QCheckBox* box, const QString& name);
    void SetCopyStatus(QCheckBox* box, const QString& name);

    // The order lines of the note's client on its trip (label lines).
    QList<qint32> m_References;
    bool m_ShowAgain = false;
};

namespace KorvaneAppPrint {
// Registers the window the words "imprimerbonlivraison" and "apercubonlivraison"
// open, the manufacturing sheet, the truck round sheet, the list of delivery
// notes and the print-model editor.
void InstallDocumentWindows();
}  // namespace KorvaneAppPrint
