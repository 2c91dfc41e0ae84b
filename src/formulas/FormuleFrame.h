#pragma once
// The formula pane shared by the formula editor (FrmFormule) and the formula
// list (FrmFormules): the header fields, the cahiers des charges and depots, and
// the composition editor with its total. The pane reads its controls into a
// Formulas::FormuleInput, calls the domain code and fills them back; the two
// windows add their own buttons and modes around it.
#include "formulas/FormulaRecord.h"

#include <QWidget>
#include <functional>
#include "shell/CtlDate.h"

class CtlListe;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

class FormuleFrame : public QWidget {
    Q_OBJECT
public:
    // `owner` names the procedures in the error chain ("FrmFormule", "FrmFormules");
    // withPrintButton adds "Imprimer composition" beside "Afficher %...".
    FormuleFrame(const QString& owner, bool withPrintButton, QWidget* parent = nullptr);

    QLineEdit* TxtNoInt;
    QLineEdit* TxtNomFormule;
    CtlListe* CmbComplement;
    CtlListe* CmbModeEmploi;
    CtlListe* CmbFamilleFab;
    QCheckBox* ChkEchange;
    QCheckBox* ChkBoni;
    QCheckBox* ChkAfficher;
    QCheckBox* ChkFabricable;
    QLineEdit* TxtCodeFacture;
    QLineEdit* TxtCodeFactureBig;
    QLineEdit* TxtCodeFactureSac;
    QLineEdit* TxtCodeFactureContrat;
    QLineEdit* TxtCodeFormulation;
    QLineEdit* TxtCodeEAN;
    QListWidget* LstCDC;
    QListWidget* LstDepot;
    QCheckBox* ChkCompo;
    QWidget* PctFormule2;
    QGroupBox* FrameComposants;
    QWidget* PctComposants;
    QComboBox* CmbNomMP;
    QLineEdit* TxtQuantite;
    QPushButton* BtnAjout;
    QPushButton* BtnSuppr;
    QPushButton* BtnPlus;
    QPushButton* BtnMoins;
    QTreeWidget* LstComposants;
    QLabel* LblPourcentage;
    QLabel* LblDateHeure;
    KorvaneMain::CtlDate* DtpDateHeure;
    QPushButton* BtnAfficherPourcent;
    QPushButton* BtnSMS;
    QPushButton* BtnImprimerCompo = nullptr;

    // The new-formula flag: insert rather than update at the save.
    bool nouvelle = true;

    // Hooks of the list window: after CalcPourcent, ActiverCompo, DesactiverCompo.
    std::function<void()> afterCalcPourcent, afterActiverCompo, afterDesactiverCompo;
    // The default button of the window ("+" while the raw material or the
    // quantity has the focus), and the window's own default to give back.
    std::function<void(QPushButton*)> setDefaultButton;
    QPushButton* windowDefault = nullptr;

    // The pane width, fixed; the height follows the window.
    static constexpr int PaneWidth = 630;

    // Fills the pick lists and presets them (the loading of the editor).
    void ChargerListes();
    // Loads the formula; false (after the beep) when it does not exist.
    bool Modif(qint32 idformule);
    // Empties the pane for a new formula (the editor's "Nouveau" without the focus step).
    void Effacer();
    // The identifier field and the focus, as when the window becomes active.
    void Activer();
    // The save of the typed formula with its messages; true when saved.
    bool Enregistrer();
    Formulas::FormuleInput input() const;
    QList<Formulas::LigneCompo> lignes() const;

    void SetFormuleEnabled(bool on);

public slots:
    void CalcPourcent();
    void ActiverCompo();
    void DesactiverCompo();
    void ChkCompo_Click();
    void BtnAjout_Click();
    void BtnSuppr_Click();
    void BtnPlus_Click();
    void BtnMoins_Click();
    void LstComposants_DblClick();
    void BtnSMS_Click();
    void BtnAfficherPourcent_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KorvaneData::Precondition m_decided;  // the formula as Modif read it
    QString proc(const char* name) const;
    void build();
    void layOut();
    void addLine(const QString& nommp, const QString& pourcent);
    void swapLines(int a, int b);

    QString m_owner;
};
