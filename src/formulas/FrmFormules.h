#pragma once
// "Gestion des formules": the formula list, one shared instance. Left the
// seven filters above the list of formulas; right the formula pane
// (FormuleFrame) bound to the selected formula. Browsing shows the selected
// formula read-only; "Créer formule" and "Modifier" lock the list and open
// the pane until "OK" or "Annuler".
#include "formulas/FormulaList.h"

#include <QPointer>
#include <QWidget>

class CtlListe;
class FormuleFrame;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class FrmFormules : public QWidget {
    Q_OBJECT
public:
    explicit FrmFormules(QWidget* parent = nullptr);
    ~FrmFormules() override;

    QGroupBox* FrameFiltrage;
    QWidget* PctFiltrage;
    QLineEdit* TxtFiltreNom;
    QCheckBox* ChkFiltreInactives;
    CtlListe* CmbFiltreComplement;
    CtlListe* CmbFiltreModeEmploi;
    CtlListe* CmbFiltreCDC;
    CtlListe* CmbFiltreDepot;
    CtlListe* CmbFiltreFamilleFab;
    CtlListe* CmbFiltreMP;
    QGroupBox* FrameFormules;
    QWidget* PctFormules;
    QTreeWidget* LstFormules;
    QPushButton* BtnCreer;
    QPushButton* BtnModifier;
    QPushButton* BtnImprimerListe;
    QGroupBox* FrameFormule;
    FormuleFrame* Pane;
    QPushButton* BtnOK;
    QPushButton* BtnAnnuler;

    // The query and the description of the last listing (ReqListe, DescFiltre).
    const Formulas::RequeteListe& ReqListe() const { return m_req; }
    QString DescFiltre() const { return m_req.desc; }

    // The least outer size, in twips.
    static constexpr int MinWidthTwips = 14565;
    static constexpr int MinHeightTwips = 8820;

public slots:
    void Lister();
    void Afficher(int idformule);
    void BtnModifier_Click();
    void ActiverFormule();
    void DesactiverFormule();
    void ActiverListe();
    void DesactiverListe();
    void LstFormules_Click();
    void BtnCreer_Click();
    void BtnAnnuler_Click();
    void BtnOK_Click();
    void BtnImprimerListe_Click();
    void BtnImprimerCompo_Click();
    void Form_Resize();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The close box of the window's frame (or of the window itself) asks
    // first; a close asked by the program (the end of the session) does not.
    bool confirmClose();
    bool m_closeConfirmed = false;
    void buildFilters();
    void Effacer();
    void printButtonState();
    QTreeWidgetItem* selectedFormula() const;
    void setDefault(QPushButton* button);

    Formulas::RequeteListe m_req;
    QPointer<QPushButton> m_default;
    bool m_listing = false;
    bool m_sizeApplied = false;
    bool m_resizing = false;
};
