#pragma once
// Content of the board's frame "Stock fab" (FrameFabStock): the lines whose
// batches are made, put in stock in a waiting silo, and the batches in stock,
// taken out of it.
#include "ui_PlanningsFabStockFrame.h"

#include <QWidget>

class FrmPlanningsHost;

class PlanningsFabStockFrame : public QWidget, public Ui::PlanningsFabStockFrame {
    Q_OBJECT
public:
    // Fills `frame` (the board's FrameFabStock).
    PlanningsFabStockFrame(FrmPlanningsHost& host, QWidget* frame);

    // The board's procedures on this frame; failures pass up.
    // The waiting silos of the site's list, none chosen.
    void load();
    void list(qint32 depot, qint32 limite);

public slots:
    void LstProduitFabStock_ItemClick();
    void BtnFabStock_Click();
    void BtnEnleverFabStock_Click();
    void LstFabStock_DblClick();

private:
    FrmPlanningsHost& m_host;
};
