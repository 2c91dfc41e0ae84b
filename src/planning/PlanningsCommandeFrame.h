#pragma once
// Content of the board's frame "Commandes" (FrameCommande): the orders to
// plan with their lines, and the pre-planning panels the lines are dropped
// into, each sent as a whole into a trip.
#include "ui_PlanningsCommandeFrame.h"
#include "ui_PrePlanningPanel.h"

#include <QWidget>

class FrmPlanningsHost;
class QAction;

class PlanningsCommandeFrame : public QWidget, public Ui::PlanningsCommandeFrame {
    Q_OBJECT
public:
    // Fills `frame` (the board's FrameCommande).
    PlanningsCommandeFrame(FrmPlanningsHost& host, QWidget* frame);

    QList<QAction*> CmdDepot;  // one per depot, in table order

    // One pre-planning panel; index i of the panels is i + 1 of the handlers.
    struct PanneauUi : Ui::PrePlanningPanel {
        QFrame* PctPrePlanning;
        qint32 idpreplanning;
    };
    QList<PanneauUi> Panneaux;
    int IndexPrePlanningChoisi = 0;
    qint32 IDPrePlanningChoisi = 0;

    // The board's procedures on this frame; failures pass up.
    // The depots of the creation menu.
    void load();
    void list(qint32 depot, qint32 limite);
    void modify();
    void remove();

public slots:
    void BtnAjoutPlanning_Click();
    void LstProduits_ItemClick();

    void BtnAjoutPrePlanning_Click();
    void CmdDepot_Click(int index);
    void TxtPrePlanning_LostFocus(int index);
    void DtpPrePlanning_LostFocus(int index);
    void BtnPrePlanning_Click(int index);
    void CmdEnvoiPlanning_Click();
    void CmdSupprPrePlanning_Click();
    // Drops: the source is the list the row was dragged from.
    void LstPrePlanning_DragDrop(int index, QTreeWidget* source);
    void LstProduits_DragDrop(QTreeWidget* source);
    void LstPrePlanning_DblClick(int index);

private:
    void listPanels(qint32 depot);

    FrmPlanningsHost& m_host;
};
