#pragma once
// Content of the board's frame "À fabriquer" (FrameFab): the order lines
// still to make, several of which become one batch through "Créer BF" (a
// button of the board's row, which this frame drives).
#include "ui_PlanningsFabFrame.h"

#include <QWidget>

class FrmPlanningsHost;

class PlanningsFabFrame : public QWidget, public Ui::PlanningsFabFrame {
    Q_OBJECT
public:
    // Fills `frame` (the board's FrameFab).
    PlanningsFabFrame(FrmPlanningsHost& host, QWidget* frame);

    // The board's procedures on this frame; failures pass up.
    void list(qint32 depot);
    void modify();

public slots:
    void LstFab_ItemClick();
    void LstFab_DblClick();
    void BtnCreerBF_Click();

private:
    FrmPlanningsHost& m_host;
    QWidget* m_frame;
};
