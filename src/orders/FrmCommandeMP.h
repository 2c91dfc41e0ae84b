#pragma once
// "Ajout/modification de composant": one raw material of an order line's
// composition (name, percentage, kilograms and, with an invoicing export, its
// own price per tonne). Modal; ModifMPC opens it on one composition row and
// writes the accepted values back into that row.
#include "manufacturing/EditedMPLine.h"
#include "manufacturing/MPLineDialog.h"

class FrmCommandeMP : public MPLineDialog {
    Q_OBJECT
public:
    explicit FrmCommandeMP(QWidget* parent = nullptr);

public slots:
    void BtnOK_Click();

public:
    // The order line's kilograms: turns a percentage into kilograms.
    qint32 QuantiteProduit = 0;

protected:
    qint32 compositionKilograms() const override { return QuantiteProduit; }

private:
    void Form_Load();
};

namespace Orders {
// What the order line's raw-material dialog accepted last; IDMP 0 when it was not.
inline Manufacturing::EditedMPLine EditedMPLineC;
}  // namespace Orders

class QTreeWidgetItem;

namespace Orders {
// Shows a composition row (name, "%", kilograms, own price) in the dialog and
// rewrites it when the dialog is accepted. `details`: name, percentage and
// kilograms are only shown.
void ModifMPC(qint32 quantite, QTreeWidgetItem* ligne, bool facturationActive, bool fabrique, bool facture, bool details);
}  // namespace Orders
