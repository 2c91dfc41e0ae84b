#pragma once
// "Opérations contrat/échange/boni": when an order line is saved, the
// client's contracts, exchanges and bonuses that can cover it; the user keeps
// some and puts them in the order they are to be drawn. OK gives them to the
// line's save, which records one 0 kg operation for each (Fermer: none).
// Modal, one per allocation (ChoisirComptes).
#include "orders/AllocationRows.h"
#include "ui_FrmCommandeOp.h"

#include <QDialog>

class FrmCommandeOp : public QDialog, public Ui::FrmCommandeOp {
    Q_OBJECT
public:
    explicit FrmCommandeOp(QWidget* parent = nullptr);

    // Fills the list with the accounts offered.
    void SetLignes(const QList<Orders::LigneOp>& lignes);
    // The line's weighed quantity, which the save draws on the accounts at
    // once; none before the weighing (the drawing waits for it).
    void SetPesee(std::optional<qint32> pesee);
    // The accounts ticked, in list order, once OK is pressed; none before.
    const QList<Orders::CompteChoisi>& Choisis() const { return m_choisis; }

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

    QList<Orders::CompteChoisi> m_choisis;
};

namespace Orders {

// Shows the dialog modally on the accounts offered, when there are any, and
// gives those the user kept (none when closed).
// `pesee`: the line's weighed quantity, drawn on them by the same save; none
// before the weighing.
QList<CompteChoisi> ChoisirComptes(const QList<LigneOp>& lignes, std::optional<qint32> pesee = std::nullopt);

}  // namespace Orders
