#pragma once
// Content of the board's frame "Tolérances" (FrameTolerance): the last
// batches made outside tolerance, whose batch sheet a double-click previews.
#include "ui_PlanningsToleranceFrame.h"

#include <QWidget>

class PlanningsToleranceFrame : public QWidget, public Ui::PlanningsToleranceFrame {
    Q_OBJECT
public:
    // Fills `frame` (the board's FrameTolerance).
    explicit PlanningsToleranceFrame(QWidget* frame);

    // The board's refill of this frame; failures pass up.
    void list();

public slots:
    void LstTolerance_DblClick();
};
