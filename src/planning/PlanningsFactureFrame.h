#pragma once
// Content of the board's frame "Factures" (FrameFacture): the delivered lines
// not yet invoiced, priced and sent to invoicing, or marked not to invoice.
#include "ui_PlanningsFactureFrame.h"

#include <QWidget>

class FrmPlanningsHost;

class PlanningsFactureFrame : public QWidget, public Ui::PlanningsFactureFrame {
    Q_OBJECT
public:
    // Fills `frame` (the board's FrameFacture).
    PlanningsFactureFrame(FrmPlanningsHost& host, QWidget* frame);

    // The board's procedures on this frame; failures pass up.
    void list(qint32 depot);
    void remove();

public slots:
    void LstFactures_DblClick();

private:
    FrmPlanningsHost& m_host;
};
