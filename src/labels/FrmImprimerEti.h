#pragma once
// "Impression d'étiquettes": feed labels printed on demand for a batch, an
// order line, a formula or a raw material. The subject proposes name, batch
// text, complement, directions and manufacturer; the model and packaging the
// number of labels. One shared window; it stays open after printing.
#include <QWidget>
#include "shell/CtlDate.h"

namespace Labels {
struct PropositionEti;
}

class CtlListe;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

class FrmImprimerEti : public QWidget {
    Q_OBJECT
public:
    explicit FrmImprimerEti(QWidget* parent = nullptr);

    QRadioButton* OptFab;
    QLineEdit* TxtNoFab;
    QRadioButton* OptProduit;
    QLineEdit* TxtNoProduit;
    QRadioButton* OptFormule;
    QComboBox* CmbFormule;
    QRadioButton* OptMP;
    QComboBox* CmbMP;
    QLineEdit* TxtNom;
    QComboBox* CmbCond;
    QComboBox* CmbModeleEti;
    QLineEdit* TxtCopies;
    QScrollBar* VScrollQuantite;
    QLineEdit* TxtNoLot;
    QLineEdit* TxtPoids;
    QLabel* LblKg;
    KorvaneMain::CtlDate* DtpDate;
    CtlListe* CmbComplement;
    CtlListe* CmbModeEmploi;
    CtlListe* CmbFabricant;
    QCheckBox* ChkApercu;
    QCheckBox* ChkEANA4;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;

public slots:
    void OptFab_Click();
    void OptProduit_Click();
    void OptFormule_Click();
    void OptMP_Click();
    void TxtNoFab_LostFocus();
    void TxtNoProduit_LostFocus();
    void CmbFormule_LostFocus();
    void CmbMP_LostFocus();
    void CmbCond_Click();
    void CmbModeleEti_Click();
    void TxtCopies_LostFocus();
    void VScrollQuantite_Change();
    void BtnOK_Click();
    void BtnFermer_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    // The chosen subject's field on, the three others off.
    void chooseSubject(QWidget* field);
    void propose(const Labels::PropositionEti& p);
};

namespace Labels {
// Registers the window the words "etiquette", "etiquettes",
// "imprimeretiquette" and "imprimeretiquettes" open.
void InstallLabelWindows();
}  // namespace Labels
