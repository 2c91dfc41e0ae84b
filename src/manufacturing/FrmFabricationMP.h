#pragma once
// "Ajout/modification de composant": one raw-material line of a batch (name,
// percentage, kilograms, cell and, under /debugfab, the weighed quantity).
// Modal; ModifMPF opens it on one composition row of the batch editor and
// writes the accepted values back into that row.
#include "manufacturing/EditedMPLine.h"
#include "manufacturing/MPLineDialog.h"

class FrmFabricationMP : public MPLineDialog {
    Q_OBJECT
public:
    explicit FrmFabricationMP(QWidget* parent = nullptr);

    // The batch's kilograms: turns a percentage into kilograms.
    qint32 QuantiteFab = 0;
    // The batch's composition is locked: no cell is proposed on leaving the name.
    bool Verrouille = false;

public slots:
    void BtnOK_Click();
    void BtnNoCellule_Click();
    void CmbNomMP_LostFocus();

protected:
    qint32 compositionKilograms() const override { return QuantiteFab; }
    void nameLeft() override { CmbNomMP_LostFocus(); }

private:
    void Form_Load();
};

namespace Manufacturing {
// What the batch's raw-material dialog accepted last; IDMP 0 when it was not.
inline EditedMPLine EditedMPLineF;
}  // namespace Manufacturing

class QTreeWidgetItem;

namespace Manufacturing {
// Shows a composition row (name, "%", kilograms, cell, weighed) in the dialog
// and rewrites it when the dialog is accepted. A locked batch greys the name,
// percentage and kilograms unless /debugfab is given.
void ModifMPF(bool verrouille, qint32 quantite, QTreeWidgetItem* ligne);
}  // namespace Manufacturing
