#pragma once
// "Opérations contrat/échange/boni": after an order line is saved, the
// client's contracts, exchanges and bonuses that can cover it; the user keeps
// some, puts them in the order they are to be drawn, and OK records one 0 kg
// operation for each. Modal, one per allocation (DetecterOp).
#include "ui_FrmCommandeOp.h"

#include <QDialog>

class FrmCommandeOp : public QDialog, public Ui::FrmCommandeOp {
    Q_OBJECT
public:
    explicit FrmCommandeOp(QWidget* parent = nullptr);

    // Fills the list for the order line (its former operations are removed);
    // yes when it lists at least one account. A line that does not exist beeps.
    bool SetProduit(qint32 idproduit);

public slots:
    void BtnOK_Click();
    void BtnFermer_Click();
    void BtnPlus_Click();
    void BtnMoins_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    // Moves the selected row by one place; check mark and style go with it.
    void moveRow(int sens, const char* source);

    qint32 m_idproduit = 0;
};

namespace Orders {

// Loads the dialog, SetProduit(idproduit), shows it modally when it offers
// accounts, unloads it.
void DetecterOp(qint32 idproduit);

}  // namespace Orders
