#pragma once
// Content of the frame "Formule(s)" of FrmFabrication: the formula and its
// share to add, and the batch's formulas. Enter adds the formula while the
// focus is on the formula or its share.
#include "ui_FabricationFormulesFrame.h"

#include <QWidget>

namespace Manufacturing {
struct FormuleListe;
}  // namespace Manufacturing

class FrmFabricationHost;

class FabricationFormulesFrame : public QWidget, public Ui::FabricationFormulesFrame {
    Q_OBJECT
public:
    // Fills `frame` (the window's FrameFormules).
    FabricationFormulesFrame(FrmFabricationHost& host, QWidget* frame);

    // The batch's formulas as listed, and the list filled from stored ones.
    Manufacturing::FormuleListe Rows() const;
    void Show(const Manufacturing::FormuleListe& formules);
    // Whether Enter now adds the formula rather than saving the batch.
    bool EnterAddsFormula() const { return m_enterAddsFormula; }

public slots:
    void BtnAjoutFormule_Click();
    void BtnSupprFormule_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrmFabricationHost& m_host;
    bool m_enterAddsFormula = false;
};
