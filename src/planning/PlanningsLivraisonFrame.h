#pragma once
// Content of the board's frame "Livraisons" (FrameLivraison): the open trips,
// opened, deleted when empty, sorted by their columns.
#include "ui_PlanningsLivraisonFrame.h"

#include <QWidget>

class FrmPlanningsHost;

class PlanningsLivraisonFrame : public QWidget, public Ui::PlanningsLivraisonFrame {
    Q_OBJECT
public:
    // Fills `frame` (the board's FrameLivraison).
    PlanningsLivraisonFrame(FrmPlanningsHost& host, QWidget* frame);

    // The board's procedures on this frame; failures pass up.
    void list(qint32 depot);
    void modify();
    void remove();

public slots:
    void LstPlannings_ColumnClick(int column);

private:
    FrmPlanningsHost& m_host;
};
