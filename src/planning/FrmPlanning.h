#pragma once
// "Planning de chargement/livraison": the editor of one delivery trip. The
// header (number, depot, truck, driver, date, three boxes), the compartment
// grid with one row per load and per empty compartment, and the commands on
// loads, delivery notes and the trip itself. One new window per trip.
#include "data/Precondition.h"
#include "planning/PlanningGridModel.h"

#include <QWidget>
#include "shell/CtlDate.h"

class CtlListe;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

class FrmPlanning : public QWidget {
    Q_OBJECT
public:
    explicit FrmPlanning(QWidget* parent = nullptr);

    QLabel* LblNoInt;
    QLineEdit* TxtNoInt;
    CtlListe* CmbDepot;
    QLabel* LblCamion;
    CtlListe* CmbCamion;
    QComboBox* CmbChauffeur;
    KorvaneMain::CtlDate* DtpDateHeure;
    QCheckBox* ChkTraceOK;
    QCheckBox* ChkFactOK;
    QCheckBox* ChkVidangeCamion;
    QFrame* Line1;
    QPushButton* BtnActualiser;
    QPushButton* BtnAjout;
    QPushButton* BtnSuppr;
    QPushButton* BtnDeplacer;
    QPushButton* BtnPlus;
    QPushButton* BtnMoins;
    QPushButton* BtnCreerBL;
    QPushButton* BtnImprimerBL;
    QPushButton* BtnImprimer;
    QPushButton* BtnFin;
    QPushButton* BtnEnvoiPyxolde;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;
    QTableView* LstPlanning;
    Planning::PlanningGridModel* Grid;
    QMenu* MnuCases;
    // CmdCase(0) is the heading; 1.. the compartments.
    QList<QAction*> CmdCase;
    QAction* CmdAutrePlanning;

    qint32 NbCases = 0;
    bool AvecPyxolde = false;

    // The text of a column (1..16) of the selected row; "" when none.
    QString Cell(int col) const;
    int SelectedRow() const;
    // The side-bar label of the minimised window.
    QString LibelleReduit() const;

public slots:
    bool Modif(int idplanning);
    void InitCases();
    void AfficherCases();
    void InverseCase(int caseA, int caseB);
    void RecalcRowsAndColumns();

    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();
    void BtnActualiser_Click();
    void LstPlanning_MouseUp(int button, int shift, int x, int y);
    void LstPlanning_KeyUp(int keyCode, int shift);
    void BtnFermer_Click();
    void BtnOK_Click();
    void CmbCamion_Change();
    void BtnAjout_Click();
    void BtnSuppr_Click();
    void BtnDeplacer_Click();
    void CmdCase_Click(int index);
    void CmdAutrePlanning_Click();
    void BtnPlus_Click();
    void BtnMoins_Click();
    void BtnCreerBL_Click();
    void BtnImprimerBL_Click();
    void BtnImprimer_Click();
    void BtnFin_Click();
    // Row and column counted from 1.
    void LstPlanning_DblClick(int row, int col);
    void BtnEnvoiPyxolde_Click();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    qint32 trip() const;
    void unload();
    void enableCases(const QString& own);
    void status(const QString& text, int icon);

    bool m_sizeApplied = false;
    bool m_resizing = false;
    bool m_unloaded = false;
    bool m_readUnshown = false;  // the trip read while the window was not shown yet
    // What "Créer BL" was enabled from, for the selected row's client.
    KorvaneData::Precondition m_decidedBL;
    // The header as the window read it, for its save.
    KorvaneData::Precondition m_decidedEntete;
    // The loads and missing notes as the window read them, for "Finaliser".
    KorvaneData::Precondition m_decidedFin;
};

namespace Planning {
// Registers the trip editor with the command registry.
void InstallPlanningWindows();
}  // namespace Planning
