#pragma once
// Content of the frame "Composition" of FrmFabrication: the batch's
// raw-material lines in weighing order, their editing and order, and the
// total of their shares.
#include "ui_FabricationCompoFrame.h"

#include <QWidget>

namespace Manufacturing {
struct CompoListe;
struct FormuleListe;
}  // namespace Manufacturing

class FrmFabricationHost;

class FabricationCompoFrame : public QWidget, public Ui::FabricationCompoFrame {
    Q_OBJECT
public:
    // Fills `frame` (the window's FrameCompo).
    FabricationCompoFrame(FrmFabricationHost& host, QWidget* frame);

    // The lines as listed, and the list filled from others.
    Manufacturing::CompoListe Rows() const;
    void Show(const Manufacturing::CompoListe& compo);
    // The lines the formulas make for the kilograms, grouped and with the
    // liquid feed last as the boxes say.
    void Compose(const Manufacturing::FormuleListe& formules, qint32 quantite);
    // The line's key and its source show while the batch is debugged.
    void ShowDebugColumns(bool debug);

public slots:
    void Calc();
    void BtnAjoutCompo_Click();
    void LstCompo_DblClick();
    void BtnSupprCompo_Click();
    void BtnPlus_Click();
    void BtnMoins_Click();

private:
    FrmFabricationHost& m_host;
};
